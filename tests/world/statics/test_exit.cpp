// The mission exit and the finish object: the exit's failure test and notice, its opening on the
// targets and the convoy, its reminder, flicker and sparks, its descent and the teleport at the exact
// distance; the finish object's lines, strikes and magma streams.
#include "tests/world/statics_fixture.h"

#include "common/cp866.h"

#include "tools/mkdata/missions.h"
#include "world/hero/hero.h"
#include "world/statics/exit.h"
#include "world/statics/finish.h"
#include "world/worldsvc.h"

namespace {

constexpr int32_t kTopOfLand = 255 * HEIGHT_CODE_STEP;

class ExitTest : public StaticsTest {
  protected:
    void SetUp() override {
        StaticsTest::SetUp();
        HeroData = HeroRecord{};
        Load(GS_CAMPAIGN, {Line("Exit", "-", 0, 1, 500, 500, 0)});
        exit_ = Find(OT_EXIT);
        MisStat = MissionStats{};
        HeroData.energy = 100;
        Away();
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; i++) {
            CurObjIndex = exit_;
            ExitMove();
        }
    }
    Object& Ex() { return ObjectsArray[exit_]; }
    static void Away() {
        HeroData.x = 100 * U;
        HeroData.y = 100 * U;
    }
    int LoopsLive(const std::string& name) {
        int n = 0;
        for (const WH_LoopSound& l : WH_LoopSounds()) {
            n += l.live && l.name == name;
        }
        return n;
    }
    int Reminders() {
        int n = 0;
        for (const std::string& m : WH_Messages()) {
            n += m == CP866("МИССИЯ ВЫПОЛНЕНА. ИДИТЕ В ТЕЛЕПОРТ.");
        }
        return n;
    }
    int exit_ = -1;
};

TEST_F(ExitTest, PlacedClosedHighAndOutOfTheCellMap) {
    ASSERT_GE(exit_, 0);
    EXPECT_EQ(Ex().phase, NO_PHASE);
    EXPECT_EQ(Ex().flags, OF_DELETED | OF_NOCLIP);
    EXPECT_EQ(Ex().z, kTopOfLand + EXIT_HIGH_OFFSET);
    EXPECT_EQ(Ex().army, 0);
    EXPECT_EQ(ExitData.open, 0);
}

TEST_F(ExitTest, OpensWhenTargetsAreDoneAndNoConvoyIsUnderWay) {
    const struct {
        int created, destroyed, ownCarrier, heroEnergy, exitState;
        bool opens;
    } cases[] = {
        {2, 1, 0, 100, 0, false}, {2, 2, 0, 100, 0, true}, {0, 0, 0, 100, 0, true},  {3, 3, 1, 100, 0, false},
        {3, 3, 2, 100, 0, true},  {0, 0, 0, 0, 0, false},  {0, 0, 0, 100, 1, false},
    };
    for (const auto& c : cases) {
        ExitData.open = 0;
        Ex().phase = NO_PHASE;
        MisStat.destroyCreated = c.created;
        MisStat.destroyDestroyed = c.destroyed;
        MisStat.ownCarrier = c.ownCarrier;
        HeroData.energy = c.heroEnergy;
        WH_Loop(LOOP_EXIT_STATE) = c.exitState;
        Tick();
        EXPECT_EQ(ExitData.open != 0, c.opens)
            << c.created << "/" << c.destroyed << " carrier " << c.ownCarrier;
        EXPECT_EQ(Ex().phase <= 2, c.opens);
    }
}

