// Craters and blasts: the Action soul object that acts once, a few ticks after an explosion.
#include "world/shots/crater.h"

#include "base/gamestate.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/core/targeting.h"
#include "world/rendslots.h"
#include "world/shots/debris.h"
#include "world/shots/shots.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <array>

// Delays the effects of an explosion by keeping them in an invisible soul object. The CreateAction
// functions fill its record and its ActionArea; ActionMove counts the timer down, runs ActCrater
// or ActBlast once and deletes the object. Craters change LandMap through stamps computed at
// compile time, then tell the renderer. Blasts walk ObjList and call Hit handlers that take no
// arguments, so the target, damage and offsets travel in the globals CurObjIndex, HitDamage and
// Blast.
BlastContext Blast;

namespace {

// The meaning of param depends on kind, so ActCrater and ActBlast must unpack it in the order the
// creating functions packed it.
struct ActionArea {
    int32_t kind;     // ActionKind
    int32_t param[4]; // crater: size, flags; blast: spare object, multiplier row, damage, radius (16.16)
    int32_t timer;    // ticks left
};

// Stamps: soot level and dig depth per cell, from the distance to the middle. The dig reaches the
// inscribed circle, deepest in the middle; the soot reaches a little farther and fades outwards.
constexpr int kMaxSide = 25;
constexpr int kSides[3] = {9, 15, 25};
constexpr int kDepths[3] = {2, 3, 4};
constexpr int kSootMax = 24;

struct Stamp {
    std::array<uint8_t, 2 * kMaxSide * kMaxSide> cells{}; // {soot, dig} per cell, row by row
};

// Works on doubled distances because the radius n / 2 is not whole for an odd side: with n = 9,
// cell 4 gives di = 0 and cell 0 gives -8.
constexpr Stamp MakeStamp(int size) {
    Stamp s{};
    const int n = kSides[size];
    const int rr = n * n; // (2 x radius)^2 with radius n / 2 cells
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            const int di = 2 * i - (n - 1);
            const int dj = 2 * j - (n - 1);
            const int dd = di * di + dj * dj;
            // Adding rr - 1 rounds up, so a cell inside the circle digs at least 1. For size 0, rr
            // = 81: the middle gives (162 + 80) / 81 = 2, and row 0, column 4, where dd = 64,
            // gives (34 + 80) / 81 = 1.
            const int dig = dd < rr ? (kDepths[size] * (rr - dd) + rr - 1) / rr : 0;
            const int soot = dd < 2 * rr ? (kSootMax * (2 * rr - dd) + rr) / (2 * rr) : 0;
            s.cells[size_t(2 * (i * n + j))] = uint8_t(soot);
            s.cells[size_t(2 * (i * n + j) + 1)] = uint8_t(dig);
        }
    }
    return s;
}

constexpr Stamp kStamps[3] = {MakeStamp(0), MakeStamp(1), MakeStamp(2)};
static_assert(kStamps[0].cells[2 * 40 + 1] == 2 && kStamps[0].cells[2 * 4 + 1] == 1,
              "the small stamp digs 2 codes in the middle and 1 at its edge rows");

constexpr int kJitter[8] = {0, -1, 1, 1, -1, 0, 1, -1};

// Rows are blast rows and columns armour classes, with 256 as 1.0. A 0 makes ActBlast skip the
// object, so row 2 does nothing to classes 0 and 1.
constexpr int32_t kMultipliers[3][ARMOUR_CLASSES] = {
    {256, 220, 300, 256, 280, 330},
    {256, 210, 300, 256, 287, 345},
    {0, 0, 256, 256, 290, 350},
};

// Earth thrown by craters by size: (least, most, size in centimetres).
struct EarthThrow {
    int least, most;
    int32_t sizeCm;
};
constexpr EarthThrow kEarth[3][3] = {
    {{1, 3, 50}, {2, 4, 30}, {0, 0, 0}},
    {{2, 4, 60}, {2, 6, 30}, {0, 0, 0}},
    {{1, 3, 65}, {2, 4, 43}, {3, 5, 30}},
};

// Cells are byte pairs, height then colour, in rows of 1024. The masks wrap both coordinates, so a
// stamp may run over the map's edge.
uint8_t& HeightCell(int x, int y) {
    return LandMap[2 * ((size_t(y & LAND_MASK) << 10) | size_t(x & LAND_MASK))];
}
uint8_t& ColourCell(int x, int y) {
    return LandMap[2 * ((size_t(y & LAND_MASK) << 10) | size_t(x & LAND_MASK)) + 1];
}

// Solid cells keep their height, and codes stop at 0 instead of wrapping round to 255. The
// renderer and the lighting are told once the whole square has changed.
void Dig(const Stamp& st, int n, int cx, int cy) {
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            if (LandCellSolid(cx + j, cy + i)) {
                continue;
            }
            uint8_t& h = HeightCell(cx + j, cy + i);
            h = uint8_t(std::max(0, h - st.cells[size_t(2 * (i * n + j) + 1)]));
        }
    }
    if (RendFuncs.MapChanges_Height) {
        RendFuncs.MapChanges_Height(cx, cy, n, n);
    }
    Light_ReliefWasChanged(cy, n);
}

