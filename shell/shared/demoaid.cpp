// Test aids for scripted demo runs: the recorder switched on for campaign missions, a recording played
// as the demo, screenshots of chosen demo ticks and the world-state hash at a demo's end.
#include "shell/shared/demoaid.h"

#include "base/gamestate.h"
#include "common/text.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/misdemo.h"
#include "world/core/objects.h"
#include "world/core/statehash.h"
#include "world/hero/demo.h"
#include "world/hero/hero.h"
#include "world/statics/exit.h"

#include "platform/win32/trace.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

std::string g_recordFile;
// the recording KUV_DEMO_PLAY gave (no records: none)
DemoHeader g_playHeader{};
std::vector<uint8_t> g_playRecords;
// the mission entered: leaving a campaign mission moves the campaign on before the mission unloads
std::string g_mission;
int g_skill = 0;
std::array<int32_t, DEMOAID_SHOTS_MAX> g_shots{};
int g_shotCount = 0;
int g_nextShot = 0;
// the frames of the next shot's tick drawn before one was settled
int g_framesHeld = 0;
// A frame settles within some hundreds of frames of a world held still; should one never settle, the
// shot is taken all the same rather than holding the demo for ever.
constexpr int kShotHoldFramesMax = 5000;
// the shots belong to the first demo played: a later demo's frames would replace its files
bool g_shotDemoEntered = false;
// what the trace last told of the demo's fight
int32_t g_tracedGun = -1;
int32_t g_tracedTargets = 0;
int32_t g_tracedOpen = 0;

// Reads the recording to play in place of the demos; an unusable one leaves the demos as they are.
void ReadRecordingToPlay() {
    g_playRecords.clear();
    const char* file = std::getenv("KUV_DEMO_PLAY");
    if (file == nullptr || *file == '\0') {
        return;
    }
    const int r = Demo_ReadPlain(file, &g_playHeader, &g_playRecords);
    if (r == DEMO_MISSING) {
        std::fprintf(stderr, "KUV_DEMO_PLAY: %s cannot be read, ignored\n", file);
    } else if (r != DEMO_OK) {
        std::fprintf(stderr, "KUV_DEMO_PLAY: %s is no demo file, ignored\n", file);
    }
}

} // namespace

int DemoAid_ParseTicks(const char* text, std::array<int32_t, DEMOAID_SHOTS_MAX>& ticks) {
    if (text == nullptr) {
        return -1;
    }
    int count = 0;
    const char* p = text;
    while (true) {
        int32_t value = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; p++, digits++) {
            if (digits == 6) {
                return -1;
            }
            value = value * 10 + (*p - '0');
        }
        if (digits == 0 || value < 1 || count == DEMOAID_SHOTS_MAX ||
            (count > 0 && value <= ticks[size_t(count - 1)])) {
            return -1;
        }
        ticks[size_t(count++)] = value;
        if (*p == '\0') {
            return count;
        }
        if (*p++ != ',') {
            return -1;
        }
    }
}

int DemoAid_ParseDemo(const char* text) {
    if (text == nullptr || text[0] < '0' || text[0] >= '0' + DEMO_FILES || text[1] != '\0') {
        return -1;
    }
    return text[0] - '0';
}

int DemoAid_FirstDemo(int drawn) {
    const char* text = std::getenv("KUV_DEMO_FIRST");
    if (text == nullptr) {
        return drawn;
    }
    const int demo = DemoAid_ParseDemo(text);
    if (demo < 0) {
        std::fprintf(stderr, "KUV_DEMO_FIRST: not a demo number 0..%d, ignored\n", DEMO_FILES - 1);
        return drawn;
    }
    return demo;
}

void DemoAid_Start() {
    const char* record = std::getenv("KUV_DEMO_RECORD");
    g_recordFile = record != nullptr ? record : "";
    g_shotCount = 0;
    if (const char* shots = std::getenv("KUV_DEMO_SHOTS"); shots != nullptr && *shots != '\0') {
        g_shotCount = DemoAid_ParseTicks(shots, g_shots);
        if (g_shotCount < 0) {
            std::fprintf(stderr, "KUV_DEMO_SHOTS: not a list of increasing ticks, ignored\n");
            g_shotCount = 0;
        }
    }
    g_nextShot = g_shotCount;
    g_framesHeld = 0;
    g_shotDemoEntered = false;
    ReadRecordingToPlay();
}

