// Sparks: the spark gun's weaving balls, the sparks that spiral out of the exit, and the sparks that
// circle buildings, carriers and factories.
#include "world/shots/spark.h"

#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/cellmap.h"
#include "world/shots/effects.h"
#include "world/shots/netshot.h"
#include "world/shots/shots.h"
#include "world/worldsvc.h"

namespace {

// The spark shot.
constexpr int32_t kSpeed = SpeedOfCmPerSec(4800);
// Flight time in ticks for a range of 620 units: 620 * 65536 / 174799 is 232 after rounding down.
// A change of kSpeed changes it too, and the assertion below then stops the build.
constexpr int32_t kLifetime = (620 << 16) / kSpeed;
static_assert(kSpeed == 174799 && kLifetime == 232);
constexpr int32_t kWeaveAmplitude = 170 * 1311;
// Swing period in 16.16 ticks. It isn't a whole number, so Weave works out the angle from the age
// by division instead of adding a fixed step each tick.
constexpr int32_t kWeavePeriod = 2408461; // 36.750 ticks
constexpr int kDivergence = 125;

// The sparks of the exit: an orbit widening to 11 units, then a flight of 280 units.
constexpr int32_t kOrbitSpeed = 3241;
constexpr int32_t kFlightSpeed = 83758;
constexpr int32_t kOrbitEnd = 11 << 16;
constexpr int32_t kShrinkDistance = 901120; // 13.75 units: the distance at which it would vanish
constexpr int32_t kFlightEnd = 280 << 16;

ShotSizes g_spark;
ShotSizes g_sparkEx;
int32_t g_sparkFaScale;
int32_t g_sparkHit;
int32_t g_netGunSpark;

struct SparkArea {
    int32_t vx, vy, vz;
    int32_t baseX, baseY; // the straight path before the weave
    // Moves made so far. It ends the flight at kLifetime and also sets the phase of the weave.
    int16_t age;
    uint8_t countdown;
    int8_t side;
};

enum SparkExState : uint8_t { SX_ORBIT = 0, SX_FLY = 1, SX_FADE = 2 };

struct SparkExArea {
    int32_t centre;   // the object it circles
    // Its meaning changes with the state, so it must be set back to 0 when the orbit turns into
    // flight.
    int32_t distance; // from the centre (orbiting) or flown (flying)
    int32_t speed;
    int16_t countdown;
    uint8_t state;
};

struct SparkFaArea {
    int32_t cx, cy;
    int32_t vz;
    int32_t r;
    int32_t turn;
    int32_t countdown;
};

// Shrinks the spark in a straight line with distance. At the orbit's end of 11 units the factor is
// 1 - 11/13.75, or 0.2, and the flight keeps that size because it no longer calls this.
int32_t SparkExScale(int32_t distance) {
    return FixMul(g_sparkEx.scale, 65536 - FixDiv(distance, kShrinkDistance));
}

// Puts the record on a circle, taking its heading as the angle from the centre. The sums are
// unsigned so that a coordinate near the edge wraps without signed overflow before WrapCoord.
void OnCircle(SoulObject& s, int32_t cx, int32_t cy, int32_t r) {
    s.x = WrapCoord(int32_t(uint32_t(cx) + uint32_t(FixMul(r, Cos(s.heading)))));
    s.y = WrapCoord(int32_t(uint32_t(cy) + uint32_t(FixMul(r, Sin(s.heading)))));
}

// The side balls swing across their own paths in opposite phase.
void Weave(SoulObject& s, const SparkArea& a) {
    // The fraction of the current period, 0 to 65535, with whole periods masked off. At age 9 it
    // is about 0.245 of a period, which gives angle 1003 of 4096, close to the widest swing of 3.4
    // units.
    const int32_t t = FixDiv(int32_t(a.age) << 16, kWeavePeriod) & 0xFFFF;
    const int angle = (t * 4096 / 65536) + (a.side > 0 ? 2048 : 0);
    const int32_t w = FixMul(kWeaveAmplitude, Sin(angle));
    // Heading + 1024 is a quarter turn, so the swing is square to the ball's own course. It is
    // added to the position that SparkMove has just reset to the base path, so swings don't add up
    // from tick to tick.
    s.x = WrapCoord(int32_t(uint32_t(s.x) + uint32_t(FixMul(w, Cos(s.heading + 1024)))));
    s.y = WrapCoord(int32_t(uint32_t(s.y) + uint32_t(FixMul(w, Sin(s.heading + 1024)))));
}

} // namespace

