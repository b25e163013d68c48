// The camera: the bob and dip tables in the hero's eyes, the battle camera's choices and its hold on a
// dead object, the flight after the teleport over hills, the tide and the crossing of the water
// surface, and the palette hand-over.
#include "tests/world/world_test.h"

#include "base/gamestate.h"
#include "common/cp866.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/camshow.h"
#include "world/core/drawlist.h"
#include "world/core/land.h"
#include "world/core/objects.h"
#include "world/hero/hero.h"
#include "world/rendslots.h"
#include "world/statics/exit.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

class CameraTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The hero, the tide, the water side and the land are globals that the camera reads, so
        // each test starts from a cleared hero, dry flat land and a fixed random seed.
        HeroData = HeroRecord{};
        Tide = WaterTide{};
        CamUnderWater = 0;
        LandMap.fill(0);
        InitRandom(1);
    }
    void TearDown() override {
        // Put back so that a tide or hills set by one test don't reach a test that uses another
        // fixture.
        Tide = WaterTide{};
        CamUnderWater = 0;
        LandMap.fill(0);
    }
    static void Land(uint8_t (*code)(int, int)) {
        for (int y = 0; y < LAND_SIDE; y++) {
            for (int x = 0; x < LAND_SIDE; x++) {
                // A map cell takes two bytes and the height code is the first of them, hence the
                // factor 2; the second byte is left as it was. Cell (3, 1) is written at 2 *
                // (LAND_SIDE + 3).
                LandMap[2 * (size_t(y) * LAND_SIDE + size_t(x))] = code(x, y);
            }
        }
    }
    // An object of a type at whole units, alive or not.
    static int Put(int type, int x, int y, int energy, bool deleted = false) {
        // Coordinates come in whole units and are scaled by U here, with the height fixed at 10
        // units. The energy and flags are written after the object is placed, so they replace
        // whatever placing it set. The energy is cut to a byte, so pass 0 to 255. The returned
        // index is also the object's position in the choice tests.
        const int i = WH_PutObject(type, x * U, y * U, 10 * U, U, U, -U, true);
        ObjectsArray[i].energy = uint8_t(energy);
        ObjectsArray[i].flags = deleted ? OF_DELETED : 0;
        return i;
    }
    static int Count(const std::string& entry) {
        const auto& log = WH_FrameLog();
        // Matches whole entries, so "environment 1" does not count a longer entry that starts the
        // same way.
        return int(std::count(log.begin(), log.end(), entry));
    }
};

TEST_F(CameraTest, BobAndDipTablesFollowTheirCurves) {
    // the values the curves give at the points named for them
    const struct {
        // The bob is a cosine of amplitude 21850 over 32 steps: entry 1 is 21850 * cos(360 / 32
        // degrees) = 21430, entry 8 crosses zero and entry 16 is the bottom.
        int i;
        int32_t bob;
    } bob[] = {{0, 21850}, {1, 21430}, {2, 20187}, {8, 0}, {16, -21850}, {24, 0}, {31, 21430}};
    for (const auto& c : bob) {
        EXPECT_EQ(CamBobTable[size_t(c.i)], c.bob) << "bob " << c.i;
    }
    // The dip is half a sine wave over 22 steps, 109250 deep: entry 1 is -109250 * sin(180 / 22
    // degrees) = -15548. It is deepest at entry 11 and mirrored around it, so entry 12 equals
    // entry 10.
    const int32_t dip[22] = {0,      -15548,  -30779,  -45384,  -59065,  -71544,  -82566, -91907,
                             -99377, -104825, -108138, -109250, -108138, -104825, -99377, -91907,
                             -82566, -71544,  -59065,  -45384,  -30779,  -15548};
    for (int i = 0; i < 22; i++) {
        EXPECT_EQ(CamDipTable[size_t(i)], dip[i]) << "dip " << i;
    }
}

