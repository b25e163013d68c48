// A scripted player of a network game, for the end-to-end runs: joins a server through the game's
// own session set-up and plays its client step without a window, prints what it sees (players,
// their places, the message log, map changes, the results) and follows a script of chat lines,
// votes, moves and waits.
//
// netgamepeer DATA_DIR udp|ipx|com HOST|ADDRESS|- PORT NAME [STEP...]
// netgamepeer DATA_DIR serve-udp|serve-ipx|serve-com MAP PORT NAME [STEP...]: a server with its
// own player, which changes the map when the players vote for another.
// netgamepeer DATA_DIR search-udp|search-ipx - PORT NAME: searches the local network as the search
// screen does (KUV_NET_BROADCAST), up to a minute, until a server answers; prints each server it
// lists, "peer: found 'HOST' 'MAP' PLAYERS problem N" (N as the list's notice, 0: none), and ends
// (status 1 when none answered).
// Steps: wait:SECONDS  chat:TEXT  vote:MAP  move:SECONDS  expect:TEXT  players:N  map:MAP  leave
// change:MAP (a server changes the map by itself)
// load:SECONDS:MAP (the load runs' player: walks a circle, shoots, chats numbered lines "seq NAME N"
// and votes for MAP, printing its own place and its view of the others with the time)
// expect, players and map (the game's map is MAP) wait up to 60 s and fail the run otherwise;
// players:N:SECONDS waits up to SECONDS (a client that starts slowly, as a sanitizer's build on a busy
// machine).
// Exit status 0 when the script ended, 1 on a failure, 2 on bad arguments. SIGTERM makes the
// player leave the game in order (a server prints its step times first) and end with status 0.
#include "base/error.h"
#include "base/files.h"
#include "base/timerwin.h"
#include "common/text.h"
#include "menus/shared/menuscreens.h"
#include "net/net.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "netgame/netmsg.h"
#include "platform/sys/clock.h"
#include "render/2d/screen.h"
#include "shell/core/config.h"
#include "shell/core/msglog.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/services.h"
#include "world/core/detect.h"
#include "world/core/networld.h"
#include "world/core/objects.h"
#include "world/hero/hero.h"
#include "world/hero/player.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t U = 65536;
// The speed of the move step's walk.
constexpr int64_t kMoveUnitsPerSecond = 10;
int g_medium = 0; // 0 UDP, 1 IPX, 2 serial cable
bool g_serving = false;
std::string g_host;
int g_port = 21000;
int g_lastTail = -1; // the message log's newest entry printed
std::array<int32_t, 16> g_state{};
std::array<std::string, 16> g_name;
std::array<int32_t, 16> g_x{}, g_y{};
volatile std::sig_atomic_t g_term = 0;
std::vector<uint32_t> g_stepMicros; // the server's steps (its actions), microseconds each

void OnTerm(int) {
    g_term = 1;
}

// Milliseconds of the wall clock: the same in every process of a run and in its script's log.
int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void PrintStepTimes() {
    if (g_stepMicros.empty()) {
        return;
    }
    std::vector<uint32_t> v = g_stepMicros;
    std::sort(v.begin(), v.end());
    const auto at = [&](size_t permille) { return v[std::min(v.size() - 1, v.size() * permille / 1000)]; };
    std::printf("peer: server steps %zu median %u us p99 %u us max %u us\n", v.size(), at(500), at(990),
                v.back());
    std::fflush(stdout);
}

void Say(const char* format, const std::string& text) {
    std::printf(format, text.c_str());
    std::fflush(stdout);
}

// Prints the message log's new lines without their colour escapes. The log keeps its newest 255
// entries in a ring: the newest entry printed is remembered by its ring index.
void PrintNewLines() {
    const int tail = Msg_Tail();
    if (TotalMessages() == 0 || tail == g_lastTail) {
        return;
    }
    for (int i = g_lastTail < 0 ? Msg_Head() : (g_lastTail + 1) % MSG_ENTRIES;; i = (i + 1) % MSG_ENTRIES) {
        std::string line;
        for (const char* p = Msg_Text(i); *p; p++) {
            if (*p == 1 && p[1] != 0) {
                p++; // the colour code
            } else if (*p != 2) {
                line += *p;
            }
        }
        Say("peer: msg %s\n", line);
        if (i == tail) {
            break;
        }
    }
    g_lastTail = tail;
}