// Makes one ball and returns 0 when the type isn't loaded or no record is free. The heading and
// pitch are used as given: the random spread belongs to CreateSpark, so that all three balls share
// it.
int Create_Spark_(int shooter, int side, const int32_t from[3], int heading, int pitch) {
    if (!SoulObjTypeUsed(ST_SPARK)) {
        return 0; // the mission loaded no spark shots
    }
    const int i = AddWeapon();
    if (i < 0) {
        return 0;
    }
    SoulObject& s = SoulArray[i];
    SparkArea* a = SoulArea<SparkArea>(&s);
    a->vz = FixMul(kSpeed, Sin(pitch));
    int32_t h = FixMul(kSpeed, Cos(pitch));
    if (side != 0) {
        heading = (side < 0 ? heading + kDivergence : heading - kDivergence) & ANGLE_MASK;
        // A side ball leaves 125/4096 of a turn (about 11 degrees) off the aim. Dividing by the
        // cosine makes it about 1.9 percent faster over the ground, so it keeps level with the
        // middle ball.
        h = FixDiv(h, Cos(kDivergence));
    }
    a->vx = FixMul(h, Cos(heading));
    a->vy = FixMul(h, Sin(heading));
    s.type = ST_SPARK;
    s.heading = heading & ANGLE_MASK;
    s.phase = uint8_t(Random() % 4);
    a->countdown = uint8_t(Random() % 2);
    a->side = int8_t(side < 0 ? -1 : side > 0 ? 1 : 0);
    // The base path and the visible position start at the same point; from then on SparkMove
    // advances the base and derives the position from it.
    s.x = a->baseX = WrapCoord(from[0]);
    s.y = a->baseY = WrapCoord(from[1]);
    s.z = from[2];
    a->age = 0;
    s.light = 168;
    s.owner = s.shooter = uint8_t(shooter);
    s.scale = g_spark.scale;
    s.radius = g_spark.radius;
    s.halfHeight = g_spark.halfHeight;
    return 1;
}

int CreateSpark(int shooter, int heading, const int32_t from[3], const int32_t to[3]) {
    int pitch;
    if (!AimPitch(from, to, pitch)) {
        return 0;
    }
    pitch = Spread(pitch, 4);
    heading = Spread(heading, 4);
    // The middle ball decides the result. If it can't be made nothing is announced, while a
    // missing side ball is ignored.
    if (!Create_Spark_(shooter, 0, from, heading, pitch)) {
        return 0;
    }
    // Sends the heading and pitch after the spread, so that CreateSparkFromNet can build the same
    // three courses without a spread of its own.
    AnnounceShot(ST_SPARK, heading, pitch, from);
    Create_Spark_(shooter, -1, from, heading, pitch);
    Create_Spark_(shooter, +1, from, heading, pitch);
    return 1;
}

int CreateSparkFromNet(int slot, const NetShot& shot) {
    const int32_t from[3] = {shot.x, shot.y, shot.z};
    if (!Create_Spark_(slot, 0, from, shot.heading, shot.pitch)) {
        return 0;
    }
    PlaySoundAt(g_netGunSpark, 103, shot.x, shot.y, shot.z);
    Create_Spark_(slot, -1, from, shot.heading, shot.pitch);
    Create_Spark_(slot, +1, from, shot.heading, shot.pitch);
    return 1;
}

// Works only for the current soul object, since DeleteCurSoul takes no argument. The splash comes
// first because the position is no longer there to read after the deletion.
void ExplodeSpark(SoulObject* s) {
    CreateFxSpark(s->x, s->y, s->z);
    DeleteCurSoul();
}

int SparkMove() {
    SoulObject& s = CurSoul();
    SparkArea* a = SoulArea<SparkArea>(&s);
    // The age is compared before it is raised, so the ball makes 232 moves and bursts on the next
    // call. The ground test looks at the position left by the previous tick.
    if (a->age++ >= kLifetime || OnGround(s, g_spark.clearance)) {
        ExplodeSpark(&s);
        return 0;
    }
    a->baseX = WrapCoord(int32_t(uint32_t(a->baseX) + uint32_t(a->vx)));
    a->baseY = WrapCoord(int32_t(uint32_t(a->baseY) + uint32_t(a->vy)));
    s.x = a->baseX;
    s.y = a->baseY;
    s.z += a->vz;
    if (a->side != 0) {
        Weave(s, *a);
    }
    // Above the ceiling the ball vanishes without a splash.
    if (s.z >= SKY_CEILING) {
        DeleteCurSoul();
        return 0;
    }
    // The test for 0 comes first because the counter is unsigned: lowering 0 would give 255 and
    // hold the frame for that many ticks.
    if (a->countdown == 0 || --a->countdown == 0) {
        s.phase = uint8_t((s.phase + 1) % 4);
        a->countdown = 2;
    }
    return 1;
}

