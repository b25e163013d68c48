// The demo test aids: the list of shot ticks, and the recorder switched on for campaign missions only.
#include "shell/demoaid.h"

#include "shell/base/gamestate.h"
#include "tests/support/kuvtest.h"
#include "world/hero/demo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Drives the demo test aids through the environment variables that switch them on: the shot list,
// the first demo and the recorder. DemoAid_Start takes over the shot list and the record file
// name, so the tests set a variable, call it and unset the variable again. DemoAid_MissionEntered
// and DemoAid_MissionLeft then bracket a mission, and between them the tests ask how far the world
// may run, which shot is due and whether actions are recorded. The shot list outlives a mission;
// another DemoAid_Start without the variable clears it.
TEST(DemoAid, ShotTicksAreOneToSixteenIncreasingTicks) {
    struct Case {
        const char* text;
        std::vector<int32_t> ticks; // empty: refused
    };
    const Case cases[] = {
        {"30,70,100", {30, 70, 100}},
        {"1", {1}},
        {"999999", {999999}},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17", {}},
        {"1000000", {}},
        {"0", {}},
        {"5,5", {}},
        {"9,5", {}},
        {"", {}},
        {"5,", {}},
        {",5", {}},
        {"5,,9", {}},
        {" 5", {}},
        {"5 ", {}},
        {"-5", {}},
        {"5;9", {}},
        {"12a", {}},
    };
    for (const Case& c : cases) {
        std::array<int32_t, DEMOAID_SHOTS_MAX> ticks{};
        const int n = DemoAid_ParseTicks(c.text, ticks);
        if (c.ticks.empty()) {
            EXPECT_EQ(n, -1) << "'" << c.text << "'";
            continue;
        }
        // This check has to stop the test, as the next line uses n as the length to copy out of
        // the array.
        ASSERT_EQ(n, int(c.ticks.size())) << "'" << c.text << "'";
        EXPECT_EQ(std::vector<int32_t>(ticks.begin(), ticks.begin() + n), c.ticks) << "'" << c.text << "'";
    }
    std::array<int32_t, DEMOAID_SHOTS_MAX> ticks{};
    EXPECT_EQ(DemoAid_ParseTicks(nullptr, ticks), -1);
}

TEST(DemoAid, TheFirstDemoIsOneOfTheFourFiles) {
    struct Case {
        const char* text; // KUV_DEMO_FIRST; null: unset
        int first;        // the first demo when the start-up drew demo 1
    };
    // A value counts when it is exactly one digit from 0 to 3; "03" and "3 " are refused though
    // they hold a 3, and the result is then the 1 passed to DemoAid_FirstDemo.
    const Case cases[] = {
        {nullptr, 1}, {"0", 0}, {"3", 3}, {"4", 1}, {"-1", 1}, {"", 1}, {"03", 1}, {"3 ", 1}, {"a", 1},
    };
    for (const Case& c : cases) {
        if (c.text == nullptr) {
            unsetenv("KUV_DEMO_FIRST");
        } else {
            setenv("KUV_DEMO_FIRST", c.text, 1);
        }
        EXPECT_EQ(DemoAid_FirstDemo(1), c.first) << (c.text ? c.text : "unset");
    }
    unsetenv("KUV_DEMO_FIRST");
}

