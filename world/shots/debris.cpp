// Debris pieces: thrown in random directions, falling under gravity, bouncing off the slope of the
// land up to three times, ending in a small explosion or a puff of dust.
#include "world/shots/debris.h"

#include "base/error.h"
#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/core/targeting.h"
#include "world/shots/effects.h"
#include "world/shots/shots.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cstdio>

namespace {

// Carries debris from throw to end. CreateManyPieces works out shared sizes and calls
// Create_Piece, which copies them into new soul objects; PieceMove flies each one and, where it
// meets the land, bounces it or ends it through ExplodePiece, which PieceHit also uses. Earth ends
// as a dust puff, itself a piece with its own index that PieceMove hands to DustMove.
// PieceInitPhases2 must have loaded the picture sizes before any piece size is computed.
constexpr int kEntries = 9;
constexpr int kTicksPerPhase = 3;
// Eight groups of 4 pictures come before the dust, so it starts at 8 x 4 = 32 and its 8 pictures
// end at 39. A changed count in kGroups moves both numbers.
constexpr int kDustFirst = 32;
constexpr int kDustLast = 39;

// The picture groups by piece index; two per kind, then the dust puff.
struct PieceGroup {
    const char* pattern;
    int count;
};
constexpr PieceGroup kGroups[kEntries] = {
    {"P_Cam1_%i", 4}, {"P_Cam2_%i", 4}, {"P_Met1_%i", 4}, {"P_Met2_%i", 4}, {"P_Tub1_%i", 4},
    {"P_Tub2_%i", 4}, {"P_Grn1_%i", 4}, {"P_Grn2_%i", 4}, {"P_FxG_%i", 8},
};

struct PieceEntry {
    int first, last; // type phases
    int32_t h, s3, s4, s5;
};
PieceEntry g_entries[kEntries];

// Launch speeds (16.16 per tick): earth pieces, the others; the slowest bounce.
constexpr int32_t kEarthLow = SpeedOfCmPerSec(700);
constexpr int32_t kEarthHigh = SpeedOfCmPerSec(1200);
constexpr int32_t kOtherLow = SpeedOfCmPerSec(1100);
constexpr int32_t kOtherHigh = SpeedOfCmPerSec(1800);
constexpr int32_t kMinBounce = SpeedOfCmPerSec(85);
static_assert(kEarthLow == 25491 && kEarthHigh == 43699 && kOtherLow == 40058 && kOtherHigh == 65550 &&
              kMinBounce == 3095);

// Affects pieces other than earth, but any throw that makes pieces, earth included, sets it back
// to 1.0.
int32_t g_speedFactor = 65536;
int32_t g_splash;

// The sizes of the pieces being thrown (ComputePieceSizes).
struct PieceSizes {
    int entry;
    int32_t scale, halfHeight, clearance, radius;
    uint8_t shadow;
};
// One set shared by all throws: Create_Piece takes whatever was computed last, so
// ComputePieceSizes must run first for the same index.
PieceSizes g_sizes;

struct PieceArea {
    int32_t vx, vy, vz;
    int32_t clearance;
    int32_t dustScale; // earth pieces: the scale of their dust puff
    int16_t size;      // centimetres
    int16_t countdown;
    uint8_t index; // the piece group
    uint8_t big;   // 50 cm and more: hurts what it hits
    uint8_t bounces;
};

// Groups come two per kind, so earth is 6 and 7; the dust, 8, does not count as earth.
bool IsEarth(int index) {
    return index == 2 * PIECE_EARTH || index == 2 * PIECE_EARTH + 1;
}

// A 16.16 quotient, failing where the divisor is 0 or the quotient would not fit.
bool SafeDiv(int64_t dividend, int64_t divisor, int32_t& out) {
    const int64_t a = dividend < 0 ? -dividend : dividend;
    const int64_t b = divisor < 0 ? -divisor : divisor;
    if (b == 0 || (b < 65536 && a > 32767 * b)) {
        return false;
    }
    // Multiplying by 65536 first keeps the fraction: 1 / 2 gives 32768, which is 0.5.
    const int64_t q = dividend * 65536 / divisor;
    if (q > INT32_MAX || q < INT32_MIN) {
        return false;
    }
    out = int32_t(q);
    return true;
}

int32_t Clamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
}

int32_t Length3(int32_t x, int32_t y, int32_t z) {
    return ApproxDist3D(x, y, z);
}

int32_t CellHeight(int X, int Y) {
    return int32_t(LandCode(X, Y)) * HEIGHT_CODE_STEP;
}