int SparkHit() {
    SoulObject& s = CurSoul();
    // When HitObjectWith returns 0 the ball flies on unchanged.
    if (!HitObjectWith(CurObjIndex, ShotDamage(ST_SPARK, CurObjIndex))) {
        return 0;
    }
    PlaySoundAt(g_sparkHit, 102, s.x, s.y, s.z);
    ExplodeSpark(&s);
    return 1;
}

void SparkRelations(int) {
    // The burst creates a splash, so a mission that uses sparks must have the splash type marked
    // too.
    MarkUsedSoulObjType(ST_FXSPARK);
}
int SparkInitPhases(int) {
    g_sparkHit = WorldSvc.loadSoundByName("SparkHit");
    g_netGunSpark = NetworkStates() ? WorldSvc.loadSoundByName("NetGunSpark") : 0;
    WorldSvc.multAddObjectPhaseByName("Spark%03i", 0, 3);
    return 1;
}
int SparkInitPhases2(int) {
    g_spark = ShotSizesOf("Spark000", 180);
    return 1;
}

int CreateSparkEx(int object, int angle) {
    if (!SoulObjTypeUsed(ST_SPARKEX) || object < 0 || object >= MAX_OBJECTS) {
        return 0;
    }
    const int i = AddWeapon();
    if (i < 0) {
        return 0;
    }
    SoulObject& s = SoulArray[i];
    SparkExArea* a = SoulArea<SparkExArea>(&s);
    s.type = ST_SPARKEX;
    s.phase = uint8_t(Random() % 3);
    a->countdown = int16_t(Random() % 3);
    a->state = SX_ORBIT;
    a->distance = 0;
    s.heading = angle & ANGLE_MASK;
    a->speed = kOrbitSpeed;
    a->centre = object;
    // Reads the centre, the distance and the heading, so these must be set before. At distance 0
    // the spark starts in the middle of its object.
    ReComputeSparkExCoords(&s);
    s.scale = SparkExScale(0);
    s.light = 178;
    s.radius = g_sparkEx.radius;
    s.halfHeight = g_sparkEx.halfHeight;
    return 1;
}

// Fits the orbit only: in flight the distance is counted from the release and the heading is the
// course. A centre out of range falls back to object 0 to keep the array index valid.
void ReComputeSparkExCoords(SoulObject* s) {
    const SparkExArea* a = SoulArea<SparkExArea>(s);
    const Object& o = ObjectsArray[a->centre >= 0 && a->centre < MAX_OBJECTS ? a->centre : 0];
    OnCircle(*s, o.x, o.y, a->distance);
    s->z = o.z;
}

int SparkExStage(const SoulObject* s) {
    return SoulArea<SparkExArea>(const_cast<SoulObject*>(s))->state;
}

int SparkExMove() {
    SoulObject& s = CurSoul();
    SparkExArea* a = SoulArea<SparkExArea>(&s);
    // An orbiting spark is exempt from the ground test, as its height is tied to its object.
    if (a->state != SX_ORBIT && OnGround(s, g_sparkEx.clearance)) {
        DeleteCurSoul();
        return 0;
    }
    if (a->state == SX_ORBIT) {
        // With 45 of 4096 a tick and 223 ticks to reach 11 units, the spark makes about two and a
        // half turns before it flies off.
        s.heading = (s.heading + 45) & ANGLE_MASK;
        a->distance += a->speed;
        s.scale = SparkExScale(a->distance);
        ReComputeSparkExCoords(&s);
        if (a->distance >= kOrbitEnd) {
            // A quarter turn changes the angle from the centre into the tangent, in the direction
            // of the circling.
            s.heading = (s.heading + 1024) & ANGLE_MASK;
            a->state = SX_FLY;
            a->distance = 0;
            a->speed = kFlightSpeed;
        }
    } else {
        FlyBy(s, FixMul(a->speed, Cos(s.heading)), FixMul(a->speed, Sin(s.heading)), 0);
        a->distance += a->speed;
        // The state is tested so that the fade starts just once; the fading spark goes on flying
        // and its distance keeps growing.
        if (a->state == SX_FLY && a->distance >= kFlightEnd) {
            a->state = SX_FADE;
            s.phase = 3;
            a->countdown = 3;
        }
    }
    if (--a->countdown > 0) {
        return 1;
    }
    if (a->state == SX_FADE) {
        // Frames 3 to 8 are the fade. The comparison uses the frame before the increment, so frame
        // 8 is still shown for its full time.
        if (s.phase++ == 8) {
            DeleteCurSoul();
            return 0;
        }
    } else {
        s.phase = uint8_t((s.phase + 1) % 3);
    }
    a->countdown = 3;
    return 1;
}

