// The cell map's hit tests and the two tick loops.
#include "tests/world/world_test.h"

#include "common/geometry.h"
#include "common/random.h"
#include "world/core/cellmap.h"

#include <algorithm>
#include <set>

using CellMap = WorldTest;
using TickLoops = WorldTest;

TEST_F(CellMap, AnybodyHereOverlaps) {
    struct Case {
        const char* what;
        int32_t ax, ay, az, bx, by, bz;
        int32_t ra, rb, topB;
        int want;
    };
    const Case cases[] = {
        {"6.9 units apart, radii 3 and 4", 100 * U, 100 * U, 0, 100 * U + 452198, 100 * U, 0, 3 * U, 4 * U, U,
         1},
        {"7 units apart", 100 * U, 100 * U, 0, 107 * U, 100 * U, 0, 3 * U, 4 * U, U, 0},
        {"through the wrap: 1023.5 and 0.5", 1023 * U + U / 2, 50 * U, 0, U / 2, 50 * U, 0, U, U, U, 1},
        {"through the wrap on y", 50 * U, 1023 * U + U / 2, 0, 50 * U, U / 2, 0, U, U, U, 1},
        {"on a cell border: 15.9 and 16.1", 15 * U + 58982, 32 * U, 0, 16 * U + 6554, 32 * U, 0, U, U, U, 1},
        {"on a cell corner", 16 * U - 1, 16 * U - 1, 0, 16 * U + 1, 16 * U + 1, 0, U / 4, U / 4, U, 1},
        {"boxes only touch vertically", 10 * U, 10 * U, 2 * U, 10 * U, 10 * U, 0, U, U, U, 0},
        {"boxes overlap vertically by one", 10 * U, 10 * U, 2 * U - 1, 10 * U, 10 * U, 0, U, U, U, 1},
        {"7.9 units apart diagonally, radii 4", 200 * U, 200 * U, 0, 207 * U + 58982, 207 * U + 58982, 0,
         4 * U, 4 * U, U, 1},
    };
    for (const Case& c : cases) {
        WH_WorldReset(5, 1);
        int b = WH_PutObject(OT_TANKA, c.bx, c.by, c.bz, c.rb, c.topB, -c.topB);
        int a = WH_PutObject(OT_TANKA, 0, 0, 0, c.ra, U, -U, true); // the mover, outside the map
        BlockingObjIndex = -1;
        EXPECT_EQ(AnybodyHere(c.ax, c.ay, c.az, a), c.want) << c.what;
        EXPECT_EQ(BlockingObjIndex, c.want ? b : -1) << c.what;
        // The same answer for the other one asking about the first's place.
        ObjectsArray[a].x = c.ax;
        ObjectsArray[a].y = c.ay;
        ObjectsArray[a].z = c.az;
        ObjectsArray[a].flags = 0;
        MapInsertObject(a);
        EXPECT_EQ(AnybodyHere(c.bx, c.by, c.bz, b), c.want) << c.what << " (reversed)";
        EXPECT_EQ(AnybodyHere(c.ax, c.ay, c.az, a), c.want) << c.what << " (itself skipped)";
    }
}

// Every live object without NOCLIP is in its own cell of each grid exactly once, and the
// lists are consistent both ways.
static std::string CheckMapIntegrity() {
    int seen[MAX_OBJECTS] = {};
    for (int g = 0; g < CELL_GRIDS; g++) {
        for (int c = 0; c < CELLS_PER_GRID; c++) {
            int prev = NO_OBJECT;
            for (int h = ObjCellMap[g][c]; h != NO_OBJECT; h = ObjectsArray[h].cellNext[g]) {
                const Object& o = ObjectsArray[h];
                int dx = g & 1 ? 8 : 0, dy = g & 2 ? 8 : 0;
                if (CellNumbW(o.x >> 16, o.y >> 16, dx, dy) != c || o.cellPrev[g] != prev || ++seen[h] > 4) {
                    return "object " + std::to_string(h) + " grid " + std::to_string(g) + " cell " +
                           std::to_string(c);
                }
                prev = h;
            }
        }
    }
    for (int p = 0; p < ObjCount; p++) {
        int i = ObjList[p];
        int want = ObjectsArray[i].flags & OF_NOCLIP ? 0 : 4;
        if (seen[i] != want) {
            return "object " + std::to_string(i) + " linked " + std::to_string(seen[i]) + " times";
        }
    }
    return "ok";
}

