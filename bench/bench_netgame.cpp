// The serving machine's network work per game tick in a full game: the server's actions (its
// transport step, the relay of positions thinned by distance, the periodic broadcasts) and its own
// player's client step, with 15 simulated peers that each send a position every tick.
#include "net/net.h"
#include "net/testlink/memlink.h"
#include "netgame/netgame.h"
#include "netgame/netmsg.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/services.h"
#include "world/core/objects.h"
#include "world/hero/hero.h"
#include "world/hero/player.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kPeers = 15;
constexpr int32_t U = 65536;

struct Game {
    std::atomic<uint32_t> ticks{1000};
    MemLink* link = MemLink_New(MemLinkParams{}, &ticks);
    NetContext* server = Net_NewContext();
    std::vector<NetContext*> peers;
    std::vector<int> slots;

    Game() {
        Services_Start();
        Net_SetContext(server);
        NetGame_Begin(16, &ticks);
        MemLink_Install(link, NetDrv_UDP, 1, 1);
        Net_ExecCmd(NetCmd_Server, NetDrv_UDP);
        Net_SetLevelName("Hills");
        NetSrv_ServerInitPlayData(&ticks, 1, 10, 17, 0);
        // the own player, in the world of a loaded network mission
        GameState = GS_NETGAME;
        ClearAllObjects();
        NET_InitPlayers();
        Info(0, "Host", 0, 0);
        for (int i = 0; i < kPeers; i++) {
            NetContext* c = Net_NewContext();
            peers.push_back(c);
            Net_SetContext(c);
            NetGame_Begin(16, &ticks);
            MemLink_Install(link, NetDrv_UDP, uint16_t(100 + i), 1);
            Net_ExecCmd(NetCmd_Client, NetDrv_UDP);
            Net_SetContext(server);
            slots.push_back(
                ConnectAcceptClient(NetDrv_ByBit(NetDrv_UDP), MemLink_Address(uint16_t(100 + i))));
            Net_SetContext(c);
            ClientTakeAccept(uint8_t(slots.back()), 0, "h", "Hills", 1, 16, MemLink_Address(1));
            // players spread over the map: some near the host, some far
            Info(slots.back(), "Peer", PeerX(i, 0), 100 * U);
        }
        for (int t = 0; t < 20; t++) {
            PeersTick(t);
            ServerTick();
        }
    }
    ~Game() {
        for (NetContext* c : peers) {
            Net_DeleteContext(c);
        }
        Net_DeleteContext(server);
        Net_SetContext(nullptr);
        MemLink_Delete(link);
        NetCli_SetTicks(nullptr);
        ClearAllObjects();
        GameState = GS_INTRO;
    }
    static int32_t PeerX(int i, int tick) { return (40 * i + tick % 50) * U; }
    // A player's type 24 from the current context.
    static void Info(int slot, const char* name, int32_t x, int32_t y) {
        uint8_t b[kNetLenPlayerInfo] = {};
        b[0] = uint8_t(slot);
        b[1] = 1;
        b[2] = uint8_t(slot);
        std::memcpy(b + 7, name, std::strlen(name));
        PackPos(b + 23, NetPos{x, y, 10 * U, 0, 2, 0});
        NetC_Put(NetMsg_PlayerInfo, 0, b, 0);
    }
    // Every peer sends its position, steps its transport and reads what came; the positions of
    // others that reached the peers.
    int64_t PeersTick(int tick) {
        int64_t positions = 0;
        for (int i = 0; i < kPeers; i++) {
            Net_SetContext(peers[size_t(i)]);
            uint8_t p[kNetLenPos];
            PackPos(p, NetPos{PeerX(i, tick), 100 * U, 10 * U, (tick * 16) & 4095, 3, 0});
            NetC_Put(slots[size_t(i)], 0, p, 0);
            Net_Exec();
            NetMsgHeader h;
            uint8_t buf[kNetMaxPayload];
            while (NetC_Get(&h, buf, sizeof buf)) {
                positions += h.type < kNetPlayers;
            }
        }
        return positions;
    }
    // The serving machine's frame: as the game's per-frame network step does it.
    int ServerTick() {
        Net_SetContext(server);
        ticks++;
        const int s = NetSrv_ServerActions(NetRole_ServerPlaying, 1, &ticks, nullptr);
        return s == 0 ? 0 : NetCli_ClientStep(0);
    }
};

void BM_ServerTick16Players(benchmark::State& state) {
    Game g;
    int tick = 20;
    int64_t relayed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        relayed += g.PeersTick(tick++);
        state.ResumeTiming();
        if (g.ServerTick() != 1) {
            state.SkipWithError("the serving machine's step failed");
            break;
        }
    }
    int players = 0;
    for (const NetSrvPlayer& p : NetSrvPlayers) {
        players += p.state != 0;
    }
    state.counters["players"] = players;
    state.counters["relayed/tick"] = benchmark::Counter(double(relayed) / double(state.iterations()));
}
BENCHMARK(BM_ServerTick16Players)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