void PrintPlayers() {
    for (int i = 0; i < NET_PLAYERS; i++) {
        const NetPlayerWorld& r = NetPlayers[size_t(i)];
        // a birth may come before the player's name: a name learnt later is printed too
        if (r.state != g_state[size_t(i)] || g_name[size_t(i)] != NetCliPlayers[size_t(i)].name) {
            g_state[size_t(i)] = r.state;
            g_name[size_t(i)] = NetCliPlayers[size_t(i)].name;
            std::printf("peer: player %d '%s' state %d at %lld\n", i, NetCliPlayers[size_t(i)].name, r.state,
                        static_cast<long long>(WallMs()));
        }
        if (i != NetCli_LocalSlot() && r.state != NETPLR_EMPTY &&
            (std::abs(r.x - g_x[size_t(i)]) >= U || std::abs(r.y - g_y[size_t(i)]) >= U)) {
            g_x[size_t(i)] = r.x;
            g_y[size_t(i)] = r.y;
            std::printf("peer: pos %d %d %d\n", i, r.x >> 16, r.y >> 16);
        }
    }
    std::fflush(stdout);
}

// A network mission's world as its loading leaves it: the player objects, one birth point.
void LoadWorld() {
    GameState = GS_NETCONNECT;
    ClearAllObjects();
    Detect_ClearAll();
    SoulCount = 0;
    ResetPointsOfBirth();
    ObjectPlace place{};
    place.x = 100;
    place.y = 100;
    AddPointOfBirth(&place);
    NET_InitPlayers();
}

void Frame() {
    if (g_term) {
        PrintNewLines();
        PrintStepTimes();
        Net_Free();
        std::printf("peer: left\n");
        std::exit(0);
    }
    Sys_Sleep(10);
    PrintNewLines();
    PrintPlayers();
}

// Connects (from step 0, or from step 2 after a change of map) until the game can start.
bool Connect() {
    const uint32_t start = Sys_Milliseconds();
    while (Sys_Milliseconds() - start < 60000) {
        const int step = Step_ConnectToServer();
        if (step < 0) {
            return false;
        }
        if (step == 2) {
            LoadWorld();
        }
        if (step == 5) {
            GameState = GS_NETGAME;
            LocalBirthRequest = 1;
            Say("peer: in game %s\n", Net_LevelName());
            return true;
        }
        Frame();
    }
    return false;
}

// Starts the server (or its change of map) until its own player is in the game.
bool Serve(int changeMap) {
    const uint32_t start = Sys_Milliseconds();
    while (Sys_Milliseconds() - start < 60000) {
        const int step = Step_BeNondedServer(changeMap);
        if (step < 0) {
            return false;
        }
        if (step == 2) {
            LoadWorld();
        }
        if (step == 5) {
            GameState = GS_NETGAME;
            LocalBirthRequest = 1;
            Say("peer: serving %s\n", Net_LevelName());
            return true;
        }
        Frame();
    }
    return false;
}