int DemoAid_Records(int gameState) {
    return gameState == GS_CAMPAIGN && !g_recordFile.empty() ? 1 : 0;
}

int DemoAid_PlayRecording(char* missionName, int* skill) {
    if (g_playRecords.empty()) {
        return 0;
    }
    Demo_Play(g_playRecords);
    StrCopyN(missionName, g_playHeader.mission, DEMO_NAME_MAX + 1);
    *skill = g_playHeader.skill;
    return 1;
}

void DemoAid_MissionEntered(int gameState, const char* mission, int skill) {
    g_mission = mission != nullptr ? mission : "";
    g_skill = skill;
    g_nextShot = g_shotCount;
    if (gameState == GS_DEMO && !g_shotDemoEntered) {
        g_shotDemoEntered = true;
        g_nextShot = 0;
    }
    g_tracedGun = -1;
    g_tracedTargets = 0;
    g_tracedOpen = 0;
    if (DemoAid_Records(gameState)) {
        Demo_RecordStart();
    }
}

void DemoAid_TickDone() {
    if (GameState != GS_DEMO && !Demo_Recording()) {
        return;
    }
    if (HeroData.weapon != g_tracedGun) {
        g_tracedGun = HeroData.weapon;
        Win32_Trace("demo: gun %d in hand at tick %d", g_tracedGun, SimTickCount);
    }
    if (MisStat.destroyDestroyed != g_tracedTargets) {
        g_tracedTargets = MisStat.destroyDestroyed;
        Win32_Trace("demo: target %d of %d destroyed at tick %d", g_tracedTargets, MisStat.destroyCreated,
                    SimTickCount);
    }
    if (ExitData.open != g_tracedOpen) {
        g_tracedOpen = ExitData.open;
        Win32_Trace("demo: exit %s at tick %d", g_tracedOpen != 0 ? "open" : "shut", SimTickCount);
    }
}

void DemoAid_MissionLeft(int gameState, int32_t tick) {
    if (Demo_Recording()) {
        Demo_RecordStop();
        const int saved = Demo_Save(g_recordFile.c_str(), g_mission.c_str(), g_skill);
        const size_t ticks = Demo_Recorded().size() / ACTION_RECORD;
        const bool cut = Demo_RecordWasCut() != 0;
        // a replay ends in the tick of the last record: with every tick recorded, the world is now
        // where the replay's will be
        char hash[40] = "";
        if (saved && !cut && ticks == size_t(tick)) {
            std::snprintf(hash, sizeof hash, ", world hash %016" PRIx64, World_StateHash(tick));
        }
        Win32_Trace("demo: %s recorded, %zu ticks%s, %s%s", g_mission.c_str(), ticks,
                    cut ? " (cut at a hot key)" : "", saved ? "saved" : "not saved", hash);
    }
    // only a demo whose every record played has a defined end; one left by a key has not
    if (gameState == GS_DEMO && !Demo.data.empty() && Demo.pos >= int32_t(Demo.data.size())) {
        Win32_TraceHeap(); // before the end's line: a watcher that sees the end finds the count
        Win32_Trace("demo: %s ended at tick %d, world hash %016" PRIx64, g_mission.c_str(), tick,
                    World_StateHash(tick));
    }
    g_nextShot = g_shotCount;
}

int32_t DemoAid_TicksAllowed(int gameState, int32_t tick) {
    if (gameState != GS_DEMO) {
        return std::numeric_limits<int32_t>::max();
    }
    // a shot whose tick has passed is not taken; one of this very tick holds the world until taken
    while (g_nextShot < g_shotCount && g_shots[size_t(g_nextShot)] < tick) {
        g_nextShot++;
    }
    if (g_nextShot == g_shotCount) {
        return std::numeric_limits<int32_t>::max();
    }
    return g_shots[size_t(g_nextShot)] - tick;
}

int DemoAid_ShotDue(int gameState, int32_t tick, bool settled) {
    if (gameState != GS_DEMO || g_nextShot >= g_shotCount || g_shots[size_t(g_nextShot)] != tick) {
        return -1;
    }
    if (!settled && g_framesHeld < kShotHoldFramesMax) {
        g_framesHeld++;
        return -1;
    }
    Win32_Trace("demo: shot %d of tick %d, %d frames held before it%s", g_nextShot, tick, g_framesHeld,
                settled ? "" : ", not settled");
    g_framesHeld = 0;
    return g_nextShot++;
}
