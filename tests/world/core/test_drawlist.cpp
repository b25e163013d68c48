// The draw lists: which records are drawn, the picture and mirror of each view, the opaque and
// translucent parts, their drawing order and the list's bound.
#include "tests/world/world_test.h"

#include "common/angles.h"
#include "common/depthstep.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/drawlist.h"
#include "world/shots/lightning.h"
#include "world/shots/rain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A phase item of a view kind: translucent byte, word 20 (picture or view class), thresholds at 24
// and 28 for the vertical kinds; pictures are written by the test.
std::vector<uint8_t> Item(uint8_t kind, bool translucent, uint32_t word20, size_t size) {
    std::vector<uint8_t> item(size, 0);
    item[0] = kind;
    item[1] = translucent ? 1 : 0;
    for (int b = 0; b < 4; b++) {
        item[20 + size_t(b)] = uint8_t(word20 >> (8 * b));
    }
    return item;
}
void Put32(std::vector<uint8_t>& item, size_t offset, uint32_t v) {
    for (int b = 0; b < 4; b++) {
        item[offset + size_t(b)] = uint8_t(v >> (8 * b));
    }
}
// Every 8-byte entry of a table gets picture table * 1000 + its index.
void FillTable(std::vector<uint8_t>& item, uint32_t table, int entries) {
    for (int v = 0; v < entries; v++) {
        Put32(item, table + 8 * uint32_t(v), table * 1000 + uint32_t(v));
    }
}

class DrawLists : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        FrameCam = WorldCamera{500 * U, 500 * U, 10 * U, 0, 0};
        CamViewFar = DEPTH_FARTHEST + 1;
        DrawOpaqueCount = 0;
        DrawTransIndex = DRAW_LAST;
    }
    // An object of type Bld_A at (500 + ahead, 500 + side) drawn with phase item number phase.
    int Put(int32_t ahead, int32_t side, int phase = 0, int32_t z = 10 * U) {
        int i = WH_PutObject(OT_BLD_A, 500 * U + ahead, 500 * U + side, z, U, U, -U, true);
        ObjectsArray[i].phase = uint8_t(phase);
        ObjectsArray[i].scale = 1000;
        return i;
    }
    int Entries() const { return DrawOpaqueCount + (DRAW_LAST - DrawTransIndex); }
    WH_ObjTypeOverride bld_{OT_BLD_A};
};

} // namespace

TEST_F(DrawLists, DrawableOnlyInTheWidenedWedge) {
    struct Case {
        const char* what;
        int32_t ahead, side;
        int want;
    };
    const Case cases[] = {
        {"1.0002 units ahead", 65550, 0, 0},
        {"1.0003 units ahead", 65556, 0, 1},
        {"behind", -20 * U, 0, 0},
        {"20 ahead, lateral = depth + 10.0021", 20 * U, 20 * U + 655500, 1},
        {"20 ahead, one step farther to the side", 20 * U, 20 * U + 655501, 0},
        {"20 ahead, the other side", 20 * U, -(20 * U + 655500), 1},
        {"20 ahead, the other side, farther", 20 * U, -(20 * U + 655501), 0},
        {"at the view distance", DEPTH_FARTHEST + 1, 0, 1},
        {"past the view distance", DEPTH_FARTHEST + 2, 0, 0},
    };
    for (const Case& c : cases) {
        int i = Put(c.ahead, c.side);
        EXPECT_EQ(Object_Drawable(&ObjectsArray[i]), c.want) << c.what;
        EXPECT_EQ(DrawDepth, c.ahead) << c.what;
        EXPECT_EQ(DrawLateral, c.side) << c.what;
    }
    int hidden = Put(20 * U, 0);
    ObjectsArray[hidden].phase = NO_PHASE;
    EXPECT_EQ(Object_Drawable(&ObjectsArray[hidden]), 0);
}

