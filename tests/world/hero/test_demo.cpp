// Demo files and determinism: the demo reader's checks, a scripted game recorded as a demo that
// replays to the same hero track and world-state hash, twice and after a save and a load, a recording
// that ends where a hot key or a head tracker acted outside the records, and what the world-state
// hash sees.
#include "tests/world/hero_fixture.h"

#include "common/angles.h"
#include "common/bytes.h"
#include "common/geometry.h"
#include "world/core/elemlist.h"
#include "world/core/environ.h"
#include "world/core/statehash.h"
#include "world/enemies/ai.h"
#include "world/statics/bonus.h"
#include "world/statics/exit.h"
#include "world/statics/finish.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace {

std::vector<uint8_t> Records(int ticks) {
    std::vector<uint8_t> r(size_t(ticks) * ACTION_RECORD);
    for (size_t i = 0; i < r.size(); i++) {
        r[i] = uint8_t(i % ACTION_RECORD < 7 ? i * 7 : 0);
    }
    return r;
}

class DemoFile : public HeroTest {};

} // namespace

TEST_F(DemoFile, TheReaderChecksEveryField) {
    const std::vector<uint8_t> good = Demo_Build("Sng01", 2, Records(3));
    const std::vector<uint8_t> longest = Demo_Build("Sng01", 2, Records(10241)); // 102410 bytes
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int result;
        uint32_t size;
    };
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> f = at == 20 ? longest : good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + ptrdiff_t(at));
        return f;
    };
    auto sized = [&](uint32_t size) {
        std::vector<uint8_t> f = good;
        PutU32(f.data() + 20, size);
        return f;
    };
    const Case cases[] = {
        {"good", good, DEMO_OK, 30},
        {"size 102400", with(20, {0x00, 0x90, 0x01}), DEMO_OK, 102400},
        {"size cut to whole records", sized(25), DEMO_OK, 20},
        {"bytes beyond the size",
         [&] {
             auto f = good;
             f.push_back(1);
             return f;
         }(),
         DEMO_OK, 30},
        {"magic", with(4, {'D'}), DEMO_CORRUPT, 0},
        {"name with a dot", with(8, {'.'}), DEMO_CORRUPT, 0},
        {"name with a slash", with(10, {'/'}), DEMO_CORRUPT, 0},
        {"empty name", with(8, {0}), DEMO_CORRUPT, 0},
        {"skill 3", with(16, {3}), DEMO_CORRUPT, 0},
        {"skill -1", with(16, {0xFF, 0xFF, 0xFF, 0xFF}), DEMO_CORRUPT, 0},
        {"size 5", sized(5), DEMO_CORRUPT, 0},
        {"size 0", sized(0), DEMO_CORRUPT, 0},
        {"size above 102400", with(20, {0x0A, 0x90, 0x01}), DEMO_CORRUPT, 0},
        {"size past the end", sized(40), DEMO_CORRUPT, 0},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 23), DEMO_CORRUPT, 0},
    };
    for (const Case& c : cases) {
        DemoHeader h{};
        std::vector<uint8_t> records;
        EXPECT_EQ(Demo_Parse(c.file, &h, &records), c.result) << c.what;
        EXPECT_EQ(records.size(), c.size) << c.what;
        if (c.result == DEMO_OK) {
            EXPECT_STREQ(h.mission, "Sng01");
            EXPECT_EQ(h.skill, 2);
            EXPECT_EQ(
                std::vector<uint8_t>(records.begin(), records.end()),
                std::vector<uint8_t>(c.file.begin() + DEMO_HEADER, c.file.begin() + DEMO_HEADER + c.size))
                << c.what;
        }
    }
    // An eight-letter name fills its field without a terminator.
    DemoHeader h{};
    std::vector<uint8_t> records;
    EXPECT_EQ(Demo_Parse(Demo_Build("Mission_", 0, Records(1)), &h, &records), DEMO_OK);
    EXPECT_STREQ(h.mission, "Mission_");
}