TEST_F(CellMap, MovesAndDeletionsKeepTheListsConsistent) {
    InitRandom(1234);
    for (int i = 0; i < 150; i++) {
        // Crowd one corner of the world, wrapping, so cells hold long lists.
        int32_t x = WrapCoord(int32_t((Random() % 96) - 48) * U + Random());
        int32_t y = WrapCoord(int32_t((Random() % 96) - 48) * U + Random());
        WH_PutObject(OT_TANKA, x, y, 0, U, U, -U, i % 7 == 0);
    }
    ASSERT_EQ(CheckMapIntegrity(), "ok");
    for (int step = 0; step < 3000; step++) {
        int p = Random() % ObjCount;
        int i = ObjList[p];
        if (step % 50 == 49) {
            DelObject(p);
            WH_PutObject(OT_TANKA, Random() * 64, Random() * 64, 0, U, U, -U);
        } else {
            const Object& o = ObjectsArray[i];
            int32_t nx = WrapCoord(o.x + (int32_t(Random() % 4096) - 2048) * 64);
            int32_t ny = WrapCoord(o.y + (int32_t(Random() % 4096) - 2048) * 64);
            ChangePosition(nx, ny, o.z, i);
            ASSERT_EQ(ObjectsArray[i].x, nx);
        }
        ASSERT_EQ(CheckMapIntegrity(), "ok") << "after step " << step;
    }
    FillMaps();
    EXPECT_EQ(CheckMapIntegrity(), "ok") << "after FillMaps";
}

TEST_F(CellMap, NoclipObjectsStayOutOfTheMap) {
    int a = WH_PutObject(OT_TANKA, 10 * U, 10 * U, 0, U, U, -U, true);
    ChangePosition(20 * U, 20 * U, 5, a);
    EXPECT_EQ(ObjectsArray[a].x, 20 * U);
    EXPECT_EQ(ObjectsArray[a].z, 5);
    EXPECT_EQ(ObjCellMap[0][CellNumbW(20, 20, 0, 0)], NO_OBJECT);
    EXPECT_EQ(FatalOf([&] { MapRemoveObject(a); }), "INTERNAL ERROR: Removing NOCLIP object");
    EXPECT_EQ(FatalOf([&] { DelObject(0); }), "no report");
    EXPECT_EQ(ObjCount, 0);
}

// Tick-loop fixtures: handlers that record what they see.
namespace {
std::vector<std::string> g_log;
int g_deleteType = -1; // objects of this type delete themselves
void LogMove() {
    g_log.push_back("move " + std::to_string(CurObjIndex));
    if (ObjectsArray[CurObjIndex].type == g_deleteType) {
        DelObject(CurObjListPos);
        CurObjListPos--;
    }
}
void SpawnMove() {
    LogMove();
    if (ObjCount < 5) {
        WH_PutObject(OT_TANKB, 0, 0, 0, 0, 0, 0, true);
    }
}
} // namespace

TEST_F(TickLoops, ObjectsDeletingThemselvesDuringTheirMove) {
    WH_ObjTypeOverride a(OT_TANKA), b(OT_TANKB);
    a.entry.Move = LogMove;
    b.entry.Move = LogMove;
    g_deleteType = 19;
    for (int t : {18, 19, 18, 19}) {
        WH_PutObject(t, 0, 0, 0, 0, 0, 0, true);
    }
    g_log.clear();
    MoveObjects();
    // 1 deletes itself and 3 takes its place and still moves; 3 deletes itself and 2 moves in.
    EXPECT_EQ(g_log, (std::vector<std::string>{"move 0", "move 1", "move 3", "move 2"}));
    EXPECT_EQ(ObjCount, 2);
    // Now everyone deletes itself: the last live object's deletion ends the loop.
    g_deleteType = 18;
    g_log.clear();
    MoveObjects();
    EXPECT_EQ(g_log, (std::vector<std::string>{"move 0", "move 2"}));
    EXPECT_EQ(ObjCount, 0);
}