TEST_F(DrawLists, DepthAndLateralTurnWithTheCameraAndWrap) {
    // Heading 1024 looks along +y: a point 30 units along +y is 30 deep, one along -x lies to the left
    // (positive lateral).
    const WorldCamera cam{1020 * U, 5 * U, 0, 1024, 0};
    int32_t depth = 0, lateral = 0;
    DepthAndLateral(cam, 1020 * U, 35 * U, depth, lateral);
    EXPECT_EQ(depth, 30 * U);
    EXPECT_EQ(lateral, 0);
    DepthAndLateral(cam, 2 * U, 5 * U, depth, lateral); // 6 units along +x through the wrap
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(lateral, -6 * U);
}

TEST_F(DrawLists, GatheringPutsOpaqueInFrontAndTranslucentBehind) {
    WH_PhaseItemSet(0, Item(0, false, 77, 28));
    WH_PhaseItemSet(1, Item(0, true, 88, 28));
    int a = Put(10 * U, 0, 0);
    int b = Put(20 * U, 0, 1);
    int c = Put(30 * U, 0, 0);
    int d = Put(40 * U, 0, 1);
    int hidden = Put(50 * U, 0, 0);
    ObjectsArray[hidden].phase = NO_PHASE;
    WH_SoulTypeOverride spark(21);
    spark.entry.AddDraw = Sprite_AddDraw;
    spark.entry.phaseBase = 1;
    int s = WH_PutSoul(21, 500 * U + 5 * U, 500 * U, 10 * U, U, U);
    SoulArray[s].phase = 0;
    SoulArray[s].scale = 500;

    PrepareListOfDrawObjects();
    ASSERT_EQ(DrawOpaqueCount, 2);
    EXPECT_EQ(DrawList[0].object, &ObjectsArray[a]);
    EXPECT_EQ(DrawList[1].object, &ObjectsArray[c]);
    EXPECT_EQ(DrawList[0].picture, 77u);
    ASSERT_EQ(DrawTransIndex, DRAW_LAST - 3);
    EXPECT_EQ(DrawList[DRAW_LAST].object, &ObjectsArray[b]);
    EXPECT_EQ(DrawList[DRAW_LAST - 1].object, &ObjectsArray[d]);
    EXPECT_EQ(DrawList[DRAW_LAST - 2].soul, &SoulArray[s]); // souls after objects, with their own phase base
    EXPECT_EQ(DrawList[DRAW_LAST - 2].picture, 88u);
    EXPECT_EQ(DrawSortIndex[0], DRAW_LAST);
    EXPECT_EQ(DrawSortIndex[2], DRAW_LAST - 2);

    ShowOpaqueObjects(0);
    ShowTranslucentObjects(0);
    const auto& drawn = WH_SpritesDrawn();
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].x, ObjectsArray[a].x);
    EXPECT_EQ(drawn[0].translucent, 0);
    EXPECT_EQ(drawn[0].objType, OT_BLD_A);
    // Back to front: 40, 20, then the soul object 5 units ahead.
    EXPECT_EQ(drawn[2].x, ObjectsArray[d].x);
    EXPECT_EQ(drawn[3].x, ObjectsArray[b].x);
    EXPECT_EQ(drawn[4].x, SoulArray[s].x);
    EXPECT_EQ(drawn[4].objType, -1);
    EXPECT_EQ(drawn[4].scale, 500);
    EXPECT_EQ(drawn[2].translucent, 1);
}

TEST_F(DrawLists, TranslucentEntriesAreDrawnFarthestFirst) {
    WH_PhaseItemSet(0, Item(0, true, 1, 28));
    const int32_t depths[] = {10, 20, 15, 70, 3};
    for (int32_t d : depths) {
        Put(d * U, 0);
    }
    PrepareListOfDrawObjects();
    ShowTranslucentObjects(0);
    std::vector<int32_t> order;
    for (const SpriteDraw& s : WH_SpritesDrawn()) {
        order.push_back((s.x - 500 * U) / U);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{70, 20, 15, 10, 3}));
    EXPECT_LT(CompareTranslucent(DRAW_LAST - 1, DRAW_LAST), 0); // depth 20 before depth 10
}

