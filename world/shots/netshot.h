// Shots other players fired: the record the network game hands the world, its checks, and the
// creators by kind.
#pragma once
#include <cstdint>

// A received shot: the shooter's player slot, the kind (the shot's soul type), the muzzle position
// (16.16, each a 26-bit world coordinate) and the heading and pitch (1/4096 turn).
struct NetShot {
    int32_t shooter, kind, x, y, z, heading, pitch;
};

// Whether a received shot may be created here: the shooter a player slot 0..15 other than the local
// one, a kind that fires shots and that this mission loaded, the position and angles in their ranges.
int NetShot_Valid(const NetShot& shot, int localSlot);

// The world's part of receiving a shot: a valid shot is created by its kind's network creator, with
// the last soul records opened for it meanwhile; 1 when made, 0 when refused or the registry is full.
int CreateShotFromNet(const NetShot& shot, int localSlot);
