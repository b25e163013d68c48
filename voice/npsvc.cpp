// The default services of voice chat: the network library's routines, and a game that reports
// nobody's place, a listener at the origin, and voice chat switched on in full duplex.
#include "voice/voicesvc.h"

#include "common/geometry.h"
#include "net/net.h"
#include "voice/voice.h"

namespace {

// Routes voice chat's calls to the rest of the program through one table of function pointers.
// Np_Svc hands out whichever table g_svc points at: kDefault at the start, or the one last given
// to Np_SetServices. The small functions here fit the network and geometry routines to the slots'
// signatures, or stand in for a game with fixed answers.
int Role() {
    return Net_State();
}
int ClientPut(int type, const void* body, int length) {
    return NetC_Put(type, 0, body, length);
}
int ServerPut(int client, int type, const void* body, int length) {
    return NetS_Put(client, type, 0, body, length);
}
int32_t NoDistance(int, int) {
    return 0;
}
int NoPlace(int, int32_t*, int32_t*) {
    return 0;
}
int32_t Origin() {
    return 0;
}
int32_t Distance(int32_t dx, int32_t dy) {
    return ApproxDist2D(Wrap26(dx), Wrap26(dy));
}
int32_t Ahead(int32_t, int32_t) {
    return 0;
}
int FullDuplex() {
    return 2;
}
int KeepHalfDuplex() {
    return Np_HalfDuplex();
}

const VoiceSvc kDefault = {
    .Role = Role,
    .ClientPut = ClientPut,
    .ClientGFreeLen = NetC_GPutFreeLen,
    .ServerPing = NetC_ServerPing,
    .ClientState = NetS_ClientState,
    .ServerPut = ServerPut,
    .ServerGFreeLen = NetS_GPutFreeLen,
    .DistBetweenClients = NoDistance,
    .PlayerPlace = NoPlace,
    .EarsX = Origin,
    .EarsY = Origin,
    .ApproxDistance = Distance,
    .AngleToEars = Ahead,
    .PhoneMode = FullDuplex,
    .PhoneSimplexMode = KeepHalfDuplex,
};
// A slot added to the struct stops the build here until kVoiceSvcSlots is raised with it.
static_assert(sizeof(VoiceSvc) == kVoiceSvcSlots * sizeof(void*), "every slot has a default");

const VoiceSvc* g_svc = &kDefault;

} // namespace

const VoiceSvc& Np_Svc() {
    return *g_svc;
}

void Np_SetServices(const VoiceSvc* services) {
    // Only the pointer is kept, so the caller's table must outlive its use.
    g_svc = services ? services : &kDefault;
}

const VoiceSvc& Np_DefaultServices() {
    return kDefault;
}
