// The enemy framework's routines that are not templates: the scale rule, the behaviour tables, the
// manoeuvre directions, the place steps, detection look-ups, the shot and the prediction.
#include "world/enemies/enemy.h"

#include "base/error.h"
#include "common/bytes.h"
#include "world/core/camera.h"
#include "world/core/drawlist.h"
#include "world/core/land.h"
#include "world/shots/shots.h"

#include <cstdio>

// Turns an enemy family's authored numbers into ready fixed-point values, then serves its
// placement and its ticks. A family first registers its sounds and phase, later derives its scaled
// sizes and speeds from that phase, and the placement helpers convert mission lines into record
// fields. The tick helpers take positions and the derived values and hand back a heading, a gun
// point, a flight step or a forecast; none of them moves the object, so the caller commits the
// result.
EnemySizes Enemy_ReadSizes(const char* phaseName) {
    const uint8_t* p = WorldSvc.temporaryReadPhaseSizes(WorldSvc.getOffsetOfPhaseByName(phaseName));
    EnemySizes sizes{};
    for (size_t i = 0; i < sizes.size(); i++) {
        // Consecutive signed 16-bit fields; Enemy_Derive gives each index its meaning, so the
        // order must match there.
        sizes[i] = GetI16(p + 2 * i);
    }
    return sizes;
}

int32_t Enemy_Scale(int32_t worldSize, int32_t height) {
    return ScaleByPhaseHeight(2 * worldSize, height);
}

uint8_t Enemy_Shadow(int32_t size, int32_t scale) {
    return uint8_t((int64_t(size) * scale) >> 17);
}

// Kept as the game multiplies: a 32-bit product.
int32_t Enemy_Length(int32_t size, int32_t scale) {
    // Halving takes back the doubling in Enemy_Scale. Size 100 at scale 2.0 (131072) gives
    // 6553600, which is 100 units in 16.16; Enemy_Shadow shifts 16 bits further and gets plain
    // 100.
    return int32_t(uint32_t(size) * uint32_t(scale)) >> 1;
}

int32_t Enemy_Speed(int32_t cmPerSecond) {
    // From 16.16 cm/s to 16.16 world units a tick: 330 << 16 divided by 36 is 600746, times 1311
    // and shifted gives 12017. The product needs 64 bits for higher speeds.
    return int32_t((int64_t(cmPerSecond / 36) * 1311) >> 16);
}

int32_t Enemy_Acceleration(int32_t cmPerSecondSquared) {
    // Inputs below 64800, just under one whole cm/s² in 16.16, come out as 0.
    return cmPerSecondSquared / 64800;
}

EnemySounds Enemy_StartFamily(const EnemyBehaviour& behaviour, EnemyTables& tables,
                              const EnemySoundNames& names, const char* phase) {
    Enemy_BuildTables(behaviour, tables);
    EnemySounds sounds;
    sounds.shot = WorldSvc.loadSoundByName(names.shot);
    if (names.crash != nullptr) {
        sounds.crash = WorldSvc.loadSoundByName(names.crash);
    }
    sounds.blast = WorldSvc.loadSoundByName("ExplodeMesh");
    sounds.engine = WorldSvc.loadCyclicSoundFX(names.engine);
    WorldSvc.addObjectPhaseByName(phase);
    return sounds;
}

EnemyDerived Enemy_Derive(const EnemyParams& params, const char* phaseName) {
    const EnemySizes s = Enemy_ReadSizes(phaseName);
    EnemyDerived d{};
    // The scale must come first, since every length below is multiplied by it.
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
        // Row m belongs to behaviour mode m in both tables.
        ProbTable2StatTable(behaviour.manoeuvres[m], tables.manoeuvres[m]);
    }
}

int Enemy_ManoeuvreDirection(int code, int angle, int wantedHeading) {
    int n = angle;
    switch (code) {
    case MAN_HEAD_FOR:
        break;
    case MAN_VEER:
        // One random bit picks the side, an eighth of a turn off the given angle.
        n = (Random() & 128) ? angle + 512 : angle - 512;
        break;
    case MAN_FLANK:
        n = (Random() & 128) ? angle + 1024 : angle - 1024;
        break;
    case MAN_TURN_AWAY:
        n = angle + 2048;
        break;
    case MAN_RETREAT:
        // Away from the angle, but 45 degrees to either side of straight back.
        n = (Random() & 128) ? angle + 2560 : angle + 1536;
        break;
    case MAN_RANDOM:
        n = Random();
        break;
    case MAN_WANDER:
        // Ignores the angle and drifts from the present course by -255 to +256.
        n = wantedHeading + 256 - (Random() & 511);
        break;
    default:
        InternalERROR("Manoeuvre %i", code);
    }
    // The mask also folds negatives: 100 - 512 = -412 becomes 3684.
    return n & ANGLE_MASK;
}

