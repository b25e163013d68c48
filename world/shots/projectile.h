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

// The Plasma family's handlers, entered through the soul-object type table.
int PlasmaMove();
int PlasmaHit();
void PlasmaRelations(int type);
int PlasmaInitPhases(int type);
int PlasmaInitPhases2(int type);
inline constexpr SoulFamily PlasmaFamily = {
    .Move = PlasmaMove,
    .Hit = PlasmaHit,
    .Relations = PlasmaRelations,
    .InitPhases = PlasmaInitPhases,
    .InitPhases2 = PlasmaInitPhases2,
};

// The Bullet family's handlers, entered through the soul-object type table.
int BulletMove();
int BulletHit();
void BulletRelations(int type);
int BulletInitPhases(int type);
int BulletInitPhases2(int type);
inline constexpr SoulFamily BulletFamily = {
    .Move = BulletMove,
    .Hit = BulletHit,
    .Relations = BulletRelations,
    .InitPhases = BulletInitPhases,
    .InitPhases2 = BulletInitPhases2,
};

// The Harpoon family's handlers, entered through the soul-object type table.
int HarpoonMove();
int HarpoonHit();
void HarpoonRelations(int type);
int HarpoonInitPhases(int type);
int HarpoonInitPhases2(int type);
inline constexpr SoulFamily HarpoonFamily = {
    .Move = HarpoonMove,
    .Hit = HarpoonHit,
    .Relations = HarpoonRelations,
    .InitPhases = HarpoonInitPhases,
    .InitPhases2 = HarpoonInitPhases2,
};

// The Flame family's handlers, entered through the soul-object type table.
int FlameMove();
int FlameHit();
void FlameRelations(int type);
int FlameInitPhases(int type);
int FlameInitPhases2(int type);
inline constexpr SoulFamily FlameFamily = {
    .Move = FlameMove,
    .Hit = FlameHit,
    .Relations = FlameRelations,
    .InitPhases = FlameInitPhases,
    .InitPhases2 = FlameInitPhases2,
};

// The Shell family's handlers, entered through the soul-object type table.
int ShellMove();
int ShellHit();
void ShellRelations(int type);
int ShellInitPhases(int type);
int ShellInitPhases2(int type);
inline constexpr SoulFamily ShellFamily = {
    .Move = ShellMove,
    .Hit = ShellHit,
    .Relations = ShellRelations,
    .InitPhases = ShellInitPhases,
    .InitPhases2 = ShellInitPhases2,
};

// The Rocket family's handlers, entered through the soul-object type table.
int RocketMove();
int RocketHit();
void RocketRelations(int type);
int RocketInitPhases(int type);
int RocketInitPhases2(int type);
inline constexpr SoulFamily RocketFamily = {
    .Move = RocketMove,
    .Hit = RocketHit,
    .Relations = RocketRelations,
    .InitPhases = RocketInitPhases,
    .InitPhases2 = RocketInitPhases2,
};
