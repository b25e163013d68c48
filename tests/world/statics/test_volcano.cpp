// The volcano: its cone, soot and glowing mark built into the land across the map's edge, byte for byte
// against the land computed here from the tables; the blurs' limit; its random ranges; its series of
// eruptions and its glow.
#include "tests/world/convoy_world.h"

#include "world/rendslots.h"
#include "world/statics/volcano.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A soot coder whose every entry tells its level and colour apart.
std::vector<uint8_t> TestSootCoder() {
    // Within a level the factor 3 maps all 256 colours to different results, and the same colour
    // differs from level to level. A wrong level, a wrong colour or soot laid twice therefore
    // changes the bytes. Level 16 with colour 208 gives 737, stored as 225.
    std::vector<uint8_t> coder(32 * 256);
    for (int level = 0; level < 32; level++) {
        for (int c = 0; c < 256; c++) {
            coder[size_t(level) * 256 + size_t(c)] = uint8_t(c * 3 + level * 7 + 1);
        }
    }
    return coder;
}

size_t Cell(int x, int y) {
    // Both coordinates wrap at 1024, negative ones too: x = -1 lands on 1023 and x = 1026 on 2.
    // The result counts cells, so interleaved maps double it.
    return (size_t(y & 1023) << 10) | size_t(x & 1023);
}

class Volcanoes : public ConvoyWorld {
  protected:
    void SetUp() override {
        ConvoyWorld::SetUp();
        coder_ = TestSootCoder();
        // The world is given a pointer into coder_, not a copy, so the vector must stay as it is
        // until TearDown has taken the pointer back.
        WH_SetSootCoder(coder_.data());
        LandSolid.fill(0);
    }
    void TearDown() override {
        WH_SetSootCoder(nullptr);
        ConvoyWorld::TearDown();
    }
    // A volcano record placed at whole units (x, y), as its line would place it.
    static int Place(int x, int y) {
        const int v = AddObject();
        ObjectPlace p{};
        p.type = OT_VOLCANO;
        p.army = NO_ARMY;
        p.x = int16_t(x);
        p.y = int16_t(y);
        ObjTypes[OT_VOLCANO].Place(&ObjectsArray[v], &p);
        return v;
    }
    std::vector<uint8_t> coder_;
};