TEST_F(CameraTest, HeroCameraBobsAndDipsOnlyWhileAliveAndNotLeaving) {
    HeroData.x = 100 * U;
    HeroData.y = 200 * U;
    HeroData.z = 30 * U;
    HeroData.shownHeading = 777;
    HeroData.pitch = -40;
    // Phase 16 picks the bob's lowest entry, -21850, which cameraBob of half a unit halves to
    // -10925. Landing timer 11 picks the deepest dip, -109250. The living hero's eye is therefore
    // 120175 below 30 units.
    HeroData.walkPhase = 16;
    HeroData.cameraBob = U / 2;
    HeroData.landingTimer = 11;
    const struct {
        int energy, exitState;
        int32_t z;
    } cases[] = {
        {100, 0, 30 * U + (-21850 / 2) - 109250}, // half the bob at its bottom, the deepest dip
        {0, 0, 30 * U},                           // dead: the plain eye
        {100, 1, 30 * U},                         // teleporting out
    };
    for (const auto& c : cases) {
        HeroData.energy = c.energy;
        WH_Loop(LOOP_EXIT_STATE) = c.exitState;
        RecomputeCamPos();
        const WorldCamera& cam = WH_CamSet();
        EXPECT_EQ(cam.z, c.z) << "energy " << c.energy << " exit " << c.exitState;
        EXPECT_EQ(cam.x, 100 * U);
        // The heading is taken from shownHeading, and neither it nor the pitch changes with the
        // bob, the dip or the hero's death.
        EXPECT_EQ(cam.heading, 777);
        EXPECT_EQ(cam.pitch, -40);
    }
}

TEST_F(CameraTest, BattleObjectChoice) {
    WH_SetGameState(GS_BATTLE);
    // nothing in the list: nothing watched and no number drawn
    EXPECT_EQ(SelectNewObjBattle(), -1);
    // The seed is kept to show that an empty list uses up no random number: it must be the same
    // after the camera has been set up and run.
    const uint32_t seed = RandomSeed();
    Cam_Init_BattleMode();
    // Moved by hand after the setup, so the check below shows that a camera with nothing to watch
    // stays where it was put.
    BattleCam.x = 5 * U;
    RecomputeCamPos();
    EXPECT_EQ(RandomSeed(), seed);
    EXPECT_EQ(BattleCam.watched, -1);
    EXPECT_EQ(WH_CamSet().x, 5 * U);
    EXPECT_EQ(WH_CamSet().pitch, -239);

    // the dead, a deleted factory with energy left, another dead: the factory is the fallback
    Put(10, 1, 1, 0);
    const int factory = Put(OT_FACTA, 2, 2, 7, true);
    Put(10, 3, 3, 0);
    EXPECT_EQ(SelectNewObjBattle(), factory);
    // With its energy gone the factory no longer serves as the fallback, and the answer is index
    // 0, the first object, although it is dead.
    ObjectsArray[factory].energy = 0;
    EXPECT_EQ(SelectNewObjBattle(), 0);

    // living objects: the first living one from the drawn start, wrapping
    const int a = Put(10, 4, 4, 5);
    const int b = Put(10, 5, 5, 5);
    for (int draw = 0; draw < 20; draw++) {
        // The seed is set twice: first to work out which start will be drawn, then again so that
        // the call under test draws that same number.
        SetRandomSeed(uint32_t(draw * 7919));
        const int start = Random() % ObjCount;
        SetRandomSeed(uint32_t(draw * 7919));
        // positions 0..2 dead, 3 = a, 4 = b
        const int expected = start == 4 ? b : a;
        EXPECT_EQ(SelectNewObjBattle(), expected) << "start " << start;
    }
}

