// The head trackers' table of services from the rest of the game, and its defaults.
#include "dos/tracksvc.h"

namespace {

int StartOnly(const char*, int (*handler)(int)) {
    return handler ? handler(1) : 0;
}
void Nothing(const char*) {}
int Zero() {
    return 0;
}
int MinusOne() {
    return -1;
}
int32_t* NoCell(int) {
    return nullptr;
}

const DosTrackServices kDefaults = {
    .Controllers_Add = StartOnly,
    .Controllers_Del = Nothing,
    .TrackerPortNum = Zero,
    .TrackerPortAddr = MinusOne,
    .TrackerPortIRQ = MinusOne,
    .TrackerPortUse16550A = Zero,
    .CenterYawCell = NoCell,
    .CenterPitchCell = NoCell,
};
const DosTrackServices* g_services = &kDefaults;

} // namespace

void DosTrack_SetServices(const DosTrackServices* services) {
    g_services = services ? services : &kDefaults;
}

const DosTrackServices& DosTrack_Services() {
    return *g_services;
}
