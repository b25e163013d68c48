// Carrier enemies and the navigation points they follow: an unarmed hovering transport that drives
// from point to point along the mission's route and leaves the world at its end, recording its
// arrival for the exit (a convoy of army 0 the player protects, any other army's one he must stop).
#include "world/enemies/carrier.h"

#include "base/error.h"
#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/shots/shots.h"
#include "world/shots/spark.h"

#include <algorithm>

std::array<NaviPoint, MAX_NAVI_POINTS> NaviPoints;
int32_t NaviCount;

void ResetNaviPoints() {
    NaviPoints = {};
    NaviCount = 0;
}

int SameNaviPointExists(int32_t key) {
    for (int i = 0; i < NaviCount; i++) {
        if (NaviPoints[size_t(i)].key == key) {
            return 1;
        }
    }
    return 0;
}

// Points past the table's end and repeated keys are dropped without a word.
void AddNaviPoint(const ObjectPlace* place) {
    if (NaviCount >= MAX_NAVI_POINTS || SameNaviPointExists(place->angle)) {
        return;
    }
    NaviPoints[size_t(NaviCount)] = {Enemy_PlaceCoord(place->x), Enemy_PlaceCoord(place->y), place->angle};
    NaviCount++;
}

int CompareNaviPoints(const NaviPoint& a, const NaviPoint& b) {
    return a.key - b.key;
}

void ActiviseNaviPoints() {
    if (NaviCount > 1) {
        std::sort(NaviPoints.begin(), NaviPoints.begin() + NaviCount,
                  [](const NaviPoint& a, const NaviPoint& b) { return CompareNaviPoints(a, b) < 0; });
    }
    for (int i = 0; i < NaviCount; i++) {
        NaviPoints[size_t(i)].key = i;
    }
}

// Navigate lines never become objects: placement takes them out as route points.
void NavigateMove() {
    InternalERROR("navi");
}
int NavigateHit() {
    InternalERROR("navi");
}
void NavigateRelations(int) {}
int NavigateInitPhases(int) {
    return 1;
}
int NavigateInitPhases2(int) {
    return 1;
}
int NavigatePlace(Object*, ObjectPlace*) {
    InternalERROR("navi");
}
int NavigatePlace2(Object*, int) {
    InternalERROR("navi");
}