TEST_F(TickLoops, ObjectsAddedDuringTheLoopMoveInTheSameTick) {
    WH_ObjTypeOverride a(OT_TANKA), b(OT_TANKB);
    a.entry.Move = SpawnMove;
    b.entry.Move = LogMove;
    g_deleteType = -1;
    WH_PutObject(OT_TANKA, 0, 0, 0, 0, 0, 0, true);
    g_log.clear();
    MoveObjects();
    EXPECT_EQ(g_log, (std::vector<std::string>{"move 0", "move 1"}));
}

namespace {
int g_hitResult;
int g_moveResult;
std::vector<std::string> g_soulLog;
int LogHit() {
    g_soulLog.push_back("hit " + std::to_string(CurSoulIndex) + ">" + std::to_string(CurObjIndex));
    return g_hitResult;
}
int LogSoulMove() {
    g_soulLog.push_back("move " + std::to_string(CurSoulIndex) + " x" +
                        std::to_string(SoulArray[CurSoulIndex].x / U));
    return g_moveResult;
}
// Frees its own record during Move.
int SelfDeletingMove() {
    LogSoulMove();
    DelWeapon(CurSoulIndex);
    CurSoulIndex--;
    return 0;
}
// Takes the hit object out of the map, as a dying object does, and lets the shot fly on.
int UnlinkingHit() {
    LogHit();
    MapRemoveObject(CurObjIndex);
    ObjectsArray[CurObjIndex].flags |= OF_NOCLIP;
    return 0;
}
} // namespace

class SoulTicks : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        g_soulLog.clear();
        g_hitResult = 0;
        g_moveResult = 0;
        rocket.entry.Hit = LogHit;
        rocket.entry.Move = LogSoulMove;
    }
    WH_SoulTypeOverride rocket{8};
};

TEST_F(SoulTicks, HitTestsOwnerSkipAndAcceptedHits) {
    int owner = WH_PutObject(OT_TANKA, 100 * U, 100 * U, 0, U, U, -U);
    WH_PutSoul(8, 100 * U, 100 * U, 0, U / 4, U / 4, owner);
    MoveWeapons();
    EXPECT_EQ(g_soulLog, (std::vector<std::string>{"move 0 x100"})) << "the owner is never hit";
    int other = WH_PutObject(OT_TANKA, 101 * U, 100 * U, 0, U, U, -U);
    g_soulLog.clear();
    g_moveResult = 2;
    MoveWeapons();
    const std::string hit = "hit 0>" + std::to_string(other);
    // Move asked for a second pass: two collision tests, each finding the other object in
    // every grid whose cell it shares.
    int grids = 0;
    for (const auto& l : g_soulLog) {
        grids += l == hit;
    }
    EXPECT_EQ(grids, 8) << "four grids, two tests";
    EXPECT_EQ(g_soulLog.back(), "move 0 x100");
    EXPECT_EQ(std::count(g_soulLog.begin(), g_soulLog.end(), "move 0 x100"), 2);
    g_soulLog.clear();
    g_hitResult = 1;
    MoveWeapons();
    EXPECT_EQ(g_soulLog, std::vector<std::string>{hit})
        << "an accepted hit ends the tick for the shot, unmoved";
}

TEST_F(SoulTicks, NoCollisionRecordsOnlyMove) {
    WH_PutObject(OT_TANKA, 100 * U, 100 * U, 0, U, U, -U);
    int s = WH_PutSoul(8, 100 * U, 100 * U, 0, U, U);
    SoulArray[s].flags = SF_NOCOLLIDE;
    g_moveResult = 2;
    MoveWeapons();
    EXPECT_EQ(g_soulLog, std::vector<std::string>{"move 0 x100"});
}

