// The hero and the player's lifecycle as the game loop drives them.
#pragma once

void InitEnvironment();
// The player type's class value (skill level + 3).
void SetPlayerClassValue(int value);
void SinglePlayerBirth();
// Puts the camera at the hero's position, heading and pitch.
void Hero_SetCamToHero();
void Hero_RequestNetBirth();
void Hero_ClearImmortality();
int Hero_ImmortalityUsed();
// The hero's per-tick pain and bonus counters.
void Hero_ClearTickCounters();
int Hero_TickPain();
void Player_NetTryToScream();
// The army of the local player (the enemy framework aims at it).
int LocalPlayerArmy();

// The local hero's record (placeholder: only the fields the status display reads so far).
#include <array>
#include <cstdint>
struct HeroGun {
    int32_t state; // 3: owned
    int32_t ammo;
};
struct HeroRecord {
    int32_t playerIndex = 0; // object index of the local hero
    int32_t x = 0;           // eye position (16.16)
    int32_t y = 0;
    int32_t z = 0;
    int32_t heading = 0; // 1/4096 turn
    int32_t pitch = 0;   // 1/4096 turn
    int32_t energy;
    int32_t weapon; // current gun 0..9, -1 none
    std::array<HeroGun, 10> guns;
    // What the network game reads besides (placeholder values until the hero lands).
    int32_t speed = 0;      // 16.16 per tick
    int32_t airborne = 0;   // nonzero while off the ground
    int32_t waterState = 0; // 0 out of water, 1 in water, 2 deep water
};
extern HeroRecord HeroData;
// The immortality toggle of a single-player mission (placeholder until the hero's move lands).
extern int HeroImmortal;