// Pass 0 on the height plane (four shifted cones, then the 13 x 13 blur), then pass 1 on the
// interleaved map (four soot spots with their red cells, then the mark), all wrapping at the edges.
TEST_F(Volcanoes, ConeSootAndMarkAcrossTheMapsEdgeByteForByte) {
    struct Case {
        int x, y;
        uint8_t ground;
    };
    for (const Case c : {Case{1022, 2, 50}, Case{3, 1021, 50}, Case{512, 512, 250}}) {
        // Each case starts from a fresh world, so the soot coder, the solid cells and the type's
        // phases are set up again before the volcano is placed.
        WH_WorldReset(GS_BATTLE, 1);
        WH_SetSootCoder(coder_.data());
        LandSolid.fill(0);
        ObjTypes[OT_VOLCANO].InitPhases(OT_VOLCANO);
        const int v = Place(c.x, c.y);
        // The height plane: flat, so the levelling leaves it.
        uint8_t* plane = LandHeightPlane();
        std::fill(plane, plane + LAND_CELLS, c.ground);
        std::vector<uint8_t> heights(plane, plane + LAND_CELLS);
        // NextDraws shows the coming random numbers without using them up, so Place2 draws the
        // same ones. It must be called right before the pass it predicts.
        const std::vector<int> r0 = NextDraws(8);
        for (int k = 0; k < 4; k++) {
            const int dx = 1 - r0[size_t(2 * k)] % 3, dy = 1 - r0[size_t(2 * k + 1)] % 3;
            for (int row = 0; row < 9; row++) {
                for (int col = 0; col < 9; col++) {
                    uint8_t& h = heights[Cell(c.x + dx - 4 + col, c.y + dy - 4 + row)];
                    // The four cones add up one after another on the same cells, and each sum
                    // stops at 255 instead of wrapping to a low height.
                    h = uint8_t(std::min(255, h + VolcanoCone[size_t(row)][size_t(col)]));
                }
            }
        }
        // The blur reads from this copy, because cells already blurred must not feed their
        // neighbours. A cone reaches 4 cells and is shifted by up to 1, and the blur spreads it by
        // one more, hence the 6 on each side. A cell's own height is not part of its average: 50,
        // 50, 50 and 53 give 205 / 4 = 51.
        const std::vector<uint8_t> unblurred = heights;
        for (int y = c.y - 6; y <= c.y + 6; y++) {
            for (int x = c.x - 6; x <= c.x + 6; x++) {
                heights[Cell(x, y)] = uint8_t((unblurred[Cell(x, y - 1)] + unblurred[Cell(x - 1, y)] +
                                               unblurred[Cell(x + 1, y)] + unblurred[Cell(x, y + 1)] + 2) /
                                              4);
            }
        }
        ObjTypes[OT_VOLCANO].Place2(&ObjectsArray[v], 0);
        ASSERT_TRUE(std::equal(heights.begin(), heights.end(), plane)) << "heights at " << c.x << ", " << c.y;
        EXPECT_EQ(*std::max_element(unblurred.begin(), unblurred.end()) == 255, c.ground == 250)
            << "the high ground saturates";
        EXPECT_TRUE(LandCellSolid(c.x, c.y)) << "craters do not dig it";

        // Interleaved: the heights above with colours of their own.
        std::vector<uint8_t> land(2 * size_t(LAND_CELLS));
        for (int y = 0; y < LAND_SIDE; y++) {
            for (int x = 0; x < LAND_SIDE; x++) {
                land[2 * Cell(x, y)] = heights[Cell(x, y)];
                land[2 * Cell(x, y) + 1] = uint8_t(x * 7 + y * 13);
            }
        }
        std::copy(land.begin(), land.end(), LandMap.begin());
        auto colour = [&](int x, int y) -> uint8_t& { return land[2 * Cell(x, y) + 1]; };
        auto soot = [&](int level, uint8_t col) { return coder_[size_t(level) * 256 + col]; };
        const std::vector<int> r1 = NextDraws(24);
        for (int k = 0; k < 4; k++) {
            // Six draws belong to a spot. The centre takes x before y, but the two extra red cells
            // take y before x, and swapping them would put the cells elsewhere.
            const int* r = &r1[size_t(6 * k)];
            const int cx = c.x + 1 - r[0] % 3, cy = c.y + 1 - r[1] % 3;
            // The red cells are written before the soot and lie within its 9 x 9 block, so they
            // are darkened along with the land around them.
            colour(cx, cy) = VOLCANO_RED;
            colour(cx + 1 - r[3] % 3, cy + 1 - r[2] % 3) = VOLCANO_RED;
            colour(cx + 1 - r[5] % 3, cy + 1 - r[4] % 3) = VOLCANO_RED;
            for (int row = 0; row < 9; row++) {
                for (int col = 0; col < 9; col++) {
                    uint8_t& cc = colour(cx - 4 + col, cy - 4 + row);
                    cc = soot(VolcanoSoot[size_t(row)][size_t(col)], cc);
                }
            }
        }
        for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
                // The mark replaces what the spots left: its colours come from 208 and a fixed
                // level, not from the land below.
                colour(c.x + dx, c.y + dy) =
                    soot(dx == 0 && dy == 0 ? 16 : (dx == 0 || dy == 0 ? 19 : 24), 208);
            }
        }
        ObjTypes[OT_VOLCANO].Place2(&ObjectsArray[v], 1);
        ASSERT_TRUE(std::equal(land.begin(), land.end(), LandMap.begin()))
            << "land at " << c.x << ", " << c.y;
        EXPECT_EQ(ObjectsArray[v].z, int32_t(heights[Cell(c.x, c.y)]) * HEIGHT_CODE_STEP);
    }
}

TEST_F(Volcanoes, BlursRefuseBlocksPastTheirBuffer) {
    struct Case {
        int w, h;
        bool blurred;
    };
    for (const Case c : {Case{40, 40, true}, Case{41, 40, false}, Case{-1, 2, false}, Case{1, 1, true}}) {
        for (size_t i = 0; i < LandMap.size(); i += 2) {
            // Heights repeat every seven cells, so neighbours differ and a blur is sure to show.
            // Cell (100, 100) holds 180 between 120, 150, 0 and 30, which blurs to 302 / 4 = 75.
            LandMap[i] = uint8_t((i / 2) % 7 * 30);
            LandMap[i + 1] = 77;
        }
        const std::vector<uint8_t> before(LandMap.begin(), LandMap.end());
        BlurHeightMapInterleaved(100, 100, c.w, c.h);
        std::vector<uint8_t> expected = before;
        for (int y = 100; c.blurred && y < 100 + c.h; y++) {
            for (int x = 100; x < 100 + c.w; x++) {
                auto h = [&](int dx, int dy) { return int(before[2 * Cell(x + dx, y + dy)]); };
                expected[2 * Cell(x, y)] = uint8_t((h(0, -1) + h(-1, 0) + h(1, 0) + h(0, 1) + 2) / 4);
            }
        }
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), LandMap.begin())) << c.w << " x " << c.h;
        EXPECT_EQ(expected != before, c.blurred) << "the case changes the land";
        for (size_t i = 1; i < LandMap.size(); i += 2) {
            ASSERT_EQ(LandMap[i], 77) << "colours stay";
        }
    }
}

