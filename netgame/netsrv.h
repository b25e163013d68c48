// The serving machine's step: the authoritative players with scores and positions, the shared
// bags, bonuses and trees, the relaying of positions thinned by distance, pings and map change.
#pragma once
#include <atomic>
#include <cstdint>

// Server log lines (already formatted); null prints nothing.
using NetReport = void (*)(const char* line);

struct NetSrvPlayer {
    int32_t state; // NETPLR_EMPTY, NETPLR_ALIVE or NETPLR_DEAD
    int32_t colour;
    int32_t kills, deaths, suicides;
    char name[16];
    int32_t x, y, z, heading, speed;
    // the player's vote: level name (empty: stay, or no vote) and parameters
    char voteLevel[16];
    int32_t voteSkill, voteEnergy, voteBonus;
};
extern NetSrvPlayer NetSrvPlayers[16];

// A bag lying where a player died: weapon 0..9 (10: none), amount, position (16.16).
struct NetSrvBag {
    uint32_t kind, amount;
    int32_t x, y;
};

struct NetSrvShared {
    int32_t bagCount;
    uint32_t bagMask;
    NetSrvBag bags[16];
    int32_t bonusCount;
    uint64_t bonusMask;
    int32_t bonusCountdown[64];
    int32_t treeCount;
    uint64_t treeMask;
    int32_t treeCountdown[64];
    // the periodic broadcasts: player records, pings, bag mask, bonus mask, tree mask
    int32_t countdown[5];
};
extern NetSrvShared NetSrvWorld;

// Called with a player's record before it is cleared (nothing by default).
extern void (*NetSrv_DisconnectHook)(NetSrvPlayer* player);

int NetSrv_ServerStep(int role, int sendRecords, int sendPings, int bagsChanged, int bonusesChanged,
                      int treesChanged, uint32_t passed, std::atomic<uint32_t>* ticks, NetReport report);
int NetSrv_ServerActions(int role, uint32_t passed, std::atomic<uint32_t>* ticks, NetReport report);
uint32_t NetSrv_ComputeTimePassed(uint32_t now);
void NetSrv_ServerInitPlayData(std::atomic<uint32_t>* ticks, int skill, int energy, int bonusTime, int voice);
void NetSrv_SetBag(int slot, const NetSrvBag& bag);
int NetSrv_ChangeMap(const char* level, int voice);
// Distance in whole units between two players' positions (the relay's rate classes).
int32_t NetSrv_DistBetweenClients(int a, int b);
// What the server's transport relays of a player (shots, sounds) names that player as the
// sender, whatever number the message carries.
int NetSrv_RelayGuard(int client, int type, uint8_t* body, int length);
// The relay's rate class from one player to another (0 near .. 4 far).
int NetSrv_RateClass(int from, int to);
// The relay tables, the round-robin start and the time of the last actions back to their state at
// program start, for tests and fuzz targets that play many games in one process (the game clears
// the relay tables only at its first relayed position).
void NetSrv_TestReset();
