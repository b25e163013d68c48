// Transport throughput and the cost of one server step with 16 clients.
#include "net/net.h"
#include "net/testlink/memlink.h"

#include "common/bytes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Both benchmarks keep the two ends of a connection in one process, joined by an in-memory link
// and a tick counter that moves only when a loop advances it. Transport calls act on the context
// set last, so each end is selected before it queues, steps or drains. The first loop alternates
// between one client and the server. The second stays on the server and injects ready-made
// datagrams in place of client steps.
enum : uint8_t { B_Fixed8 = 1, B_GVar = 2 };

void BenchTypes(NetTypeMsg* a, NetTypeMsg* b) {
    a[B_Fixed8] = b[B_Fixed8] = NetTypeMsg{3, 8};
    a[B_GVar] = b[B_GVar] = NetTypeMsg{NTF_Guaranteed | NTF_VarLength, 0};
}

struct Pair {
    std::atomic<uint32_t> ticks{100};
    MemLink* link = MemLink_New(MemLinkParams{}, &ticks);
    NetContext* server = Net_NewContext();
    std::vector<NetContext*> clients;
    std::vector<int> slots;

    // No connection request crosses the link: the server assigns a slot to link address 100 + i,
    // and the client is then told that slot directly. The context switches between those two calls
    // because each belongs to a different end.
    explicit Pair(int count) {
        Net_SetContext(server);
        Net_Begin(16, &ticks, 100, "K.U.V.", BenchTypes);
        MemLink_Install(link, NetDrv_UDP, 1, 1);
        Net_ExecCmd(NetCmd_ServerOnly, NetDrv_UDP);
        for (int i = 0; i < count; i++) {
            NetContext* c = Net_NewContext();
            clients.push_back(c);
            Net_SetContext(c);
            Net_Begin(16, &ticks, 100, "K.U.V.", BenchTypes);
            MemLink_Install(link, NetDrv_UDP, uint16_t(100 + i), 1);
            Net_ExecCmd(NetCmd_Client, NetDrv_UDP);
            Net_SetContext(server);
            slots.push_back(
                ConnectAcceptClient(NetDrv_ByBit(NetDrv_UDP), MemLink_Address(uint16_t(100 + i))));
            Net_SetContext(c);
            ClientTakeAccept(uint8_t(slots.back()), 0, "h", "l", 1, 16, MemLink_Address(1));
        }
    }
    ~Pair() {
        for (NetContext* c : clients) {
            Net_DeleteContext(c);
        }
        Net_DeleteContext(server);
        Net_SetContext(nullptr);
        MemLink_Delete(link);
    }
};

// Reads until the queue is empty, so messages of other types are removed but not counted. The
// current context must be the end that the server flag names.
int DrainCount(bool server, int type) {
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    int n = 0;
    while (server ? NetS_Get(&h, buf.data(), 600) : NetC_Get(&h, buf.data(), 600)) {
        n += h.type == type ? 1 : 0;
    }
    return n;
}

// Guaranteed messages of 100 bytes from a client to the server over a clean link.
void BM_GuaranteedMessages(benchmark::State& state) {
    Pair p(1);
    std::vector<uint8_t> body(100, 7);
    int64_t received = 0;
    for (auto _ : state) {
        Net_SetContext(p.clients[0]);
        // A 100-byte body needs 103 bytes of room, the extra three being its type and two length
        // bytes.
        while (NetC_GPutFreeLen() >= 103) {
            NetC_Put(B_GVar, 0, body.data(), 100);
        }
        p.ticks++;
        Net_Exec();
        DrainCount(false, B_GVar);
        Net_SetContext(p.server);
        Net_Exec();
        // Counting on arrival leaves out messages still under way when the run ends.
        received += DrainCount(true, B_GVar);
    }
    state.SetItemsProcessed(received);
}
BENCHMARK(BM_GuaranteedMessages);

// One server step: a block arrives from each of 16 clients, a broadcast goes to all.
void BM_ServerStep16Clients(benchmark::State& state) {
    Pair p(16);
    // the clients do not step: everything sent to them is dropped on the link
    MemLink_SetTap(
        p.link, [](void*, uint16_t from, uint16_t, const uint8_t*, size_t) { return from != 1; }, nullptr);
    Net_SetContext(p.server);
    uint16_t seq = 0;
    std::vector<uint8_t> dg(kMemLinkHeader + 9, 0);
    dg[kMemLinkHeader] = B_Fixed8;
    const uint8_t body[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
        // The 16 datagrams of a round share this number and differ only in their sender address.
        // It wraps from 65535 to 0.
        PutU16(&dg[1], seq++);
        for (int i = 0; i < 16; i++) {
            MemLink_Inject(p.link, uint16_t(100 + i), 1, dg.data(), dg.size());
        }
        // Queued before Net_Exec so that one step handles both the arrivals and the broadcast.
        NetS_Put(255, B_Fixed8, 0, body, 8);
        p.ticks++;
        Net_Exec();
        benchmark::DoNotOptimize(DrainCount(true, B_Fixed8));
    }
}
BENCHMARK(BM_ServerStep16Clients);

} // namespace

BENCHMARK_MAIN();