TEST_F(DemoFile, LoadAndSave) {
    DemoHeader h{};
    EXPECT_EQ(Demo_Load("KUV10003.dem", &h), DEMO_MISSING);
    EXPECT_EQ(Demo_Save("KUV10000.dem", "Sng01", 1), 0) << "nothing recorded";
    Demo_RecordStart();
    HeroData.energy = 100;
    InitEnvironment(0, 0);
    PlayerAction a{};
    Hold(ACTION_MOVEFORWARD);
    for (int t = 0; t < 5; t++) {
        Kbd2PlayerAction(&a);
    }
    Demo_RecordStop();
    EXPECT_EQ(Demo_Save("KUV10000.dem", "../x", 1), 0) << "a name that is no mission's";
    EXPECT_EQ(Demo_Save("KUV10000.dem", "Sng01", 3), 0);
    // another user's link at a name beside the recording is neither written through nor in its way
    dir_.Write("victim.txt", std::string("kept"));
    std::filesystem::create_symlink("victim.txt", dir_.Path() / "KUV10000.dem.tmp");
    testing::internal::CaptureStderr();
    ASSERT_EQ(Demo_Save("KUV10000.dem", "Sng01", 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(dir_.Read("victim.txt"), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.Path() / "KUV10000.dem.tmp"));
    ASSERT_EQ(Demo_Load("kuv10000.DEM", &h), DEMO_OK) << "names match ignoring case";
    EXPECT_STREQ(h.mission, "Sng01");
    EXPECT_EQ(h.skill, 1);
    EXPECT_EQ(Demo.data, Demo_Recorded());
    EXPECT_EQ(Demo.pos, 0);
    // A file cut short is refused and leaves nothing behind.
    std::vector<uint8_t> bytes = dir_.Read("KUV10000.dem");
    bytes.resize(bytes.size() - 1);
    dir_.Write("KUV10001.dem", bytes);
    EXPECT_EQ(Demo_Load("KUV10001.dem", &h), DEMO_CORRUPT);
    EXPECT_TRUE(Demo.data.empty());
}

namespace {

// One tick of the hero: where he is and what he has.
struct HeroStep {
    int32_t x, y, z, heading, view, pitch, energy, state;
    bool operator==(const HeroStep&) const = default;
};

struct GameRun {
    std::vector<HeroStep> track;
    std::vector<uint64_t> hashes; // every 50 ticks and at the end
    std::set<int> states;
    bool jumped = false;
    bool died = false;
};

class Determinism : public HeroTest {
  protected:
    // The same world every time: rolling hills, a flooded valley of harmful water, three birth
    // points, three walls, the generator at the demo's seed.
    void StartWorld(int gameState) {
        WH_WorldReset(gameState, 1);
        const WH_Land land = WH_MakeLand(0);
        std::copy(land.cells.begin(), land.cells.end(), LandMap.begin());
        WaterLevel = CodeHeight(72);
        MissionWaterPain = 30;
        MissionWaterPainKind = 1;
        InitRandom(1);
        InitEnvironment(0, 0);
        ClearAllObjects();
        FillMaps();
        Detect_ClearAll();
        ResetPointsOfBirth();
        AddPoint(130, 4, 0);
        AddPoint(128, 0, 0);
        AddPoint(126, 8, 5);
        PlayerInitPhases(OT_PLAYER);
        PlayerInitPhases2(OT_PLAYER);
        SINGLE_InitPlayer(0);
        SinglePlayerBirth();
        for (int i = 0; i < 3; i++) {
            const int32_t x = (150 + 3 * i) * U;
            const int32_t y = (i - 1) * 3 * U;
            WH_PutObject(OT_TANKA, WrapCoord(x), WrapCoord(y), LandHeightAt(x, y) + 2 * U, U, 4 * U, -4 * U);
        }
    }

    // The player's hands on tick t.
    static void Script(int t) {
        WH_SetMouse(t >= 300 && t < 340 ? t % 7 - 3 : 0, t >= 300 && t < 340 ? t % 5 - 2 : 0);
        Hold(ACTION_MOVEFORWARD, t < 420 && !(t >= 180 && t < 200));
        Hold(ACTION_MOVEBACKWARD, t >= 180 && t < 200);
        Hold(ACTION_RUN, t >= 100 && t < 230);
        Hold(ACTION_TURNLEFT, (t >= 50 && t < 90) || (t >= 220 && t < 240));
        Hold(ACTION_TURNRIGHT, t >= 150 && t < 170);
        Hold(ACTION_STRAFEON, t >= 220 && t < 240);
        Hold(ACTION_STRAFERIGHT, t >= 400 && t < 410);
        Hold(ACTION_JUMP, t % 97 == 0);
        Hold(ACTION_SUPERJUMP, t == 250);
        Hold(ACTION_LOOKUP, t >= 260 && t < 270);
        Hold(ACTION_FIRE, t >= 430);
        if (t == 280) {
            Press(ACTION_CENTERVIEW);
        }
    }

    // Runs until the mission is to be left (the script's ticks first .. limit - 1 at most).
    static GameRun Play(bool scripted, int limit, int first = 0) {
        GameRun r;
        for (int t = first; t < limit && WH_Loop(LOOP_LEAVE_MISSION) == 0; t++) {
            if (scripted) {
                Script(t);
            }
            Tick();
            r.track.push_back(HeroStep{HeroData.x, HeroData.y, HeroData.z, HeroData.heading,
                                       HeroData.shownHeading, HeroData.pitch, HeroData.energy,
                                       HeroData.state});
            r.states.insert(HeroData.state);
            r.jumped = r.jumped || HeroData.jumping;
            r.died = r.died || HeroData.energy <= 0;
            if (t % 50 == 49) {
                r.hashes.push_back(World_StateHash(WH_Loop(LOOP_SIM_TICK)));
            }
        }
        r.hashes.push_back(World_StateHash(WH_Loop(LOOP_SIM_TICK)));
        return r;
    }

    GameRun Replay(int limit, bool headTracker = false) {
        StartWorld(GS_DEMO);
        for (int a : {ACTION_MOVEFORWARD, ACTION_TURNLEFT, ACTION_FIRE}) {
            Hold(a); // the controls count for nothing in a demo
        }
        WH_SetHead(headTracker, kHeadYaw, kHeadPitch); // nor does a head tracker
        return Play(false, limit);
    }
    static constexpr int32_t kHeadYaw = 700;
    static constexpr int32_t kHeadPitch = 300;
};

} // namespace

TEST_F(Determinism, ARecordedRunReplaysToTheSameTrackAndHash) {
    StartWorld(GS_CAMPAIGN);
    Demo_RecordStart();
    const GameRun live = Play(true, 2000);
    Demo_RecordStop();
    // The run went through every mode: walking, wading, diving, a death in the water, the soul's
    // rise to the top of the sky, where the mission is left.
    ASSERT_EQ(WH_Loop(LOOP_LEAVE_MISSION), 1);
    EXPECT_EQ(live.states, (std::set<int>{HERO_ON_LAND, HERO_WADING, HERO_DIVING}));
    EXPECT_TRUE(live.jumped);
    EXPECT_TRUE(live.died);
    ASSERT_EQ(Demo_Recorded().size(), live.track.size() * ACTION_RECORD);
    const std::vector<uint8_t> recorded = Demo_Recorded();

    for (int pass = 0; pass < 2; pass++) {
        Demo_Play(recorded);
        const GameRun replay = Replay(3000);
        EXPECT_EQ(WH_Loop(LOOP_LEAVE_MISSION), 1) << "pass " << pass;
        EXPECT_TRUE(replay.track == live.track) << "pass " << pass;
        EXPECT_EQ(replay.hashes, live.hashes) << "pass " << pass;
    }

    ASSERT_EQ(Demo_Save("KUV10002.dem", "Hills", 1), 1);
    DemoHeader h{};
    ASSERT_EQ(Demo_Load("KUV10002.dem", &h), DEMO_OK);
    EXPECT_STREQ(h.mission, "Hills");
    const GameRun loaded = Replay(3000);
    EXPECT_TRUE(loaded.track == live.track);
    EXPECT_EQ(loaded.hashes, live.hashes);

    // The hash sees a change anywhere: a record, the generator, the tick.
    const uint64_t end = World_StateHash(WH_Loop(LOOP_SIM_TICK));
    EXPECT_NE(World_StateHash(WH_Loop(LOOP_SIM_TICK) + 1), end);
    ObjectsArray[ObjList[ObjCount - 1]].z++;
    EXPECT_NE(World_StateHash(WH_Loop(LOOP_SIM_TICK)), end);
    ObjectsArray[ObjList[ObjCount - 1]].z--;
    Random();
    EXPECT_NE(World_StateHash(WH_Loop(LOOP_SIM_TICK)), end);
}

TEST_F(Determinism, AChangedRecordChangesTheTrack) {
    StartWorld(GS_CAMPAIGN);
    Demo_RecordStart();
    const GameRun live = Play(true, 300);
    Demo_RecordStop();
    std::vector<uint8_t> changed = Demo_Recorded();
    changed[10 * ACTION_RECORD] ^= 1; // one turn of one tick
    Demo_Play(changed);
    const GameRun replay = Replay(300);
    EXPECT_FALSE(replay.track == live.track);
    EXPECT_NE(replay.hashes.back(), live.hashes.back());
}

// Immortality and self-destruction act outside the records: a replay of a recording that went on
// past them would live where the game died, or die where it lived. The recording ends before the
// tick of the key, and what it holds replays exactly.
TEST_F(Determinism, AHotKeyEndsTheRecordingBeforeItsTick) {
    constexpr int kKeyTick = 30;
    struct Case {
        const char* what;
        int key;
    };
    for (const Case& c :
         {Case{"self-destruction", KEY_SELF_DESTRUCT}, Case{"immortality", KEY_IMMORTALITY}}) {
        StartWorld(GS_CAMPAIGN);
        Hero_ClearImmortality();
        Demo_RecordStart();
        const GameRun before = Play(true, kKeyTick);
        WH_Press(c.key);
        Play(true, 600, kKeyTick);
        Demo_RecordStop();
        ASSERT_EQ(before.track.size(), size_t(kKeyTick)) << c.what;
        EXPECT_TRUE(HeroImmortal == 1 || WH_Loop(LOOP_SELF_DESTRUCT) == 1) << c.what << ": the key acted";
        EXPECT_EQ(Demo_RecordWasCut(), 1) << c.what;
        ASSERT_EQ(Demo_Recorded().size(), size_t(kKeyTick * ACTION_RECORD)) << c.what;

        Demo_Play(Demo_Recorded());
        const GameRun replay = Replay(3000);
        EXPECT_EQ(WH_Loop(LOOP_LEAVE_MISSION), 1) << c.what;
        EXPECT_TRUE(replay.track == before.track) << c.what;
        EXPECT_EQ(replay.hashes.back(), before.hashes.back()) << c.what;
    }
    // the next recording starts whole
    Demo_RecordStart();
    EXPECT_EQ(Demo_RecordWasCut(), 0);
    Demo_RecordAction(PlayerAction{});
    EXPECT_EQ(Demo_Recorded().size(), size_t(ACTION_RECORD));
}

// A head tracker steers the view outside the records too: the recording ends before the first tick
// it steers, and a replay of what it holds, with the tracker on, runs as the game ran.
TEST_F(Determinism, AHeadTrackerEndsTheRecordingAndChangesNoReplay) {
    constexpr int kHeadTick = 30;
    StartWorld(GS_CAMPAIGN);
    Demo_RecordStart();
    const GameRun before = Play(true, kHeadTick);
    WH_SetHead(true, kHeadYaw, kHeadPitch);
    Play(true, kHeadTick + 20, kHeadTick);
    Demo_RecordStop();
    ASSERT_EQ(HeroData.shownHeading, (HeroData.heading + kHeadYaw) & ANGLE_MASK) << "the head steered";
    EXPECT_EQ(Demo_RecordWasCut(), 1);
    ASSERT_EQ(Demo_Recorded().size(), size_t(kHeadTick * ACTION_RECORD));

    Demo_Play(Demo_Recorded());
    const GameRun replay = Replay(3000, true);
    EXPECT_TRUE(replay.track == before.track);
    EXPECT_EQ(replay.hashes.back(), before.hashes.back());
}

// The hash sees every piece of the world that a later tick reads, and leaves out the controls' state
// and what only the picture or the sound layer reads.
TEST_F(Determinism, TheHashSeesAllStateThatLaterTicksRead) {
    constexpr size_t kCell = 2 * (300 * size_t(LAND_SIDE) + 141); // a cell of the rolling hills
    struct Case {
        const char* what;
        void (*prepare)(); // before the hash to compare with, or none
        void (*change)();
        bool counts;
    };
    auto started = [] { MagmaStarted = 1; };
    const Case cases[] = {
        {"a crater's depth", nullptr, [] { LandMap[kCell]--; }, true},
        {"a cell made solid", nullptr, [] { LandSolid[kCell / 16] ^= 1; }, true},
        {"the water level", nullptr, [] { WaterLevel += 1; }, true},
        {"the tide's wait", nullptr, [] { Tide.waitCounter++; }, true},
        {"the magma started", nullptr, [] { MagmaStarted = 1; }, true},
        {"a stream's place", started, [] { MagmaStreams[3].x += 1; }, true},
        {"a stream's heading", started, [] { MagmaStreams[17].heading += 1; }, true},
        {"the fork timer", started, [] { MagmaForkTimer++; }, true},
        {"the exit opened", nullptr, [] { ExitData.open = 1; }, true},
        {"the exit's reminder", nullptr, [] { ExitData.reminderTimer++; }, true},
        {"teleporting out", nullptr, [] { WH_Loop(LOOP_EXIT_STATE) = 1; }, true},
        {"the completion tick", nullptr, [] { WH_Loop(LOOP_EXIT_TICK) = 40; }, true},
        {"the self-destruct mark", nullptr, [] { WH_Loop(LOOP_SELF_DESTRUCT) = 1; }, true},
        {"the mission failed", nullptr, [] { WH_Loop(LOOP_RESTART) = 1; }, true},
        {"immortality", nullptr, [] { HeroImmortal = 1; }, true},
        {"immortality's mark", nullptr, [] { Hero_MarkImmortalityUsed(); }, true},
        {"the own convoy", nullptr, [] { MisStat.ownCarrier = 2; }, true},
        {"a bonus to resend", nullptr,
         [] {
             const SoulObjectPlace place{ST_FIRST_BONUS + 1, 10, 10, 0, 5, 0}; // ammunition for gun 0
             TryToRegisterResendeableAmmoBonus(&place);
         },
         true},
        {"the AI factor", nullptr, [] { AI_Change(0); }, true},
        {"a detection countdown", nullptr, [] { DetArmies[3].list[0].countdown++; }, true},
        {"the turn keys' ramp", nullptr, [] { HeroData.turnRamp = 5; }, false},
        {"the head tracker's angles", nullptr, [] { HeroHead = HeroHeadAngles{.yaw = 5, .pitch = 7}; },
         false},
        {"a cell's colour", nullptr, [] { LandMap[kCell + 1] ^= 0x10; }, false},
        {"a stream's sound", started, [] { MagmaStreams[3].sound = 77; }, false},
        {"a stream before the magma started", nullptr, [] { MagmaStreams[3].x += 1; }, false},
        {"immortality left over in a demo", [] { WH_SetGameState(GS_DEMO); },
         [] {
             HeroImmortal = 1;
             Hero_MarkImmortalityUsed();
         },
         false},
        {"the menu over the view", nullptr, [] { WH_Loop(LOOP_MENU_MODE) = 1; }, false},
    };
    uint64_t first = 0;
    for (const Case& c : cases) {
        StartWorld(GS_CAMPAIGN);
        Hero_ClearImmortality();
        Finish_StopMagma();
        MagmaStreams = {};
        MagmaForkTimer = 0;
        Tide = WaterTide{};
        WaterLevel = CodeHeight(72);
        LandSolid.fill(0);
        ClearResendeableAmmoBonuses();
        AI_SetParams(1, 0);
        Tick(5);
        const uint64_t fresh = World_StateHash(5);
        if (first == 0) {
            first = fresh;
        }
        ASSERT_EQ(fresh, first) << c.what << ": the same world hashes alike";
        if (c.prepare != nullptr) {
            c.prepare();
        }
        const uint64_t base = World_StateHash(5);
        c.change();
        EXPECT_EQ(World_StateHash(5) != base, c.counts) << c.what;
    }
}

namespace {

// The handles of another sound layer: its own numbering, or none at all with sound off.
int32_t g_otherBase = 0;
int32_t g_otherCount = 0;
int32_t OtherLayerAdd(int32_t, const int32_t*) {
    const int32_t n = g_otherCount++;
    return g_otherBase == 0 ? 0 : g_otherBase + n;
}
void OtherLayerDel(int32_t) {}

// Loads one object of every family that keeps a looping sound and runs it; the hash at the load and
// after 60 ticks.
std::array<uint64_t, 2> SoundFamiliesRun(int32_t otherBase) {
    WH_WorldReset(GS_CAMPAIGN, 1);
    if (otherBase >= 0) {
        g_otherBase = otherBase;
        g_otherCount = 0;
        WorldSvc.addCyclicSoundFX = OtherLayerAdd;
        WorldSvc.delCyclicSoundFX = OtherLayerDel;
    }
    std::vector<std::string> lines;
    int x = 40;
    for (const char* type : {"Exit", "AeroA", "Mushroom", "Bee", "Karlson", "Carrier", "Car", "TankA",
                             "Walker", "Fan_A", "Bld_A"}) {
        lines.push_back(WH_ObjLine(type, "-", "+++", 1, 0, "NONE", "NONE", x, 30, 0));
        x += 40;
    }
    lines.push_back(
        WH_ObjLine("Navigate", "-", "+++", 1, 0, "NONE", "NONE", 300, 200, 0)); // the carrier's way
    lines.push_back(WH_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 10, 10, 0));
    InitRandom(1);
    List list;
    WH_LoadMission(list, WH_MissionText(lines, {}));
    std::array<uint64_t, 2> h{};
    h[0] = World_StateHash(0);
    WH_RunTicks(60);
    h[1] = World_StateHash(60);
    return h;
}

} // namespace

