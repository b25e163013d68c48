// Lightning: its period from the line's angle (a line without one refused), the first strike within one
// period, the strike at a random cell corner at the start of the tick after the point was chosen, with
// its blast at the land there and its thunder, the bolt shown for seven ticks, the next strike 181 to
// 540 ticks after, and a storm that strikes on the same ticks however the frames fall between them.
#include "tests/world/convoy_world.h"

#include "world/core/drawlist.h"
#include "world/core/statehash.h"
#include "world/shots/lightning.h"
#include "world/shots/shots.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int OT_LIGHTNING = 74;

class Storms : public ConvoyWorld {
  protected:
    // A tick without the AI's draws (the storm is the only one drawing), then a frame.
    static void Tick() {
        WH_Loop(LOOP_SIM_TICK)++;
        Lightning_StrikeChosen();
        MoveObjects();
        FrameCam = WorldCamera{};
        PrepareListOfDrawObjects();
    }
    // A storm of 36 ticks' period (angle 1) beside two walkers of either side, near enough to fight,
    // on a plain without the craters of an earlier run.
    void StartStorm() {
        WH_WorldReset(GS_BATTLE, 1);
        Plain(40);
        WH_PicSetProvider(ConvoySampleSizes);
        InitRandom(1);
        Detect_ClearAll();
        Load({Line("Walker", 1, 500, 500, 0), Line("Lightning", 255, 0, 0, 1),
              Line("Walker", 2, 530, 500, 180)});
    }
};

TEST_F(Storms, ThePeriodComesFromTheAngleAndALineWithoutOneIsRefused) {
    struct Case {
        int angle;
        int32_t period; // 0: refused
    };
    for (const Case c : {Case{10, 360}, Case{1, 36}, Case{3, 108}, Case{0, 0}, Case{-2, 0}}) {
        WH_WorldReset(GS_BATTLE, 1);
        const std::string line = Line("Lightning", 255, 12, 34, c.angle);
        if (c.period == 0) {
            EXPECT_EQ(FatalOf([&] { Load({line}); }), "ERROR: Lightning at 12, 34: angle " +
                                                          std::to_string(c.angle) +
                                                          " gives no strike period");
            continue;
        }
        Load({line});
        const int l = Find("Lightning");
        ASSERT_GE(l, 0);
        const LightningArea& a = *ObjArea<LightningArea>(&ObjectsArray[l]);
        EXPECT_EQ(a.period, c.period) << "angle " << c.angle;
        EXPECT_GE(a.strikeTimer, 0);
        EXPECT_LT(a.strikeTimer, c.period);
        EXPECT_EQ(ObjectsArray[l].flags, OF_DELETED | OF_NOCLIP);
    }
}