// The serving machine's frame: its actions, its own player's step, the players' votes.
int ServerFrame() {
    const uint32_t passed = NetSrv_ComputeTimePassed(CurrentTick());
    const auto t0 = std::chrono::steady_clock::now();
    const int acted = NetSrv_ServerActions(NetRole_ServerPlaying, passed, pTicks, nullptr);
    if (passed > 0) { // a step of the game's clock, not a frame between two ticks
        g_stepMicros.push_back(uint32_t(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
                .count()));
    }
    if (acted == 0) {
        return 0;
    }
    const int r = NetCli_ClientStep(0);
    if (r != 1 || !NetSrv_Get_AllowVotes()) {
        return r;
    }
    NetGameDesc now{};
    StrCopyN(now.level, Net_LevelName(), sizeof now.level);
    now.skill = NetSrv_Get_SkillLevel();
    now.energy = NetSrv_Get_EnergyValue();
    now.bonusTime = NetSrv_Get_BonusRegenerationTime();
    NetGameDesc wanted{};
    char title[256], file[256];
    if (!NetSrv_PlayersWantsChanges(&now, &wanted) || !FindNetMissionByID(wanted.level, title, file)) {
        return 1;
    }
    Say("peer: players want %s\n", wanted.level);
    Init_BeNondedServerChangeMap(wanted.level, wanted.skill, wanted.energy, wanted.bonusTime,
                                 NetSrv_Get_PhoneEnabled());
    return Serve(1) ? 1 : 0;
}

// One frame of the game; false when the game has ended.
bool Play() {
    const int r = g_serving ? ServerFrame() : NetCli_ClientStep(1);
    if (r == 2) {
        Say("peer: map change %s\n", Net_LevelName());
        NetConnectStep = 2;
        if (!Connect()) {
            Say("peer: %s\n", "could not rejoin");
            return false;
        }
    } else if (r != 1) {
        SetResultRatingTable();
        std::printf("peer: disconnected\n");
        for (int row = 0; row < RatingRows(); row++) {
            const int p = RatingRowPlayer(row);
            std::printf("peer: result '%s' %d\n", NetCliPlayers[size_t(p)].name,
                        NetPlayers[size_t(p)].kills - NetPlayers[size_t(p)].deaths -
                            NetPlayers[size_t(p)].thirdScore);
        }
        return false;
    }
    Frame();
    return true;
}

bool PlayFor(uint32_t ms) {
    const uint32_t start = Sys_Milliseconds();
    while (Sys_Milliseconds() - start < ms) {
        if (!Play()) {
            return false;
        }
    }
    return true;
}

bool LogHas(const std::string& text) {
    for (int i = 0; i < TotalMessages(); i++) {
        if (std::strstr(Msg_Text(Msg_Head() + i), text.c_str()) != nullptr) {
            return true;
        }
    }
    return false;
}

int PlayersInUse() {
    int n = 0;
    for (const NetPlayerWorld& r : NetPlayers) {
        n += r.state != NETPLR_EMPTY;
    }
    return n;
}

template <typename Pred> bool PlayUntil(Pred pred, uint32_t limitMs = 60000) {
    const uint32_t start = Sys_Milliseconds();
    while (!pred()) {
        if (Sys_Milliseconds() - start > limitMs || !Play()) {
            return false;
        }
    }
    return true;
}

