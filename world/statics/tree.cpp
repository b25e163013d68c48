// Trees and cacti: shot to nothing they burn down, vanish and, after a while, grow again from a
// sapling. In a network game the server decides when a felled tree grows back: the client reports
// the trees it fells and applies the standing mask the server sends.
#include "world/statics/tree.h"
#include "base/gamestate.h"
#include "common/random.h"
#include "world/core/cellmap.h"
#include "world/core/networld.h"
#include "world/shots/shots.h"
#include "world/statics/statics.h"
#include "world/worldsvc.h"

#include <array>
#include <cstdio>

namespace {

constexpr int kSubtypes = OT_TREED - OT_TREEA + 1;
constexpr int kMaxTrees = 64;
constexpr int32_t kSizeCm16 = 650 << 16;

enum TreeState : int32_t { TREE_STANDING = 0, TREE_BURNING = 1, TREE_GONE = 2, TREE_GROWING = 3 };

struct TreeParams {
    const char* pattern;
    int32_t frames;   // N: growth frames 0..S, burning frames S + 1..N - 1
    int32_t standing; // S
    int32_t growth;   // P: ticks a growth frame lasts, less one
    int32_t burning;  // B: ticks a burning frame lasts, less one
};
// A TreeA grows through frames 0 to 5, stands in 6 and burns through 7 to 19. The timers are
// tested before they step down, so growth 5 lasts 6 ticks a frame and burning 1 lasts 2.
constexpr std::array<TreeParams, kSubtypes> kParams = {{
    {"TreeA%03i", 20, 6, 5, 1},
    {"TreeB%03i", 20, 6, 5, 1},
    {"CactA%03i", 16, 7, 4, 1},
    {"CactB%03i", 16, 7, 4, 1},
}};

struct TreeArea {
    int32_t subtype;
    int32_t cell;
    int32_t timer;
    int32_t state;
};

struct TreeKind {
    StaticSizes sizes; // top is the small (sapling) top
    int32_t fullTop;
};
std::array<TreeKind, kSubtypes> g_kinds;
int32_t g_fireExplode, g_treeBorn;

TreeArea* Area(Object* o) {
    return ObjArea<TreeArea>(o);
}

std::array<char, 16> FrameName(int subtype, int frame) {
    std::array<char, 16> name{};
    std::snprintf(name.data(), name.size(), kParams[size_t(subtype)].pattern, frame);
    return name;
}

// OF_NOCLIP doubles as the record that the object is out of the cell map. Flag and map must change
// together, or a later call would skip a removal or insert twice.
void LeaveMap(Object* o, int index) {
    if (!(o->flags & OF_NOCLIP)) {
        MapRemoveObject(index);
        o->flags |= OF_NOCLIP;
    }
}

void EnterMap(Object* o, int index) {
    if (o->flags & OF_NOCLIP) {
        o->flags &= uint8_t(~OF_NOCLIP);
        MapInsertObject(index);
    }
}

bool IsTree(const Object& o) {
    return o.type >= OT_TREEA && o.type <= OT_TREED;
}

// The network trees that exist: at most 64, all within the object registry.
int NetTreeCount() {
    // The tree masks hold 64 bits, so a larger count is cut: a shift by 64 or more is undefined.
    const int n = NetCliWorld.treeCount < kMaxTrees ? NetCliWorld.treeCount : kMaxTrees;
    if (n <= 0 || NetCliWorld.firstTree < 0) {
        return 0;
    }
    return NetCliWorld.firstTree + n <= MAX_OBJECTS ? n : MAX_OBJECTS - NetCliWorld.firstTree;
}

void StandingMove(Object* o, TreeArea* a) {
    if (o->energy != 0) {
        return;
    }
    a->state = TREE_BURNING;
    o->phase = uint8_t(o->phase + 1);
    a->timer = kParams[size_t(a->subtype)].burning;
    PlaySoundAt(g_fireExplode, 104, o->x, o->y, o->z);
}

void BurningMove(Object* o, TreeArea* a) {
    const TreeParams& p = kParams[size_t(a->subtype)];
    // Counts down the burn to dim the light. For a TreeA it starts at 13 x 1 + 1 = 14 of 14, so
    // 150 + 12 = 162, halved 81, with bit 7 set 209; the last tick has 1 left and gives 139.
    const int32_t left = (p.frames - o->phase) * p.burning + a->timer;
    o->light = uint8_t(0x80 | ((left * 150 / ((p.frames - p.standing) * p.burning) + 12) >> 1));
    if (a->timer-- > 0) {
        return;
    }
    o->phase = uint8_t(o->phase + 1);
    if (o->phase < p.frames) {
        a->timer = p.burning;
        return;
    }
    a->state = TREE_GONE;
    o->phase = NO_PHASE;
    o->light = 0;
    // With a non-negative draw the wait is 79 to 690 ticks. GoneMove counts it down outside
    // network games; in one, the timer stands until NetCli_TreesStatesChanged clears it.
    a->timer = Random() % 612 + 79;
    LeaveMap(o, CurObjIndex);
}

void GoneMove(Object* o, TreeArea* a) {
    if (WorldSvc.gameState() != GS_NETGAME && a->timer > 0) {
        a->timer--;
    }
    if (a->timer > 0) {
        return;
    }
    const TreeKind& k = g_kinds[size_t(a->subtype)];
    a->state = TREE_GROWING;
    o->phase = 0;
    a->timer = kParams[size_t(a->subtype)].growth;
    // Energy must be restored here: TreeHit ignores a tree at 0, and StandingMove would burn it
    // again once it stood.
    o->energy = uint8_t(ObjTypeMaxEnergy(o->type));
    o->top = k.sizes.top;
    o->light = 0;
    EnterMap(o, CurObjIndex);
    PlaySoundAt(g_treeBorn, 104, o->x, o->y, o->z);
}

// Energy is not tested while growing: a sapling shot to nothing grows on and catches fire once it
// stands.
void GrowingMove(Object* o, TreeArea* a) {
    const TreeParams& p = kParams[size_t(a->subtype)];
    const TreeKind& k = g_kinds[size_t(a->subtype)];
    if (a->timer-- <= 0) {
        o->phase = uint8_t(o->phase + 1);
        if (o->phase >= p.standing) {
            a->state = TREE_STANDING;
            o->top = k.fullTop;
            return;
        }
        a->timer = p.growth;
    }
    // For a TreeA the span is 5 x 6 = 30; phase 2 with timer 3 gives 2 x 5 + 2 = 12, so 12/30 of
    // the way. The last growing tick reaches 30, which leaves light at the full shadow when the
    // tree becomes standing above without setting it.
    const int32_t e = o->phase * p.growth + (p.growth - a->timer);
    const int32_t span = p.growth * p.standing;
    o->top = k.sizes.top + int32_t(int64_t(e) * (k.fullTop - k.sizes.top) / span);
    o->light = uint8_t(k.sizes.shadow * e / span);
}

// A network tree as the server's mask has it: standing whole, or gone and out of the cell map.
void NetCli_ForceTreeToBeXXX(Object* o, int index, bool standing) {
    TreeArea* a = Area(o);
    const TreeKind& k = g_kinds[size_t(a->subtype)];
    // The index parameter counts from the first network tree, but the cell map needs the registry
    // index: tree 3 with firstTree 200 is object 203.
    const int object = int(o - ObjectsArray);
    (void)index;
    if (standing) {
        o->phase = uint8_t(kParams[size_t(a->subtype)].standing);
        a->state = TREE_STANDING;
        a->timer = 0;
        o->energy = uint8_t(ObjTypeMaxEnergy(o->type));
        o->top = k.fullTop;
        o->light = uint8_t(k.sizes.shadow);
        EnterMap(o, object);
        return;
    }
    o->phase = NO_PHASE;
    a->state = TREE_GONE;
    // A value above 0 holds the tree in a network game, where GoneMove does not count down; 0
    // would regrow it on its next Move.
    a->timer = 1;
    o->energy = 0;
    o->top = k.sizes.top;
    o->light = 0;
    LeaveMap(o, object);
}

} // namespace