TEST_F(DemoFile, TheSoundLayersHandlesDoNotCountInTheHash) {
    const std::array<uint64_t, 2> own = SoundFamiliesRun(-1);
    const std::vector<WH_LoopSound> loops = WH_LoopSounds();
    const int objects = ObjCount;
    // every family but the hero's started its loop, each with a handle of its own
    // the hero, the shut exit, a building without a loop and nine families with their engine or fan
    // loop running
    ASSERT_EQ(objects, 12);
    ASSERT_EQ(std::count_if(loops.begin(), loops.end(), [](const WH_LoopSound& l) { return l.live; }), 9);
    struct Case {
        const char* layer;
        int32_t base;
    };
    for (const Case& c : {Case{"sound off", 0}, Case{"another numbering", 0x20010000}}) {
        EXPECT_EQ(SoundFamiliesRun(c.base), own) << c.layer;
        EXPECT_GE(g_otherCount, 9) << c.layer;
    }
    // a world value beside a handle still counts
    SoundFamiliesRun(0x20010000);
    for (int p = 0; p < ObjCount; p++) {
        Object& o = ObjectsArray[ObjList[p]];
        if (ObjTypes[o.type].soundWord < 0) {
            continue;
        }
        for (const int shift : {-4, 4}) {
            const int at = ObjTypes[o.type].soundWord + shift;
            if (at < 0 || at + 4 > OBJ_AREA_SIZE) {
                continue;
            }
            o.area[at] ^= 1;
            EXPECT_NE(World_StateHash(60), own[1]) << ObjTypes[o.type].name << " word " << at;
            o.area[at] ^= 1;
        }
    }
    EXPECT_EQ(World_StateHash(60), own[1]);
}
