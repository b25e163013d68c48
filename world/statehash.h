// The world's state in one number: two runs that agree on it have the same live objects and soul
// objects byte for byte, the same local hero, the same random generator and the same tick. Demo
// replays and the programs compare it to prove that the world is deterministic.
#pragma once
#include <cstdint>

// FNV-1a (64 bits) over the tick, the random seed, the object list with every live object record,
// every live soul object record and the local hero's record (but the turn keys' ramp).
uint64_t World_StateHash(int32_t tick);