TEST_F(CameraTest, BattleCameraHoldsOnTheDeadThenMovesOn) {
    WH_SetGameState(GS_BATTLE);
    WH_Loop(LOOP_BATTLE_AUTOCAM) = 1;
    const int a = Put(10, 100, 100, 5);
    const int b = Put(10, 300, 100, 5);
    Cam_Init_BattleMode();
    RecomputeCamPos();
    // Which of the two is watched first depends on the draw, so the rest of the test works with
    // first and other instead of a and b.
    const int first = BattleCam.watched;
    ASSERT_TRUE(first == a || first == b);
    // At least 360 ticks on the first object leave room for the checks at 299 and 300 below,
    // before the camera would move on by itself.
    EXPECT_GE(BattleCam.timer, 360);
    EXPECT_LE(BattleCam.timer, 683);
    const int other = first == a ? b : a;
    // the camera closes in behind the object (heading 0: 35 units back) and 12 units above it
    for (int t = 0; t < 600 && BattleCam.watched == first; t++) {
        if (t == 300) {
            ObjectsArray[first].energy = 0;
            // The update that finds the watched object dead sets the timer to 180. The next 179
            // updates must keep the object in view, and the 180th moves to the other one.
            RecomputeCamPos();
            EXPECT_EQ(BattleCam.locked, 0);
            EXPECT_EQ(BattleCam.timer, 180);
            for (int k = 1; k < 180; k++) {
                RecomputeCamPos();
                ASSERT_EQ(BattleCam.watched, first) << "held tick " << k;
            }
            RecomputeCamPos();
            EXPECT_EQ(BattleCam.watched, other);
            break;
        }
        if (t == 299) {
            const Object& o = ObjectsArray[first];
            // Heading 0 looks along +x, so behind the object means a smaller x. The camera
            // approaches its place step by step, which is why a quarter of a unit is allowed after
            // 300 updates.
            EXPECT_NEAR(WH_CamSet().x, o.x - 35 * U, U / 4);
            EXPECT_NEAR(WH_CamSet().y, o.y, U / 4);
            EXPECT_NEAR(WH_CamSet().z, o.z + 12 * U, U / 4);
        }
        RecomputeCamPos();
    }
    EXPECT_EQ(BattleCam.watched, other);
    // Fire's request drops the watched object and is cleared; the only living one is chosen
    ObjectsArray[other].energy = 0;
    // The first object is revived and the other killed, so one living object is left and the
    // result does not depend on the random start.
    ObjectsArray[first].energy = 9;
    WH_Loop(LOOP_BATTLE_NEXT) = 1;
    RecomputeCamPos();
    EXPECT_EQ(WH_Loop(LOOP_BATTLE_NEXT), 0);
    EXPECT_EQ(BattleCam.watched, first);
}

TEST_F(CameraTest, BattleCameraStaysAboveTheGround) {
    WH_SetGameState(GS_BATTLE);
    // The whole land is at code 200, roughly 48 units high, while the object is put at height 0. A
    // camera 12 units above the object would be deep in the ground, so the limit of 4 units over
    // the land has to act on each tick, from the first on.
    Land([](int, int) -> uint8_t { return 200; });
    const int a = Put(10, 100, 100, 5);
    ObjectsArray[a].z = 0;
    Cam_Init_BattleMode();
    for (int t = 0; t < 50; t++) {
        RecomputeCamPos();
        EXPECT_GE(WH_CamSet().z, 200 * HEIGHT_CODE_STEP + 4 * U);
    }
}

