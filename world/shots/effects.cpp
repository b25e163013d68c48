// Explosions and visual effects: fireballs, bursts, flashes, splashes and smoke puffs. They never
// collide, play their phases at a fixed pace, shed a fading light flash and delete themselves.
#include "world/shots/effects.h"

#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/shots/shots.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cstdio>

namespace {

// One phase sequence of an effect type (two types have two).
enum FxSeqId : int {
    FX_EXPLODE,
    FX_NAPALM,
    FX_FLAME,
    FX_PLASMA,
    FX_PUFF,
    FX_SPARK,
    FX_BULLET_A,
    FX_BULLET_B,
    FX_SHELL_A,
    FX_SHELL_B,
    FX_SEQS
};

struct FxSeq {
    int type;
    const char* pattern; // phases requested: pattern % n for n = from .. to
    int from, to;
    int first;      // the type phase of its first picture
    int ticks;      // per phase (FxPuff: by variant)
    int32_t sizeCm; // sprite height; 0 when each creation gives its own size
    int32_t level;  // flash at creation, 16.16; 0 and no decay: no flash
    int32_t decay;  // per tick, 16.16
    const char* sound;
    bool translucent;
};

// In FxSeqId order.
constexpr FxSeq kSeqs[] = {
    {ST_EXPLODE, "ExplA%03i", 0, 18, 0, 1, 0, 0, 0, nullptr, true},
    {ST_FXNAPALM, "FxNap%03i", 0, 9, 0, 2, 460, 0, 0, "NapalmExplode", true},
    {ST_FXFLAME, "FxNap%03i", 0, 9, 0, 2, 380, 140 << 16, 303535, "NapalmExplode", true},
    {ST_FXPLASMA, "FxPls%03i", 0, 10, 0, 2, 280, 120 << 16, 312076, nullptr, false},
    {ST_FXPUFF, "FxPuf%03i", 0, 12, 0, 0, 0, 112 << 16, 0, nullptr, false},
    {ST_FXSPARK, "Spark%03i", 4, 8, 0, 2, 180, 128 << 16, 611669, nullptr, false},
    {ST_FXBULLET, "FxBuA%03i", 0, 9, 0, 3, 230, 0, 0, nullptr, false},
    {ST_FXBULLET, "FxBuB%03i", 0, 5, 10, 3, 180, 0, 0, nullptr, false},
    {ST_FXSHELL, "FxShA%03i", 0, 12, 0, 3, 1040, 128 << 16, 165564, "ExplodeGround", false},
    {ST_FXSHELL, "FxShB%03i", 0, 15, 13, 1, 480, 160 << 16, 454382, "ExplodeHit", false},
};
static_assert(sizeof(kSeqs) / sizeof(kSeqs[0]) == FX_SEQS);

// Per sequence, set while a mission loads: the picture height of its first phase, the scale of its
// sprite and its sound.
struct FxLoaded {
    int32_t h;
    int32_t scale;
    int32_t sound;
};
FxLoaded g_loaded[FX_SEQS];

// Napalm bursts by size class: sprite size factor, flash at the start and after 19 ticks.
struct NapalmClass {
    int32_t factor;
    int32_t start, end;
};
constexpr NapalmClass kNapalmClasses[3] = {{65536, 200, 56}, {48000, 120, 40}, {28000, 80, 20}};

// Smoke puffs: ticks of each of the 13 phases by variant.
constexpr uint8_t kPuffTicks[4][13] = {
    {2, 2, 3, 2, 2, 4, 2, 2, 3, 2, 2, 2, 2},
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1},
    {2, 3, 2, 2, 4, 2, 2, 4, 2, 2, 1, 2, 2},
    {2, 2, 2, 1, 2, 2, 1, 2, 2, 1, 2, 2, 1},
};

constexpr int PuffTotal(int variant) {
    int t = 0;
    for (uint8_t d : kPuffTicks[variant]) {
        t += d;
    }
    return t;
}

struct FxArea {
    int32_t level;      // flash, 16.16 (0 .. 255)
    int32_t decay;      // per tick
    int32_t countdown;  // ticks left in the current phase
    int32_t vx, vy, vz; // smoke puffs drift
    uint8_t seq;        // FxSeqId
    uint8_t variant;    // smoke puffs: the row of phase ticks
    uint8_t flash;      // 1 when it sheds a flash
};

uint8_t FlashLight(int32_t level) {
    return uint8_t(128 + (level >> 17));
}

int LastPhase(int seq) {
    return kSeqs[seq].first + kSeqs[seq].to - kSeqs[seq].from;
}