// The coder table has 256 bytes per soot level: level 5 on colour 10 reads entry 5 x 256 + 10 =
// 1290. Without a table the colours stay as they are.
void Soot(const Stamp& st, int n, int cx, int cy) {
    const uint8_t* coder = WorldSvc.sootCoder();
    if (coder) {
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                uint8_t& c = ColourCell(cx + j, cy + i);
                c = coder[size_t(st.cells[size_t(2 * (i * n + j))]) * 256 + c];
            }
        }
    }
    if (RendFuncs.MapChanges_Color) {
        RendFuncs.MapChanges_Color(cx, cy, n, n);
    }
}

void ActCrater(SoulObject& a, const ActionArea& p) {
    const int size = p.param[0];
    const int flags = p.param[1];
    if (size < 0 || size > 2) {
        return;
    }
    const Stamp& st = kStamps[size];
    const int n = kSides[size];
    if (flags & (CRATER_DIG | CRATER_RECOLOUR | CRATER_SOOT)) {
        // One random number serves both axes, bits 0 to 2 for x and bits 3 to 5 for y. Subtracting
        // n / 2 turns the middle into the stamp's first cell: with x in cell 100, no jitter and n
        // = 9, cx is 96 and stamp column 4 falls on 100.
        const int r = Random();
        const int cx = ((a.x >> 16) + kJitter[r & 7] - n / 2) & LAND_MASK;
        const int cy = ((a.y >> 16) + kJitter[(r >> 3) & 7] - n / 2) & LAND_MASK;
        if (flags & CRATER_DIG) {
            Dig(st, n, cx, cy);
        }
        if (flags & CRATER_RECOLOUR) {
            CMap_ColorizeZone(st.cells.data(), cx, cy, n);
            if (RendFuncs.MapChanges_Color) {
                RendFuncs.MapChanges_Color(cx, cy, n, n);
            }
        }
        if (flags & CRATER_SOOT) {
            Soot(st, n, cx, cy);
        }
    }
    // Earth starts from the action's own position, without the jitter. Create_Piece puts it on the
    // ground itself, so a crater's z of 0 does not matter.
    if (flags & CRATER_DEBRIS) {
        for (const EarthThrow& e : kEarth[size]) {
            if (e.sizeCm > 0) {
                CreateManyPieces(e.least, e.most, PIECE_EARTH, e.sizeCm, NO_OBJECT, a.shooter, &a);
            }
        }
    }
}

// The damage of a blast at distance d of radius R: c x m / 256 x (R - d) / R, at least 1.
int32_t BlastDamage(int32_t c, int32_t m, int32_t d, int32_t R) {
    // f is the share left at distance d in 16.16, and m x c << 8 is m x c / 256 in 16.16, so the
    // product has 32 fraction bits. With c = 100, m = 256 and d = R / 2: 32768 x 6553600 >> 32 =
    // 50. R must be above 0.
    const int64_t f = (int64_t(R - d) << 16) / R;
    const int64_t dmg = (f * ((int64_t(m) * c) << 8)) >> 32;
    return int32_t(std::clamp<int64_t>(dmg, 1, INT32_MAX));
}

void ActBlast(int self, const ActionArea& p) {
    const int spare = p.param[0];
    const int row = p.param[1];
    const int32_t c = p.param[2];
    const int32_t R = p.param[3];
    if (row < 0 || row > 2 || R <= 0) {
        return;
    }
    const int32_t saved = CurObjIndex;
    Blast.active = 1;
    for (int pos = 0; pos < ObjCount; pos++) {
        const int h = ObjList[pos];
        CurObjIndex = h;
        if (!ObjectHasHit(h) || h == spare) {
            continue;
        }
        // HitDamage holds the multiplier first and the damage later; the handler is called only
        // after the second value is set.
        HitDamage = BlastMultiplier(row, ArmourClassOf(h));
        if (HitDamage <= 0) {
            continue;
        }
        const Object& o = ObjectsArray[h];
        SoulObject& a = SoulArray[self];
        Blast.dx = Wrap26(o.x - a.x);
        Blast.dy = Wrap26(o.y - a.y);
        Blast.dz = int32_t(std::clamp<int64_t>(int64_t(o.z) - a.z, INT32_MIN + 1, INT32_MAX));
        const int32_t d = ApproxDist3D(Blast.dx, Blast.dy, Blast.dz);
        if (d < 0 || d >= R) {
            continue;
        }
        HitDamage = BlastDamage(c, HitDamage, d, R);
        // The action's heading is turned anew for each object hit, so it holds only for the Hit
        // call that follows.
        a.heading = ComputeAngleByFWDelta(Blast.dx, Blast.dy);
        ObjTypes[o.type].Hit();
    }
    CurObjIndex = saved;
    Blast.active = 0;
}

} // namespace