TEST(VolcanoRanges, RangeRandDrawsOnceUnlessTheBoundsAreEqual) {
    struct Case {
        int a, b, lo, hi;
        bool draws;
    };
    for (const Case c : {Case{5, 5, 5, 5, false}, Case{9, 2, 2, 9, true}, Case{2, 9, 2, 9, true},
                         Case{-3, 3, -3, 3, true}}) {
        InitRandom(1);
        const int r = NextDraws(1)[0];
        // Read after NextDraws, so that any change in the seed comes from RangeRand alone.
        const uint32_t seed = RandomSeed();
        const int v = RangeRand(c.a, c.b);
        EXPECT_EQ(RandomSeed() != seed, c.draws) << c.a << ", " << c.b;
        // The bounds may come in either order and both can be reached: 9 and 2 give 2 + r % 8.
        // Equal bounds must leave the seed alone, as an extra draw would shift all later random
        // numbers.
        EXPECT_EQ(v, c.draws ? c.lo + r % (c.hi - c.lo + 1) : c.lo) << c.a << ", " << c.b;
    }
}

// Series of 2 or 3 eruptions 14 to 22 ticks apart, the first on the tick of the rumble, then rests of
// 180 to 504 ticks; the glow stays within 12..180 and lights at half its strength.
TEST_F(Volcanoes, EruptsInSeriesWithRestsBetween) {
    Plain(40);
    Load({Line("Volcano", 255, 300, 300, 0)});
    const int v = Find("Volcano");
    ASSERT_GE(v, 0);
    const Object& o = ObjectsArray[v];
    EXPECT_EQ(o.flags, OF_DELETED | OF_NOCLIP);
    EXPECT_EQ(o.army, NO_ARMY);
    EXPECT_EQ(MisStat.enemyPlaced + MisStat.ownPlaced, 0) << "no statistics";
    // Static because the lambda put into the renderer's slot captures nothing and must still reach
    // the list. It outlives the test, so it is cleared first.
    static std::vector<std::array<int, 4>> changes;
    changes.clear();
    RendFuncs.MapChanges_Color = [](int x, int y, int w, int h) { changes.push_back({x, y, w, h}); };
    struct Eruption {
        int tick;
        bool rumble;
    };
    std::vector<Eruption> eruptions;
    int tick = 0;
    // The callback looks at one tick at a time and empties the event list at its end; without
    // that, the counts of 0 or 1 would not hold.
    WH_RunGameTicks(4000, [&] {
        tick++;
        const VolcanoArea& a = VolcanoWords(&ObjectsArray[v]);
        ASSERT_GE(a.glow, 12);
        ASSERT_LE(a.glow, 180);
        // A glow of 12 gives 6 + 128 = 134 and one of 180 gives 90 + 128 = 218.
        EXPECT_EQ(o.light, uint8_t((a.glow >> 1) | 0x80));
        const auto& e = WH_Events();
        const bool rumble = std::count(e.begin(), e.end(), "sound Volcano") == 1;
        const long actions = std::count(e.begin(), e.end(), "soul Action");
        ASSERT_LE(actions, 1);
        if (actions == 1) {
            eruptions.push_back({tick, rumble});
            if (rumble) {
                EXPECT_GE(a.glow, 64) << "the flare";
                ASSERT_FALSE(changes.empty());
                EXPECT_EQ(changes.back(), (std::array<int, 4>{299, 299, 3, 3}))
                    << "the renderer hears of the mark";
                changes.clear();
            }
            // A negative eruptionsLeft means the series is over, and the timer then already holds
            // the rest before the next one.
            if (a.eruptionsLeft < 0) {
                EXPECT_GE(a.eruptionTimer, 180) << "tick " << tick;
            }
        } else {
            ASSERT_FALSE(rumble) << "a rumble always comes with an eruption";
        }
        WH_EventsReset();
    });
    // Takes the lambda out of the renderer's slots, so that later tests do not write to this list.
    RendFuncs = RendSlots{};
    ASSERT_GE(eruptions.size(), 6u);
    ASSERT_TRUE(eruptions[0].rumble);
    EXPECT_LE(eruptions[0].tick, 180);
    size_t i = 0;
    int series = 0;
    while (i < eruptions.size()) {
        ASSERT_TRUE(eruptions[i].rumble) << "a series starts with its rumble";
        size_t n = 1;
        while (i + n < eruptions.size() && !eruptions[i + n].rumble) {
            const int gap = eruptions[i + n].tick - eruptions[i + n - 1].tick;
            EXPECT_GE(gap, 14);
            EXPECT_LE(gap, 22);
            n++;
        }
        // The last series may be cut off by the end of the run, so length and rest are checked
        // only where another series follows.
        if (i + n < eruptions.size()) {
            EXPECT_GE(n, 2u);
            EXPECT_LE(n, 3u);
            const int rest = eruptions[i + n].tick - eruptions[i + n - 1].tick;
            EXPECT_GE(rest, 180);
            EXPECT_LE(rest, 504);
            series++;
        }
        i += n;
    }
    // Even the slowest cycle, two gaps of 22 and a rest of 504, is 548 ticks, so 4000 ticks hold
    // more than three.
    EXPECT_GE(series, 3);
}

} // namespace
