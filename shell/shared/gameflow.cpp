// The game-flow values every build's game-state loop shares, and the command line.
#include "shell/shared/gameloop.h"

#include "common/fixed.h"
#include "common/text.h"
#include "menus/kit/menus.h"
#include "platform/win32/trace.h"
#include "shell/core/misname.h"
#include "shell/shared/mission.h"
#include "shell/shared/sfxclient.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/light.h"
#include "world/core/objects.h"
#include "world/enemies/ai.h"
#include "world/hero/hero.h"
#include "world/shots/lightning.h"

#include <algorithm>
#include <cstdio>
#include <span>

const char* CmdParams[4] = {};
int NoSound = 0;

namespace {
// The usage lines every program prints; a program's own options follow them.
constexpr const char* kUsage = "\n Command-line options (case is not significant):\n\n"
                               "  -Help       List of command-line options\n"
                               "  -NoSound    Completely disables sound system\n"
                               "  -NoVESA2    Disables VESA 2.0 linear frame buffer modes\n"
                               "  -Join <address> <port#>   Join to a server via UDP\n"
                               "  -Psw <password>           Use password for net game\n";
std::span<const char* const> g_ownOptions;
// The status a command line that stops the program ends it with: the help asked for is no failure.
constexpr int kHelpStatus = 0;
constexpr int kErrorStatus = 1;
int g_stopStatus = kHelpStatus;

void PrintUsage() {
    std::printf("%s", kUsage);
    for (const char* line : g_ownOptions) {
        std::printf("%s", line);
    }
}

int CommandLineError(const char* option) {
    std::printf("Error in command line ('%s' option)\n", option);
    PrintUsage();
    g_stopStatus = kErrorStatus;
    return 0;
}
// The world's tick count goes to the trace at a mission's first tick and every so many ticks after
// (about 2.75 s), with the mission, so that scripted runs see a mission play on, with a hero or
// without. In a campaign mission the line also gives the hero's place in whole units and the shots
// he fired, so that a run sees him walk and shoot from where he was born.
constexpr int32_t kFirstTick = 1;
constexpr int32_t kTracedTicks = 100;

void TraceTick() {
    if (GameState != GS_CAMPAIGN) {
        Win32_Trace("world: tick %d of %s", SimTickCount, MissionFileName());
        return;
    }
    Win32_Trace("world: tick %d of %s hero at %d %d shots %d", SimTickCount, MissionFileName(),
                HeroData.x / FIX_ONE, HeroData.y / FIX_ONE, Hero_ShotsFired());
}
} // namespace

int GetParams(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; i++) {
        if (!argv[i] || (argv[i][0] != '-' && argv[i][0] != '/') || !StrIEq(argv[i] + 1, option)) {
            continue;
        }
        int n = 0;
        for (int k = i + 1; k < argc && n < 4 && argv[k] && argv[k][0] != '-' && argv[k][0] != '/'; k++) {
            CmdParams[n++] = argv[k];
        }
        return n;
    }
    return -1;
}

void CommandLine_SetOwnOptions(std::span<const char* const> usageLines) {
    g_ownOptions = usageLines;
}

int CommandLine_ExitStatus() {
    return g_stopStatus;
}

int ParseCommandLine(int argc, char** argv) {
    g_stopStatus = kHelpStatus;
    if (GetParams(argc, argv, "Help") >= 0 || GetParams(argc, argv, "?") >= 0) {
        PrintUsage();
        return 0;
    }
    NoSound = GetParams(argc, argv, "NoSound") >= 0;
    SecondSoundFlag = 0;
    NoVESA2 = GetParams(argc, argv, "NoVESA2") >= 0;
    JoinViaCmdLine = 0;
    if (int n = GetParams(argc, argv, "Join"); n >= 0) {
        if (n != 2) {
            return CommandLineError("Join");
        }
        JoinViaCmdLine_Params(CmdParams[0], CmdParams[1]);
        JoinViaCmdLine = 1;
    }
    if (int n = GetParams(argc, argv, "Psw"); n >= 0) {
        if (n != 1) {
            return CommandLineError("Psw");
        }
        NetPasswordFromCmdLine(CmdParams[0]);
    }
    return 1;
}

int Game_SimTicks(int32_t n, void (*afterMoves)()) {
    Light_SomeTimePassed(n);
    int pain = 0;
    for (int32_t i = 0; i < n; i++) {
        SimTickCount++;
        if (SimTickCount == kFirstTick || SimTickCount % kTracedTicks == 0) {
            TraceTick();
        }
        // Before anything moves: a storm's strike belongs to the tick after its point was chosen,
        // not to the frame that happens to follow.
        if (Lightning_StrikeChosen() > 0) {
            Win32_Trace("world: lightning strikes at tick %d", SimTickCount);
        }
        if (MissionWaterMoves()) {
            WaterUpDown();
        }
        Hero_ClearTickCounters();
        AI_Repairing_ResendAmmo_Detect();
        MoveWeapons();
        MoveObjects();
        if (afterMoves != nullptr) {
            afterMoves();
        }
        pain = std::max(pain, Hero_TickPain());
        RecomputeCamPos();
        if (LeaveMission) {
            break;
        }
    }
    return pain;
}