// A new effect record of a sequence; its index, -1 when the registry is full.
int MakeFx(int seq, int32_t x, int32_t y, int32_t z, int32_t scale, int32_t level, int32_t decay) {
    if (!SoulObjTypeUsed(kSeqs[seq].type)) {
        return -1; // the mission loaded no such effect: it would have no size
    }
    const int i = AddWeapon();
    if (i < 0) {
        return -1;
    }
    SoulObject& s = SoulArray[i];
    const FxSeq& q = kSeqs[seq];
    s.type = uint8_t(q.type);
    s.flags = SF_NOCOLLIDE;
    s.phase = uint8_t(q.first);
    s.x = x;
    s.y = y;
    s.z = z;
    s.scale = scale;
    s.heading = 0;
    s.owner = NO_OBJECT;
    s.shooter = NO_OBJECT;
    FxArea* a = SoulArea<FxArea>(&s);
    a->seq = uint8_t(seq);
    a->countdown = q.ticks;
    a->flash = level > 0 || decay > 0;
    a->level = level;
    a->decay = decay;
    s.light = a->flash ? FlashLight(level) : 0;
    return i;
}

int MakeFxWithSound(int seq, int32_t x, int32_t y, int32_t z) {
    const FxSeq& q = kSeqs[seq];
    if (MakeFx(seq, x, y, z, g_loaded[seq].scale, q.level, q.decay) < 0) {
        return 0;
    }
    PlaySoundAt(g_loaded[seq].sound, 104, x, y, z);
    return 1;
}

int PhaseTicks(const FxArea& a, int phase) {
    if (a.seq == FX_PUFF) {
        return kPuffTicks[a.variant & 3][std::clamp(phase - kSeqs[FX_PUFF].first, 0, 12)];
    }
    return kSeqs[a.seq].ticks;
}

// One tick of any effect: the flash fades, the phase runs out, the last one deletes the record.
int FxMove() {
    SoulObject& s = CurSoul();
    FxArea* a = SoulArea<FxArea>(&s);
    if (a->seq >= FX_SEQS) {
        DeleteCurSoul();
        return 0;
    }
    if (a->flash) {
        a->level = std::max(0, a->level - a->decay);
        s.light = FlashLight(a->level);
    }
    if (--a->countdown <= 0) {
        const int phase = s.phase + 1;
        if (phase > LastPhase(a->seq)) {
            DeleteCurSoul();
            return 0;
        }
        s.phase = uint8_t(phase);
        a->countdown = PhaseTicks(*a, phase);
    }
    if (a->seq == FX_PUFF) {
        FlyBy(s, a->vx, a->vy, a->vz);
        a->vx -= a->vx >> 1;
        a->vy -= a->vy >> 1;
        a->vz -= a->vz >> 1;
    }
    return 0;
}

int FirstPhaseHeight(int seq) {
    char name[16];
    std::snprintf(name, sizeof(name), kSeqs[seq].pattern, kSeqs[seq].from);
    return ReadPhaseSizes(name).s[0];
}

// The phases of every sequence of a type, in sequence order, and their sounds.
int FxInitPhases(int type) {
    for (int q = 0; q < FX_SEQS; q++) {
        if (kSeqs[q].type != type) {
            continue;
        }
        WorldSvc.multAddObjectPhaseByName(kSeqs[q].pattern, kSeqs[q].from, kSeqs[q].to);
        g_loaded[q].sound = kSeqs[q].sound ? WorldSvc.loadSoundByName(kSeqs[q].sound) : 0;
    }
    return 1;
}

// Sprite scales from the first phases; translucent types mark all their phases.
int FxInitPhases2(int type) {
    for (int q = 0; q < FX_SEQS; q++) {
        if (kSeqs[q].type != type) {
            continue;
        }
        g_loaded[q].h = FirstPhaseHeight(q);
        g_loaded[q].scale = kSeqs[q].sizeCm ? SpriteScale(kSeqs[q].sizeCm, g_loaded[q].h) : 0;
        if (kSeqs[q].translucent) {
            for (int p = kSeqs[q].first; p <= LastPhase(q); p++) {
                WorldSvc.markPhaseTranslucent(SoulObjTypes[type].phaseBase + p);
            }
        }
    }
    return 1;
}

} // namespace

int CreateExplode(int32_t sizeCm, int32_t x, int32_t y, int32_t z) {
    if (!SoulObjTypeUsed(ST_EXPLODE)) {
        return 0;
    }
    const int32_t s = std::clamp(sizeCm, 50, 500);
    const int32_t level = (70 << 16) + (s - 50) * 65536 / 450 * 185;
    const int32_t decay = (level - (22 << 16)) / 18;
    const int32_t scale = SpriteScale(2 * int64_t(sizeCm), g_loaded[FX_EXPLODE].h);
    return MakeFx(FX_EXPLODE, x, y, z, scale, level, decay) >= 0;
}

