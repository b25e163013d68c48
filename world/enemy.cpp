// The enemy framework's routines that are not templates: the scale rule, the behaviour tables, the
// manoeuvre directions, the place steps, detection look-ups, the shot and the prediction.
#include "world/enemy.h"

#include "common/bytes.h"
#include "shell/base/error.h"
#include "world/camera.h"
#include "world/drawlist.h"
#include "world/land.h"

// Turns an enemy's design figures and sprite measurements into the numbers the game runs on, and
// holds steps that enemy families share. Enemy_Derive reads a phase's sizes, gets one scale from
// its height and multiplies the other sizes by it, while speeds and accelerations become units per
// tick. The place helpers convert a mission line's fields into record values, and Enemy_Register
// then enters the object in the statistics and detection records. During play, the remaining
// routines choose directions, look up detection, fire, predict and follow the land, working from
// the object array and the land heights.
EnemySizes Enemy_ReadSizes(const char* phaseName) {
    const uint8_t* p = WorldSvc.temporaryReadPhaseSizes(WorldSvc.getOffsetOfPhaseByName(phaseName));
    EnemySizes sizes{};
    for (size_t i = 0; i < sizes.size(); i++) {
        sizes[i] = GetI16(p + 2 * i);
    }
    return sizes;
}

// The world size goes in doubled, and Enemy_Shadow and Enemy_Length each take the factor of two
// out again.
int32_t Enemy_Scale(int32_t worldSize, int32_t height) {
    return ScaleByPhaseHeight(2 * worldSize, height);
}

uint8_t Enemy_Shadow(int32_t size, int32_t scale) {
    // Shifting by 17 removes the 16 fraction bits and the doubling, leaving whole units: size 10
    // at scale 65536 gives 5. The low eight bits are kept, so a result of 256 would become 0.
    return uint8_t((int64_t(size) * scale) >> 17);
}

// Kept as the game multiplies: a 32-bit product.
int32_t Enemy_Length(int32_t size, int32_t scale) {
    // One shift removes just the doubling, so the result stays 16.16: size 10 at scale 65536 gives
    // 327680, which is 5 units. The product is signed again before the shift, so negative sizes
    // give negative lengths.
    return int32_t(uint32_t(size) * uint32_t(scale)) >> 1;
}

int32_t Enemy_Speed(int32_t cmPerSecond) {
    // Takes 16.16 centimetres a second; 36 ticks make a second and 1311 is a fiftieth of a unit.
    // 340 cm/s is 22282240, which becomes 618951 and then 12381, about 0.19 units a tick.
    return int32_t((int64_t(cmPerSecond / 36) * 1311) >> 16);
}

int32_t Enemy_Acceleration(int32_t cmPerSecondSquared) {
    // 64800 is 36 * 36 * 50, ticks squared times centimetres in a unit. One cm/s² in 16.16, 65536,
    // gives 1, and anything below 64800 gives 0.
    return cmPerSecondSquared / 64800;
}

EnemyDerived Enemy_Derive(const EnemyParams& params, const char* phaseName) {
    const EnemySizes s = Enemy_ReadSizes(phaseName);
    EnemyDerived d{};
    // The scale comes first because each size below is multiplied by it.
    d.scale = Enemy_Scale(params.worldSize, s[0]);
    d.light = Enemy_Shadow(s[1], d.scale);
    d.floatOffset = Enemy_Length(s[2], d.scale);
    d.top = Enemy_Length(s[3], d.scale);
    d.bottom = Enemy_Length(s[4], d.scale);
    d.radius = Enemy_Length(s[5], d.scale);
    d.gunForward = Enemy_Length(s[6], d.scale);
    d.gunSide = Enemy_Length(s[7], d.scale);
    d.gunHeight = Enemy_Length(s[8], d.scale);
    d.topSpeed = Enemy_Speed(params.topSpeed);
    d.slowSpeed = Enemy_Speed(params.slowSpeed);
    d.acceleration = Enemy_Acceleration(params.acceleration);
    return d;
}