TEST_F(SoulTicks, RecordFreedDuringItsOwnMove) {
    WH_SoulTypeOverride spark(19); // no Hit slot: only Move
    spark.entry.Move = SelfDeletingMove;
    WH_PutSoul(19, 1 * U, 0, 0, 0, 0);
    WH_PutSoul(8, 2 * U, 0, 0, 0, 0);
    WH_PutSoul(19, 3 * U, 0, 0, 0, 0);
    WH_PutSoul(8, 4 * U, 0, 0, 0, 0);
    MoveWeapons();
    // Record 0 frees itself; record 3 (x4) moves into index 0 and is processed next;
    // record 2 frees itself as the last one.
    EXPECT_EQ(g_soulLog, (std::vector<std::string>{"move 0 x1", "move 0 x4", "move 1 x2", "move 2 x3"}));
    ASSERT_EQ(SoulCount, 2);
    EXPECT_EQ(SoulArray[0].x, 4 * U);
    EXPECT_EQ(SoulArray[1].x, 2 * U);
}

TEST_F(SoulTicks, WalkGoesOnAfterAHitTakesTheObjectOutOfTheMap) {
    rocket.entry.Hit = UnlinkingHit;
    int a = WH_PutObject(OT_TANKA, 100 * U, 100 * U, 0, U, U, -U);
    int b = WH_PutObject(OT_TANKA, 100 * U, 100 * U, 0, U, U, -U); // b heads every list, a follows it
    WH_PutSoul(8, 100 * U, 100 * U, 0, U, U);
    MoveWeapons();
    const std::vector<std::string> want = {"hit 0>" + std::to_string(b), "hit 0>" + std::to_string(a),
                                           "move 0 x100"};
    EXPECT_EQ(g_soulLog, want);
    EXPECT_EQ(ObjCellMap[0][CellNumbW(100, 100, 0, 0)], NO_OBJECT);
    EXPECT_EQ(CheckMapIntegrity(), "ok");
}

TEST_F(SoulTicks, TicksDriveBothLoops) {
    WH_ObjTypeOverride tank(OT_TANKA);
    tank.entry.Move = [] { g_soulLog.push_back("object " + std::to_string(CurObjIndex)); };
    WH_PutObject(OT_TANKA, 500 * U, 500 * U, 0, U, U, -U);
    WH_PutSoul(8, 10 * U, 10 * U, 0, U, U);
    WH_RunTicks(2);
    EXPECT_EQ(g_soulLog, (std::vector<std::string>{"move 0 x10", "object 0", "move 0 x10", "object 0"}));
}

namespace {
// Hit handler that moves the object it hit away into another cell (a thrown object, say) and
// lets the shot fly on; it moves each object once.
std::set<int> g_moved;
int32_t g_moveTo[2];
int RelinkingHit() {
    LogHit();
    if (g_moved.insert(CurObjIndex).second) {
        ChangePosition(g_moveTo[0], g_moveTo[1], ObjectsArray[CurObjIndex].z, CurObjIndex);
    }
    return 0;
}
// Move that creates a follower while fewer than four soul objects live.
int SpawningSoulMove() {
    LogSoulMove();
    if (SoulCount < 4) {
        WH_PutSoul(8, SoulArray[CurSoulIndex].x + U, 0, 0, 0, 0);
    }
    return 0;
}
} // namespace