TEST_F(CameraTest, FlightAfterTheTeleportKeepsBetweenGroundAndCeiling) {
    // hills up to code 255 and deep valleys
    Land([](int x, int y) -> uint8_t {
        // The product of sine and cosine is within -1 to 1, so the codes run from 1 to 255; the
        // clamp guards the conversion to a byte.
        const double h = 128 + 127 * std::sin(x * 0.05) * std::cos(y * 0.043);
        return uint8_t(std::clamp(int(h), 0, 255));
    });
    WH_SetGameState(GS_CAMPAIGN);
    WH_Loop(LOOP_EXIT_STATE) = 2;
    Cam_Init_AfterTeleport(500 * U, 500 * U);
    // Computed in floating point to keep the fractions of a unit that the tolerance below needs.
    // The start may lie in any direction from the given point, so the distance is checked, about
    // 160.03 units.
    const double dx = (FlightCam.x - 500.0 * U) / U;
    const double dy = (FlightCam.y - 500.0 * U) / U;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 163875.0 / 1024.0, 0.05);
    EXPECT_EQ(FlightCam.z, LandHeightAt(FlightCam.x, FlightCam.y) + 1704300);
    int highest = 0;
    for (int t = 0; t < 4000; t++) {
        RecomputeCamPos();
        const WorldCamera& cam = WH_CamSet();
        // The ground is read under the camera's new place, since the update moves it over the land
        // as well as up and down.
        const int32_t ground = LandHeightAt(cam.x, cam.y);
        // ASSERT ends the test at the first bad tick; otherwise one fault could be reported
        // thousands of times.
        ASSERT_GE(cam.z, ground + CAM_FLIGHT_LOWEST) << "tick " << t;
        ASSERT_LE(cam.z, CAM_FLIGHT_CEILING) << "tick " << t;
        // The view is held at a constant tilt; FlightCam.pitch, which the checks below set and
        // read, is the climb or dive and is separate from it.
        ASSERT_EQ(cam.pitch, -68);
        highest = std::max(highest, cam.z);
    }
    // it follows the hills (up to 61 units) about 26 units over them
    EXPECT_GT(highest, 255 * HEIGHT_CODE_STEP + 20 * U);
    // climbing into the ceiling: held there, and the climb stops
    FlightCam.z = CAM_FLIGHT_CEILING - 100;
    FlightCam.pitch = 300;
    RecomputeCamPos();
    EXPECT_EQ(WH_CamSet().z, CAM_FLIGHT_CEILING);
    EXPECT_EQ(FlightCam.pitch, 0);
    // high over the land the flight noses down: 22 a tick from level, 2 a tick once diving
    FlightCam.z = CAM_FLIGHT_CEILING;
    FlightCam.pitch = 0;
    FlightCam.turnTimer = 100;
    RecomputeCamPos();
    EXPECT_EQ(FlightCam.pitch, -22);
    RecomputeCamPos();
    EXPECT_EQ(FlightCam.pitch, -24);
    // diving into the ground: held 7 units over it, and the dive stops
    FlightCam.z = LandHeightAt(FlightCam.x, FlightCam.y) - 50 * U;
    FlightCam.pitch = -300;
    RecomputeCamPos();
    // The land height is read after the update because the flight has also moved sideways, and the
    // hills there may differ from those at the old place.
    EXPECT_EQ(WH_CamSet().z, LandHeightAt(FlightCam.x, FlightCam.y) + CAM_FLIGHT_LOWEST);
    // The pitch may already be above 0, as the flight can begin to climb in the same update that
    // stops the dive.
    EXPECT_GE(FlightCam.pitch, 0);
}

TEST_F(CameraTest, TideCycle) {
    Tide.state = TIDE_WAIT_LOW;
    Tide.low = 10 * U;
    Tide.high = 12 * U;
    Tide.level = Tide.low;
    // A counter of 3 gives two ticks that stay in the waiting state; the third switches to rising
    // but leaves the level at 10 units, so the first movement comes on the fourth tick.
    Tide.waitCounter = 3;
    Tide.waitLow = 2;
    Tide.waitHigh = -1; // stops at the high end for good
    // One unit a tick takes the level from 10 through 11 to 12 units. Reaching the high end with a
    // negative waitHigh gives TIDE_STILL instead of a wait.
    Tide.riseStep = U;
    Tide.fallStep = U / 2;
    // tick: state, level after it
    const struct {
        int32_t state, level;
    } expected[] = {
        {TIDE_WAIT_LOW, 10 * U}, {TIDE_WAIT_LOW, 10 * U}, {TIDE_RISING, 10 * U}, // three ticks low
        {TIDE_RISING, 11 * U},   {TIDE_STILL, 12 * U},                           // up, and stop there
        {TIDE_STILL, 12 * U},
    };
    for (const auto& e : expected) {
        WaterUpDown();
        EXPECT_EQ(Tide.state, e.state);
        EXPECT_EQ(Tide.level, e.level);
    }
    // levelIndex is the level counted in height code steps. The product is formed in 64 bits
    // because 12 units times 65536 does not fit in 32.
    EXPECT_EQ(Tide.levelIndex, int32_t((12LL * U * 65536 / HEIGHT_CODE_STEP) >> 16));
    // falling with a wait at the low end
    Tide.state = TIDE_FALLING;
    for (int t = 0; t < 3; t++) {
        WaterUpDown();
        EXPECT_EQ(Tide.state, TIDE_FALLING);
    }
    WaterUpDown();
    EXPECT_EQ(Tide.level, Tide.low);
    EXPECT_EQ(Tide.state, TIDE_WAIT_LOW);
    EXPECT_EQ(Tide.waitCounter, 2);
    EXPECT_EQ(Tide.levelIndex, int32_t((10LL * U * 65536 / HEIGHT_CODE_STEP) >> 16));
}