int CreateFxShell(int inAir, int32_t x, int32_t y, int32_t z) {
    return MakeFxWithSound(inAir ? FX_SHELL_B : FX_SHELL_A, x, y, z);
}

int CreateFxFlame(int32_t x, int32_t y, int32_t z) {
    return MakeFxWithSound(FX_FLAME, x, y, z);
}

int CreateFxNapalm(int sizeClass, int32_t x, int32_t y, int32_t z) {
    const int k = std::clamp(sizeClass, 0, 2);
    const NapalmClass& c = kNapalmClasses[k];
    const int32_t scale = FixMul(g_loaded[FX_NAPALM].scale, c.factor);
    const int32_t decay = (c.start - c.end) * 65536 / 19;
    if (MakeFx(FX_NAPALM, x, y, z, scale, c.start << 16, decay) < 0) {
        return 0;
    }
    if (k <= 1) {
        PlaySoundAt(g_loaded[FX_NAPALM].sound, 104, x, y, z);
    }
    return 1;
}

int CreateFxPlasma(int32_t x, int32_t y, int32_t z) {
    return MakeFxWithSound(FX_PLASMA, x, y, z);
}

int CreateFxSpark(int32_t x, int32_t y, int32_t z) {
    return MakeFxWithSound(FX_SPARK, x, y, z);
}

int CreateFxBullet(int onObject, int32_t x, int32_t y, int32_t z) {
    return MakeFxWithSound(onObject ? FX_BULLET_B : FX_BULLET_A, x, y, z);
}

int CreateFxPuff(int32_t sizeCm, int delay, int32_t x, int32_t y, int32_t z, int32_t vx, int32_t vy,
                 int32_t vz) {
    if (!SoulObjTypeUsed(ST_FXPUFF)) {
        return 0;
    }
    const int32_t scale = SpriteScale(2 * int64_t(sizeCm), g_loaded[FX_PUFF].h);
    const int i = MakeFx(FX_PUFF, WrapCoord(x), WrapCoord(y), z, scale, kSeqs[FX_PUFF].level, 0);
    if (i < 0) {
        return 0;
    }
    FxArea* a = SoulArea<FxArea>(&SoulArray[i]);
    const int variant = Random() % 4;
    a->variant = uint8_t(variant);
    a->decay = 84 * 65536 / (PuffTotal(variant) - 1);
    a->countdown = kPuffTicks[variant][0] - std::clamp(delay, 0, 1);
    a->vx = vx;
    a->vy = vy;
    a->vz = vz;
    return 1;
}

int ExplodeMove() {
    return FxMove();
}
void ExplodeRelations(int) {}
int ExplodeInitPhases(int type) {
    return FxInitPhases(type);
}
int ExplodeInitPhases2(int type) {
    return FxInitPhases2(type);
}

int FxNapalmMove() {
    return FxMove();
}
void FxNapalmRelations(int) {}
int FxNapalmInitPhases(int type) {
    return FxInitPhases(type);
}
int FxNapalmInitPhases2(int type) {
    return FxInitPhases2(type);
}

int FxFlameMove() {
    return FxMove();
}
void FxFlameRelations(int) {}
int FxFlameInitPhases(int type) {
    return FxInitPhases(type);
}
int FxFlameInitPhases2(int type) {
    return FxInitPhases2(type);
}

int FxPlasmaMove() {
    return FxMove();
}
void FxPlasmaRelations(int) {}
int FxPlasmaInitPhases(int type) {
    return FxInitPhases(type);
}
int FxPlasmaInitPhases2(int type) {
    return FxInitPhases2(type);
}

int FxPuffMove() {
    return FxMove();
}
void FxPuffRelations(int) {}
int FxPuffInitPhases(int type) {
    return FxInitPhases(type);
}
int FxPuffInitPhases2(int type) {
    return FxInitPhases2(type);
}

int FxSparkMove() {
    return FxMove();
}
void FxSparkRelations(int) {}
int FxSparkInitPhases(int type) {
    return FxInitPhases(type);
}
int FxSparkInitPhases2(int type) {
    return FxInitPhases2(type);
}

int FxBulletMove() {
    return FxMove();
}
void FxBulletRelations(int) {}
int FxBulletInitPhases(int type) {
    return FxInitPhases(type);
}
int FxBulletInitPhases2(int type) {
    return FxInitPhases2(type);
}

int FxShellMove() {
    return FxMove();
}
void FxShellRelations(int) {}
int FxShellInitPhases(int type) {
    return FxInitPhases(type);
}
int FxShellInitPhases2(int type) {
    return FxInitPhases2(type);
}
