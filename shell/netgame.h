// What the game loop calls of the network game: start, frame steps, votes, rating tables.
#pragma once
#include <cstdint>

struct NetGameDesc {
    char level[16];
    int skill;
    int energy;
    int bonusTime;
};

void Net_Init(int clients, int flags);
void Net_Free();
void Net_Done();
// 1 on the machine that runs the server.
int Net_IsServer();
uint32_t NetSrv_ComputeTimePassed(uint32_t tick);
int NetSrv_ServerActions(int steps, uint32_t timePassed, void (*print)(const char*));
int NetCli_ClientStep(int alone);
int NetSrv_Get_AllowVotes();
const char* Net_LevelName();
// One service step of the transport (mission loading keeps a connection alive with it).
int Net_Exec();
int NetSrv_Get_SkillLevel();
int NetSrv_Get_EnergyValue();
int NetSrv_Get_BonusRegenerationTime();
int NetSrv_Get_PhoneEnabled();
int NetSrv_PlayersWantsChanges(const NetGameDesc* now, NetGameDesc* wanted);
void Init_BeNondedServerChangeMap(const char* level, int skill, int energy, int bonusTime, int phone);
int RatingTableShown();
void HideRatingTable();
void SwitchRatingTable();
void SetLastUsedRatingTable();
void SetResultRatingTable();
