// A served game's parameters, the players' votes for the next mission, and the join password.
#pragma once
#include "netgame/netsrv.h"

#include <cstdint>

// A game's mission (its level name) and parameters, as the votes describe it.
struct NetGameDesc {
    char level[16];
    int skill;
    int energy;
    int bonusTime;
};

int NetSrv_Get_SkillLevel();
int NetSrv_Get_EnergyValue();
int NetSrv_Get_BonusRegenerationTime();
int NetSrv_Get_PhoneEnabled();
int NetSrv_Get_AllowVotes();
void NetSrv_Set_AllowVotes(int allow);
// The parameters of a new game; values outside their ranges keep the previous ones.
void NetSrv_SetPlayParams(int skill, int energy, int bonusTime, int voice);

// A received 'v' body of the given client (in NetMsgBuf).
void NetSrv_PlayerAcceptVote(uint8_t* body, int client, int length, NetReport report);
// 1 with the mission and parameters the players want (other than now), else 0.
int NetSrv_PlayersWantsChanges(const NetGameDesc* now, NetGameDesc* wanted);
int CompareVotes(int a, int b);
int Stricmp_(const char* a, const char* b);

// The join password. It never travels: the server sends each connecting client a fresh random
// challenge, and the client answers with a keyed hash of it under a key made from the password.
// The 32-byte block is that key.
constexpr int kNetKeySize = 32;
void NetSrv_EncodePasswordTo(uint8_t* block, const char* password);
void NetSrv_SetPassword(const char* password);
// The connect guardian: 1 admits a client that answered its challenge, 2 sends a challenge, 0
// refuses (a wrong or stale answer).
int NetSrv_AllowConnect(const char* address, const uint8_t* joinData, uint8_t* challenge);
void NetSrv_SetConnectGuardian();
// A connecting client: the password it will prove; its join data start without an answer.
void NetCli_SetJoinPassword(const char* password);
// The client's answer to a challenge (the transport's challenge callback).
void NetCli_AnswerChallenge(const uint8_t* challenge, uint8_t* joinData);