// The walk reads the next object from the hit object's links after its Hit handler ran: a
// handler that moved the hit object into another cell sends the walk on into that cell's list.
TEST_F(SoulTicks, NextLinkIsReadAfterTheHit) {
    rocket.entry.Hit = RelinkingHit;
    g_moved.clear();
    // a and b in the shot's grid-0 cell (b heads it, a follows); c in the neighbouring cell of
    // grid 0 (x 95 against the shot's 96.5), close enough to be hit.
    int c = WH_PutObject(OT_TANKA, 95 * U, 200 * U, 0, U, U, -U);
    int a = WH_PutObject(OT_TANKA, 97 * U, 200 * U, 0, U, U, -U);
    int b = WH_PutObject(OT_TANKA, 97 * U, 200 * U, 0, U, U, -U);
    g_moveTo[0] = 95 * U;
    g_moveTo[1] = 200 * U; // b moves onto c: it heads c's cell, its next link is c
    WH_PutSoul(8, 96 * U + U / 2, 200 * U, 0, U, U);
    MoveWeapons();
    ASSERT_GE(g_soulLog.size(), 2u);
    EXPECT_EQ(g_soulLog[0], "hit 0>" + std::to_string(b));
    EXPECT_EQ(g_soulLog[1], "hit 0>" + std::to_string(c)) << "not a: the link was read after the move";
    EXPECT_EQ(CheckMapIntegrity(), "ok");
    (void)a;
}

// The borders of a shot's hit test: strictly inside the sum of the radii on x and y (26-bit
// wrapped differences), and strictly overlapping boxes vertically.
TEST_F(SoulTicks, HitBordersAreStrict) {
    struct Case {
        const char* what;
        int32_t sx, sy, sz, sr, sh;     // shot: position, radius, half height
        int32_t ox, oy, oz, orad, otop; // object: position, radius, top (bottom = -top)
        bool hit;
    };
    const Case cases[] = {
        {"3 apart, radii 1 and 2", 100 * U, 100 * U, 0, U, U, 103 * U, 100 * U, 0, 2 * U, U, false},
        {"one step less", 100 * U, 100 * U, 0, U, U, 103 * U - 1, 100 * U, 0, 2 * U, U, true},
        {"3 apart on y", 100 * U, 100 * U, 0, U, U, 100 * U, 97 * U, 0, 2 * U, U, false},
        {"one step less on y", 100 * U, 100 * U, 0, U, U, 100 * U, 97 * U + 1, 0, 2 * U, U, true},
        {"through the wrap", 1023 * U + U / 2, 5 * U, 0, U, U, U / 4, 5 * U, 0, U, U, true},
        {"through the wrap, 2 apart", 1023 * U, 5 * U, 0, U, U, U, 5 * U, 0, U, U, false},
        {"object's top at the shot's bottom", 50 * U, 50 * U, 3 * U, U, U, 50 * U, 50 * U, 0, U, 2 * U,
         false},
        {"one step of overlap above", 50 * U, 50 * U, 3 * U - 1, U, U, 50 * U, 50 * U, 0, U, 2 * U, true},
        {"object's bottom at the shot's top", 50 * U, 50 * U, -3 * U, U, U, 50 * U, 50 * U, 0, U, 2 * U,
         false},
        {"one step of overlap below", 50 * U, 50 * U, -3 * U + 1, U, U, 50 * U, 50 * U, 0, U, 2 * U, true},
    };
    g_hitResult = 1;
    for (const Case& c : cases) {
        WH_WorldReset(5, 1);
        g_soulLog.clear();
        int o = WH_PutObject(OT_TANKA, c.ox, c.oy, c.oz, c.orad, c.otop, -c.otop);
        WH_PutSoul(8, c.sx, c.sy, c.sz, c.sr, c.sh);
        MoveWeapons();
        ASSERT_EQ(g_soulLog.size(), 1u) << c.what;
        EXPECT_EQ(g_soulLog[0], c.hit ? "hit 0>" + std::to_string(o) : "move 0 x" + std::to_string(c.sx / U))
            << c.what;
    }
}

// Soul objects created by a Move during the walk are appended and move in the same tick.
TEST_F(SoulTicks, SoulsCreatedDuringTheWalkMoveInTheSameTick) {
    rocket.entry.Move = SpawningSoulMove;
    WH_PutObject(OT_TANKA, 900 * U, 900 * U, 0, U, U, -U); // far away: no hits
    WH_PutSoul(8, 10 * U, 0, 0, 0, 0);
    MoveWeapons();
    EXPECT_EQ(g_soulLog, (std::vector<std::string>{"move 0 x10", "move 1 x11", "move 2 x12", "move 3 x13"}));
    EXPECT_EQ(SoulCount, 4);
}
