// The demo test aids: the list of shot ticks, the recorder switched on for campaign missions only, and a
// recording played as the demo from the folder, where the archives' demos would hide it.
#include "shell/shared/demoaid.h"

#include "base/gamestate.h"
#include "base/sfs.h"
#include "shell/shared/gamesteps.h"
#include "tests/base/sfs_fixture.h"
#include "tests/support/kuvtest.h"
#include "world/hero/demo.h"

#include "platform/sys/sysfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

TEST(DemoAid, ShotsAreTakenInTheFirstDemoMissionOnly) {
    setenv("KUV_DEMO_SHOTS", "5,9", 1);
    DemoAid_Start();
    unsetenv("KUV_DEMO_SHOTS");
    DemoAid_MissionEntered(GS_CAMPAIGN, "Sng01", 1);
    EXPECT_EQ(DemoAid_TicksAllowed(GS_CAMPAIGN, 0), INT32_MAX);
    EXPECT_EQ(DemoAid_ShotDue(GS_CAMPAIGN, 5, true), -1);
    DemoAid_MissionLeft(GS_CAMPAIGN, 30);

    DemoAid_MissionEntered(GS_DEMO, "Sng01", 1);
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 0), 5);
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 4, true), -1);
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 5), 0) << "the world waits for the frame of tick 5";
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 5, false), -1) << "a frame still settling is not taken";
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 5, false), -1);
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 5), 0) << "the world waits for a settled frame";
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 5, true), 0);
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 5, true), -1) << "one shot a tick";
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 5), 4);
    // a frame that never settles holds the demo 5000 frames, not for ever
    for (int held = 0; held < 5000; held++) {
        ASSERT_EQ(DemoAid_ShotDue(GS_DEMO, 9, false), -1) << "frame " << held;
    }
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 9, false), 1);
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 9), INT32_MAX);
    DemoAid_MissionLeft(GS_DEMO, 9);

    // the next demo runs on unheld and saves no frame: KUV10000 must stay the first demo's tick 5
    DemoAid_MissionEntered(GS_DEMO, "Sng02", 0);
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 0), INT32_MAX);
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 5, true), -1);
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 9, true), -1);
    DemoAid_MissionLeft(GS_DEMO, 9);

    // a new start reads the list again, and its first demo takes the shots; a shot whose tick went
    // by is dropped
    setenv("KUV_DEMO_SHOTS", "5,9", 1);
    DemoAid_Start();
    unsetenv("KUV_DEMO_SHOTS");
    DemoAid_MissionEntered(GS_DEMO, "Sng02", 0);
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 7), 2);
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 9, true), 1);
    DemoAid_MissionLeft(GS_DEMO, 9);

    DemoAid_Start(); // the variable gone: no shots
    DemoAid_MissionEntered(GS_DEMO, "Sng01", 1);
    EXPECT_EQ(DemoAid_TicksAllowed(GS_DEMO, 0), INT32_MAX);
    EXPECT_EQ(DemoAid_ShotDue(GS_DEMO, 5, true), -1);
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

// The generator starts from the demos' seed in the states whose play must replay: the titles, the demos
// and, while the recorder runs, the campaign missions it records.
TEST(DemoAid, RecordedMissionsStartFromTheDemosSeed) {
    struct Case {
        int state;
        int fixed, fixedRecording;
    };
    const Case cases[] = {
        {GS_MENUS, 0, 0}, {GS_INTRO, 1, 1},    {GS_FINAL, 1, 1},      {GS_BATTLE, 0, 0},
        {GS_DEMO, 1, 1},  {GS_CAMPAIGN, 0, 1}, {GS_NETCONNECT, 0, 0}, {GS_NETGAME, 0, 0},
    };
    for (const bool recording : {false, true}) {
        if (recording) {
            setenv("KUV_DEMO_RECORD", "any.dem", 1);
        }
        DemoAid_Start();
        unsetenv("KUV_DEMO_RECORD");
        for (const Case& c : cases) {
            EXPECT_EQ(DemoAid_Records(c.state), recording && c.state == GS_CAMPAIGN ? 1 : 0) << c.state;
            EXPECT_EQ(GameSteps_FixedSeed(c.state), recording ? c.fixedRecording : c.fixed)
                << "state " << c.state << (recording ? " recording" : "");
        }
    }
    DemoAid_Start();
}

// A recording saved as KUV1000N.dem beside archives that hold a demo of that name is never read as
// that demo: the archive's hides it. KUV_DEMO_PLAY reads the file it names from the folder itself and
// every demo mission plays it; a missing or damaged file leaves the demos as they are.
TEST(DemoAid, ARecordingIsPlayedFromTheFolderWhereAnArchiveHidesItsName) {
    ScratchDir dir;
    auto records = [](int ticks, uint8_t turn) {
        std::vector<uint8_t> r(size_t(ticks) * ACTION_RECORD);
        for (size_t i = 0; i < r.size(); i += ACTION_RECORD) {
            r[i] = turn;
            r[i + 6] = 0x30; // running, firing
        }
        return r;
    };
    const std::vector<uint8_t> recorded = records(3, 9);
    dir.Write("DEMOS.SFS", ArchiveOf({SfsFile{"KUV10003.dem", Demo_Build("Sng02", 1, records(2, 7)), 0}}));
    dir.Write("KUV10003.dem", Demo_Build("Sng01", 0, recorded));
    std::vector<uint8_t> damaged = Demo_Build("Sng01", 0, recorded);
    damaged[16] = 5; // skill 5
    dir.Write("damaged.dem", damaged);
    ASSERT_EQ(SFS_Begin(), 0);
    ASSERT_EQ(SFS_Mount("DEMOS.SFS", SYS_O_RDONLY | SYS_O_BINARY), 0);
    DemoHeader h{};
    ASSERT_EQ(Demo_Load("KUV10003.dem", &h), DEMO_OK);
    EXPECT_STREQ(h.mission, "Sng02") << "the archive's demo hides the file";

    struct Case {
        const char* file; // KUV_DEMO_PLAY; null: unset
        bool plays;
    };
    const Case cases[] = {
        {"KUV10003.dem", true},
        {"kuv10003.DEM", true},
        {"none.dem", false},
        {"damaged.dem", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        const std::string what = c.file != nullptr ? c.file : "unset";
        if (c.file != nullptr) {
            setenv("KUV_DEMO_PLAY", c.file, 1);
        }
        DemoAid_Start();
        unsetenv("KUV_DEMO_PLAY");
        for (int mission = 0; mission < 2; mission++) {
            Demo_Free();
            char name[DEMO_NAME_MAX + 1] = "before";
            int skill = -1;
            ASSERT_EQ(DemoAid_PlayRecording(name, &skill), c.plays ? 1 : 0) << what;
            if (!c.plays) {
                EXPECT_STREQ(name, "before") << what;
                EXPECT_TRUE(Demo.data.empty()) << what;
                continue;
            }
            EXPECT_STREQ(name, "Sng01") << what;
            EXPECT_EQ(skill, 0) << what;
            EXPECT_EQ(Demo.data, recorded) << what << ", mission " << mission;
            EXPECT_EQ(Demo.pos, 0) << what;
        }
    }
    Demo_Free();
    SFS_End();
    DemoAid_Start();
}
