// The game's one random generator. Every module draws from it in the order its
// rules give: demos replay recorded input from a fixed seed and depend on that order.
#pragma once
#include <cstdint>

// Seeds 12345 when fixed is non-zero (demos, intro and final titles), else 21678.
void InitRandom(int fixed);

// seed = seed * 22695477 + 1 (mod 2^32); yields (seed >> 16) & 0x7FFF.
int Random();

// The value the last draw gave, read again without drawing (rules that test "the last drawn value").
int RandomLast();

// The seed itself, for demo records and tests.
uint32_t RandomSeed();
void SetRandomSeed(uint32_t seed);