namespace {

constexpr int32_t F(int32_t v) {
    return v << 16;
}

// Size, blast and debris; its speeds are its own.
constexpr EnemyParams kParams = {F(420), 500, 36, 160, F(330), F(160), 0};
constexpr int32_t kLowSpeed = 10560;  // 290 cm/s
constexpr int32_t kHighSpeed = 12017; // 330 cm/s
constexpr int32_t kTopSpeed = 12381;  // 340 cm/s, after hits
constexpr int32_t kHitSpeedUp = 6190; // 170 cm/s
constexpr int32_t kSlowSpeed = 5826;  // 160 cm/s, after an avoidance
constexpr int32_t kAcceleration = 116;
constexpr int32_t kCruise = 130 * 1311; // above the ride offset
constexpr int32_t kLeast = 80 * 1311;
constexpr int32_t kBobStep = 26;
constexpr int32_t kBobHeight = 45885;
constexpr int32_t kArrivalRadius = 1835400; // 28 units
constexpr int32_t kEndDelay = 7;
constexpr int32_t kTurnRate = 30;
constexpr std::array<int32_t, 8> kTurnSteps = {4, 7, 12, 15, 19, 25, 30, 42};
constexpr int32_t kWanderBase = 54;
constexpr int32_t kWanderRange = 288;
constexpr int32_t kAimSpread = 170; // the aim at a point: its direction + 170 - (r & 341)
constexpr int32_t kAimMask = 341;

int32_t g_blastSound;
int32_t g_engineSound;
EnemyDerived g_derived;

// Over the land: 16 units ahead, the near probe a quarter of that; climbs, levels and dives.
constexpr EnemyFlight kFlight = {
    .lookAhead = 16, .nearDivisor = 4, .riseLimit = 22, .fallLimit = 22, .diveLimit = 9};

int32_t Cruise() {
    return g_derived.floatOffset + kCruise;
}
int32_t Least() {
    return g_derived.floatOffset + kLeast;
}

int32_t DrawSpeed() {
    return fwRandInRanges(kLowSpeed, kHighSpeed);
}

void Bob(Object& o, CarrierArea& a) {
    a.bobOffset = int32_t((int64_t(Sin(a.bobPhase)) * kBobHeight) >> 16);
    o.z += a.bobOffset;
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
}

void Steer(Object& o, CarrierArea& a) {
    const int d = (o.heading - a.wantedHeading) & ANGLE_MASK;
    if (d >= 2048) {
        o.heading = 4096 - d < kTurnRate ? a.wantedHeading : (o.heading + kTurnRate) & ANGLE_MASK;
    } else if (d != 0) {
        o.heading = d < kTurnRate ? a.wantedHeading : (o.heading - kTurnRate) & ANGLE_MASK;
    }
    if (o.heading == a.wantedHeading && a.turnCount > 0) {
        a.turnCount--;
        o.heading = (o.heading + a.turnStep) & ANGLE_MASK;
        a.wantedHeading = o.heading;
    }
}

// The arrival: counted for the exit, gone without a blast and without statistics. 0.
int LeaveWorld(int self, Object& o, CarrierArea& a) {
    if (o.army == 0) {
        MisStat.ownCarrier = 2;
    } else {
        MisStat.carrierEscaped = 1;
    }
    Enemy_DelCycSound(a);
    if (o.army < DETECT_ARMIES) {
        Detect_DelObj(o.army, self);
    }
    DelObject(CurObjListPos);
    CurObjListPos--;
    return 0;
}

// Checked on 4 ticks of 8: a fast carrier may pass a point and turn back to it.
void Route(Object& o, CarrierArea& a) {
    if ((WorldSvc.loopValue(LOOP_SIM_TICK) & 4) == 0) {
        return;
    }
    const NaviPoint& p = NaviPoints[size_t(a.route)];
    if (VisibilityDistance(Wrap26(p.x - o.x), Wrap26(p.y - o.y)) > kArrivalRadius) {
        return;
    }
    a.route++;
    if (a.route < NaviCount) {
        a.wanderTimer /= 2;
        return;
    }
    a.route = -1;
    a.endTimer = kEndDelay;
    CreateNSparkFa(28, o.x, o.y, o.z, 511290, 249090, 77, 0);
}

// Toward the current point, give or take 170, in a steady turn.
void Wander(Object& o, CarrierArea& a) {
    if (a.wanderTimer-- > 0 || a.route < 0) {
        return;
    }
    if ((RandomLast() & 1023) < 600) {
        a.wantedSpeed = DrawSpeed();
    }
    const NaviPoint& p = NaviPoints[size_t(a.route)];
    const int angle = ComputeAngleByFWDelta(Wrap26(p.x - o.x), Wrap26(p.y - o.y));
    const int aim = angle + kAimSpread - (Random() & kAimMask);
    int32_t step = kTurnSteps[size_t(Random() & 7)];
    const int d = (aim - o.heading) & ANGLE_MASK;
    if (d < 2048) {
        a.turnCount = d / step + 1;
    } else {
        a.turnCount = (4096 - d) / step + 1;
        step = -step;
    }
    a.turnStep = step;
    a.wanderTimer = kWanderBase + Random() % kWanderRange;
}

// Over the land along the wanted heading; an object in the way turns it straight away and slows it.
void Movement(int self, Object& o, CarrierArea& a) {
    o.z -= a.bobOffset;
    EnemyFlightStep s = Enemy_FlightStep(o, a.wantedHeading, a.speed, a.pitch, Cruise(), Least(), kFlight);
    if (AnybodyHere(s.x, s.y, s.z, self)) {
        const Object& other = ObjectsArray[BlockingObjIndex];
        const int away = ComputeAngleByFWDelta(o.x - other.x, o.y - other.y);
        a.wantedHeading = (away + ((32 - Random()) & 63)) & ANGLE_MASK;
        a.turnStep = 0;
        a.turnCount = 0;
        a.wanderTimer = AvoidTime;
        s = Enemy_FlightStep(o, a.wantedHeading, a.speed, a.pitch, Cruise(), Least(), kFlight);
        a.speed = kSlowSpeed;
    }
    a.pitch = s.pitch;
    ChangePosition(s.x, s.y, s.z, self);
}

void Die(int self, Object& o, CarrierArea& a) {
    Enemy_DelCycSound(a);
    Statistics(o.flags, o.army, -1);
    if (o.army < DETECT_ARMIES) {
        Detect_DelObj(o.army, self);
    }
    WorldSvc.soundFX(g_blastSound, ENEMY_BLAST_VOLUME, o.x, o.y, o.z);
    CreateExplode(kParams.blastSize, o.x, o.y, o.z);
    CreateAction_Crater(o.target, 1, CRATER_SOOT, o.x, o.y);
    CreateManyPieces(5, 7, 0, kParams.deathPieceSize, self, o.target, &o);
    CreateManyPieces(3, 5, 1, kParams.deathPieceSize, self, o.target, &o);
    CreateManyPieces(2, 3, 2, kParams.deathPieceSize, self, o.target, &o);
    CreateEnergyBonus(o.type, o.x, o.y, o.z);
    DelObject(CurObjListPos);
    CurObjListPos--;
}

} // namespace

