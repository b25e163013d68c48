// Smoothing of remote players: a short history of received positions per player slot, a
// velocity from the two newest, extrapolation over the measured delay, and a shown (visual)
// position eased toward the extrapolated one.
#pragma once
#include <cstdint>

void RemotePlrPos_Reset(int slot, int32_t time, int32_t x, int32_t y, int32_t z, int32_t heading,
                        int32_t speed);
void RemotePlrPos_Add(int slot, int32_t now, int32_t time, int32_t x, int32_t y, int32_t z, int32_t heading,
                      int32_t speed);
// One tick of the visual position (the world calls it once per tick per remote player).
void RemotePlrPos_MoveOneStep(int slot);
// The visual position; nothing is written for a slot outside 0..15.
void RemotePlrPos_Ask(int slot, int32_t* x, int32_t* y, int32_t* z, int32_t* heading, int32_t* speed);

// What the smoothing keeps of a slot (for the rating display of lag and for tests).
struct RemoteSample {
    int32_t time, x, y, z, heading, speed, delay, interval;
};
struct RemotePlrState {
    RemoteSample history[4];                     // oldest first
    int32_t steps, ex, ey, ez, eheading, espeed; // the extrapolated sample
    int32_t vx, vy, vz, vheading;                // 16.16 per tick
    int32_t extrapolate;
    int32_t factor; // 16.16 share of the way the visual position keeps per update
    int32_t vsteps, visX, visY, visZ, visHeading, visSpeed;
};
const RemotePlrState* RemotePlrPos_State(int slot);

// Where the ground is under a position (the world's land by default).
using GroundHeightFn = int32_t (*)(int32_t x, int32_t y);
void RemotePlrPos_SetGround(GroundHeightFn ground);
