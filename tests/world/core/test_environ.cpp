// The mission's values as the world and the renderer read them: the mission list's readers and the
// land map's cells.
#include "tests/world/world_test.h"

#include "tools/mkdata/missions.h"
#include "world/core/elemlist.h"
#include "world/core/environ.h"
#include "world/core/land.h"

using MissionValues = WorldTest;

// Checks how mission values are read. The first test points the global MissionList at a local list
// and reads one section through the string, integer, real and water readers, then clears the
// pointer to get the report for a missing list. The second writes single bytes into LandMap and
// reads them back through the cell accessors, then fills and clears LandSolid.
TEST_F(MissionValues, KeysOfTheMissionListByTheirFirstValueOrAllOfThem) {
    List list;
    WH_FillList(list, Mk_ElementList({{"[Water]",
                                       {"WaterImage = none", "FogColor = 10, 20 30", "Depth1 = 2.5",
                                        "Huge = 99999999999", "Odd = nan", "Empty"}}}));
    // The readers take the list from this global, so it is set before the first read and cleared
    // while the local list still exists.
    MissionList = &list;
    EXPECT_STREQ(GetMissionStrMust("[water]", "fogcolor"), "10 20 30 ") << "each value followed by a blank";
    EXPECT_STREQ(ConcatenateParams(MissionElement("[Water]", "Empty")), "");
    EXPECT_STREQ(MissionText("[Water]", "FogColor"), "10");
    EXPECT_EQ(MissionInt("[Water]", "FogColor"), 10);
    EXPECT_EQ(MissionInt("[Water]", "Huge"), INT32_MAX);
    EXPECT_DOUBLE_EQ(MissionReal("[Water]", "Depth1"), 2.5);
    EXPECT_DOUBLE_EQ(MissionReal("[Water]", "Odd"), 0.0) << "a number that is not finite counts as 0";
    EXPECT_EQ(MissionHasWater(), 0) << "NONE in any case";
    EXPECT_EQ(FatalOf([] { MissionText("[Water]", "Empty"); }), "ERROR: Elem: Syntax 'Empty' (N=0,i=0)");
    EXPECT_EQ(FatalOf([] { MissionText("[Water]", "Depth2"); }),
              "ERROR: List: Can't find elem Depth2 in section [Water] in mission.txt");
    MissionList = nullptr;
    EXPECT_EQ(FatalOf([] { MissionText("[Water]", "Depth1"); }), "INTERNAL ERROR: No mission list");
}

TEST_F(MissionValues, LandCellsWrapAndTheSolidMaskFillsWhole) {
    LandMap.fill(0);
    // Each cell has two bytes, height code first and colour after it: this sets the height of
    // (1023, 1023), the next line the colour of (3, 5).
    LandMap[2 * (1023 * 1024 + 1023)] = 77;
    LandMap[2 * (5 * 1024 + 3) + 1] = 9;
    EXPECT_EQ(LandCode(-1, -1), 77);
    EXPECT_EQ(LandCode(1023 + 1024, 2047), 77);
    EXPECT_EQ(LandCellColor(3 + 1024, 5 - 1024), 9);
    EXPECT_EQ(LandColorPlane() - LandHeightPlane(), ptrdiff_t(LAND_CELLS));
    LandSolidizeAll();
    EXPECT_TRUE(std::all_of(LandSolid.begin(), LandSolid.end(), [](uint8_t b) { return b == 0xFF; }));
    LandSoftizeAll();
    EXPECT_TRUE(std::all_of(LandSolid.begin(), LandSolid.end(), [](uint8_t b) { return b == 0; }));
}