// The velocity mirrored about the land's slope at the piece, keeping 65.6 % of the speed; false when
// it grazes or hits too square, or ends too slow.
bool Reflect(const SoulObject& s, PieceArea& a) {
    const int X = s.x >> 16;
    const int Y = s.y >> 16;
    const int32_t h0 = CellHeight(X, Y + 2);
    const int32_t ax = -2 << 16, ay = -2 << 16, az = CellHeight(X - 2, Y - 2) - h0;
    const int32_t bx = 2 << 16, by = -2 << 16, bz = CellHeight(X + 2, Y - 2) - h0;
    // The normal is the cross product of the two edges. On flat land az and bz are 0 and it is (0,
    // 0, 8.0), pointing up. It is not of unit length, so lenN is divided out below.
    const int32_t n[3] = {FixMul(ay, bz) - FixMul(az, by), FixMul(az, bx) - FixMul(ax, bz),
                          FixMul(ax, by) - FixMul(ay, bx)};
    const int32_t v[3] = {Clamp32(-int64_t(a.vx)), Clamp32(-int64_t(a.vy)), Clamp32(-int64_t(a.vz))};
    const int32_t lenN = Length3(n[0], n[1], n[2]);
    const int32_t lenV = Length3(v[0], v[1], v[2]);
    const int64_t dot = int64_t(FixMul(n[0], v[0])) + FixMul(n[1], v[1]) + FixMul(n[2], v[2]);
    int32_t cosine;
    // A cosine near 0 is a graze and one near 1 a square hit. A piece at rest fails too, because
    // its length of 0 leaves SafeDiv a divisor of 0.
    if (!SafeDiv(dot, FixMul(lenN, lenV), cosine) || !(Cos(1001) < cosine && cosine < Cos(239))) {
        return false;
    }
    int32_t q;
    if (!SafeDiv(2 * int64_t(FixMul(lenV, cosine)), lenN, q)) {
        return false;
    }
    int32_t r[3];
    for (int i = 0; i < 3; i++) {
        // Computes q x n - v, where v is the reversed velocity. Falling at (1, 0, -1) on flat land
        // gives q of about 0.25, q x n = (0, 0, 2) and a mirrored velocity of (1, 0, 1), which
        // 43000 / 65536 cuts to about (0.656, 0, 0.656).
        r[i] = FixMul(Clamp32(int64_t(FixMul(q, n[i])) - v[i]), 43000);
    }
    if (Length3(r[0], r[1], r[2]) < kMinBounce) {
        return false;
    }
    // Stored only after every test has passed, so a failed bounce leaves the velocity unchanged.
    a.vx = r[0];
    a.vy = r[1];
    a.vz = r[2];
    return true;
}

void StepPhase(SoulObject& s, PieceArea& a) {
    if (--a.countdown > 0) {
        return;
    }
    const PieceEntry& e = g_entries[a.index];
    a.countdown = kTicksPerPhase;
    s.phase = uint8_t(s.phase + 1 > e.last ? e.first : s.phase + 1);
}

// Plays its pictures once where StepPhase loops. Eight pictures of 3 ticks each mean the puff is
// deleted on its 24th move, with 0 as the result.
int DustMove(SoulObject& s, PieceArea& a) {
    if (--a.countdown > 0) {
        return 1;
    }
    a.countdown = kTicksPerPhase;
    if (s.phase + 1 > kDustLast) {
        DeleteCurSoul();
        return 0;
    }
    s.phase++;
    return 1;
}

// Bounces when every condition holds, in order: fewer than three bounces, above the water, the
// chance of its kind, and a reflection that works.
bool Bounce(SoulObject& s, PieceArea& a) {
    if (a.bounces >= 3 || s.z <= WaterLevel) {
        return false;
    }
    // Earth passes in 77 of 100 cases, other kinds in 58. The random number is drawn only for a
    // piece that has passed the tests above.
    if (Random() % 100 >= (IsEarth(a.index) ? 77 : 58)) {
        return false;
    }
    if (!Reflect(s, a)) {
        return false;
    }
    s.z += 1;
    a.bounces++;
    return true;
}

} // namespace

void Piece_SetSpeedKoef(int32_t factor) {
    g_speedFactor = factor <= 0 ? 65536 : factor;
}