void TreeRelations(int) {}

int TreeInitPhases(int type) {
    const int subtype = type - OT_TREEA;
    if (subtype < 0 || subtype >= kSubtypes) {
        return 1;
    }
    g_fireExplode = WorldSvc.loadSoundByName("FireExplode");
    g_treeBorn = WorldSvc.loadSoundByName("TreeBorn");
    WorldSvc.multAddObjectPhaseByName(kParams[size_t(subtype)].pattern, 0,
                                      kParams[size_t(subtype)].frames - 1);
    return 1;
}

int TreeInitPhases2(int type) {
    const int subtype = type - OT_TREEA;
    TreeKind& k = g_kinds[size_t(subtype)];
    const std::array<char, 16> first = FrameName(subtype, 0);
    k.sizes = Static_SizesOf(first.data(), kSizeCm16);
    const StaticPhaseSizes full =
        Static_ReadPhaseSizes(FrameName(subtype, kParams[size_t(subtype)].standing).data());
    // The full-grown top takes the sapling's scale, not one of its own, because TreePlace sets
    // o->scale once for all frames.
    k.fullTop = int32_t((int64_t(full.s[3]) * k.sizes.scale) >> 1);
    return 1;
}

int TreePlace(Object* o, ObjectPlace* place) {
    const int subtype = place->type - OT_TREEA;
    const TreeKind& k = g_kinds[size_t(subtype)];
    TreeArea* a = Area(o);
    o->army = NO_ARMY;
    o->type = place->type;
    o->flags = uint8_t((place->flag ? OF_MISSION : 0) | OF_DELETED);
    a->subtype = subtype;
    o->x = int32_t(uint32_t(place->x) << 16);
    o->y = int32_t(uint32_t(place->y) << 16);
    o->heading = Static_Heading(place);
    o->energy = uint8_t(ObjTypeMaxEnergy(place->type));
    o->target = NO_OBJECT;
    a->state = TREE_STANDING;
    o->phase = uint8_t(kParams[size_t(subtype)].standing);
    a->timer = 0;
    o->scale = k.sizes.scale;
    o->light = uint8_t(k.sizes.shadow);
    o->radius = k.sizes.radius;
    o->top = k.fullTop;
    o->bottom = k.sizes.bottom;
    a->cell = Static_LandCell(o->x, o->y);
    return 1;
}