TEST_F(ExitTest, OpenTeleportRemindsFlickersAndSparks) {
    WH_EventsReset();
    Tick();
    ASSERT_EQ(ExitData.open, 1);
    EXPECT_EQ(Ex().light, 255);
    EXPECT_EQ(LoopsLive("TELEPORT"), 1);
    EXPECT_EQ(Reminders(), 1); // in the tick it opens
    EXPECT_TRUE(WH_MsgCalls().back().transient);
    EXPECT_EQ(Souls(ST_SPARKEX), 7);
    int phase = Ex().phase;
    int flips = 0;
    for (int t = 2; t <= 576; t++) {
        Tick();
        flips += Ex().phase != phase;
        phase = Ex().phase;
    }
    EXPECT_EQ(Reminders(), 1);
    Tick(); // the 577th tick
    EXPECT_EQ(Reminders(), 2);
    // a new phase every third tick; a ring of seven sparks every 55 ticks
    EXPECT_NEAR(flips, 575 / 3, 1);
    EXPECT_EQ(Souls(ST_SPARKEX), 7 * (1 + 576 / 55));
    // a dead hero gets no reminders, and the exit goes back up
    HeroData.energy = 0;
    Tick(2000);
    EXPECT_EQ(Reminders(), 2);
}

TEST_F(ExitTest, SinksTowardTheHeroAndTeleportsAtThreeUnits) {
    Tick();
    const int32_t high = kTopOfLand + EXIT_HIGH_OFFSET;
    const int32_t low = Ground() + EXIT_LOW_OFFSET;
    // hero offsets from the exit (16.16) and the height the exit moves toward
    const struct {
        int32_t dx, dy, wanted;
    } cases[] = {
        {140 * U, 0, high},
        {139 * U, 0, low + int32_t((int64_t(high - low) * ((int64_t(109 * U) << 16) / (110 * U))) >> 16)},
        {85 * U, 0, low + int32_t((int64_t(high - low) * 32768) >> 16)},
        {30 * U, 0, low},
        {0, -20 * U, low},
    };
    for (const auto& c : cases) {
        HeroData.x = Ex().x + c.dx;
        HeroData.y = Ex().y + c.dy;
        const int32_t z = Ex().z;
        Tick();
        EXPECT_EQ(Ex().z, z + int32_t(((int64_t(c.wanted) - z) * 1400) >> 16)) << c.dx << "," << c.dy;
    }
    EXPECT_EQ(WH_Loop(LOOP_EXIT_STATE), 0);
    // the distance estimate and the threshold, at any height of the hero
    EXPECT_EQ(ExitDistance(3 * U, 0), 3 * U);
    EXPECT_EQ(ExitDistance(0, -3 * U), 3 * U);
    const int32_t b = 1 * U;
    EXPECT_EQ(ExitDistance(2 * U, b), 2 * U + (b >> 1) - (b >> 3) - (b >> 5) - (b >> 7));
    const struct {
        int32_t dx, dy;
        int teleports;
    } near[] = {{3 * U + 1, 0, 0}, {0, 3 * U + 1, 0}, {3 * U, 0, 1}, {-3 * U, 0, 1}, {0, 3 * U, 1}};
    for (const auto& n : near) {
        WH_Loop(LOOP_EXIT_STATE) = 0;
        HeroData.x = Ex().x + n.dx;
        HeroData.y = Ex().y + n.dy;
        HeroData.z = 9000 * U;
        Tick();
        EXPECT_EQ(WH_Loop(LOOP_EXIT_STATE), n.teleports) << n.dx << "," << n.dy;
    }
    // the teleport under way closes the exit with the leaving sound
    WH_EventsReset();
    Tick();
    EXPECT_EQ(ExitData.open, 0);
    EXPECT_EQ(Ex().phase, NO_PHASE);
    EXPECT_EQ(LoopsLive("TELEPORT"), 0);
    EXPECT_EQ(WH_Events(), (std::vector<std::string>{"loop- TELEPORT", "mono PlrExit"}));
}

TEST_F(ExitTest, LosingTheProtectedFailsClosesAndBlinks) {
    MisStat.protectCreated = 1;
    MisStat.protectLeft = 1;
    Tick();
    ASSERT_EQ(ExitData.open, 1);
    MisStat.protectLeft = 0;
    Tick(); // the failure tick: the notice goes on, and its first blink step is taken in it
    EXPECT_EQ(WH_Loop(LOOP_RESTART), 1);
    EXPECT_EQ(ExitData.open, 0);
    EXPECT_EQ(Ex().phase, NO_PHASE);
    EXPECT_EQ(LoopsLive("TELEPORT"), 0);
    std::vector<int> flips;
    int notice = ExitFailureNotice();
    EXPECT_EQ(notice, 1);
    for (int t = 1; t <= 1000; t++) {
        Tick();
        if (ExitFailureNotice() != notice) {
            flips.push_back(t);
            notice = ExitFailureNotice();
        }
    }
    EXPECT_EQ(flips, (std::vector<int>{287, 575, 863}));
    EXPECT_EQ(ExitData.open, 0); // never again
    HeroData.energy = 0;
    Tick();
    EXPECT_EQ(ExitFailureNotice(), 0);
}