void ComputePieceSizes(int entry, int32_t sizeCm) {
    PieceSizes z{};
    z.entry = entry;
    const PieceEntry& e = g_entries[std::clamp(entry, 0, kEntries - 1)];
    if (e.h != 0) {
        z.scale = SpriteScale(2 * int64_t(sizeCm), e.h);
        z.halfHeight = HalfSize(z.scale, e.s3);
        z.clearance = HalfSize(z.scale, e.s4);
        z.radius = HalfSize(z.scale, e.s5);
    }
    // w is the size in whole cells: 500 cm gives 655500 >> 16 = 10 and a shadow of 5, while
    // anything under 150 cm has w below 3 and gets 0.
    const int32_t w = int32_t((int64_t(sizeCm) * 1311) >> 16);
    z.shadow = uint8_t(w < 3 ? 0 : std::min(w / 2, 127));
    g_sizes = z;
}

int Create_Piece(int index, int owner, int shooter, int32_t dustScale, int big, int32_t x, int32_t y,
                 int32_t z, int32_t sizeCm) {
    if (index < 0 || index >= kEntries || !SoulObjTypeUsed(ST_PIECE)) {
        return 0; // the mission loaded no pieces: they would have no size
    }
    const int i = AddWeapon();
    if (i < 0) {
        return 0;
    }
    const PieceEntry& e = g_entries[index];
    SoulObject& s = SoulArray[i];
    s.type = ST_PIECE;
    s.owner = uint8_t(owner);
    s.shooter = uint8_t(shooter);
    PieceArea* a = SoulArea<PieceArea>(&s);
    a->index = uint8_t(index);
    a->big = big ? 1 : 0;
    a->size = int16_t(std::clamp(sizeCm, -32768, 32767));
    a->dustScale = dustScale;
    s.phase = uint8_t(e.first + (e.last > e.first ? Random() % (e.last - e.first + 1) : 0));
    a->countdown = kTicksPerPhase;
    a->clearance = g_sizes.clearance;
    s.scale = g_sizes.scale;
    s.radius = g_sizes.radius;
    s.halfHeight = g_sizes.halfHeight;
    s.light = g_sizes.shadow;
    s.x = WrapCoord(x);
    s.y = WrapCoord(y);
    const int32_t ground = LandHeightAt(s.x, s.y);
    // PieceMove treats ground + clearance as contact, so both starting heights leave room above
    // it. Earth ignores z; other pieces are lifted only when z is too low.
    if (IsEarth(index)) {
        s.z = ground + 2 * a->clearance;
    } else {
        s.z = std::max(z, ground + (3 * a->clearance) / 2);
    }
    const bool earth = IsEarth(index);
    const int32_t low = earth ? kEarthLow : kOtherLow;
    const int32_t high = earth ? kEarthHigh : kOtherHigh;
    // The random part reaches at most 63 / 64 of the range, so high itself is not reached: for
    // other kinds the top is 40058 + (25492 x 63 >> 6) = 65151.
    int32_t speed = low + (((high - low) * (Random() % 64)) >> 6);
    if (!earth && g_speedFactor != 65536) {
        speed = FixMul(speed, g_speedFactor);
    }
    const int pitch = Random() % 768 + 256;
    s.heading = Random() & ANGLE_MASK;
    ShotVelocity(speed, s.heading, pitch, a->vx, a->vy, a->vz);
    return 1;
}

void CreateManyPieces(int least, int most, int kind, int32_t sizeCm, int owner, int shooter, int32_t x,
                      int32_t y, int32_t z) {
    if (kind < 0 || kind > PIECE_EARTH) {
        return;
    }
    int n = least;
    if (least != most && most > least) {
        n = least + Random() % (most - least + 1);
    }
    // Returning here skips the reset of g_speedFactor, so the factor waits for the next throw that
    // makes pieces.
    if (n <= 0) {
        return;
    }
    n = std::min(n, MAX_SOUL_OBJECTS); // more could never be made
    const int r2 = Random();
    int32_t dust = 0;
    // The dust scale is saved first, because computing the sizes of the pieces themselves
    // overwrites g_sizes.
    if (kind == PIECE_EARTH) {
        ComputePieceSizes(PIECE_DUST, sizeCm);
        dust = g_sizes.scale;
    }
    // j pieces use the kind's second picture group and the rest its first. With n = 4 and r2 = 7,
    // j = 7 % 5 = 2, two of each; the n + 1 lets either group take all.
    const int j = r2 % (n + 1);
    const int big = sizeCm > 49;
    ComputePieceSizes(2 * kind, sizeCm);
    for (int p = 0; p < n - j; p++) {
        Create_Piece(2 * kind, owner, shooter, dust, big, x, y, z, sizeCm);
    }
    ComputePieceSizes(2 * kind + 1, sizeCm);
    for (int p = 0; p < j; p++) {
        Create_Piece(2 * kind + 1, owner, shooter, dust, big, x, y, z, sizeCm);
    }
    g_speedFactor = 65536;
}

