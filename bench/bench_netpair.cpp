// Guaranteed messages between two processes over UDP loopback: sent one way, or one way and echoed
// back, for several body sizes. Prints messages per second each way, the 99th-percentile delivery
// time and the longest pause between two deliveries, both in ticks. As in a game, both ends also
// send an ordinary message with their player's state every tick.
//   bench_netpair [TICK_MS [SECONDS [SIZE...]]]   the measuring end; starts the other as a child
//   bench_netpair serve PORT SIZE TICK_MS          the serving end
// Each size is one session: SECONDS one way, then SECONDS with every message echoed back, so that
// both figures share the session's tick phase between the two processes.
#include "net/net.h"

#include "common/bytes.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

enum : uint8_t { T_Msg = 1, T_Done = 2, T_State = 3 };
enum : uint8_t { kOneWay = 1, kTwoWay = 2 }; // a message's phase, its fifth byte
constexpr int kLimitMs = 60000;              // no single run may take longer
constexpr int kHeader = 3;                   // type and two length bytes of a variable-length message

void Types(NetTypeMsg* a, NetTypeMsg* b) {
    for (NetTypeMsg* t : {a, b}) {
        t[T_Msg] = NetTypeMsg{NTF_Guaranteed | NTF_VarLength, 0};
        t[T_Done] = NetTypeMsg{NTF_Guaranteed, 4};
        t[T_State] = NetTypeMsg{3, 8};
    }
}

// The game's tick counter, advancing with the real clock at a chosen tick length; a value the
// transport sets becomes the new base.
std::atomic<uint32_t> g_ticks{0};
int64_t g_tickUs = 10000;
int64_t g_base = 0;
const auto g_start = std::chrono::steady_clock::now();

