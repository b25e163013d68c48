// The suicide flyer: a fast flying bomb without a gun. It hunts its target at the target's own height
// above the land, blinks a light and beeps now and then, and blows up with an area blast when it
// touches an object of another army or is shot down.
#include "world/enemies/suicide.h"

#include "world/core/camera.h"
#include "world/core/land.h"
#include "world/enemies/enemy.h"
#include "world/enemies/enemymove.h"
#include "world/shots/shots.h"

namespace {

constexpr int32_t F(int32_t v) {
    return v << 16;
}

// World size, blast, hit and death debris, speeds.
constexpr EnemyParams kParams = {F(200), 450, 30, 120, F(1310), F(200), F(100)};

constexpr int32_t kIdleCruise = 400 * 1311; // above the float offset, with no target
constexpr int32_t kLeast = 80 * 1311;       // above the float offset
constexpr int32_t kBlinkOffBase = 60, kBlinkOffRange = 60;
constexpr int32_t kBlinkOn = 15;
constexpr int32_t kFrameTicks = 3;
constexpr int kFrames = 8;
constexpr int32_t kBeepVolume = 102;
// The blast: damage points within a radius in centimetres; the debris thrown one and a half times as fast.
constexpr int32_t kBlastDamage = 75;
constexpr int32_t kBlastRadius = 1800;
constexpr int32_t kPieceSpeed = 98304;
constexpr int kHitPieceKind = 1;

constexpr uint8_t kManoeuvres[7] = {85, 10, 0, 0, 0, 0, 5};

constexpr EnemyBehaviour kBehaviour = {
    .modes = {},
    .manoeuvres = {},
    .turnSteps = {4, 8, 15, 20, 30, 40, 50, 64},
    .turnRate = 0,
    .modeChangeAbove = 255,
    .idleTime = 50,
    .guardNeedsLuck = false,
    .guardDistance = 105,
    .guardTimer = 40,
    .manoeuvreBase = 26,
    .manoeuvreRange = 50,
    .aimRate = 0,
    .aimThreshold = 0,
};

// No floor: the flyer follows its target under the water.
constexpr EnemyFlight kFlight = {
    .lookAhead = 21, .nearDivisor = 8, .riseLimit = 26, .fallLimit = 26, .diveLimit = 26, .floor = false};

uint8_t g_manoeuvres[AI_TABLE_LENGTH];
EnemyDerived g_derived;
int32_t g_least; // least height above the land, with the float offset
int32_t g_beepSound;
int32_t g_blastSound;

int32_t IdleCruise() {
    return g_derived.floatOffset + kIdleCruise;
}

// The height of the hunt: the target's own height above the land.
int32_t HuntHeight(const Object& o) {
    if (o.target == NO_OBJECT) {
        return IdleCruise();
    }
    const Object& t = ObjectsArray[o.target];
    return std::max(t.z - LandHeightAt(t.x, t.y), g_least);
}

// No modes: the guard, then circling or a manoeuvre from the one row.
void Manoeuvre(int self, SuicideArea& a) {
    if (a.manoeuvreTimer-- > 0) {
        return;
    }
    if (Enemy_GuardReturn(self, a, kBehaviour)) {
        return;
    }
    if (a.alert == ALERT_NONE) {
        Enemy_IdleCircle(a, kBehaviour.idleTime);
        return;
    }
    Enemy_TargetManoeuvre(self, a, kBehaviour, g_manoeuvres, a.wantedHeading);
}

// Two passes at most: an object of another army that is not dying sets the bomb off; an own one or a
// dying one is avoided once, and passed through the second time. 0 when the flyer blew up.
int Movement(int self, Object& o, SuicideArea& a) {
    EnemyFlightStep to{};
    for (int pass = 0; pass < 2; pass++) {
        to = Enemy_FlightStep(o, a.wantedHeading, a.speed, a.pitch, a.cruiseHeight, g_least, kFlight);
        a.pitch = to.pitch;
        if (!AnybodyHere(to.x, to.y, to.z, self)) {
            ChangePosition(to.x, to.y, to.z, self);
            if (pass == 1) {
                a.speed = g_derived.slowSpeed;
            }
            return 1;
        }
        const Object& other = ObjectsArray[BlockingObjIndex];
        if (other.army != o.army && !(other.flags & OF_DELETED)) {
            ExplodeSuicide(&o);
            return 0;
        }
        if (pass == 0) {
            Enemy_AvoidObject(o, a);
        }
    }
    ChangePosition(to.x, to.y, to.z, self);
    a.speed = g_derived.slowSpeed;
    return 1;
}

// The light goes on for a short while with a beep, then off for longer.
void Blink(Object& o, SuicideArea& a) {
    if (a.blinkTimer-- > 0) {
        return;
    }
    if (o.phase >= SUICIDE_LIT) {
        a.blinkTimer = int16_t(kBlinkOffBase + Random() % kBlinkOffRange);
        o.phase = uint8_t(o.phase - SUICIDE_LIT);
        o.light = g_derived.light;
        return;
    }
    a.blinkTimer = kBlinkOn;
    o.phase = uint8_t(o.phase + SUICIDE_LIT);
    o.light = SUICIDE_FLASH;
    WorldSvc.soundFX(g_beepSound, kBeepVolume, o.x, o.y, o.z);
}

// Each bank of eight frames cycles by itself.
void Animate(Object& o, SuicideArea& a) {
    if (a.frameCounter-- > 0) {
        return;
    }
    a.frameCounter = kFrameTicks;
    const int bank = o.phase & ~(kFrames - 1);
    o.phase = uint8_t(bank + ((o.phase + 1) & (kFrames - 1)));
}

} // namespace