int32_t BlastMultiplier(int row, int armourClass) {
    if (row < 0 || row > 2 || armourClass < 0 || armourClass >= ARMOUR_CLASSES) {
        return 0;
    }
    return kMultipliers[row][armourClass];
}

int CraterStampSide(int size) {
    return size >= 0 && size <= 2 ? kSides[size] : 0;
}

// A bad size gives a side of 0, so the range test rejects every row before kStamps is indexed.
void CraterStampCell(int size, int row, int column, int& soot, int& dig) {
    const int n = CraterStampSide(size);
    soot = dig = 0;
    if (row < 0 || row >= n || column < 0 || column >= n) {
        return;
    }
    soot = kStamps[size].cells[size_t(2 * (row * n + column))];
    dig = kStamps[size].cells[size_t(2 * (row * n + column) + 1)];
}

int CreateAction(int shooter, int kind, const int32_t params[4], int32_t timer, int32_t x, int32_t y,
                 int32_t z) {
    const int i = AddWeapon();
    if (i < 0) {
        return 0;
    }
    SoulObject& a = SoulArray[i];
    a.type = ST_ACTION;
    a.flags = SF_NOCOLLIDE;
    a.phase = NO_PHASE;
    a.owner = NO_OBJECT;
    a.shooter = uint8_t(shooter);
    a.x = x;
    a.y = y;
    a.z = z;
    ActionArea* p = SoulArea<ActionArea>(&a);
    p->kind = kind;
    std::copy(params, params + 4, p->param);
    p->timer = timer;
    return 1;
}

// The order of the steps matters, since later ones look at the flags left by earlier ones. All
// four flags (15) on open procedural land become 11 outside a network game, losing soot to the
// recolouring; in a network game they become 8, or 12 with blackLand on.
int CraterFlagsReduced(int flags, int32_t x, int32_t y) {
    const int network = WorldSvc.gameState() == GS_NETGAME;
    if (!LandProcedural) {
        flags &= ~CRATER_RECOLOUR;
    }
    // Solid ground is tested only when digging is asked for, so debris requested without digging
    // is kept.
    if ((flags & CRATER_DIG) && LandCellSolid(x >> 16, y >> 16)) {
        flags &= ~(CRATER_DIG | CRATER_DEBRIS);
        if (flags & CRATER_RECOLOUR) {
            flags &= ~CRATER_SOOT;
        }
    }
    if (network && !WorldSvc.blackLand()) {
        flags &= ~CRATER_SOOT;
    }
    if (network) {
        flags &= ~CRATER_DIG;
    }
    if (!(flags & CRATER_DIG)) {
        flags &= ~CRATER_RECOLOUR;
    }
    if (flags & CRATER_RECOLOUR) {
        flags &= ~CRATER_SOOT;
    }
    return flags;
}

int CreateAction_Crater(int shooter, int size, int flags, int32_t x, int32_t y) {
    flags = CraterFlagsReduced(flags, x, y);
    if (flags == 0) {
        return 1;
    }
    const int32_t params[4] = {size, flags, 0, 0};
    CreateAction(shooter, ACTION_CRATER, params, CRATER_DELAY, x, y, 0);
    return 1;
}

int CreateAction_Damage(int spare, int shooter, int row, int32_t damage, int32_t radiusCm, int32_t x,
                        int32_t y, int32_t z) {
    if (damage <= 0) {
        return 0;
    }
    // A centimetre counts as 1311 / 65536 of a cell, so 50 cm gives 65550, about one cell, in the
    // same units as the positions.
    const int32_t params[4] = {spare, row, damage, radiusCm * 1311};
    return CreateAction(shooter, ACTION_BLAST, params, BLAST_DELAY, x, y, z);
}

int CreateAction_Damage(int spare, int row, const SoulObject* soul) {
    const auto& d = DamageTable[soul->type < N_SOUL_TYPES ? soul->type : 0];
    return CreateAction_Damage(spare, soul->shooter, row, d[DMG_BLAST], d[DMG_RADIUS], soul->x, soul->y,
                               soul->z);
}

int ActionMove() {
    ActionArea* p = SoulArea<ActionArea>(&CurSoul());
    if (p->kind != ACTION_CRATER && p->kind != ACTION_BLAST) {
        DeleteCurSoul();
        return 0;
    }
    // The timer drops before the test, so a delay of 7 acts on the seventh Move.
    if (--p->timer > 0) {
        return 0;
    }
    if (p->kind == ACTION_CRATER) {
        ActCrater(CurSoul(), *p);
    } else {
        ActBlast(CurSoulIndex, *p);
    }
    DeleteCurSoul();
    return 0;
}

void ActionRelations(int) {
    // Craters throw earth, and Create_Piece makes nothing unless ST_PIECE is marked as used.
    MarkUsedSoulObjType(ST_PIECE);
}
int ActionInitPhases(int) {
    return 1;
}
int ActionInitPhases2(int) {
    return 1;
}
