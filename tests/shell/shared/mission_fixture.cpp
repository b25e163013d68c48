// The mission-loading fixture (see mission_fixture.h).
#include "tests/shell/shared/mission_fixture.h"

#include "base/files.h"
#include "menus/kit/menus.h"
#include "render/shared/mispal.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/library.h"
#include "shell/shared/misdemo.h"
#include "shell/shared/mission.h"
#include "shell/shared/services.h"
#include "tests/render/video_fixture.h"
#include "tests/support/sampleset.h"
#include "world/core/objects.h"
#include "world/rendslots.h"
#include "world/worldsvc.h"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs mission loading against real files in a folder of the process's own, with renderer slots
// that log their calls instead of drawing. The folder is made once per suite and filled with links
// to the shared sample set; each test then mounts the archives, installs the slots and undoes both
// afterwards. Tests write missions there and load them through Load, which returns the fatal
// report's text, or enter a full game state through Enter and EnterDemo. The slot log and the
// folder paths are shared by all tests of the process.
std::vector<std::string> g_missionCalls;
fs::path g_sample;
fs::path g_previous;
// Copy of the global object types, taken in SetUp and put back in TearDown so that changes do not
// reach the next test.
std::array<ObjType, N_OBJ_TYPES> g_savedTypes;

void RecDataUnloading() {
    g_missionCalls.push_back("DataUnloading");
}
// As a renderer does, the slot builds the mission palette for a mission.
void RecBeginLoading(int kind) {
    g_missionCalls.push_back("BeginLoading " + std::to_string(kind));
    // A negative kind is logged but builds no palette.
    if (kind >= 0) {
        BuildMissionPalette();
    }
}
void RecSetSky(const char* name) {
    g_missionCalls.push_back(std::string("SetSky ") + name);
}
void RecSetWater(const char* name) {
    g_missionCalls.push_back(std::string("SetWater ") + name);
}
void RecLandReady() {
    g_missionCalls.push_back("LandReady");
}
void RecStaticLightReady() {
    g_missionCalls.push_back("StaticLightReady");
}
void RecEndLoading() {
    g_missionCalls.push_back("EndLoading");
}

} // namespace

std::vector<std::string>& SlotCalls() {
    return g_missionCalls;
}

// Catches fatal reports only; any other exception passes through and fails the test.
std::string MissionReport(const std::function<void()>& f) {
    try {
        f();
    } catch (const FatalReport& r) {
        return r.text;
    }
    return "no report";
}

void MissionTest::SetUpTestSuite() {
    // Remembered before any test changes the folder, as TearDown returns to it.
    g_previous = fs::current_path();
    const fs::path sample = SampleSet_Shared();
    // each process works in a folder of its own that links the shared archives and library
    g_sample = fs::temp_directory_path() / ("kuv-missions-" + std::to_string(::getpid()));
    fs::create_directories(g_sample);
    for (const fs::directory_entry& e : fs::directory_iterator(sample)) {
        // Links avoid copying the archives. The path is stored as given, so it has to be absolute:
        // a relative one would be looked up from g_sample.
        fs::create_symlink(e.path(), g_sample / e.path().filename());
    }
}

void MissionTest::TearDownTestSuite() {
    std::error_code ec;
    // The process leaves the folder before it is deleted. remove_all deletes the links and not the
    // files they point to, and the error code keeps a failure from throwing.
    fs::current_path(g_previous, ec);
    fs::remove_all(g_sample, ec);
}