void ExplodeSuicide(Object* o) {
    const int self = int(o - ObjectsArray);
    Statistics(o->flags, o->army, -1);
    if (o->army < DETECT_ARMIES) {
        Detect_DelObj(o->army, self);
    }
    WorldSvc.soundFX(g_blastSound, ENEMY_BLAST_VOLUME, o->x, o->y, o->z);
    CreateExplode(kParams.blastSize, o->x, o->y, o->z);
    CreateAction_Damage(NO_OBJECT, o->target, 0, kBlastDamage, kBlastRadius, o->x, o->y, o->z);
    Piece_SetSpeedKoef(kPieceSpeed);
    CreateManyPieces(5, 7, 0, kParams.deathPieceSize, self, o->target, o);
    Piece_SetSpeedKoef(kPieceSpeed);
    CreateManyPieces(6, 8, 1, kParams.deathPieceSize, self, o->target, o);
    DelObject(CurObjListPos);
    CurObjListPos--;
}

void SuicideRelations(int) {
    MarkUsedSoulObjType(ST_PIECE);
    MarkUsedSoulObjType(ST_EXPLODE);
    MarkUsedSoulObjType(ST_ACTION);
}

int SuicideInitPhases(int) {
    ProbTable2StatTable(kManoeuvres, g_manoeuvres);
    g_beepSound = WorldSvc.loadSoundByName("SuicideBeep");
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    const int dark = WorldSvc.multAddObjectPhaseByName("Suici%03i", 0, kFrames - 1);
    const int lit = WorldSvc.multAddObjectPhaseByName("Suici%03i", 100, 100 + kFrames - 1);
    return dark && lit ? 1 : 0;
}

int SuicideInitPhases2(int) {
    g_derived = Enemy_Derive(kParams, "Suici000");
    g_least = g_derived.floatOffset + kLeast;
    return 1;
}

int SuicidePlace(Object* o, ObjectPlace* place) {
    SuicideArea& a = SuicideWords(o);
    a = {};
    Enemy_PlaceRecord(o, place);
    a.guard = Enemy_PlaceGuard(place);
    a.wantedHeading = int16_t(o->heading);
    a.alert = ALERT_NONE;
    a.pitch = 0;
    a.cruiseHeight = IdleCruise();
    a.speed = g_derived.topSpeed;
    a.blinkTimer = int16_t(kBlinkOffBase + Random() % kBlinkOffRange);
    a.targetTimer = int16_t(Random() % 20);
    a.lookTimer = int16_t(Random() % 20);
    o->scale = g_derived.scale;
    o->light = g_derived.light;
    o->radius = g_derived.radius;
    o->top = g_derived.top;
    o->bottom = g_derived.bottom;
    Enemy_Register(o, 0);
    return 1;
}

int SuicidePlace2(Object* o, int pass) {
    if (pass != 1) {
        return 1;
    }
    o->z = LandHeightAt(o->x, o->y) + SuicideWords(o).cruiseHeight;
    o->underWater = o->z + o->top < WaterLevel ? 1 : 0;
    return 1;
}

void SuicideMove() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    SuicideArea& a = SuicideWords(&o);
    if (o.energy == 0) {
        ExplodeSuicide(&o);
        return;
    }
    Enemy_TrackTarget(self, a);
    a.cruiseHeight = HuntHeight(o);
    if (a.turnCount > 0) {
        a.wantedHeading = int16_t((a.wantedHeading + a.turnStep) & ANGLE_MASK);
        a.turnCount--;
        o.heading = a.wantedHeading;
    }
    Enemy_Accelerate(a, g_derived);
    Manoeuvre(self, a);
    if (Movement(self, o, a) == 0) {
        return;
    }
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
    Blink(o, a);
    Animate(o, a);
}

// A hit turns the flyer at once; a running turn goes on from the new heading.
int SuicideHit() {
    const int self = CurObjIndex;
    Object& o = ObjectsArray[self];
    SuicideArea& a = SuicideWords(&o);
    const int shooter = Enemy_HitShooter();
    if (!Enemy_HitEnergy(o, self, HitDamage, kHitPieceKind, kParams.hitPieceSize, shooter)) {
        return 1;
    }
    a.manoeuvreTimer = int16_t(a.manoeuvreTimer / 2);
    Enemy_PainReaction(self, a, shooter);
    a.wantedHeading = int16_t((a.wantedHeading + ((256 - Random()) & 511)) & ANGLE_MASK);
    a.turnStep = 0;
    o.heading = a.wantedHeading;
    a.manoeuvreTimer = HitManoeuvreTime;
    return 1;
}

int SuicidePredict(int32_t ticks, Object* o, int32_t point[3]) {
    const SuicideArea& a = SuicideWords(o);
    Enemy_PredictOverLand(ticks, o, a.wantedHeading, a.speed, point);
    return 1;
}