void CreateManyPieces(int least, int most, int kind, int32_t sizeCm, int owner, int shooter,
                      const Object* source) {
    CreateManyPieces(least, most, kind, sizeCm, owner, shooter, source->x, source->y, source->z);
}

void CreateManyPieces(int least, int most, int kind, int32_t sizeCm, int owner, int shooter,
                      const SoulObject* source) {
    CreateManyPieces(least, most, kind, sizeCm, owner, shooter, source->x, source->y, source->z);
}

// The piece must be the current soul object, since DeleteCurSoul removes it. Dust gets a record of
// its own; when the registry is full, the piece still goes, without a puff.
void ExplodePiece(SoulObject* piece) {
    const PieceArea* a = SoulArea<PieceArea>(piece);
    if (IsEarth(a->index)) {
        const int i = AddWeapon();
        if (i >= 0) {
            SoulObject& d = SoulArray[i];
            d.type = ST_PIECE;
            d.flags = SF_NOCOLLIDE;
            d.owner = NO_OBJECT;
            d.shooter = NO_OBJECT;
            d.phase = kDustFirst;
            d.light = 0;
            d.heading = 0;
            d.scale = a->dustScale;
            d.x = piece->x;
            d.y = piece->y;
            d.z = piece->z;
            PieceArea* da = SoulArea<PieceArea>(&d);
            da->index = PIECE_DUST;
            da->countdown = kTicksPerPhase;
        }
    } else {
        CreateExplode(a->size, piece->x, piece->y, piece->z);
    }
    DeleteCurSoul();
}

int PieceMove() {
    SoulObject& s = CurSoul();
    PieceArea* a = SoulArea<PieceArea>(&s);
    if (s.z >= SKY_CEILING || a->index >= kEntries) {
        DeleteCurSoul();
        return 0;
    }
    if (a->index == PIECE_DUST) {
        return DustMove(s, *a);
    }
    // Taken before the move, so the splash sounds only on the tick the piece passes from above the
    // water to below it. It also selects two thirds of gravity for this tick.
    const bool under = s.z <= WaterLevel;
    FlyBy(s, a->vx, a->vy, a->vz);
    if (s.z >= SKY_CEILING) {
        DeleteCurSoul();
        return 0;
    }
    a->vz -= under ? 2 * MissionGravity / 3 : MissionGravity;
    const int32_t ground = LandHeightAt(s.x, s.y);
    if (int64_t(ground) + a->clearance >= s.z) {
        // Set on the land before the outcome is known, so an explosion or puff starts at the
        // surface even when the move ended beneath it.
        s.z = ground + a->clearance;
        if (!Bounce(s, *a)) {
            ExplodePiece(&s);
            return 0;
        }
    }
    if (!under && s.z <= WaterLevel) {
        PlaySoundAt(g_splash, 7, s.x, s.y, s.z);
    }
    StepPhase(s, *a);
    return 1;
}

int PieceHit() {
    SoulObject& s = CurSoul();
    const PieceArea* a = SoulArea<PieceArea>(&s);
    // A big piece flies on when HitObjectWith gives 0. A small one does no damage and simply ends.
    if (a->big && !HitObjectWith(CurObjIndex, ShotDamage(ST_PIECE, CurObjIndex))) {
        return 0;
    }
    ExplodePiece(&s);
    return 1;
}

void PieceRelations(int) {
    // Kinds other than earth end in CreateExplode, which makes nothing unless ST_EXPLODE is marked
    // as used.
    MarkUsedSoulObjType(ST_EXPLODE);
}

int PieceInitPhases(int) {
    g_splash = WaterLevel > 0 ? WorldSvc.loadSoundByName("Splash") : 0;
    // Pictures are requested in kGroups order, and PieceInitPhases2 must count them in that same
    // order.
    for (const PieceGroup& g : kGroups) {
        WorldSvc.multAddObjectPhaseByName(g.pattern, 0, g.count - 1);
    }
    return 1;
}

int PieceInitPhases2(int) {
    int first = 0;
    for (int e = 0; e < kEntries; e++) {
        char name[16];
        std::snprintf(name, sizeof(name), kGroups[e].pattern, 0);
        const PhaseSizes6 p = ReadPhaseSizes(name);
        if (p.s[0] == 0) {
            ERROR("Sprite phase of height 0");
        }
        // Numbers run on from group to group: entry 0 gets 0 to 3, entry 7 gets 28 to 31 and the
        // dust 32 to 39.
        g_entries[e] = PieceEntry{first, first + kGroups[e].count - 1, p.s[0], p.s[3], p.s[4], p.s[5]};
        first += kGroups[e].count;
    }
    return 1;
}
