// What every shot, blast and effect shares: the damage table, hits on objects, the spare object of a
// blast, flight, sprite sizes from phase items, aiming and announcing straight shots.
#include "world/shots/shots.h"

#include "base/error.h"
#include "base/gamestate.h"
#include "common/angles.h"
#include "common/bytes.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/worldsvc.h"

#include <algorithm>

// clang-format off
const std::array<std::array<int32_t, 8>, N_SOUL_TYPES> DamageTable = {{
    /*  0 Action  */ {0, 0, 0, 0, 0, 0, 0, 0},
    /*  1 Plasma  */ {14, 8, 17, 7, 14, 25, 0, 0},
    /*  2 Bullet  */ {6, 3, 7, 2, 6, 9, 0, 0},
    /*  3 Harpoon */ {6, 3, 7, 2, 6, 9, 0, 0},
    /*  4 Spark   */ {10, 6, 13, 5, 10, 18, 0, 0},
    /*  5 Flame   */ {25, 13, 30, 12, 25, 40, 14, 750},
    /*  6 Shell   */ {20, 20, 23, 10, 20, 32, 12, 1000},
    /*  7 Grenade */ {40, 35, 45, 18, 40, 60, 22, 1600},
    /*  8 Rocket  */ {50, 40, 55, 22, 50, 75, 24, 1300},
    /*  9 Tornado */ {0, 0, 0, 0, 0, 0, 27, 1500},
    /* 10 Napalm  */ {34, 17, 41, 17, 34, 51, 17, 850},
    /* 11 Mine    */ {0, 0, 0, 0, 0, 0, 75, 1800},
    /* 12 Piece   */ {1, 0, 3, 0, 3, 6, 0, 0},
    /* 13 */ {}, /* 14 */ {}, /* 15 */ {},
    /* 16 Cracker */ {0, 0, 0, 0, 0, 0, 12, 1100},
    // 17 .. 44: effects and bonuses do no damage.
}};
// clang-format on

int ArmourClassOf(int object) {
    // The range test must come first, since it guards the array read; the type test then guards
    // the ObjTypes lookup made with the same record.
    if (object < 0 || object >= MAX_OBJECTS || ObjectsArray[object].type >= N_OBJ_TYPES) {
        return -1;
    }
    return ObjTypes[ObjectsArray[object].type].armourClass;
}

int32_t ShotDamage(int soulType, int object) {
    const int c = ArmourClassOf(object);
    // An object without a class gives c = -1 and ends here too, so callers get 0 damage instead of
    // an index outside the table.
    if (soulType < 0 || soulType >= N_SOUL_TYPES || c < 0 || c >= ARMOUR_CLASSES) {
        return 0;
    }
    return DamageTable[size_t(soulType)][size_t(c)];
}

int ObjectHasHit(int object) {
    return object >= 0 && object < MAX_OBJECTS && ObjectsArray[object].type < N_OBJ_TYPES &&
           ObjTypes[ObjectsArray[object].type].Hit != nullptr;
}

// A result of 0 can mean either no handler or a handler that returned 0; ObjectHasHit tells the
// two apart.
int HitObjectWith(int object, int32_t damage) {
    if (!ObjectHasHit(object)) {
        return 0;
    }
    // Hit takes no arguments, so the damage reaches it through this global, which must be set
    // before the call.
    HitDamage = damage;
    return ObjTypes[ObjectsArray[object].type].Hit();
}

int SpareOf(int owner) {
    if (owner == NO_OBJECT || owner < 0 || owner >= MAX_OBJECTS || ObjectsArray[owner].type == OT_PLAYER) {
        return NO_OBJECT;
    }
    return owner;
}

SoulObject& CurSoul() {
    return SoulArray[CurSoulIndex];
}

// Stepping the index back makes the tick loop's next increment land on the same slot again.
// Afterwards CurSoul() no longer names the deleted shot, and the index is -1 if the shot was in
// slot 0, so a handler must finish with the record before calling this.
void DeleteCurSoul() {
    DelWeapon(CurSoulIndex);
    CurSoulIndex--;
}

int OnGround(const SoulObject& s, int32_t clearance) {
    // The sum is made in 64 bits because a clearance from HalfSize may be saturated at INT32_MAX.
    return int64_t(LandHeightAt(s.x, s.y)) + clearance >= s.z;
}

void FlyBy(SoulObject& s, int32_t vx, int32_t vy, int32_t vz) {
    // Adding as unsigned avoids signed overflow before the wrap.
    s.x = WrapCoord(int32_t(uint32_t(s.x) + uint32_t(vx)));
    s.y = WrapCoord(int32_t(uint32_t(s.y) + uint32_t(vy)));
    s.z += vz;
}