TEST_F(ExitTest, EscapedCarrierFailsWithoutProtectedObjects) {
    const struct {
        int protectCreated, protectLeft, escaped, fails;
    } cases[] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {2, 1, 0, 0}, {2, 0, 0, 1}};
    for (const auto& c : cases) {
        WH_Loop(LOOP_RESTART) = 0;
        MisStat.protectCreated = c.protectCreated;
        MisStat.protectLeft = c.protectLeft;
        MisStat.carrierEscaped = c.escaped;
        Tick();
        EXPECT_EQ(WH_Loop(LOOP_RESTART), c.fails)
            << c.protectCreated << " " << c.protectLeft << " " << c.escaped;
    }
}

class FinishTest : public StaticsTest {
  protected:
    // A finish line at (500, 500) with an angle and the three values.
    int Place(int army, int angle, std::vector<int> values) {
        Load(GS_CAMPAIGN,
             {Mk_ObjLine("Finish", "-", "+++", army, 0, "NONE", "NONE", 500, 500, angle, values)});
        return Find(73);
    }
    // Moves the finish until it is gone or the ticks run out; the ticks at which it struck.
    std::vector<int> Run(int index, int ticks) {
        std::vector<int> strikes;
        for (int t = 1; t <= ticks && Live(index); t++) {
            const int before = Souls(ST_FXSHELL) + Souls(ST_NAPALM);
            for (int p = 0; p < ObjCount; p++) {
                if (ObjList[p] == index) {
                    CurObjListPos = p;
                }
            }
            CurObjIndex = index;
            FinishMove();
            if (Souls(ST_FXSHELL) + Souls(ST_NAPALM) != before) {
                strikes.push_back(t);
            }
        }
        return strikes;
    }
};

TEST_F(FinishTest, AreaStrikesCountAndRemoval) {
    // lines: army, angle, values; the strikes expected once set off
    const struct {
        int army, angle;
        std::vector<int> values;
        int strikes;
    } cases[] = {
        {255, 0, {10, -1, 0}, (4 * 10 * 10) / 40 + 5 + 1}, // a disc of radius 10
        {255, 0, {8, 5, 0}, (4 * 8 * 5) / 40 + 5 + 1},     // a rectangle 8 x 5
        {255, 0, {8, 5, 3}, 3 + 1},                        // a given count
        {255, 40, {0, 0, 0}, (4 * 20 * 20) / 40 + 5 + 1},  // the older form: 20 x 20
        {255, 40, {12, 0, 0}, 12 / 2 + 1},                 // the older form, half the first value
    };
    for (const auto& c : cases) {
        const int f = Place(c.army, c.angle, c.values);
        ASSERT_GE(f, 0);
        EXPECT_EQ(ObjectsArray[f].army, NO_ARMY);
        EXPECT_EQ(ObjectsArray[f].flags & (OF_DELETED | OF_NOCLIP), OF_DELETED | OF_NOCLIP);
        const MissionStats before = MisStat;
        EXPECT_TRUE(Run(f, 20).empty()); // waits for the exit
        ExitData.open = 1;
        const std::vector<int> strikes = Run(f, 1000);
        ExitData.open = 0;
        EXPECT_EQ(int(strikes.size()), c.strikes) << c.angle << " " << c.values[0];
        EXPECT_FALSE(Live(f));
        for (size_t i = 1; i < strikes.size(); i++) {
            EXPECT_GE(strikes[i] - strikes[i - 1], 1);
            EXPECT_LE(strikes[i] - strikes[i - 1], 4);
        }
        EXPECT_EQ(MisStat.ownLost + MisStat.enemyDestroyed, before.ownLost + before.enemyDestroyed);
    }
}

