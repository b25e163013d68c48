// Explosions and visual effects: short animated sprites that never collide, shed a fading light
// flash and delete themselves after their last phase. Each creator returns 1 when made, 0 when the
// soul registry is full (then nothing is made and no sound plays).
#pragma once
#include "world/core/objects.h"
#include <cstdint>

// The fireball of a destroyed object or a blown-up projectile, sizeCm centimetres across.
int CreateExplode(int32_t sizeCm, int32_t x, int32_t y, int32_t z);
// A burst of a shell, rocket or grenade: in the air (or on an object) 1, on the ground 0.
int CreateFxShell(int inAir, int32_t x, int32_t y, int32_t z);
int CreateFxFlame(int32_t x, int32_t y, int32_t z);
// A napalm burst of size class 0..2 (the shot's stage).
int CreateFxNapalm(int sizeClass, int32_t x, int32_t y, int32_t z);
int CreateFxPlasma(int32_t x, int32_t y, int32_t z);
int CreateFxSpark(int32_t x, int32_t y, int32_t z);
// A bullet's end: on the ground 0, on an object 1.
int CreateFxBullet(int onObject, int32_t x, int32_t y, int32_t z);
// A smoke puff drifting with a velocity that halves every tick; delay 1 shortens its first phase.
int CreateFxPuff(int32_t sizeCm, int delay, int32_t x, int32_t y, int32_t z, int32_t vx, int32_t vy,
                 int32_t vz);

// The Explode family's handlers, entered through the soul-object type table.
int ExplodeMove();
void ExplodeRelations(int type);
int ExplodeInitPhases(int type);
int ExplodeInitPhases2(int type);
inline constexpr SoulFamily ExplodeFamily = {
    .Move = ExplodeMove,
    .Relations = ExplodeRelations,
    .InitPhases = ExplodeInitPhases,
    .InitPhases2 = ExplodeInitPhases2,
};

// The FxNapalm family's handlers, entered through the soul-object type table.
int FxNapalmMove();
void FxNapalmRelations(int type);
int FxNapalmInitPhases(int type);
int FxNapalmInitPhases2(int type);
inline constexpr SoulFamily FxNapalmFamily = {
    .Move = FxNapalmMove,
    .Relations = FxNapalmRelations,
    .InitPhases = FxNapalmInitPhases,
    .InitPhases2 = FxNapalmInitPhases2,
};

// The FxFlame family's handlers, entered through the soul-object type table.
int FxFlameMove();
void FxFlameRelations(int type);
int FxFlameInitPhases(int type);
int FxFlameInitPhases2(int type);
inline constexpr SoulFamily FxFlameFamily = {
    .Move = FxFlameMove,
    .Relations = FxFlameRelations,
    .InitPhases = FxFlameInitPhases,
    .InitPhases2 = FxFlameInitPhases2,
};

// The FxPlasma family's handlers, entered through the soul-object type table.
int FxPlasmaMove();
void FxPlasmaRelations(int type);
int FxPlasmaInitPhases(int type);
int FxPlasmaInitPhases2(int type);
inline constexpr SoulFamily FxPlasmaFamily = {
    .Move = FxPlasmaMove,
    .Relations = FxPlasmaRelations,
    .InitPhases = FxPlasmaInitPhases,
    .InitPhases2 = FxPlasmaInitPhases2,
};

// The FxPuff family's handlers, entered through the soul-object type table.
int FxPuffMove();
void FxPuffRelations(int type);
int FxPuffInitPhases(int type);
int FxPuffInitPhases2(int type);
inline constexpr SoulFamily FxPuffFamily = {
    .Move = FxPuffMove,
    .Relations = FxPuffRelations,
    .InitPhases = FxPuffInitPhases,
    .InitPhases2 = FxPuffInitPhases2,
};

// The FxSpark family's handlers, entered through the soul-object type table.
int FxSparkMove();
void FxSparkRelations(int type);
int FxSparkInitPhases(int type);
int FxSparkInitPhases2(int type);
inline constexpr SoulFamily FxSparkFamily = {
    .Move = FxSparkMove,
    .Relations = FxSparkRelations,
    .InitPhases = FxSparkInitPhases,
    .InitPhases2 = FxSparkInitPhases2,
};

// The FxBullet family's handlers, entered through the soul-object type table.
int FxBulletMove();
void FxBulletRelations(int type);
int FxBulletInitPhases(int type);
int FxBulletInitPhases2(int type);
inline constexpr SoulFamily FxBulletFamily = {
    .Move = FxBulletMove,
    .Relations = FxBulletRelations,
    .InitPhases = FxBulletInitPhases,
    .InitPhases2 = FxBulletInitPhases2,
};

// The FxShell family's handlers, entered through the soul-object type table.
int FxShellMove();
void FxShellRelations(int type);
int FxShellInitPhases(int type);
int FxShellInitPhases2(int type);
inline constexpr SoulFamily FxShellFamily = {
    .Move = FxShellMove,
    .Relations = FxShellRelations,
    .InitPhases = FxShellInitPhases,
    .InitPhases2 = FxShellInitPhases2,
};
