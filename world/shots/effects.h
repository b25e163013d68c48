// Explosions and visual effects: short animated sprites that never collide, shed a fading light
// flash and delete themselves after their last phase. Each creator returns 1 when made, 0 when the
// soul registry is full (then nothing is made and no sound plays).
#pragma once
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
