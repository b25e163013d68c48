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