uint8_t Enemy_PlaceFlags(const ObjectPlace* place) {
    // Any other role letter sets neither flag.
    return uint8_t((place->flag ? OF_MISSION : 0) | (place->role == 'D' ? OF_DESTROY : 0) |
                   (place->role == 'S' ? OF_PROTECT : 0));
}

// A mission's whole units are wrapped to the map once, here: every later step adds and wraps.
size_t Enemy_Subtype(int type, int first, int count, const char* family) {
    // A family's types are numbered in a row from its first, so the difference is a 0-based index;
    // Enemy_PhaseName turns such an index into a letter.
    const int s = type - first;
    if (s < 0 || s >= count) {
        InternalERROR("%s type %i", family, type);
    }
    return size_t(s);
}

void Enemy_MarkUsed(int shotType, bool action) {
    MarkUsedSoulObjType(ST_PIECE);
    MarkUsedSoulObjType(ST_EXPLODE);
    MarkUsedSoulObjType(ST_FIRST_BONUS + BONUS_ENERGY);
    // Carrier, whose death leaves a crater, passes true; Cluster, which leaves none, passes false.
    if (action) {
        MarkUsedSoulObjType(ST_ACTION);
    }
    MarkUsedSoulObjType(shotType);
}

std::array<char, 8> Enemy_PhaseName(const char* prefix, size_t subtype) {
    std::array<char, 8> name{};
    // Subtype 2 adds 'C'. Eight bytes hold at most six prefix characters, the letter and the
    // terminator; a longer prefix would lose the letter.
    std::snprintf(name.data(), name.size(), "%s%c", prefix, char('A' + subtype));
    return name;
}

int32_t Enemy_PlaceCoord(int16_t units) {
    // Going through unsigned types keeps the sign bits out of the shift: -1 becomes -65536 before
    // it is wrapped.
    return WrapCoord(int32_t(uint32_t(uint16_t(units)) << 16));
}

int32_t Enemy_PlaceHeading(int16_t degrees) {
    // Adding half the divisor rounds positive degrees to the nearest step; 360 gives 4096, which
    // the mask folds to 0.
    return ((degrees * 4096 + 180) / 360) & ANGLE_MASK;
}

// A line without a guard tag guards object 0 until its first tick looks again (FindGuarden then
// chooses among the own army's mission objects): kept, allies without a tag stay near the hero.
uint8_t Enemy_PlaceGuard(const ObjectPlace* place) {
    const bool tagged = place->guardTag[0] || place->guardTag[1] || place->guardTag[2] || place->guardTag[3];
    if (!tagged) {
        return 0;
    }
    // A tag whose index is out of range means no guard, unlike a missing tag, which means object
    // 0.
    return place->guard >= 0 && place->guard < MAX_OBJECTS ? uint8_t(place->guard) : NO_OBJECT;
}

// Objects of no army are in no detection record: they neither look nor are looked for.
void Enemy_Register(Object* o, int permanent) {
    // Flags and army must be set before this call. The +1 is matched by the -1 when the enemy
    // dies.
    Statistics(o->flags, o->army, 1);
    if (o->army < DETECT_ARMIES) {
        Detect_AddObj(o->army, int(o - ObjectsArray), permanent);
    }
}

int Enemy_DetectState(int army, int object) {
    if (army < 0 || army >= DETECT_ARMIES || object < 0 || object >= MAX_OBJECTS) {
        return DET_NOT_LISTED;
    }
    return DetArmies[size_t(army)].state[size_t(object)].state;
}

int32_t Enemy_Threshold(const Object& looker, const Object& seen) {
    // Four entries: the looker's water state picks the pair, the seen object's the entry within
    // it.
    return VisibilityTable[size_t(2 * (looker.underWater & 1) + (seen.underWater & 1))];
}

int Enemy_Shoot(int self, const int32_t gun[3], const EnemyWeapon& weapon, int32_t sound) {
    const Object& o = ObjectsArray[self];
    int32_t aim[3];
    const int direction =
        PredictTarget_FireFromPoint(o.heading, weapon.cone, gun, weapon.travel, o.target, aim);
    // A negative direction means no shot. The sound waits until the projectile exists, and 0 tells
    // the caller nothing was fired.
    if (direction < 0 || weapon.create(self, direction, gun, aim) == 0) {
        return 0;
    }
    WorldSvc.soundFX(sound, ENEMY_SHOT_VOLUME, gun[0], gun[1], gun[2]);
    return 1;
}

