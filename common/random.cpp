// The game's shared linear congruential generator.
#include "common/random.h"

namespace {
// Keeps one seed that draws advance and RandomLast merely reads again.
uint32_t g_seed = 21678;
}

void InitRandom(int fixed) {
    g_seed = fixed ? 12345u : 21678u;
}

int Random() {
    g_seed = g_seed * 22695477u + 1u;
    // Bits 16..30 are used, as a power-of-two generator's low bits repeat soonest.
    return int((g_seed >> 16) & 0x7FFF);
}

int RandomLast() {
    return int((g_seed >> 16) & 0x7FFF);
}

uint32_t RandomSeed() {
    return g_seed;
}
void SetRandomSeed(uint32_t seed) {
    g_seed = seed;
}