TEST_F(CameraTest, CrossingTheSurfaceSwapsOnceAndKeepsAGap) {
    Tide.level = 20 * U;
    // A dead hero has neither bob nor dip, so the camera's height is exactly the eye's, apart from
    // what the water does to it.
    HeroData.energy = 0; // no bob
    // hero eye heights relative to the water level: camera z expected and the side
    const struct {
        int32_t eye, z, under;
    } path[] = {
        {5 * U, 5 * U, 0},     {CAM_WATER_GAP - 1, CAM_WATER_GAP, 0}, // held off the surface
        {0, CAM_WATER_GAP, 0}, {-1, -CAM_WATER_GAP, 1},               // through it: below the gap
        {-3 * U, -3 * U, 1},   {-2 * U, -2 * U, 1},
        {1, CAM_WATER_GAP, 0}, {2 * U, 2 * U, 0},
    };
    // Cleared once, before the whole path, because the environment entries are counted over all
    // eight frames.
    WH_FrameLog().clear();
    for (const auto& p : path) {
        HeroData.z = Tide.level + p.eye;
        RecomputeCamPos();
        EXPECT_EQ(WH_CamSet().z, Tide.level + p.z) << "eye " << p.eye;
        EXPECT_EQ(CamUnderWater, p.under) << "eye " << p.eye;
        // The scaler entry is written in each frame and comes last, whether or not the surface was
        // crossed.
        EXPECT_EQ(WH_FrameLog().back(), "scaler " + std::to_string(p.under));
    }
    // Eight frames hold two crossings, down at -1 and up at 1, and the environment is switched
    // once for each, not in each frame.
    EXPECT_EQ(Count("environment 1"), 1);
    EXPECT_EQ(Count("environment 0"), 1);
    // without water the camera goes where the hero is
    Tide.level = WATER_LEVEL_NONE;
    HeroData.z = -5 * U;
    RecomputeCamPos();
    EXPECT_EQ(WH_CamSet().z, -5 * U);
}

TEST_F(CameraTest, PaletteHandOver) {
    // The three numbers logged are the dead hero's palette, the water side and the sky fade.
    // Energy of 0 or less turns the first on. A battle clears the first and the last, and so does
    // exit state 2 in a campaign or a demo, but not in a network game.
    const struct {
        int state, exitState, energy, skyFade;
        const char* expected;
    } cases[] = {
        {GS_CAMPAIGN, 0, 50, 7, "palette 0 0 7"}, {GS_CAMPAIGN, 0, 0, 7, "palette 1 0 7"},
        {GS_CAMPAIGN, 2, 0, 7, "palette 0 0 0"},  {GS_BATTLE, 0, 0, 7, "palette 0 0 0"},
        {GS_DEMO, 2, 0, 7, "palette 0 0 0"},      {GS_NETGAME, 2, 0, 7, "palette 1 0 7"},
        {GS_DEMO, 0, -3, 20, "palette 1 0 20"},
    };
    for (const auto& c : cases) {
        WH_SetGameState(c.state);
        WH_Loop(LOOP_EXIT_STATE) = c.exitState;
        HeroData.energy = c.energy;
        HeroData.skyFade = c.skyFade;
        CameraRegisterPalette();
        EXPECT_EQ(WH_FrameLog().back(), c.expected);
    }
    // The water side is passed on even in a battle, where the other two numbers are 0.
    CamUnderWater = 1;
    WH_SetGameState(GS_BATTLE);
    CameraRegisterPalette();
    EXPECT_EQ(WH_FrameLog().back(), "palette 0 1 0");
}

// The frame view: which renderer slots and shell pieces a frame calls, in order.
class FrameViewTest : public CameraTest {
  protected:
    void SetUp() override {
        CameraTest::SetUp();
        // The renderer slots are global, so they are saved, emptied and filled with fakes that log
        // their names. TearDown puts the saved set back.
        saved_ = RendFuncs;
        RendFuncs = RendSlots{};
        RendFuncs.BeginFrame = [] { WH_FrameLog().push_back("begin"); };
        RendFuncs.EndFrame = [](int) { WH_FrameLog().push_back("end"); };
        RendFuncs.GrabScreen = [](uint8_t*) { WH_FrameLog().push_back("grab"); };
        RendFuncs.Map = [] { WH_FrameLog().push_back("map"); };
        // the scene may move the camera for its own needs
        RendFuncs.DrawScene = [](int) {
            WH_FrameLog().push_back("scene");
            // These values differ from the camera the tests set, so a frame that fails to put the
            // camera back after the scene shows up.
            const WorldCamera moved{1, 2, 3, 4, 5};
            WorldSvc.setCamPos(&moved);
        };
        ExitData = ExitRecord{};
    }
    void TearDown() override {
        RendFuncs = saved_;
        // A test may fill these slots with its own functions, so they are emptied again before the
        // next one.
        StillPicture = StillPictureSlots{};
        ExitData = ExitRecord{};
        CameraTest::TearDown();
    }
    RendSlots saved_{};
};

