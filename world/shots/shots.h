// What every shot, blast and effect shares: the damage table, the hit on an object, the object a
// blast spares, the sky ceiling, flight by velocity, sprite sizes read from phase items, the aim of
// straight shots and their announcement to the other players.
#pragma once
#include "world/core/objects.h"

#include <array>
#include <cstdint>

// Damage by soul type: words 0..5 the direct hit by the armour class of the object hit (0..2 objects,
// 3..5 the player at difficulty 0..2), word 6 the blast damage, word 7 the blast radius in centimetres.
inline constexpr int ARMOUR_CLASSES = 6;
inline constexpr int DMG_BLAST = 6;
inline constexpr int DMG_RADIUS = 7;
extern const std::array<std::array<int32_t, 8>, N_SOUL_TYPES> DamageTable;

// Shots above this height (141.22 units) have left the world.
inline constexpr int32_t SKY_CEILING = 9254895;

// The armour class of an object's type (the damage tables' column), -1 for a freed record.
int ArmourClassOf(int object);
// The direct-hit damage of a soul type against an object; 0 for a class outside the table.
int32_t ShotDamage(int soulType, int object);
// Calls the Hit handler of the object's type with HitDamage set to damage; its result (0 for an
// object without one).
int HitObjectWith(int object, int32_t damage);
// Whether the object's type has a Hit handler.
int ObjectHasHit(int object);
// The object a blast at the end of a shot spares: its owner, unless that is nobody or a player
// (players can be hurt by their own blasts; enemies never are).
int SpareOf(int owner);

// The soul object the tick loop is processing, and its deletion from inside its own handler (the
// record moved into its place is processed in the same tick).
SoulObject& CurSoul();
void DeleteCurSoul();

// On the ground: the land under the record plus a clearance reaches its z.
int OnGround(const SoulObject& s, int32_t clearance);
// x and y step on modulo 2^26, z plainly.
void FlyBy(SoulObject& s, int32_t vx, int32_t vy, int32_t vz);
// Velocity of a shot fired at speed with heading and pitch (16.16 products).
void ShotVelocity(int32_t speed, int heading, int pitch, int32_t& vx, int32_t& vy, int32_t& vz);
// A speed given in centimetres per second as 16.16 world units per tick.
constexpr int32_t SpeedOfCmPerSec(int32_t cm) {
    return int32_t(((int64_t(cm) << 16) / 36 * 1311) >> 16);
}
// The random spread of a shot: (angle + half - r % (2 half + 1)) & 4095.
int Spread(int angle, int half);

// The size fields 0..5 of a phase item by its name (0 the picture height in pixels).
struct PhaseSizes6 {
    int32_t s[6];
};
PhaseSizes6 ReadPhaseSizes(const char* name);
// The world size of one pixel of a picture h pixels high shown sizeCm centimetres tall (16.16).
int32_t SpriteScale(int64_t sizeCm, int32_t h);
// scale x pixels / 2, saturated: the half sizes of collision boxes from size fields.
int32_t HalfSize(int32_t scale, int32_t pixels);
// The sizes most shots take from their first phase.
struct ShotSizes {
    int32_t scale;
    int32_t halfHeight; // size 3
    int32_t clearance;  // size 4
    int32_t radius;     // size 5
};
ShotSizes ShotSizesOf(const char* phase, int32_t sizeCm);

// Network sounds are loaded and played in the network game states only.
int NetworkStates();
// Plays a loaded sound at a point; nothing for a sound that was not loaded.
void PlaySoundAt(int32_t handle, int32_t volume, int32_t x, int32_t y, int32_t z);
// Tells the other players about a shot fired here (network game running only).
void AnnounceShot(int kind, int heading, int pitch, const int32_t from[3]);

// The pitch of a straight shot from one point to another: 0 when the aim point lies more than 45
// degrees above, about 63 degrees below, or straight above or below.
int AimPitch(const int32_t from[3], const int32_t to[3], int& pitch);
// Ticks a shot at speed needs between two points, rounded to the nearest tick.
int32_t TravelTicks(const int32_t from[3], const int32_t to[3], int32_t speed);
