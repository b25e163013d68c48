// The world's state in one number: two runs that agree on it have the same live objects and soul
// objects byte for byte, the same local hero, land, water, magma streams, exit, mission goals and
// AI service, the same random generator and the same tick. Demo replays and the programs compare it
// to prove that the world is deterministic.
#pragma once
#include <cstdint>

// FNV-1a (64 bits) over the tick, the random seed, the object list with every live object record,
// every live soul object record, the local hero's record (but the turn keys' ramp) with immortality
// and its mark, the land's heights and solid mask, the tide, the magma streams, the exit's record
// with the game loop's exit, self-destruct and restart marks, the mission's statistics, the
// resendable bonuses lying about, the AI service's state and the detection lists. State a tick
// never reads again (the controls, the camera, the relief light, the sound handles) is left out.
uint64_t World_StateHash(int32_t tick);