TEST_F(FinishTest, AMissionWithoutAnExitDoesNotInheritTheLastOpenExit) {
    Load(GS_CAMPAIGN, {Line("Exit", "-", 0, 1, 500, 500, 0)});
    ExitData.open = 1; // the last mission ended through its open exit
    ExitData.failureNotice = 1;
    const int f = Place(255, 0, {10, -1, 0});
    ASSERT_GE(f, 0);
    EXPECT_EQ(ExitData.open, 0);
    EXPECT_EQ(ExitData.failureNotice, 0);
    EXPECT_TRUE(Run(f, 20).empty());
}

TEST_F(FinishTest, HitPointsSetItOffAndCountInTheStatistics) {
    const int f = Place(1, 30, {6, -1, 2});
    ASSERT_GE(f, 0);
    EXPECT_EQ(ObjectsArray[f].army, 1);
    EXPECT_EQ(ObjectsArray[f].energy, 1);
    const MissionStats placed = MisStat;
    ExitData.open = 1; // the exit does not set off a finish with hit points
    EXPECT_TRUE(Run(f, 10).empty());
    ExitData.open = 0;
    EXPECT_EQ(Hit(f, 29, 255), 1);
    EXPECT_TRUE(Run(f, 10).empty());
    EXPECT_EQ(Hit(f, 1, 255), 1);
    EXPECT_EQ(Hit(f, 1, 255), 0); // nothing left to hit
    EXPECT_EQ(Run(f, 100).size(), 3u);
    EXPECT_NE(MisStat.enemyDestroyed + MisStat.ownLost, placed.enemyDestroyed + placed.ownLost);
}

TEST_F(FinishTest, WholeMapStreamsStartOnceAndNeverEnd) {
    const struct { std::vector<int> values; } lines[] = {{{0, -1, 0}}, {{1020, 5, 0}}};
    for (const auto& l : lines) {
        const int f = Place(255, 0, l.values);
        ExitData.open = 1;
        WH_EventsReset();
        Run(f, 200);
        ExitData.open = 0;
        EXPECT_TRUE(Live(f));
        int started = 0;
        for (const std::string& e : WH_Events()) {
            started += e == "loop+ Magma02";
        }
        // 18 streams, then one fork every 11 ticks from the first running tick
        EXPECT_EQ(started, MAGMA_STREAMS + 199 / 11);
        EXPECT_EQ(MagmaStarted, 1);
        // a fork: the next stream continues from the forking one, the two turned apart by a quarter
        MagmaForkTimer = 1;
        for (MagmaStream& m : MagmaStreams) {
            m.stepTimer = 100;
        }
        const auto before = MagmaStreams;
        Run(f, 1);
        int forks = 0;
        for (int i = 0; i < MAGMA_STREAMS; i++) {
            const MagmaStream& a = MagmaStreams[size_t(i)];
            const MagmaStream& b = MagmaStreams[size_t((i + 1) % MAGMA_STREAMS)];
            if (a.x == b.x && a.y == b.y && a.heading == ((before[size_t(i)].heading + 512) & 4095) &&
                b.heading == ((before[size_t(i)].heading - 512) & 4095)) {
                forks++;
            }
        }
        EXPECT_EQ(forks, 1);
    }
}