TEST_F(DrawLists, ViewsAroundAnObjectAndTheirMirrors) {
    // Kind 3, class 3: 8 views around, views 0..4 stored; the camera looks along +x at an object
    // straight ahead, so the relative heading is the object's heading.
    std::vector<uint8_t> item = Item(3, false, 3, 24 + 17 * 8);
    FillTable(item, 24, 17);
    WH_PhaseItemSet(0, item);
    struct Case {
        int heading;
        uint32_t picture;
        int mirror;
    };
    const Case cases[] = {
        {100, 24000, 0},         // (100 + 256) >> 9 = 0
        {4000, 24000, 0},        // (4000 + 256) & 4095 = 160: view 0
        {5 * 512, 24000 + 3, 1}, // view 5 is view 3 mirrored
        {4 * 512, 24000 + 4, 0}, // view 4 is stored
        {7 * 512 + 255, 24000 + 1, 1},
    };
    for (const Case& c : cases) {
        WH_WorldReset(5, 1);
        WH_PhaseItemSet(0, item);
        int i = Put(30 * U, 0);
        ObjectsArray[i].heading = c.heading;
        PrepareListOfDrawObjects();
        ASSERT_EQ(DrawOpaqueCount, 1) << c.heading;
        EXPECT_EQ(DrawList[0].picture, c.picture) << c.heading;
        EXPECT_EQ(DrawMirror[0], c.mirror) << c.heading;
    }
}

TEST_F(DrawLists, EightViewKindReadsItsMirrorBytes) {
    std::vector<uint8_t> item = Item(1, false, 3, 96);
    FillTable(item, 24, 8);
    item[88 + 6] = 1;
    WH_PhaseItemSet(0, item);
    int i = Put(30 * U, 0);
    ObjectsArray[i].heading = 6 * 512;
    // The camera looks at it from 45 degrees off its axis: the relative heading takes that angle off.
    FrameCam.heading = 0;
    PrepareListOfDrawObjects();
    ASSERT_EQ(DrawOpaqueCount, 1);
    EXPECT_EQ(DrawList[0].picture, 24006u);
    EXPECT_EQ(DrawMirror[0], 1);

    WH_WorldReset(5, 1);
    WH_PhaseItemSet(0, item);
    i = Put(30 * U, 30 * U); // seen 512 to the left of straight ahead: view 6 - 1 = 5
    ObjectsArray[i].heading = 6 * 512;
    PrepareListOfDrawObjects();
    EXPECT_EQ(DrawList[0].picture, 24005u);
    EXPECT_EQ(DrawMirror[0], 0);
}

TEST_F(DrawLists, VerticalBandsFollowTheAngleOfView) {
    // Kind 7 (no fold, 32 views), thresholds 100 and 400 (1/4096 turn): the band is chosen by the
    // angle at which the camera sees the object, positive when it looks down on it.
    std::vector<uint8_t> item = Item(7, false, 5, 1472);
    Put32(item, 24, 100);
    Put32(item, 28, 400);
    for (uint32_t t : {32u, 288u, 544u, 800u, 1056u}) {
        FillTable(item, t, 32);
    }
    item[1344 + 0] = 1; // band "above, near" view 0 mirrored
    WH_PhaseItemSet(0, item);
    struct Case {
        const char* what;
        double dz; // object height above the camera, units, 40 units ahead
        uint32_t table;
        int mirror;
    };
    const Case cases[] = {
        {"level", 0, 32, 0},
        {"a little below", -10, 288, 1}, // atan(10/40) = 0.245 rad = 159
        {"far below", -60, 544, 0},      // atan(1.5) = 0.98 rad = 640
        {"a little above", 10, 800, 0},
        {"far above", 60, 1056, 0},
    };
    for (const Case& c : cases) {
        const double va = std::atan(-c.dz / 40.0) * 4096 / 6.283185307179586;
        ASSERT_TRUE(std::fabs(std::fabs(va) - 100) > 5 && std::fabs(std::fabs(va) - 400) > 5) << c.what;
        WH_WorldReset(5, 1);
        WH_PhaseItemSet(0, item);
        Put(40 * U, 0, 0, 10 * U + int32_t(c.dz * U));
        PrepareListOfDrawObjects();
        ASSERT_EQ(DrawOpaqueCount, 1) << c.what;
        EXPECT_EQ(DrawList[0].picture, c.table * 1000) << c.what;
        EXPECT_EQ(DrawMirror[0], c.mirror) << c.what;
    }
}