void Enemy_BuildTables(const EnemyBehaviour& behaviour, EnemyTables& tables) {
    BuildBehaviourTable(behaviour.modes, tables.modes);
    for (int m = 0; m < AI_MODES; m++) {
        ProbTable2StatTable(behaviour.manoeuvres[m], tables.manoeuvres[m]);
    }
}

// Angles run 4096 to a turn, so 512 is 45 degrees and 1024 a right angle; bit 7 of the random
// number picks the side. Retreat is straight away give or take 45 degrees. Wander alone starts
// from the wanted heading, shifting it by -255 to 256. The final mask wraps results that leave the
// circle: 100 - 512 is -412 and becomes 3684.
int Enemy_ManoeuvreDirection(int code, int angle, int wantedHeading) {
    int n = angle;
    switch (code) {
    case MAN_HEAD_FOR:
        break;
    case MAN_VEER:
        n = (Random() & 128) ? angle + 512 : angle - 512;
        break;
    case MAN_FLANK:
        n = (Random() & 128) ? angle + 1024 : angle - 1024;
        break;
    case MAN_TURN_AWAY:
        n = angle + 2048;
        break;
    case MAN_RETREAT:
        n = (Random() & 128) ? angle + 2560 : angle + 1536;
        break;
    case MAN_RANDOM:
        n = Random();
        break;
    case MAN_WANDER:
        n = wantedHeading + 256 - (Random() & 511);
        break;
    default:
        InternalERROR("Manoeuvre %i", code);
    }
    return n & ANGLE_MASK;
}

uint8_t Enemy_PlaceFlags(const ObjectPlace* place) {
    return uint8_t((place->flag ? OF_MISSION : 0) | (place->role == 'D' ? OF_DESTROY : 0) |
                   (place->role == 'S' ? OF_PROTECT : 0));
}

// A mission's whole units are wrapped to the map once, here: every later step adds and wraps.
int32_t Enemy_PlaceCoord(int16_t units) {
    // Going through unsigned types keeps the shift defined for negative units: -1 becomes
    // 0xFFFF0000, which is -65536, before it is wrapped.
    return WrapCoord(int32_t(uint32_t(uint16_t(units)) << 16));
}

int32_t Enemy_PlaceHeading(int16_t degrees) {
    // Adding 180, half the divisor, rounds to the nearest step: 90 degrees gives 368820 / 360 =
    // 1024. The mask turns 360 degrees into 0.
    return ((degrees * 4096 + 180) / 360) & ANGLE_MASK;
}

// A line without a guard tag guards object 0 until its first tick looks again (FindGuarden then
// chooses among the own army's mission objects): kept, allies without a tag stay near the hero.
uint8_t Enemy_PlaceGuard(const ObjectPlace* place) {
    const bool tagged = place->guardTag[0] || place->guardTag[1] || place->guardTag[2] || place->guardTag[3];
    if (!tagged) {
        return 0;
    }
    // A tagged line whose guard index is out of range gets NO_OBJECT, not the 0 of an untagged
    // line.
    return place->guard >= 0 && place->guard < MAX_OBJECTS ? uint8_t(place->guard) : NO_OBJECT;
}

// Objects of no army are in no detection record: they neither look nor are looked for.
void Enemy_Register(Object* o, int permanent) {
    Statistics(o->flags, o->army, 1);
    if (o->army < DETECT_ARMIES) {
        Detect_AddObj(o->army, int(o - ObjectsArray), permanent);
    }
}

int Enemy_DetectState(int army, int object) {
    // Out-of-range numbers answer as not listed, so a caller need not check an army or target
    // first.
    if (army < 0 || army >= DETECT_ARMIES || object < 0 || object >= MAX_OBJECTS) {
        return DET_NOT_LISTED;
    }
    return DetArmies[size_t(army)].state[size_t(object)].state;
}

int32_t Enemy_Threshold(const Object& looker, const Object& seen) {
    // The index is 0 with both above water, 1 with just the seen object under, 2 with just the
    // looker under and 3 with both.
    return VisibilityTable[size_t(2 * (looker.underWater & 1) + (seen.underWater & 1))];
}

