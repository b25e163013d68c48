// Straight-flying projectiles: plasma, bullets, shells, rockets and flames (and the harpoon that no
// gun fires). Positions are 16.16 world units as {x, y, z}; headings and pitches 1/4096 turn.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

struct NetShot;

// Base creators: one shot from a point with a heading and pitch; 0 when the registry is full.
int Create_Plasma_(int shooter, const int32_t from[3], int heading, int pitch);
int Create_Bullet_(int shooter, const int32_t from[3], int heading, int pitch);
int Create_Shell_(int shooter, const int32_t from[3], int heading, int pitch);
int Create_Rocket_(int shooter, const int32_t from[3], int heading, int pitch);
int Create_Flame_(int shooter, const int32_t from[3], int heading, int pitch);

// The guns' creators: a shot aimed from one point at another with a small random spread, announced
// to the other players in a network game; 0 when not fired (too steep, or the registry full).
int CreatePlasma(int shooter, int heading, const int32_t from[3], const int32_t to[3]);
int CreateBullet(int shooter, int heading, const int32_t from[3], const int32_t to[3]);
int CreateShell(int shooter, int heading, const int32_t from[3], const int32_t to[3]);
int CreateRocket(int shooter, int heading, const int32_t from[3], const int32_t to[3]);
int CreateFlame(int shooter, int heading, const int32_t from[3], const int32_t to[3]);

// A shot another player fired (checked by CreateShotFromNet), with its sound.
int CreatePlasmaFromNet(int slot, const NetShot& shot);
int CreateBulletFromNet(int slot, const NetShot& shot);
int CreateShellFromNet(int slot, const NetShot& shot);
int CreateRocketFromNet(int slot, const NetShot& shot);
int CreateFlameFromNet(int slot, const NetShot& shot);

// Ticks a shot needs from one point to another (the shooters' predictions use them).
int32_t Plasma_TravelTime(const int32_t from[3], const int32_t to[3]);
int32_t Bullet_TravelTime(const int32_t from[3], const int32_t to[3]);
int32_t Shell_TravelTime(const int32_t from[3], const int32_t to[3]);
int32_t Rocket_TravelTime(const int32_t from[3], const int32_t to[3]);
int32_t Flame_TravelTime(const int32_t from[3], const int32_t to[3]);

// The end of an explosive shot (the current soul object): its burst, a blast that spares one object,
// on the ground a crater; the record is deleted.
void ExplodeShell(SoulObject* p, int ground, int spare);
void ExplodeRocket(SoulObject* p, int ground, int spare);
void ExplodeFlame(SoulObject* p, int ground, int spare);