int SparkExHit() {
    // While it orbits, the spark ignores contacts, including those with the object it circles. In
    // flight a contact deletes it without any damage.
    if (SoulArea<SparkExArea>(&CurSoul())->state == SX_ORBIT) {
        return 0;
    }
    DeleteCurSoul();
    return 1;
}

void SparkExRelations(int) {}
int SparkExInitPhases(int) {
    WorldSvc.multAddObjectPhaseByName("SpkEx%03i", 0, 8);
    return 1;
}
int SparkExInitPhases2(int) {
    g_sparkEx = ShotSizesOf("SpkEx000", 580);
    return 1;
}

int CreateSparkFa(int32_t cx, int32_t cy, int32_t z, int32_t r, int angle, int turn, int32_t vz) {
    if (!SoulObjTypeUsed(ST_SPARKFA)) {
        return 0;
    }
    const int i = AddWeapon();
    if (i < 0) {
        return 0;
    }
    SoulObject& s = SoulArray[i];
    SparkFaArea* a = SoulArea<SparkFaArea>(&s);
    s.type = ST_SPARKFA;
    // Takes no part in collisions, which is why the family has no Hit handler and keeps only a
    // scale, with no radius.
    s.flags = SF_NOCOLLIDE;
    s.owner = s.shooter = NO_OBJECT;
    // Of the draws 0, 1 and 2 only the last gives frame 1, so one spark in three starts a frame
    // ahead.
    s.phase = uint8_t((Random() % 3) / 2);
    a->countdown = Random() % 4;
    s.heading = angle & ANGLE_MASK;
    OnCircle(s, cx, cy, r);
    s.z = z;
    s.light = 182;
    s.scale = g_sparkFaScale;
    a->cx = cx;
    a->cy = cy;
    a->r = r;
    a->turn = turn;
    a->vz = vz;
    return 1;
}

int CreateNSparkFa(int n, int32_t cx, int32_t cy, int32_t z, int32_t r, int32_t spread, int turn,
                   int32_t vz) {
    int made = 0;
    for (int k = 0; k < n; k++) {
        const int angle = Random() & ANGLE_MASK;
        // A 16.16 factor from +1.0 (draw 0) down to -65280/65536 (draw 511), which multiplies the
        // height spread.
        const int32_t f = (256 - (Random() & 511)) << 8;
        made |= CreateSparkFa(cx, cy, z + FixMul(spread, f), r, angle, turn, vz);
    }
    return made;
}

int SparkFaMove() {
    SoulObject& s = CurSoul();
    SparkFaArea* a = SoulArea<SparkFaArea>(&s);
    s.heading = (s.heading + a->turn) & ANGLE_MASK;
    OnCircle(s, a->cx, a->cy, a->r);
    s.z += a->vz;
    if (--a->countdown > 0) {
        return 1;
    }
    a->countdown = 4;
    // Runs through the frames once, four ticks each, and deletes the spark after frame 8.
    // Depending on the random start, that comes on its 29th to 35th move.
    if (s.phase++ == 8) {
        DeleteCurSoul();
        return 0;
    }
    return 1;
}

void SparkFaRelations(int) {}
int SparkFaInitPhases(int) {
    // These sparks are drawn with the SpkEx frames and register them here, so they don't rely on
    // the SparkEx family being in the mission.
    WorldSvc.multAddObjectPhaseByName("SpkEx%03i", 0, 8);
    return 1;
}
int SparkFaInitPhases2(int) {
    g_sparkFaScale = SpriteScale(400, ReadPhaseSizes("SpkEx000").s[0]);
    return 1;
}
