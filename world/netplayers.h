// The network players as the world keeps them: each slot's state, place, speed class and scores,
// and the world's answers to what the network reports of them (births, deaths, departures,
// moves, sounds, the markers of visible players).
#pragma once
#include "world/objects.h"

#include <array>
#include <cstdint>

// The part of each network player's record that the heroes keep and the network client sends
// and receives: the slot's state, the hero's place and speed class, and the scores the heroes
// clear. The slot is the index of the player's hero object.
enum : int32_t { NETPLR_EMPTY = 0, NETPLR_ALIVE = 1, NETPLR_DEAD = 2 };
inline constexpr int NET_PLAYERS = 16;
struct NetPlayerWorld {
    int32_t state;
    int32_t x, y, z, heading;
    int32_t speedClass; // 0..7
    int32_t kills, deaths, thirdScore;
};
extern std::array<NetPlayerWorld, NET_PLAYERS> NetPlayers;

// The hero slots' life.
void ResetPlayerNONE(int slot);
void RemotePlayerNONE2DEAD(int slot);
void RemotePlayerBirth(int silent, int slot);
void RemotePlayerBirth_Point(int slot, int point);
// The local hero born at a birth point of its choice; the point's index (-1: none).
int LocalPlayerBirth();
void RemotePlayerDeath(int slot, int killer);
void RemotePlayerSilentDeath(int slot);
void RemotePlayerChngPos(int slot, int32_t x, int32_t y, int32_t z, int32_t heading);
// A sound id 0..6 another player made.
void RemotePlayerSound(int slot, int id);

// The markers of the network players seen this frame: emptied once a frame, then one per
// visible player.
void ClearNetPlayerMarkers();
void Identify_NetPlayer(Object* record, int slot);

// The mission's harmful water: 1 acid, 2 lava, 0 none (the death line of a player it killed).
extern int32_t MissionWaterPainKind;