TEST(DemoAid, ShotsAreTakenInDemoMissionsOnly) {
    setenv("KUV_DEMO_SHOTS", "5,9", 1);
    DemoAid_Start();
    unsetenv("KUV_DEMO_SHOTS");
    DemoAid_MissionEntered(GS_CAMPAIGN, "Sng01", 1);
    // INT32_MAX means that no shot holds the world back, although the list 5,9 is loaded.
    EXPECT_EQ(DemoAid_TicksAllowed(GS_CAMPAIGN, 0), INT32_MAX);
    EXPECT_EQ(DemoAid_ShotDue(GS_CAMPAIGN, 5), -1);
    DemoAid_MissionLeft(GS_CAMPAIGN, 30);

    DemoAid_MissionEntered(GS_DEMO, "Sng01", 1);
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 0), 5);
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 4), -1);
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 5), 0) << "the world waits for the frame of tick 5";
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 5), 0);
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 5), -1) << "one shot a tick";
    // ShotDue used up the shot of tick 5, so the next stop is 9 - 5 = 4 ticks away; before that
    // call the answer was 0.
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 5), 4);
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 9), 1);
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 9), INT32_MAX);
    DemoAid_MissionLeft(GS_DEMO, 9);

    // the next demo starts the list again; a shot whose tick went by is dropped
    DemoAid_MissionEntered(GS_DEMO, "Sng02", 0);
    // Tick 5 is already past at tick 7, which leaves 9 - 7 = 2 ticks; the shot at 9 keeps index 1,
    // its place in the list.
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 7), 2);
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 9), 1);
    DemoAid_MissionLeft(GS_DEMO, 9);

    DemoAid_Start(); // the variable gone: no shots
    DemoAid_MissionEntered(GS_DEMO, "Sng01", 1);
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 0), INT32_MAX);
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 5), -1);
    DemoAid_MissionLeft(GS_DEMO, 5);
}

TEST(DemoAid, ACampaignMissionIsRecordedAndSavedWhenLeft) {
    ScratchDir dir;
    // Records in the demo file's form: turn, look (i16), forward, strafe, flags, three zero bytes.
    const std::vector<uint8_t> records = {
        0,    0,    0,  0, 0, 0,    0x20, 0, 0, 0, // standing, running on
        0,    0,    0,  0, 1, 0,    0x20, 0, 0, 0, // forward
        0xFB, 0xFF, 18, 0, 1, 0xFF, 0x10, 0, 0, 0, // turn -5, look 18, forward, strafe right, fire
    };
    const PlayerAction actions[] = {{0, 0, 0, 0, 0x20}, {0, 0, 1, 0, 0x20}, {-5, 18, 1, -1, 0x10}};
    // The 24-byte header: eight bytes of signature, the mission name padded with zeros to eight,
    // then a 1 and the byte count of the records, 3 * 10 = 30, both as little-endian 32-bit
    // values.
    std::vector<uint8_t> expected = {'K', 'U', 'V', '1', 'd', 'e', 'm', 'o', 'S', 'n', 'g', '0',
                                     '1', 0,   0,   0,   1,   0,   0,   0,   30,  0,   0,   0};
    expected.insert(expected.end(), records.begin(), records.end());

    struct Case {
        const char* file; // KUV_DEMO_RECORD, or none
        int state;
        bool recorded;
    };
    const Case cases[] = {
        {"walk.dem", GS_CAMPAIGN, true}, {"walk.dem", GS_DEMO, false},  {"walk.dem", GS_BATTLE, false},
        {"walk.dem", GS_NETGAME, false}, {nullptr, GS_CAMPAIGN, false},
    };
    for (const Case& c : cases) {
        // Removes the file of an earlier case, or the existence check below would find it in a
        // case that records nothing.
        std::filesystem::remove(dir.Path() / "walk.dem");
        if (c.file != nullptr) {
            setenv("KUV_DEMO_RECORD", c.file, 1);
        }
        DemoAid_Start();
        unsetenv("KUV_DEMO_RECORD");
        DemoAid_MissionEntered(c.state, "Sng01", 1);
        EXPECT_EQ(Demo_Recording(), c.recorded ? 1 : 0) << "state " << c.state;
        for (const PlayerAction& a : actions) {
            Demo_RecordAction(a);
        }
        DemoAid_MissionLeft(c.state, 3);
        EXPECT_EQ(Demo_Recording(), 0);
        EXPECT_EQ(std::filesystem::exists(dir.Path() / "walk.dem"), c.recorded) << "state " << c.state;
        if (c.recorded) {
            EXPECT_EQ(dir.Read("walk.dem"), expected);
        }
    }
    DemoAid_Start();
}