void ShotVelocity(int32_t speed, int heading, int pitch, int32_t& vx, int32_t& vy, int32_t& vz) {
    // The pitch splits the speed into a vertical and a horizontal part, and the heading then
    // splits the horizontal part into x and y. A positive pitch climbs.
    vz = FixMul(speed, Sin(pitch));
    const int32_t h = FixMul(speed, Cos(pitch));
    vx = FixMul(h, Cos(heading));
    vy = FixMul(h, Sin(heading));
}

int Spread(int angle, int half) {
    // With half = 10 the remainder is 0..20, so the result runs from angle + 10 down to angle -
    // 10. The mask wraps it: angle 5 with remainder 20 gives -5, which becomes 4091.
    return (angle + half - Random() % (2 * half + 1)) & ANGLE_MASK;
}

PhaseSizes6 ReadPhaseSizes(const char* name) {
    const uint8_t* p = WorldSvc.temporaryReadPhaseSizes(WorldSvc.getOffsetOfPhaseByName(name));
    PhaseSizes6 sizes{};
    for (int i = 0; i < 6; i++) {
        sizes.s[i] = GetI16(p + 2 * i);
    }
    return sizes;
}

int32_t SpriteScale(int64_t sizeCm, int32_t h) {
    if (h == 0) {
        ERROR("Sprite phase of height 0");
    }
    // Centimetres per pixel in 16.16; the factor 1311 / 65536 then turns them into world units at
    // about 50 cm each. For 100 cm over 50 pixels this is 131072, and the result 2622, about 0.04
    // units per pixel.
    const int64_t perPixel = (sizeCm << 16) / h;
    return int32_t(std::clamp<int64_t>((perPixel * 1311) >> 16, INT32_MIN, INT32_MAX));
}

int32_t HalfSize(int32_t scale, int32_t pixels) {
    return int32_t(std::clamp<int64_t>(int64_t(scale) * pixels / 2, INT32_MIN, INT32_MAX));
}

ShotSizes ShotSizesOf(const char* phase, int32_t sizeCm) {
    const PhaseSizes6 p = ReadPhaseSizes(phase);
    ShotSizes z{};
    // The scale comes first because the other three sizes are pixel counts multiplied by it.
    z.scale = SpriteScale(sizeCm, p.s[0]);
    z.halfHeight = HalfSize(z.scale, p.s[3]);
    z.clearance = HalfSize(z.scale, p.s[4]);
    z.radius = HalfSize(z.scale, p.s[5]);
    return z;
}

int NetworkStates() {
    const int gs = WorldSvc.gameState();
    return gs == GS_NETCONNECT || gs == GS_NETGAME;
}

void PlaySoundAt(int32_t handle, int32_t volume, int32_t x, int32_t y, int32_t z) {
    if (handle != 0) {
        WorldSvc.soundFX(handle, volume, x, y, z);
    }
}

void AnnounceShot(int kind, int heading, int pitch, const int32_t from[3]) {
    // Narrower than NetworkStates: in GS_NETCONNECT nothing is sent.
    if (WorldSvc.gameState() == GS_NETGAME) {
        WorldSvc.sendABullet(kind, heading, pitch, from[0], from[1], from[2]);
    }
}

int AimPitch(const int32_t from[3], const int32_t to[3], int& pitch) {
    // Wrapping the differences keeps the distance right when the two points lie on either side of
    // the seam where x and y start again.
    const int32_t d = ApproxDist2D(Wrap26(to[0] - from[0]), Wrap26(to[1] - from[1]));
    const int64_t dz = int64_t(to[2]) - from[2];
    if (d == 0) {
        return 0;
    }
    if (dz < 0) {
        // The limit is a drop of twice the distance, which also keeps the ratio below at 2.0 or
        // less, so it fits 32 bits. On every refusal pitch is left unchanged.
        if (2 * int64_t(d) < -dz) {
            return 0;
        }
        pitch = -AtanRatio(int32_t((-dz << 16) / d));
        return 1;
    }
    // A rise equal to the distance still passes, with ratio 65536, and a level shot takes this
    // path with ratio 0.
    if (d < dz) {
        return 0;
    }
    pitch = AtanRatio(int32_t((dz << 16) / d));
    return 1;
}

int32_t TravelTicks(const int32_t from[3], const int32_t to[3], int32_t speed) {
    if (speed <= 0) {
        return 0;
    }
    // The lower bound is INT32_MIN + 1 so that the magnitude of dz also fits 32 bits.
    const int32_t dz = int32_t(std::clamp<int64_t>(int64_t(to[2]) - from[2], INT32_MIN + 1, INT32_MAX));
    const int64_t d = ApproxDist3D(Wrap26(to[0] - from[0]), Wrap26(to[1] - from[1]), dz);
    // Ticks in 16.16, rounded by adding a half: 10 units at 4 units per tick give 2.5, which
    // becomes 3.
    const int64_t t = (d << 16) / speed;
    return int32_t(std::min<int64_t>((t + 0x8000) >> 16, INT32_MAX));
}