TEST_F(Storms, StrikesShowsSevenTicksAndWaitsForTheNext) {
    for (int x = 0; x < LAND_SIDE; x++) {
        for (int y = 0; y < LAND_SIDE; y++) {
            SetCode(x, y, uint8_t(x + 3 * y));
        }
    }
    ObjTypes[OT_LIGHTNING].InitPhases(OT_LIGHTNING);
    const int l = AddObject();
    ObjectPlace p{};
    p.type = OT_LIGHTNING;
    p.army = NO_ARMY;
    p.angle = 10;
    const int r0 = NextDraws(1)[0];
    ASSERT_EQ(ObjTypes[OT_LIGHTNING].Place(&ObjectsArray[l], &p), 1);
    Object& o = ObjectsArray[l];
    const LightningArea& a = *ObjArea<LightningArea>(&o);
    ASSERT_EQ(a.period, 360);
    int32_t wait = r0 % 360; // the first point is chosen on tick wait + 1
    for (int strike = 0; strike < 4; strike++) {
        for (int t = 0; t < wait; t++) {
            Tick();
            ASSERT_EQ(a.boltState, BOLT_WAITING) << "strike " << strike << ", tick " << t + 1;
        }
        const std::vector<int> r = NextDraws(2);
        const int32_t x = (r[0] % 1024) << 16, y = (r[1] % 1024) << 16;
        const int souls = SoulCount;
        const size_t sounds = WH_SoundsPlayed().size();
        const int32_t height = a.baseHeight;
        Tick();
        ASSERT_EQ(a.boltState, BOLT_CHOSEN) << "the point chosen, the frame after it strikes nothing";
        EXPECT_EQ(o.x, x);
        EXPECT_EQ(o.y, y);
        EXPECT_EQ(o.light, 0x80 | 100) << "a flash of 100";
        EXPECT_EQ(WH_SoundsPlayed().size(), sounds);
        EXPECT_EQ(SoulCount, souls);
        EXPECT_EQ(a.baseHeight, height);
        // The next tick opens with the strike (taken here on its own), before the storm's own move.
        const uint32_t seed = RandomSeed();
        ASSERT_EQ(Lightning_StrikeChosen(), 1);
        ASSERT_EQ(a.boltState, BOLT_SHOWING);
        EXPECT_EQ(a.strikeTimer, 6);
        EXPECT_EQ(a.seed, int32_t(seed)) << "the generator's state, which the strike does not step";
        EXPECT_EQ(a.baseHeight, LandHeightAt(x, y)) << "the foot of the bolt";
        ASSERT_EQ(WH_SoundsPlayed().size(), sounds + 1);
        EXPECT_EQ(WH_SoundsPlayed().back().name, "CARSHOT");
        EXPECT_EQ(WH_SoundsPlayed().back().x, x);
        EXPECT_EQ(WH_SoundsPlayed().back().z, 0) << "thunder at height 0";
        ASSERT_EQ(SoulCount, souls + 1);
        const SoulObject& blast = SoulArray[SoulCount - 1];
        EXPECT_EQ(blast.type, ST_ACTION);
        EXPECT_EQ(blast.x, x);
        EXPECT_EQ(blast.y, y);
        EXPECT_EQ(blast.z, LandHeightAt(x, y)) << "the blast at ground level";
        EXPECT_EQ(Lightning_StrikeChosen(), 0) << "one strike a point";
        for (int k = 1; k <= 6; k++) {
            Tick();
            ASSERT_EQ(a.boltState, BOLT_SHOWING) << "tick " << k << " of the bolt";
            EXPECT_EQ(SoulCount, souls + 1) << "struck once";
            EXPECT_EQ(o.light, 0x80 | (((200 << 16) - k * 550502) >> 17));
        }
        const int r1 = NextDraws(1)[0];
        Tick();
        ASSERT_EQ(a.boltState, BOLT_WAITING) << "the seventh tick ends the bolt";
        EXPECT_EQ(o.light, 0);
        wait = r1 % 360 + 180;
        EXPECT_EQ(a.strikeTimer, wait);
        ASSERT_GE(wait + 1, 181);
        ASSERT_LE(wait + 1, 540);
    }
}

// The same storm played with a frame (the draw lists prepared) after every tick, after every second
// tick and after one to four ticks in an irregular run: the world is the same at every tick, through
// many strikes.
TEST_F(Storms, TheWorldIsTheSameWhateverTheFramesBetweenTheTicks) {
    struct Cadence {
        const char* what;
        std::vector<int> ticksPerFrame; // repeated
    };
    const Cadence cadences[] = {
        {"a frame after every tick", {1}},
        {"a frame after every second tick", {2}},
        {"frames after 1 to 4 ticks", {1, 4, 2, 3, 1, 1, 3, 4, 2, 2}},
    };
    constexpr int kTicks = 600;
    // The first point within 37 ticks, then a strike at most every 54 + 7 + 1 ticks: at least 9.
    constexpr int kStrikesAtLeast = 9;
    std::vector<uint64_t> first;
    for (const Cadence& c : cadences) {
        StartStorm();
        std::vector<uint64_t> hashes;
        for (size_t frame = 0; int(hashes.size()) < kTicks; frame++) {
            for (int t = c.ticksPerFrame[frame % c.ticksPerFrame.size()]; t > 0; t--) {
                WH_GameTick();
                hashes.push_back(World_StateHash(WH_Loop(LOOP_SIM_TICK)));
            }
            WH_PrepareFrame();
        }
        hashes.resize(kTicks);

        int strikes = 0;
        for (const WH_Sound& sound : WH_SoundsPlayed()) {
            strikes += sound.name == "CARSHOT" ? 1 : 0;
        }
        EXPECT_GE(strikes, kStrikesAtLeast) << c.what;
        if (first.empty()) {
            first = hashes;
            continue;
        }
        const auto differ = std::mismatch(hashes.begin(), hashes.end(), first.begin());
        EXPECT_TRUE(differ.first == hashes.end())
            << c.what << ": another world from tick " << (differ.first - hashes.begin()) + 1;
    }
}

} // namespace
