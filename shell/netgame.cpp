// The network game (placeholder until the network protocol lands): no session exists,
// so a network step reports the connection as lost.
#include "shell/netgame.h"

void Net_Init(int, int) {}
void Net_Free() {}
void Net_Done() {}
int Net_IsServer() {
    return 0;
}
uint32_t NetSrv_ComputeTimePassed(uint32_t) {
    return 0;
}
int NetSrv_ServerActions(int, uint32_t, void (*)(const char*)) {
    return 0;
}
int NetCli_ClientStep(int) {
    return 0;
}
int NetSrv_Get_AllowVotes() {
    return 0;
}
const char* Net_LevelName() {
    return "";
}
int Net_Exec() {
    return 0;
}
int NetSrv_Get_SkillLevel() {
    return 0;
}
int NetSrv_Get_EnergyValue() {
    return 0;
}
int NetSrv_Get_BonusRegenerationTime() {
    return 0;
}
int NetSrv_Get_PhoneEnabled() {
    return 0;
}
int NetSrv_PlayersWantsChanges(const NetGameDesc*, NetGameDesc*) {
    return 0;
}
void Init_BeNondedServerChangeMap(const char*, int, int, int, int) {}
int RatingTableShown() {
    return 0;
}
void HideRatingTable() {}
void SwitchRatingTable() {}
void SetLastUsedRatingTable() {}
void SetResultRatingTable() {}