// The load runs' player for a time: a circle around the birth point (its own radius and start from
// the name), a shot every 3 s, a numbered chat line every 2 s and a vote every 10 s; its own
// place every 250 ms and every other player's as it sees it every 500 ms, in 1/256 units.
bool Load(uint32_t ms, const std::string& map) {
    uint32_t hash = 0;
    for (const char c : std::string(UserCfg.PlayerName)) {
        hash = hash * 31 + uint8_t(c);
    }
    const double radius = 8 + hash % 8;
    const double phase = (hash >> 3) % 360 * 3.14159265 / 180;
    const int64_t start = WallMs();
    int64_t nextSelf = start, nextView = start, nextChat = start + 1000, nextShot = start + 1500,
            nextVote = start + 5000;
    int chats = 0;
    while (WallMs() - start < int64_t(ms)) {
        const int64_t now = WallMs();
        const double a = phase + double(now % 20000) / 20000 * 2 * 3.14159265;
        HeroData.x = int32_t((100 + radius * std::cos(a)) * U);
        HeroData.y = int32_t((100 + radius * std::sin(a)) * U);
        HeroData.heading = int32_t(a / (2 * 3.14159265) * 4096 + 1024) & 4095;
        if (now >= nextSelf) {
            std::printf("peer: self %lld %d %d\n", static_cast<long long>(now), HeroData.x >> 8,
                        HeroData.y >> 8);
            nextSelf += 250;
        }
        if (now >= nextView) {
            for (int i = 0; i < NET_PLAYERS; i++) {
                const NetPlayerWorld& r = NetPlayers[size_t(i)];
                if (i != NetCli_LocalSlot() && r.state == NETPLR_ALIVE) {
                    std::printf("peer: view %lld %d %d %d %s\n", static_cast<long long>(now), i, r.x >> 8,
                                r.y >> 8, NetCliPlayers[size_t(i)].name);
                }
            }
            nextView += 500;
        }
        if (now >= nextChat) {
            const std::string line = "seq " + std::string(UserCfg.PlayerName) + " " + std::to_string(chats);
            if (SendAMessage(255, line.c_str())) {
                std::printf("peer: sent %d\n", chats++);
            }
            nextChat += 2000;
        }
        if (now >= nextShot) {
            const int32_t origin[3] = {HeroData.x, HeroData.y, HeroData.z};
            SendABullet(1, HeroData.heading, 0, origin);
            nextShot += 3000;
        }
        if (now >= nextVote) {
            SendPlayerVote(map.c_str(), 1, 10, 17);
            nextVote += 10000;
        }
        if (!Play()) {
            return false;
        }
    }
    return true;
}

// The search screen's steps until the list holds a server: the servers listed are printed.
bool Search() {
    constexpr uint32_t kSearchMs = 60000;
    if (g_medium == 1) {
        Init_SearchForServersIPX(g_port);
    } else {
        Init_SearchForServersUDP(g_port);
    }
    const uint32_t start = Sys_Milliseconds();
    bool found = false;
    while (!found && Sys_Milliseconds() - start < kSearchMs && !g_term) {
        if (Step_SearchForServers() < 0) {
            break;
        }
        found = GetNFoundServers() > 0;
        Sys_Sleep(10);
    }
    End_SearchForServers();
    for (int i = 0; i < GetNFoundServers(); i++) {
        std::printf("peer: found '%s' '%s' %s problem %d\n", GetFoundServer_SrvName(i),
                    GetFoundServer_LvlName(i), GetFoundServer_PlrNums(i), GetFoundServer_Problem(i));
    }
    std::printf("peer: %s\n", found ? "searched" : "found no server");
    std::fflush(stdout);
    return found;
}