int Enemy_Shoot(int self, const int32_t gun[3], const EnemyWeapon& weapon, int32_t sound) {
    const Object& o = ObjectsArray[self];
    int32_t aim[3];
    const int direction =
        PredictTarget_FireFromPoint(o.heading, FiringCone, gun, weapon.travel, o.target, aim);
    // The prediction fills aim before the shot is created from it. A negative direction skips
    // creation, and the sound plays only once a shot exists.
    if (direction < 0 || weapon.create(self, direction, gun, aim) == 0) {
        return 0;
    }
    WorldSvc.soundFX(sound, ENEMY_SHOT_VOLUME, gun[0], gun[1], gun[2]);
    return 1;
}

int Enemy_HitShooter() {
    if (CurSoulIndex < 0 || CurSoulIndex >= SoulCount) {
        return NO_OBJECT;
    }
    return SoulArray[CurSoulIndex].shooter;
}

void Enemy_Predict(int32_t ticks, const Object* o, int course, int32_t speed, int32_t z, int32_t point[3]) {
    // The step is rounded for one tick and then multiplied in 64 bits, so long predictions do not
    // overflow. At speed 12381 along heading 0, 36 ticks give 445716, or 6.8 units.
    point[0] = WrapCoord(int32_t(o->x + int64_t(ticks) * FixMul(speed, Cos(course))));
    point[1] = WrapCoord(int32_t(o->y + int64_t(ticks) * FixMul(speed, Sin(course))));
    point[2] = z + (o->bottom + o->top) / 2;
}

void Enemy_FollowTerrain(const int32_t from[3], int course, int32_t speed, int32_t& pitch,
                         const EnemyTerrain& t, int32_t out[3]) {
    const int32_t floor = std::max(WaterLevel, 0) + t.least;
    const int32_t cw = Cos(course);
    const int32_t sw = Sin(course);
    const int32_t farX = t.look * cw, farY = t.look * sw;
    const int32_t h1 = t.cruise + LandHeightAt(WrapCoord(from[0] + farX), WrapCoord(from[1] + farY));
    const int32_t h2 = t.cruise + LandHeightAt(WrapCoord(from[0] + (farX >> t.nearShift)),
                                               WrapCoord(from[1] + (farY >> t.nearShift)));
    // Dividing by the full look distance and shifting back gives the slope over the near distance.
    // With look 16 and nearShift 2, a rise of 2 units over 4 gives 8192, then 32768, a slope of
    // one half.
    const int32_t nearSlope = ((h2 - from[2]) / t.look) << t.nearShift;
    // The steeper climb wins, so a nearby bump raises the pitch even when the far point lies low.
    const int wanted = std::max(AtanRatio((h1 - from[2]) / t.look), AtanRatio(nearSlope));
    if (wanted > pitch) {
        pitch = std::min(wanted, pitch + t.rise);
    } else {
        // The step down is t.fall while level or climbing and t.dive once the pitch is negative.
        pitch = std::max(wanted, pitch - (pitch >= 0 ? t.fall : t.dive));
    }
    const int32_t level = int32_t((int64_t(speed) * Cos(pitch)) >> 16);
    out[0] = WrapCoord(from[0] + FixMul(level, cw));
    out[1] = WrapCoord(from[1] + FixMul(level, sw));
    out[2] = from[2] + int32_t((int64_t(speed) * Sin(pitch)) >> 16);
    const int32_t ground = LandHeightAt(out[0], out[1]);
    constexpr int32_t kHighest = 10000 << 16;
    if (out[2] < ground + t.least) {
        out[2] = ground + t.least;
        pitch = std::max(pitch, 0);
    } else if (out[2] > ground + kHighest) {
        out[2] = ground + kHighest;
        if (pitch > 0) {
            pitch /= 4;
        }
    }
    if (out[2] > ENEMY_CEILING) {
        out[2] = ENEMY_CEILING;
        pitch = std::min(pitch, 0);
    }
    // The water floor is tested last, so it overrides the land band and the ceiling.
    if (out[2] < floor) {
        out[2] = floor;
        pitch = std::max(pitch, 0);
    }
}