TEST_F(FrameViewTest, CamShowComposesEachKindOfFrame) {
    // The expected text is converted to code page 866 because the log entries are compared byte
    // for byte with it.
    const std::string battle = std::string("mode ") + CP866("K.U.V. - БИТВА");
    const std::string demo = std::string("mode ") + CP866("K.U.V. - ДЕМО");
    using Log = std::vector<std::string>;
    // These three follow each other in each frame that draws the world or the map, whichever eye
    // is drawn, so the rows share them.
    const Log hud = {"messages", "ratings", "voice"};
    auto join = [](std::initializer_list<Log> parts) {
        Log all;
        for (const Log& p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    };
    // The number columns are the state, the eye and then the loop's switches in the order named
    // here. The failure notice needs both restart and notice. Pending bar text suppresses the
    // statistics, the failure notice and the demo's mode text, which is why its row sets all of
    // them and expects just the bar.
    const struct {
        const char* name;
        int state, eye, menu, map, exitState, restart, notice, barText;
        Log expected;
    } cases[] = {
        {"campaign", GS_CAMPAIGN, 0, 0, 0, 0, 0, 0, 0,
         join({{"begin", "gouraud", "scene", "status"}, hud, {"bar", "end"}})},
        {"battle: no status bar", GS_BATTLE, 0, 0, 0, 0, 0, 0, 0,
         join({{"begin", "gouraud", "scene"}, hud, {battle, "bar", "end"}})},
        {"battle ignores the map", GS_BATTLE, 0, 0, 1, 0, 0, 0, 0,
         join({{"begin", "gouraud", "scene"}, hud, {battle, "bar", "end"}})},
        {"map view", GS_CAMPAIGN, 0, 0, 1, 0, 0, 0, 0,
         join({{"begin", "gouraud", "map", "status"}, hud, {"bar", "end"}})},
        {"map view, second eye", GS_CAMPAIGN, 1, 0, 1, 0, 0, 0, 0, join({{"begin"}, hud, {"bar", "end"}})},
        {"second eye", GS_CAMPAIGN, 1, 0, 0, 0, 0, 0, 0,
         join({{"begin", "scene", "status"}, hud, {"bar", "end"}})},
        {"menu over the view", GS_CAMPAIGN, 0, 1, 0, 0, 0, 0, 0,
         join({{"begin", "gouraud", "scene", "status"}, hud, {"menu", "bar", "end"}})},
        {"menu covering the screen",
         GS_CAMPAIGN,
         0,
         2,
         0,
         0,
         0,
         0,
         0,
         {"begin", "gouraud", "menu", "bar", "end"}},
        {"completed", GS_CAMPAIGN, 0, 0, 0, 2, 0, 0, 0,
         join({{"begin", "gouraud", "scene", "status"}, hud, {"statistics", "bar", "end"}})},
        {"failed, notice on", GS_CAMPAIGN, 0, 0, 0, 0, 1, 1, 0,
         join({{"begin", "gouraud", "scene", "status"}, hud, {"failed", "bar", "end"}})},
        {"failed, notice off", GS_CAMPAIGN, 0, 0, 0, 0, 1, 0, 0,
         join({{"begin", "gouraud", "scene", "status"}, hud, {"bar", "end"}})},
        {"notice without failure", GS_CAMPAIGN, 0, 0, 0, 0, 0, 1, 0,
         join({{"begin", "gouraud", "scene", "status"}, hud, {"bar", "end"}})},
        {"demo", GS_DEMO, 0, 0, 0, 0, 0, 0, 0,
         join({{"begin", "gouraud", "scene", "status"}, hud, {demo, "bar", "end"}})},
        {"completed demo", GS_DEMO, 0, 0, 0, 2, 0, 0, 0,
         join({{"begin", "gouraud", "scene", "status"}, hud, {"statistics", "bar", "end"}})},
        {"bar text pending", GS_DEMO, 0, 0, 0, 2, 1, 1, 1,
         join({{"begin", "gouraud", "scene", "status"}, hud, {"bar", "end"}})},
        {"menus",
         GS_MENUS,
         0,
         1,
         0,
         0,
         0,
         0,
         0,
         {"begin", "static", "grab", "ratings", "menu", "bar", "end"}},
        {"menus, no menu",
         GS_MENUS,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         {"begin", "static", "grab", "ratings", "bar", "end"}},
        {"menus covering", GS_MENUS, 0, 2, 0, 0, 0, 0, 0, {"begin", "menu", "bar", "end"}},
        {"menus, second eye", GS_MENUS, 1, 1, 0, 0, 0, 0, 0, {"begin", "end"}},
    };
    const WorldCamera eye{10, 20, 30, 40, 50};
    // Set once for all rows: since each scene moves the camera, a row that did not put it back
    // would also spoil the rows after it.
    WH_SetScreenCamera(eye);
    for (const auto& c : cases) {
        WH_SetGameState(c.state);
        WH_Loop(LOOP_MENU_MODE) = c.menu;
        WH_Loop(LOOP_MAP_SHOWN) = c.map;
        WH_Loop(LOOP_EXIT_STATE) = c.exitState;
        WH_Loop(LOOP_RESTART) = c.restart;
        WH_Loop(LOOP_BAR_TEXT) = c.barText;
        ExitData.failureNotice = c.notice;
        WH_FrameLog().clear();
        EXPECT_EQ(CamShow(c.eye), 1);
        EXPECT_EQ(WH_FrameLog(), c.expected) << c.name;
        // Rows without a scene never move the camera, so there is nothing to put back.
        if (std::count(c.expected.begin(), c.expected.end(), "scene") != 0) {
            const WorldCamera& back = WH_CamSet();
            EXPECT_TRUE(back.x == 10 && back.y == 20 && back.z == 30 && back.heading == 40 &&
                        back.pitch == 50)
                << c.name << ": the camera is put back after the scene";
        }
    }
}

// A campaign mission under its menu is drawn once and kept; the frames after it show the kept picture
// until a tick runs, the menu closes or the state is another.
uint32_t g_keptKey = 0;
// The slot functions capture nothing, so what they remember is kept in globals. This flag is
// separate from the key because 0 could itself be a real key.
bool g_kept = false;

TEST_F(FrameViewTest, AStillWorldIsDrawnOnceThenShownFromItsKeptPicture) {
    // One picture is held at a time: keeping another replaces its key, so the picture of an older
    // tick can no longer be shown.
    StillPicture.Keep = [](uint32_t key) {
        WH_FrameLog().push_back("keep");
        g_keptKey = key;
        g_kept = true;
    };
    StillPicture.Show = [](uint32_t key) {
        if (!g_kept || key != g_keptKey) {
            // Returning 0 says that no picture fits the key, and the frame then draws the world in
            // full.
            return 0;
        }
        WH_FrameLog().push_back("kept");
        return 1;
    };
    using Log = std::vector<std::string>;
    // The picture is kept after the status and before the messages, so what comes later is not
    // part of it and is drawn afresh over the kept picture in each frame.
    const Log drawn = {"begin",   "gouraud", "scene", "status", "keep", "messages",
                       "ratings", "voice",   "menu",  "bar",    "end"};
    const Log shown = {"begin", "kept", "messages", "ratings", "voice", "menu", "bar", "end"};
    const Log playing = {"begin", "gouraud", "scene", "status", "messages", "ratings", "voice", "bar", "end"};
    const Log moving = {"begin",   "gouraud", "scene", "status", "messages",
                        "ratings", "voice",   "menu",  "bar",    "end"};
    // The rows run in order and depend on each other. When the menu is opened again at tick 101
    // the world is drawn anew, although the picture kept at that tick came from the same tick:
    // closing the menu has ended its use.
    const struct {
        const char* name;
        int state, eye, menu, tick;
        Log expected;
    } frames[] = {
        {"the menu opens over the mission", GS_CAMPAIGN, 0, 1, 100, drawn},
        {"the next frame", GS_CAMPAIGN, 0, 1, 100, shown},
        {"and the next", GS_CAMPAIGN, 0, 1, 100, shown},
        {"a tick ran", GS_CAMPAIGN, 0, 1, 101, drawn},
        {"after it", GS_CAMPAIGN, 0, 1, 101, shown},
        {"the menu closed", GS_CAMPAIGN, 0, 0, 101, playing},
        {"opened again at the same tick", GS_CAMPAIGN, 0, 1, 101, drawn},
        {"a second eye draws the world",
         GS_CAMPAIGN,
         1,
         1,
         101,
         {"begin", "scene", "status", "messages", "ratings", "voice", "menu", "bar", "end"}},
        {"a menu over a demo: the world moves", GS_DEMO, 0, 1, 101, moving},
        {"and again", GS_DEMO, 0, 1, 101, moving},
        {"a menu over a network game", GS_NETGAME, 0, 1, 101, moving},
    };
    WH_Loop(LOOP_MAP_SHOWN) = 0;
    WH_Loop(LOOP_EXIT_STATE) = 0;
    WH_Loop(LOOP_RESTART) = 0;
    WH_Loop(LOOP_BAR_TEXT) = 0;
    // The log is cleared for each row but the kept picture and its key are not, as carrying them
    // from frame to frame is what is tested.
    for (const auto& f : frames) {
        WH_SetGameState(f.state);
        WH_Loop(LOOP_MENU_MODE) = f.menu;
        WH_Loop(LOOP_SIM_TICK) = f.tick;
        WH_FrameLog().clear();
        EXPECT_EQ(CamShow(f.eye), 1);
        EXPECT_EQ(WH_FrameLog(), f.expected) << f.name;
    }
    // a renderer that cannot keep pictures draws the still world every frame
    StillPicture = StillPictureSlots{};
    WH_SetGameState(GS_CAMPAIGN);
    WH_Loop(LOOP_MENU_MODE) = 1;
    for (int i = 0; i < 2; i++) {
        WH_FrameLog().clear();
        CamShow(0);
        EXPECT_EQ(WH_FrameLog(), moving) << "frame " << i;
    }
}

// What the scene slot sees of the world frame: the frame camera, and which of two objects the draw
// lists would take.
WorldCamera g_sceneCamera{};
// The indexes are globals because the scene function captures nothing. The drawable results start
// at -1, which is neither answer, so the checks fail if the scene is never called.
int g_ahead = -1, g_behind = -1;
int g_aheadDrawable = -1, g_behindDrawable = -1;

TEST_F(FrameViewTest, TheWorldFrameMeasuresFromTheScreenCamera) {
    // heading 0 looks along +x: depth = dx, so one object 20 units ahead and one 20 units behind
    const WorldCamera screen{500 * U, 500 * U, 10 * U, 0, 0};
    WH_SetScreenCamera(screen);
    g_ahead = Put(OT_PLAYER, 520, 500, 100);
    g_behind = Put(OT_PLAYER, 480, 500, 100);
    ObjectsArray[g_ahead].phase = 0;
    ObjectsArray[g_behind].phase = 0;
    // Measured inside the scene slot, where the frame camera must already be set for the draw
    // lists to use it.
    RendFuncs.DrawScene = [](int) {
        g_sceneCamera = FrameCam;
        g_aheadDrawable = Object_Drawable(&ObjectsArray[g_ahead]);
        g_behindDrawable = Object_Drawable(&ObjectsArray[g_behind]);
    };
    WH_SetGameState(GS_CAMPAIGN);
    // Cleared so that the camera seen by the scene can come just from this frame. Measured from x
    // 0, both objects would be ahead, at 520 and 480, so the second result tells a camera left at
    // the origin from the right one.
    FrameCam = WorldCamera{};
    ASSERT_EQ(CamShow(0), 1);
    EXPECT_TRUE(g_sceneCamera.x == screen.x && g_sceneCamera.y == screen.y && g_sceneCamera.z == screen.z &&
                g_sceneCamera.heading == screen.heading && g_sceneCamera.pitch == screen.pitch);
    EXPECT_EQ(g_aheadDrawable, 1) << "20 units ahead of the screen camera";
    EXPECT_EQ(g_behindDrawable, 0) << "20 units behind it";
}

} // namespace