TEST_F(DrawLists, ShortItemsReadAsEmptyPastTheirEnd) {
    // A kind-1 item that ends with its names (no mirror bytes) and claims a view class too large for
    // its eight views.
    std::vector<uint8_t> item = Item(1, false, 9, 88);
    FillTable(item, 24, 8);
    WH_PhaseItemSet(0, item);
    int i = Put(30 * U, 0);
    ObjectsArray[i].heading = 7 * 512;
    PrepareListOfDrawObjects();
    ASSERT_EQ(DrawOpaqueCount, 1);
    EXPECT_EQ(DrawList[0].picture, 24007u); // class 3 at most
    EXPECT_EQ(DrawMirror[0], 0);
}

TEST_F(DrawLists, AFullListDropsItsFarthestEntries) {
    // 2500 rain cuts over the 250 depth rows, then one near opaque sprite: the list keeps the 2394
    // nearest, never more.
    std::vector<int32_t> added;
    for (int k = 0; k < 2500; k++) {
        const uint8_t cut[4] = {uint8_t((k * 7) % 250), 3, 0, 4};
        Droppings_AddDrawOneCut(cut);
        added.push_back(DepthStep[size_t((k * 7) % 250)]);
        ASSERT_LE(Entries(), DRAW_ENTRIES);
    }
    EXPECT_EQ(Entries(), DRAW_ENTRIES);
    std::sort(added.begin(), added.end());
    std::vector<int32_t> kept;
    for (int i = DrawTransIndex + 1; i <= DRAW_LAST; i++) {
        kept.push_back(DrawList[size_t(i)].depth);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, std::vector<int32_t>(added.begin(), added.begin() + DRAW_ENTRIES));

    auto countAt = [](int32_t depth) {
        int n = 0;
        for (int i = 0; i < DRAW_ENTRIES; i++) {
            n += (i < DrawOpaqueCount || i > DrawTransIndex) && DrawList[size_t(i)].depth == depth;
        }
        return n;
    };
    const int32_t farthest = kept.back();
    const int atFarthest = countAt(farthest);

    WH_PhaseItemSet(0, Item(0, false, 5, 28));
    int near = Put(2 * U, 0);
    Sprite_AddDraw(&ObjectsArray[near]);
    EXPECT_EQ(DrawOpaqueCount, 1);
    EXPECT_EQ(Entries(), DRAW_ENTRIES);
    EXPECT_EQ(DrawList[0].object, &ObjectsArray[near]);
    EXPECT_EQ(countAt(farthest), atFarthest - 1); // a farthest cut made room
    int far = Put(DEPTH_FARTHEST, 0);
    Sprite_AddDraw(&ObjectsArray[far]); // farther than everything kept: dropped itself
    EXPECT_EQ(DrawOpaqueCount, 1);
    EXPECT_EQ(Entries(), DRAW_ENTRIES);
}

TEST_F(DrawLists, ARainCutKeepsItsBytesAndTheDepthOfItsRow) {
    const uint8_t cut[4] = {17, 9, 2, 30};
    Droppings_AddDrawOneCut(cut);
    ASSERT_EQ(DrawTransIndex, DRAW_LAST - 1);
    EXPECT_EQ(DrawKinds[DRAW_LAST], DK_RAIN);
    EXPECT_EQ(DrawList[DRAW_LAST].depth, DepthStep[17]);
    EXPECT_EQ(uint32_t(DrawList[DRAW_LAST].lateral), 17u | 9u << 8 | 2u << 16 | 30u << 24);
    EXPECT_EQ(DrawList[DRAW_LAST].object, nullptr);
    EXPECT_EQ(DrawList[DRAW_LAST].soul, nullptr);
}

