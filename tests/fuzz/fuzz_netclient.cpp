// Game messages from a server, fed to the client step of a running game, to the connection's wait
// for the world, and to the search's list of found servers.
//
// Input: a flags byte, then records {type selector, length, body}. Each record goes into the
// client's in-queue as the transport would deliver it (fixed-length types at their length).
#include "base/sfs.h"
#include "menus/shared/menuscreens.h"
#include "net/testlink/memlink.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "netgame/netmsg.h"
#include "netgame/netsmooth.h"
#include "render/2d/screen.h"
#include "shell/core/msglog.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/services.h"
#include "tools/mkdata/texts.h"
#include "world/core/networld.h"
#include "world/core/objects.h"
#include "world/hero/hero.h"
#include "world/hero/player.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// What a server can make the client's in-queue hold: the game's types and the transport's notes.
constexpr uint8_t kTypes[] = {0,  1,  5,  15, 16, 17, 18, 19, 20,  21,  22,  23,  24,  25, 26,
                              27, 28, 33, 33, 33, 24, 27, 26, 242, 243, 245, 248, 249, 250};

struct Setup {
    std::atomic<uint32_t> ticks{1};
    MemLink* link = MemLink_New(MemLinkParams{}, &ticks);
    Setup() {
        // the map list, read once from a folder of its own (the fuzzer's folder stays current)
        char dir[] = "/tmp/fuzz_netclient.XXXXXX";
        char here[4096];
        if (getcwd(here, sizeof here) == nullptr || mkdtemp(dir) == nullptr || chdir(dir) != 0) {
            std::abort();
        }
        const std::string list = Mk_NetMissionList();
        std::FILE* f = std::fopen("MisNet_R.txt", "wb");
        std::fwrite(list.data(), 1, list.size(), f);
        std::fclose(f);
        SFS_Begin();
        LoadAndPrepareNetMissions();
        std::remove("MisNet_R.txt");
        if (chdir(here) != 0 || rmdir(dir) != 0) {
            std::abort();
        }
        Services_Start();
        Scr.viewWidth = 320;
        Scr.viewHeight = 200;
    }
};

Setup& Once() {
    static Setup* s = new Setup();
    return *s;
}

// A fresh client taken in by a server as slot 2, in a loaded network mission.
NetContext* NewClient(Setup& s) {
    NetContext* ctx = Net_NewContext();
    Net_SetContext(ctx);
    NetGame_Begin(16, &s.ticks);
    MemLink_Install(s.link, NetDrv_UDP, 100, 1);
    Net_ExecCmd(NetCmd_Client, NetDrv_UDP);
    ClientTakeAccept(2, 0, "host", "Hills", 1, 16, MemLink_Address(1));
    Net_SetLevelName("Hills");
    GameState = GS_NETGAME;
    ClearAllObjects();
    SoulCount = 0;
    NetCli_ClearPlayers();
    NetCliWorld = NetCliWorldState{};
    NetCliWorld.bagCount = 16;
    LocalBirthRequest = 0;
    NET_InitPlayers();
    for (int i = 0; i < kNetPlayers; i++) {
        RemotePlrPos_Reset(i, 0, 0, 0, 0, 0, 0);
    }
    Msg_Done();
    return ctx;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& s = Once();
    if (size < 1) {
        return 0;
    }
    NetContext* client = NewClient(s);
    NetTypeMsg a[256], b[256];
    SetTypeMsgs(a, b);
    const uint8_t flags = data[0];
    size_t at = 1;
    Init_SearchForServersUDP(21000);
    uint8_t body[kNetMaxPayload];
    while (at + 2 <= size) {
        const int type = kTypes[data[at] % sizeof kTypes];
        int length = type < 242 && b[type].flags != -1 && b[type].length != 0 ? b[type].length : data[at + 1];
        at += 2;
        if (type == 243) {
            length = 58;
        } else if (type >= 245) {
            length = type == 248 || type == 249 ? 1 : 0;
        }
        std::memset(body, 0, sizeof body);
        const size_t take = std::min(size - at, size_t(length));
        std::memcpy(body, data + at, take);
        at += take;
        if (type == 243) {
            TryToAddAFoundServer(body, length);
            continue;
        }
        NetQueue_Put(&client->clientQ, 0, type, int32_t(s.ticks.load()), body, length);
        s.ticks++;
        if (flags & 1) {
            NetConnectStep = 4;
            ConnectToServer_WaitStart();
        } else if (NetCli_ClientStep(0) != 1 && (flags & 2)) {
            break;
        }
    }
    NetCli_ClientStep(0);
    SetResultRatingTable();
    Net_SetContext(nullptr);
    Net_DeleteContext(client);
    return 0;
}