// Each stream's looping sound is its own: the handle a stream holds is a live loop that follows that
// stream's record, through hundreds of ticks in which the streams' crater actions are made and deleted
// (packing the soul records); a fork stops the sound of the stream it overwrites and starts a new one;
// unloading the mission stops all eighteen, and the next mission starts its streams afresh.
TEST_F(FinishTest, MagmaSoundsFollowTheirOwnStreamsAndStopAtTheForkAndAtUnload) {
    const auto liveMagma = [] {
        int n = 0;
        for (const WH_LoopSound& l : WH_LoopSounds()) {
            n += l.live && l.name == "Magma02";
        }
        return n;
    };
    const auto loopEvents = [] {
        std::vector<std::string> e;
        for (const std::string& x : WH_Events()) {
            if (x.rfind("loop", 0) == 0) {
                e.push_back(x);
            }
        }
        return e;
    };
    const auto ownLoops = [](const char* when) {
        for (int i = 0; i < MAGMA_STREAMS; i++) {
            const MagmaStream& m = MagmaStreams[size_t(i)];
            ASSERT_GE(m.sound, 1) << when << ", stream " << i;
            ASSERT_LE(size_t(m.sound), WH_LoopSounds().size()) << when << ", stream " << i;
            const WH_LoopSound& l = WH_LoopSounds()[size_t(m.sound - 1)];
            EXPECT_TRUE(l.live) << when << ", stream " << i;
            EXPECT_EQ(l.name, "Magma02");
            EXPECT_EQ(l.position, &m.x) << when << ", stream " << i;
            EXPECT_EQ(l.position[0], m.x);
            EXPECT_EQ(l.position[1], m.y);
            EXPECT_EQ(l.position[2], 0)
                << "the stream runs on the land; its record's third word is no heading";
        }
    };
    const int f = Place(255, 0, {0, 0, 0});
    ASSERT_GE(f, 0);
    ExitData.open = 1;
    WH_RunGameTicks(2); // set off, then the streams start
    ASSERT_EQ(MagmaStarted, 1);
    ownLoops("started");
    EXPECT_EQ(liveMagma(), MAGMA_STREAMS);
    int deletions = 0, forks = 0;
    for (int t = 0; t < 400; t++) {
        const int soulsBefore = SoulCount;
        std::array<int32_t, MAGMA_STREAMS> before{};
        for (int i = 0; i < MAGMA_STREAMS; i++) {
            before[size_t(i)] = MagmaStreams[size_t(i)].sound;
        }
        WH_EventsReset();
        WH_RunGameTicks(1);
        deletions += SoulCount < soulsBefore;
        int changed = -1, nChanged = 0;
        for (int i = 0; i < MAGMA_STREAMS; i++) {
            if (MagmaStreams[size_t(i)].sound != before[size_t(i)]) {
                changed = i;
                nChanged++;
            }
        }
        if (nChanged != 0) {
            forks++;
            ASSERT_EQ(nChanged, 1) << "tick " << t << ": a fork replaces one stream";
            EXPECT_FALSE(WH_LoopSounds()[size_t(before[size_t(changed)] - 1)].live)
                << "tick " << t << ": the overwritten stream's sound goes on";
            EXPECT_EQ(loopEvents(), (std::vector<std::string>{"loop- Magma02", "loop+ Magma02"}))
                << "tick " << t;
        } else {
            EXPECT_TRUE(loopEvents().empty()) << "tick " << t;
        }
        ownLoops("running");
        EXPECT_EQ(liveMagma(), MAGMA_STREAMS) << "tick " << t;
    }
    EXPECT_EQ(forks, 400 / 11);
    EXPECT_GT(deletions, 0) << "no soul record was deleted: the records never moved";
    EXPECT_TRUE(Live(f)) << "the whole-map finish stays";

    WH_EventsReset();
    Finish_StopMagma();
    EXPECT_EQ(liveMagma(), 0);
    EXPECT_EQ(loopEvents(), std::vector<std::string>(MAGMA_STREAMS, "loop- Magma02"));
    EXPECT_EQ(MagmaStarted, 0);
    WH_EventsReset();
    Finish_StopMagma();
    EXPECT_TRUE(loopEvents().empty()) << "no sound is stopped twice";

    // the next mission with a finish: eighteen new loops, no old handle touched
    const size_t loopsBefore = WH_LoopSounds().size();
    const int g = Place(255, 0, {0, 0, 0});
    ASSERT_GE(g, 0);
    ExitData.open = 1; // its exit opens too
    WH_EventsReset();
    WH_RunGameTicks(2);
    EXPECT_EQ(loopEvents(), std::vector<std::string>(MAGMA_STREAMS, "loop+ Magma02"));
    EXPECT_EQ(WH_LoopSounds().size(), loopsBefore + MAGMA_STREAMS);
    ownLoops("the next mission");
    ExitData.open = 0;
    Finish_StopMagma();
}

} // namespace