TEST_F(DrawLists, ASpriteOfScaleZeroIsFatal) {
    WH_PhaseItemSet(0, Item(0, false, 5, 28));
    WH_PhaseItemSet(1, Item(0, true, 5, 28));
    int i = Put(10 * U, 0);
    ObjectsArray[i].scale = 0;
    PrepareListOfDrawObjects();
    EXPECT_EQ(FatalOf([] { ShowOpaqueObjects(0); }), "ERROR: sizeOfPixel==0 (opaque t:58)");
    ObjectsArray[i].phase = 1;
    PrepareListOfDrawObjects();
    EXPECT_EQ(FatalOf([] { ShowTranslucentObjects(0); }), "ERROR: sizeOfPixel==0 (transl t:58)");
}

TEST_F(DrawLists, RecomputeMeasuresFromTheScreenCamera) {
    WH_PhaseItemSet(0, Item(0, false, 5, 28));
    WH_PhaseItemSet(1, Item(0, true, 6, 28));
    Put(10 * U, 0, 0);
    Put(12 * U, 0, 1);
    PrepareListOfDrawObjects();
    // The screen camera has moved past both objects: nothing is drawn from there.
    WH_SetScreenCamera(WorldCamera{520 * U, 500 * U, 10 * U, 0, 0});
    ShowOpaqueObjects(1);
    ShowTranslucentObjects(1);
    EXPECT_TRUE(WH_SpritesDrawn().empty());
    EXPECT_EQ(DrawList[DRAW_LAST].depth, -8 * U); // stored back
    ShowOpaqueObjects(0);                         // the frame camera's depths still hold
    EXPECT_EQ(WH_SpritesDrawn().size(), 1u);
}

// The bolt is listed from the frame after its point was chosen to the end of its showing, and only
// in view; the draw lists leave the storm, the soul objects, the sounds and the generator as they were
// (the strike is the tick's).
TEST_F(DrawLists, LightningShowsItsBoltAndChangesNothing) {
    WH_ObjTypeOverride lightning(OT_LIGHTNING);
    int i = Put(50 * U, 0);
    ObjectsArray[i].type = OT_LIGHTNING;
    LightningArea* a = ObjArea<LightningArea>(&ObjectsArray[i]);
    struct Case {
        int32_t state;
        int32_t x; // the strike point's x; the camera stands at 500 looking along x
        bool listed;
    };
    const Case cases[] = {
        {BOLT_WAITING, 550 * U, false}, {BOLT_CHOSEN, 550 * U, true},
        {BOLT_SHOWING, 550 * U, true},  {BOLT_CHOSEN, 400 * U, false}, // behind the camera
        {BOLT_SHOWING, 400 * U, false},
    };
    for (const Case& c : cases) {
        ObjectsArray[i].x = c.x;
        *a = LightningArea{c.state, 3, 36, 0, 0, 0, 0};
        const Object before = ObjectsArray[i];
        const uint32_t seed = RandomSeed();
        PrepareListOfDrawObjects();
        EXPECT_EQ(std::memcmp(&ObjectsArray[i], &before, sizeof before), 0) << "state " << c.state;
        EXPECT_EQ(SoulCount, 0) << "state " << c.state;
        EXPECT_TRUE(WH_SoundsPlayed().empty()) << "state " << c.state;
        EXPECT_EQ(RandomSeed(), seed);
        ASSERT_EQ(DrawTransIndex, c.listed ? DRAW_LAST - 1 : DRAW_LAST)
            << "state " << c.state << ", x " << c.x;
        if (c.listed) {
            EXPECT_EQ(DrawKinds[DRAW_LAST], DK_BOLT);
            EXPECT_EQ(DrawList[DRAW_LAST].object, &ObjectsArray[i]);
            EXPECT_EQ(DrawList[DRAW_LAST].depth, 50 * U);
        }
    }
}

TEST_F(DrawLists, ScaleRuleAndItsZeroHeight) {
    // A sprite 420 cm tall drawn from a picture 60 pixels high: (840 cm / 60) x 1311 >> 16.
    EXPECT_EQ(ScaleByPhaseHeight(840 << 16, 60), int32_t((int64_t((840 << 16) / 60) * 1311) >> 16));
    EXPECT_EQ(ScaleByPhaseHeight(840 << 16, 60), 18354);
    EXPECT_EQ(FatalOf([] { ScaleByPhaseHeight(840 << 16, 0); }), "ERROR: Sprite phase of height 0");
}