void CarrierRelations(int) {
    Enemy_MarkUsed(ST_SPARKFA, true);
}

int CarrierInitPhases(int) {
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    g_engineSound = WorldSvc.loadCyclicSoundFX("CAR");
    WorldSvc.addObjectPhaseByName("Carrier");
    return 1;
}

int CarrierInitPhases2(int) {
    g_derived = Enemy_Derive(kParams, "Carrier");
    return 1;
}

int CarrierPlace(Object* o, ObjectPlace* place) {
    if (NaviCount == 0) {
        ERROR("Carrier: no navi points");
    }
    *o = Object{};
    CarrierArea& a = CarrierWords(o);
    o->type = place->type;
    o->army = place->army;
    o->flags = uint8_t((place->flag ? OF_MISSION : 0) | (place->army != 0 ? OF_DESTROY : OF_PROTECT));
    if (place->army == 0) {
        MisStat.ownCarrier = 1;
    }
    o->x = Enemy_PlaceCoord(place->x);
    o->y = Enemy_PlaceCoord(place->y);
    o->heading = Enemy_PlaceHeading(place->angle);
    a.wantedHeading = o->heading;
    o->energy = uint8_t(ObjTypeMaxEnergy(place->type));
    a.speed = a.wantedSpeed = DrawSpeed();
    o->scale = g_derived.scale;
    o->light = g_derived.light;
    o->radius = g_derived.radius;
    o->top = g_derived.top;
    o->bottom = g_derived.bottom;
    o->target = NO_OBJECT;
    Enemy_Register(o, 0);
    return 1;
}

int CarrierPlace2(Object* o, int pass) {
    if (pass != 1) {
        return 1;
    }
    CarrierArea& a = CarrierWords(o);
    o->z = LandHeightAt(o->x, o->y) + Cruise();
    a.bobPhase = Random() & ANGLE_MASK;
    Bob(*o, a);
    a.cyclicSound = Enemy_AddCycSound(g_engineSound, o);
    return 1;
}

void CarrierMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    CarrierArea& a = CarrierWords(&o);
    if (o.energy == 0) {
        Die(self, o, a);
        return;
    }
    Steer(o, a);
    if (a.speed < a.wantedSpeed) {
        a.speed = std::min(a.speed + kAcceleration, a.wantedSpeed);
    } else {
        a.speed = std::max(a.speed - kAcceleration, a.wantedSpeed);
    }
    if (a.route < 0) {
        if (--a.endTimer <= 0) {
            LeaveWorld(self, o, a);
            return;
        }
    } else {
        Route(o, a);
    }
    Wander(o, a);
    Movement(self, o, a);
    a.bobPhase = (a.bobPhase + kBobStep) & ANGLE_MASK;
    Bob(o, a);
}

// No target tracking and no pain: a hit, even a killing one, only turns it and speeds it up.
int CarrierHit() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    CarrierArea& a = CarrierWords(&o);
    const int32_t damage = HitDamage;
    const int shooter = Enemy_HitShooter();
    const int n = (damage + 8) / 8;
    CreateManyPieces(n, n, 0, kParams.hitPieceSize, self, shooter, &o);
    if (o.energy == 0) {
        return 1;
    }
    if (damage >= o.energy) {
        o.energy = 0;
        o.flags |= OF_DELETED;
        o.target = uint8_t(shooter);
    } else {
        o.energy = uint8_t(o.energy - damage);
    }
    a.wanderTimer /= 2;
    a.wantedHeading = (a.wantedHeading + ((256 - Random()) & 511)) & ANGLE_MASK;
    a.turnCount = 0;
    a.turnStep = 0;
    a.wanderTimer = HitManoeuvreTime;
    a.wantedSpeed = std::min(a.wantedSpeed + kHitSpeedUp, kTopSpeed);
    return 1;
}

// Along the wanted heading at its speed, at its present height above the land.
int CarrierPredict(int32_t ticks, Object* o, int32_t point[3]) {
    CarrierArea& a = CarrierWords(o);
    Enemy_Predict(ticks, o, a.wantedHeading, a.speed, 0, point);
    point[2] += o->z - LandHeightAt(o->x, o->y) + LandHeightAt(point[0], point[1]);
    return 1;
}