void MissionTest::SetUp() {
    // First of all, because the steps below work with the files of the current folder.
    fs::current_path(g_sample);
    UseWindowMode(640, 480, true);
    FS_Init();
    ASSERT_EQ(LibPrepareToWork(), 1);
    Services_Start();
    // Starts from an empty table, so that only the slots set below are filled. It follows
    // Services_Start, so whatever that put into the table is replaced.
    RendFuncs = RendSlots{};
    RendFuncs.DataUnloading = RecDataUnloading;
    RendFuncs.BeginLoading = RecBeginLoading;
    RendFuncs.SetSky = RecSetSky;
    RendFuncs.SetWater = RecSetWater;
    RendFuncs.LandReady = RecLandReady;
    RendFuncs.StaticLightReady = RecStaticLightReady;
    RendFuncs.EndLoading = RecEndLoading;
    std::copy(std::begin(ObjTypes), std::end(ObjTypes), g_savedTypes.begin());
    // Calls made during set-up do not count as the test's own.
    g_missionCalls.clear();
    SkillLevel = 1;
}

void MissionTest::TearDown() {
    // Runs while the slots, the library and the files are still there, since unloading may need
    // them; the rest is then taken down in the reverse order of SetUp.
    GamePlayUnloading();
    std::copy(g_savedTypes.begin(), g_savedTypes.end(), std::begin(ObjTypes));
    RendFuncs = RendSlots{};
    LibDoneWork();
    FS_Done();
    UseWindowMode(640, 480, false);
    std::error_code ec;
    // Missions and briefings written by one test must not be found by the next; the links to the
    // archives stay.
    fs::remove_all(g_sample / "missions", ec);
    fs::remove_all(g_sample / "BRIEF", ec);
    fs::current_path(g_previous, ec);
}

MkMission MissionTest::BaseMission(const std::string& name) {
    // Returned by value, so a test can change single fields before it writes the mission.
    MkMission m;
    m.name = name;
    m.colors = {"land\\IsleC"};
    m.heights = "land\\Isle";
    m.objects = {Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 500, 480, 0),
                 Mk_ObjLine("Bld_A", "-", "+++", 0, 0, "NONE", "NONE", 510, 480, 0)};
    return m;
}

void MissionTest::WriteMission(const MkMission& m) {
    fs::create_directories(g_sample / "missions");
    // An earlier mission of the same name is replaced, not added to.
    std::ofstream(g_sample / "missions" / (m.name + ".mis"), std::ios::binary | std::ios::trunc)
        << Mk_MissionText(m);
    // a campaign mission has its briefing and failure texts
    fs::create_directories(g_sample / "BRIEF");
    // Both texts get the same content, built from the mission's name.
    for (const char* kind : {".shr", ".fal"}) {
        const std::vector<uint8_t> text = Mk_SrlText({"Test " + m.name});
        std::ofstream(g_sample / "BRIEF" / (m.name + kind), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size()));
    }
}

std::string MissionTest::Load(int gameState, const std::string& mission) {
    // as the game leaves a state before it enters the next
    GamePlayUnloading();
    // Done after unloading, so that a DataUnloading from the previous mission is not counted with
    // this load.
    SlotCalls().clear();
    // State and file name are globals that GamePlayLoading takes no arguments for, so both are set
    // before the call.
    GameState = gameState;
    SetMissionFileName(mission.c_str());
    std::string report = MissionReport([] { GamePlayLoading(); });
    // Turns the marker for "nothing went wrong" into an empty string, so a test can compare with
    // "".
    return report == "no report" ? "" : report;
}

std::string MissionTest::LoadWritten(const MkMission& m, int gameState) {
    WriteMission(m);
    return Load(gameState, m.name);
}

void MissionTest::Enter(int state, const std::string& mission, int skill) {
    // Unlike Load, this neither clears the slot log nor catches a fatal report.
    GamePlayUnloading();
    GameState = state;
    SkillLevel = skill;
    SetMissionFileName(mission.c_str());
    RestartNoBrief = 1; // no briefing screen
    LeaveMission = 0;
    ExitState = 0;
    GameLoop_EnterState();
    // Switched back so that the next state entered is not affected.
    RestartNoBrief = 0;
}

void MissionTest::EnterDemo(int n) {
    GamePlayUnloading();
    GameState = GS_DEMO;
    // Only the index is given; neither a mission name nor a skill is set here.
    DemoIndex = n;
    LeaveMission = 0;
    ExitState = 0;
    GameLoop_EnterState();
}