void Enemy_GunPosition(const Object& o, const EnemyDerived& d, int side, int32_t gun[3]) {
    // A quarter turn to one side or the other; at heading 0 a nonzero side puts the gun at x +
    // gunForward, y + gunSide.
    const int across = side ? o.heading + 1024 : o.heading - 1024;
    gun[0] = WrapCoord(o.x + FixMul(d.gunForward, Cos(o.heading)) + FixMul(d.gunSide, Cos(across)));
    gun[1] = WrapCoord(o.y + FixMul(d.gunForward, Sin(o.heading)) + FixMul(d.gunSide, Sin(across)));
    gun[2] = o.z + d.gunHeight;
}

int Enemy_HitShooter() {
    if (CurSoulIndex < 0 || CurSoulIndex >= SoulCount) {
        return NO_OBJECT;
    }
    return SoulArray[CurSoulIndex].shooter;
}

void Enemy_Predict(int32_t ticks, const Object* o, int course, int32_t speed, int32_t z, int32_t point[3]) {
    // A straight course at constant speed; the 64-bit product allows long forecasts.
    point[0] = WrapCoord(int32_t(o->x + int64_t(ticks) * FixMul(speed, Cos(course))));
    point[1] = WrapCoord(int32_t(o->y + int64_t(ticks) * FixMul(speed, Sin(course))));
    // Aims at the middle of the body, not at its origin.
    point[2] = z + (o->bottom + o->top) / 2;
}

namespace {

int NearShift(int32_t divisor) {
    switch (divisor) {
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        InternalERROR("Flight near divisor %i", divisor);
    }
}

} // namespace

// The pitch slews toward the steeper of the climbs that the far and the near probe ask for; the
// clamps keep the flier above the land and the water and under the ceiling.
EnemyFlightStep Enemy_FlightStep(const Object& o, int heading, int32_t speed, int32_t pitch, int32_t cruise,
                                 int32_t least, const EnemyFlight& f) {
    const int32_t floor = std::max(WaterLevel, 0) + least;
    const int32_t cw = Cos(heading);
    const int32_t sw = Sin(heading);
    const int shift = NearShift(f.nearDivisor);
    const int32_t farX = f.lookAhead * cw, farY = f.lookAhead * sw;
    const int32_t h1 = cruise + LandHeightAt(WrapCoord(o.x + farX), WrapCoord(o.y + farY));
    const int32_t h2 =
        cruise + LandHeightAt(WrapCoord(o.x + (farX >> shift)), WrapCoord(o.y + (farY >> shift)));
    // The near probe covers only 1/nearDivisor of the distance, so its slope is multiplied back.
    // With 16 and 4, a rise of 4 units far ahead is 0.25, but 2 units at the near probe is 0.5 and
    // wins.
    const int want =
        std::max(AtanRatio((h1 - o.z) / f.lookAhead), AtanRatio(f.nearDivisor * ((h2 - o.z) / f.lookAhead)));
    if (want > pitch) {
        pitch = std::min(want, pitch + f.riseLimit);
    } else if (want < pitch) {
        // Levelling out and diving have separate limits. With 22 and 9, a pitch of 10 wanting -100
        // goes to -12, then -21.
        pitch = std::max(want, pitch - (pitch >= 0 ? f.fallLimit : f.diveLimit));
    }
    // Climbing or diving takes its share from the forward speed.
    const int32_t horizontal = FixMul(speed, Cos(pitch));
    EnemyFlightStep s{WrapCoord(o.x + FixMul(horizontal, cw)), WrapCoord(o.y + FixMul(horizontal, sw)),
                      o.z + FixMul(speed, Sin(pitch)), pitch};
    const int32_t ground = LandHeightAt(s.x, s.y);
    if (s.z < ground + least) {
        s.z = ground + least;
        // A dive is levelled, or it would press into the land again next tick.
        s.pitch = std::max(s.pitch, 0);
    } else if (s.z > ground + FLIGHT_HIGHEST) {
        s.z = ground + FLIGHT_HIGHEST;
        s.pitch = s.pitch > 0 ? s.pitch / 4 : s.pitch;
    }
    if (s.z > FLIGHT_CEILING) {
        // Comes after the land clamps and so overrides them.
        s.z = FLIGHT_CEILING;
        s.pitch = std::min(s.pitch, 0);
    }
    if (f.floor && s.z < floor) {
        s.z = floor;
        s.pitch = std::max(s.pitch, 0);
    }
    return s;
}

int32_t Enemy_MotionLength(int32_t speed, int heading) {
    const int32_t hx = std::abs(FixMul(speed, Cos(heading)));
    const int32_t hy = std::abs(FixMul(speed, Sin(heading)));
    const int32_t a = std::max(hx, hy), b = std::min(hx, hy);
    // Approximates the hypotenuse without a root, as the longer side plus about 43/128 of the
    // shorter: 1024 and 768 give 1282, where the exact length is 1280. Equal sides come out about
    // 5% short.
    return a + (b >> 1) - (b >> 3) - (b >> 5) - (b >> 7);
}