bool RunStep(const std::string& step) {
    const size_t colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
    Say("peer: step %s\n", step);
    if (verb == "wait") {
        return PlayFor(uint32_t(std::atof(arg.c_str()) * 1000));
    }
    if (verb == "chat") {
        SendAMessage(255, arg.c_str());
        return true;
    }
    if (verb == "vote") {
        SendPlayerVote(arg.c_str(), 1, 10, 17);
        return true;
    }
    if (verb == "move") {
        // walks east by the clock, however few frames a busy machine gives it; the client step
        // sends the place
        const uint32_t start = Sys_Milliseconds();
        const int32_t x0 = HeroData.x;
        uint32_t passed = 0;
        while ((passed = Sys_Milliseconds() - start) < uint32_t(std::atof(arg.c_str()) * 1000)) {
            HeroData.x = x0 + int32_t(int64_t(passed) * kMoveUnitsPerSecond * U / 1000);
            if (!Play()) {
                return false;
            }
        }
        return true;
    }
    if (verb == "expect") {
        return PlayUntil([&] { return LogHas(arg); });
    }
    if (verb == "map") {
        return PlayUntil([&] { return Stricmp_(Net_LevelName(), arg.c_str()) == 0; });
    }
    if (verb == "players") {
        const size_t colon2 = arg.find(':');
        const int seconds = colon2 == std::string::npos ? 60 : std::atoi(arg.c_str() + colon2 + 1);
        return PlayUntil([&] { return PlayersInUse() >= std::atoi(arg.c_str()); }, uint32_t(seconds) * 1000);
    }
    if (verb == "load") {
        const size_t colon2 = arg.find(':');
        const std::string map = colon2 == std::string::npos ? Net_LevelName() : arg.substr(colon2 + 1);
        return Load(uint32_t(std::atof(arg.c_str()) * 1000), map);
    }
    if (verb == "change") {
        // the serving machine changes the map by itself, as after a vote
        if (!g_serving) {
            return false;
        }
        Init_BeNondedServerChangeMap(arg.c_str(), NetSrv_Get_SkillLevel(), NetSrv_Get_EnergyValue(),
                                     NetSrv_Get_BonusRegenerationTime(), NetSrv_Get_PhoneEnabled());
        return Serve(1);
    }
    if (verb == "leave") {
        Net_Free();
        Say("peer: %s\n", "left");
        return true;
    }
    if (verb == "play") {
        // plays until the game ends (the server goes)
        return !PlayFor(120000);
    }
    Say("peer: unknown step %s\n", step);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: netgamepeer DATA_DIR udp|ipx|com HOST PORT NAME [STEP...]\n");
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "no folder %s\n", argv[1]);
        return 2;
    }
    std::string medium = argv[2];
    std::signal(SIGTERM, OnTerm);
    g_serving = medium.rfind("serve-", 0) == 0;
    const bool searching = medium.rfind("search-", 0) == 0;
    if (g_serving || searching) {
        medium = medium.substr(medium.find('-') + 1);
    }
    g_medium = medium == "ipx" ? 1 : medium == "com" ? 2 : 0;
    g_host = argv[3];
    g_port = std::atoi(argv[4]);
    Services_Start();
    TimerWin_Begin();
    FS_Init();
    LoadAndPrepareNetMissions();
    LoadDefaultGlobalConfig();
    LoadDefaultConfig();
    StrCopyN(UserCfg.PlayerName, argv[5], sizeof UserCfg.PlayerName);
    UserCfg.PlayerColor = 9;
    UserCfg.ColorNames = 0;
    Net_Init(16, 0);
    Scr.viewWidth = 320;
    Scr.viewHeight = 200;
    Msg_Reset(0);
    GameState = GS_MENUS;
    if (const char* password = std::getenv("KUV_PEER_PASSWORD")) {
        StrCopyN(NetJoinPassword, password, sizeof NetJoinPassword);
    }
    if (searching) {
        return Search() ? 0 : 1;
    }
    if (g_serving) {
        StrCopyN(UserCfg.HostName, "PeerHost", sizeof UserCfg.HostName);
        GlobalCfg.ComPortNum = 1;
        if (g_medium == 1) {
            Init_BeNondedServerIPX(g_port, g_host.c_str(), 1, 10, 17, 0);
        } else if (g_medium == 2) {
            Init_BeNondedServerCOM(1, g_host.c_str(), 1, 10, 17, 0);
        } else {
            Init_BeNondedServerUDP(g_port, g_host.c_str(), 1, 10, 17, 0);
        }
    }
    switch (g_serving ? -1 : g_medium) {
    case -1:
        break;
    case 1:
        Init_ConnectToServerIPX(1, g_host.c_str(), g_port);
        break;
    case 2:
        GlobalCfg.ComPortNum = 1;
        Init_ConnectToServerCOM(1);
        break;
    default:
        Init_ConnectToServerUDP(1, g_host.c_str(), g_port);
        break;
    }
    HeroData.x = 100 * U;
    HeroData.y = 100 * U;
    if (!(g_serving ? Serve(0) : Connect())) {
        PrintNewLines();
        std::printf("peer: could not join\n");
        return 1;
    }
    for (int i = 6; i < argc; i++) {
        if (!RunStep(argv[i])) {
            PrintNewLines();
            Say("peer: failed at %s\n", argv[i]);
            Net_Free();
            return 1;
        }
    }
    Say("peer: %s\n", "done");
    PrintStepTimes();
    Net_Free();
    return 0;
}