int64_t ElapsedUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - g_start)
        .count();
}
int64_t ElapsedMs() {
    return ElapsedUs() / 1000;
}
void Tick() {
    g_ticks = uint32_t(g_base + ElapsedUs() / g_tickUs);
}
void SetTicks(uint32_t v) {
    g_base = int64_t(v) - ElapsedUs() / g_tickUs;
    g_ticks = v;
}
// One frame: the player's state once a tick, then the transport's step.
void Step() {
    static uint32_t stateSent = 0;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    Tick();
    if (g_ticks != stateSent && (Net_State() == NetRole_Client || Net_State() == NetRole_ServerOnly)) {
        stateSent = g_ticks;
        const uint8_t state[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        Net_State() == NetRole_Client ? NetC_Put(T_State, 0, state, 8) : NetS_Put(255, T_State, 0, state, 8);
    }
    Net_Exec();
}

// Delivery times and the pauses between deliveries of one direction.
struct Flow {
    std::vector<int32_t> latency;
    int64_t firstMs = -1, lastMs = -1;
    uint32_t lastTick = 0;
    int32_t maxGap = 0;

    void Delivered(uint32_t stamp) {
        const uint32_t now = g_ticks;
        if (!latency.empty()) {
            maxGap = std::max(maxGap, int32_t(now - lastTick));
        } else {
            firstMs = ElapsedMs();
        }
        lastMs = ElapsedMs();
        lastTick = now;
        latency.push_back(int32_t(now - stamp));
    }
    double PerSecond() const {
        const int64_t ms = lastMs - firstMs;
        return ms > 0 ? double(latency.size() - 1) * 1000.0 / double(ms) : 0.0;
    }
    int32_t P99() {
        if (latency.empty()) {
            return -1;
        }
        std::sort(latency.begin(), latency.end());
        return latency[std::min(latency.size() - 1, latency.size() * 99 / 100)];
    }
};

// The serving end: counts what arrives in each phase and, in the two-way phase, sends every
// message back.
int Serve(uint16_t port, int size) {
    Net_GetInit()->udpServerPort = port;
    if (!Net_ExecCmd(NetCmd_ServerOnly, NetDrv_UDP)) {
        std::printf("failed\n");
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::array<Flow, 3> in;
    std::deque<std::vector<uint8_t>> backlog;
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    bool done = false;
    while (!done && ElapsedMs() < kLimitMs) {
        Step();
        while (NetS_Get(&h, buf.data(), int(buf.size()))) {
            if (h.type == T_Msg && h.length >= 8) {
                const uint8_t phase = buf[4] == kTwoWay ? kTwoWay : kOneWay;
                in[phase].Delivered(GetU32(buf.data()));
                if (phase == kTwoWay) {
                    backlog.emplace_back(buf.begin(), buf.begin() + h.length);
                }
            } else if (h.type == T_Done) {
                done = true;
            }
        }
        while (!backlog.empty() && NetS_GPutFreeLen(0) >= size + kHeader) {
            NetS_Put(0, T_Msg, 0, backlog.front().data(), int(backlog.front().size()));
            backlog.pop_front();
        }
    }
    for (int phase : {kOneWay, kTwoWay}) {
        Flow& f = in[size_t(phase)];
        std::printf("result %d %.1f %d %d\n", phase, f.PerSecond(), f.P99(), f.maxGap);
    }
    std::fflush(stdout);
    // the measuring end leaves first, once it has seen its last message confirmed
    const int64_t until = ElapsedMs() + 3000;
    bool left = false;
    while (!left && ElapsedMs() < until) {
        Step();
        while (NetS_Get(&h, buf.data(), int(buf.size()))) {
            left = left || h.type == NetMsg_ClientLeft;
        }
    }
    Net_ExecCmd(NetCmd_End, 0);
    for (int i = 0; i < 200 && Net_State() != NetRole_None; i++) {
        Step();
    }
    return done ? 0 : 2;
}

// One session's figures: the one-way phase, then the two-way phase (there and back).
struct Run {
    int size = 16;
    double oneWay = 0, there = 0, back = 0;
    int p99One = -1, p99There = -1, p99Back = -1;
    int gapOne = -1, gapThere = -1, gapBack = -1;
};

bool WaitSynced() {
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    const int64_t until = ElapsedMs() + 10000;
    while (ElapsedMs() < until && Net_State() != NetRole_None) {
        Step();
        while (NetC_Get(&h, buf.data(), int(buf.size()))) {
            if (h.type == NetMsg_TimeSynced) {
                return true;
            }
        }
    }
    return false;
}

// The measuring end: connects, sends one way for `seconds`, then for as long again with every
// message coming back, then asks the server for what it saw.
bool Measure(Run& r, uint16_t port, int seconds, FILE* child) {
    NetInit* init = Net_GetInit();
    init->udpServerPort = port;
    std::snprintf(init->udpServerHost.data(), init->udpServerHost.size(), "127.0.0.1");
    if (!Net_ExecCmd(NetCmd_Client, NetDrv_UDP) || !WaitSynced()) {
        return false;
    }
    Flow back;
    std::vector<uint8_t> body(size_t(r.size), 0x5A), buf(600);
    NetMsgHeader h;
    const int64_t twoWayFrom = ElapsedMs() + seconds * 1000;
    const int64_t end = twoWayFrom + seconds * 1000;
    bool doneSent = false, doneConfirmed = false;
    const int64_t limit = ElapsedMs() + kLimitMs;
    while (!doneConfirmed && ElapsedMs() < limit && Net_State() == NetRole_Client) {
        Step();
        while (NetC_Get(&h, buf.data(), int(buf.size()))) {
            if (h.type == T_Msg && h.length >= 8) {
                back.Delivered(GetU32(buf.data()));
            } else if (h.type == NetMsg_Delivered && h.length >= 1 && buf[0] == T_Done) {
                doneConfirmed = true;
            }
        }
        if (ElapsedMs() < end) {
            body[4] = ElapsedMs() < twoWayFrom ? kOneWay : kTwoWay;
            while (NetC_GPutFreeLen() >= r.size + kHeader) {
                PutU32(body.data(), g_ticks);
                NetC_Put(T_Msg, 0, body.data(), r.size);
            }
        } else if (!doneSent) {
            uint8_t word[4] = {};
            doneSent = NetC_Put(T_Done, 0, word, 4) != 0;
        }
    }
    if (!doneConfirmed) {
        std::printf("  the run did not end: state %d, last result %d\n", Net_State(), Net_LastResult());
    }
    char line[160] = {};
    int phase = 0, p99 = 0, gap = 0;
    double rate = 0;
    while (std::fgets(line, sizeof(line), child)) {
        if (std::sscanf(line, "result %d %lf %d %d", &phase, &rate, &p99, &gap) != 4) {
            continue;
        }
        (phase == kOneWay ? r.oneWay : r.there) = rate;
        (phase == kOneWay ? r.p99One : r.p99There) = p99;
        (phase == kOneWay ? r.gapOne : r.gapThere) = gap;
    }
    r.back = back.PerSecond();
    r.p99Back = back.P99();
    r.gapBack = back.latency.empty() ? -1 : back.maxGap;
    Net_ExecCmd(NetCmd_End, 0);
    for (int i = 0; i < 200 && Net_State() != NetRole_None; i++) {
        Step();
    }
    return doneConfirmed;
}

// Starts the serving end on a port derived from the process id (another port when that one is
// taken) and measures against it.
bool RunOne(Run& r, int tickMs, int seconds, uint16_t* port) {
    for (int attempt = 0; attempt < 8; attempt++) {
        *port = uint16_t(*port + 2);
        char cmd[256];
        std::snprintf(cmd, sizeof(cmd), "/proc/%d/exe serve %u %d %d", int(getpid()), unsigned(*port), r.size,
                      tickMs);
        FILE* child = popen(cmd, "r");
        if (!child) {
            return false;
        }
        char line[64] = {};
        if (!std::fgets(line, sizeof(line), child) || std::strncmp(line, "ready", 5) != 0) {
            pclose(child);
            continue;
        }
        const bool ok = Measure(r, *port, seconds, child);
        pclose(child);
        return ok;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool serve = argc >= 5 && std::strcmp(argv[1], "serve") == 0;
    const int tickMs = serve ? std::atoi(argv[4]) : (argc >= 2 ? std::atoi(argv[1]) : 10);
    g_tickUs = std::max(1, tickMs) * 1000;
    Tick();
    if (!Net_Begin(16, &g_ticks, 100, "K.U.V.", Types)) {
        return 1;
    }
    Net_SetTickSetter(SetTicks);
    if (serve) {
        return Serve(uint16_t(std::atoi(argv[2])), std::atoi(argv[3]));
    }
    const int seconds = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<int> sizes;
    for (int i = 3; i < argc; i++) {
        sizes.push_back(std::clamp(std::atoi(argv[i]), 8, 497));
    }
    if (sizes.empty()) {
        sizes = {16, 100, 497};
    }
    uint16_t port = uint16_t(20000 + (getpid() * 37) % 20000);
    std::printf("tick %d ms, %d s one way then %d s both ways in one session; resend time 12 ticks\n", tickMs,
                seconds, seconds);
    std::printf("%5s %11s %11s %11s %7s %9s %9s %9s %8s %8s %8s\n", "size", "one-way/s", "there/s", "back/s",
                "ratio", "p99 one", "p99 there", "p99 back", "gap one", "gap there", "gap back");
    bool allOk = true;
    for (int size : sizes) {
        Run r{.size = size};
        if (!RunOne(r, tickMs, seconds, &port)) {
            std::printf("%5d  failed\n", size);
            allOk = false;
            continue;
        }
        const double ratio = r.oneWay > 0 ? 100.0 * std::min(r.there, r.back) / r.oneWay : 0.0;
        std::printf("%5d %11.0f %11.0f %11.0f %6.0f%% %9d %9d %9d %8d %8d %8d\n", size, r.oneWay, r.there,
                    r.back, ratio, r.p99One, r.p99There, r.p99Back, r.gapOne, r.gapThere, r.gapBack);
    }
    return allOk ? 0 : 1;
}