int TreePlace2(Object* o, int pass) {
    // Pass 0 may still change the land, as the volcano's cone does, so the height is read in pass
    // 1.
    if (pass != 1) {
        return 1;
    }
    const TreeArea* a = Area(o);
    o->z = Static_CellHeight(a->cell) + g_kinds[size_t(a->subtype)].sizes.base;
    o->underWater = Static_UnderWater(o->z, o->top);
    return 1;
}

void TreeMove() {
    Object* o = &ObjectsArray[CurObjIndex];
    TreeArea* a = Area(o);
    // Read again each tick, so that the tree follows ground that has changed under it.
    o->z = Static_CellHeight(a->cell) + g_kinds[size_t(a->subtype)].sizes.base;
    o->underWater = Static_UnderWater(o->z, o->top);
    switch (a->state) {
    case TREE_STANDING:
        StandingMove(o, a);
        break;
    case TREE_BURNING:
        BurningMove(o, a);
        break;
    case TREE_GONE:
        GoneMove(o, a);
        break;
    case TREE_GROWING:
        GrowingMove(o, a);
        break;
    default:
        break;
    }
}

int TreeHit() {
    Object* o = &ObjectsArray[CurObjIndex];
    const TreeArea* a = Area(o);
    // Burning and gone trees take no hits, nor does one already at 0 that waits for its next Move.
    if ((a->state != TREE_STANDING && a->state != TREE_GROWING) || o->energy == 0) {
        return 0;
    }
    const int32_t d = HitDamage;
    if (d < o->energy) {
        o->energy = uint8_t(o->energy - d);
    } else {
        o->energy = 0;
        // The bit is the tree's place counted from firstTree. Clearing it in treeMask at once
        // means that a server mask without this tree shows no change later; treesFelled keeps the
        // felling separately.
        const int bit = CurObjIndex - NetCliWorld.firstTree;
        if (WorldSvc.gameState() == GS_NETGAME && bit >= 0 && bit < NetTreeCount()) {
            NetCliWorld.treeMask &= ~(uint64_t(1) << bit);
            NetCliWorld.treesFelled |= uint64_t(1) << bit;
        }
    }
    o->target = uint8_t(Static_HitShooter());
    return 1;
}

void NetCli_InitTrees(uint64_t mask) {
    NetCliWorld.treesFelled = 0;
    NetCliWorld.treeMask = mask;
    const int n = NetTreeCount();
    for (int i = 0; i < n; i++) {
        Object* o = &ObjectsArray[NetCliWorld.firstTree + i];
        if (IsTree(*o)) {
            NetCli_ForceTreeToBeXXX(o, i, (mask >> i) & 1);
        }
    }
}

void NetCli_TreesStatesChanged(uint64_t mask) {
    const int n = NetTreeCount();
    for (int i = 0; i < n; i++) {
        const uint64_t bit = uint64_t(1) << i;
        Object* o = &ObjectsArray[NetCliWorld.firstTree + i];
        if (((NetCliWorld.treeMask ^ mask) & bit) == 0 || !IsTree(*o)) {
            continue;
        }
        if (!(mask & bit)) {
            NetCliWorld.treeMask &= ~bit;
            // Only the energy is cleared; StandingMove then burns the tree down in the usual way
            // instead of making it vanish.
            o->energy = 0;
        } else if (Area(o)->state == TREE_GONE) {
            // The bit is set only once the tree is gone. While it still burns, the difference
            // stays, so a later call with the bit set tries again; timer 0 lets GoneMove regrow
            // it.
            NetCliWorld.treeMask |= bit;
            Area(o)->timer = 0;
        }
    }
}
