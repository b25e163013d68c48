// One end of a two-process session over a serial port (COM1; the line comes from KUV_COM1):
//   serpeer server COUNT
//   serpeer client COUNT
// The client sends COUNT numbered guaranteed messages once its clock is synchronised and waits
// for the server's word that all arrived in order. Exit status 0 on success; the reason is
// printed otherwise. Every wait is bounded.
#include "net/net.h"

#include "common/bytes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

enum : uint8_t { T_Beat = 1, T_Number = 2, T_Done = 3 };
constexpr int kTickMs = 10; // a faster game clock: the same tick counts pass sooner
constexpr int kLimitMs = 60000;

void Types(NetTypeMsg* a, NetTypeMsg* b) {
    for (NetTypeMsg* t : {a, b}) {
        t[T_Beat] = NetTypeMsg{3, 8};
        t[T_Number] = NetTypeMsg{NTF_Guaranteed | NTF_VarLength, 0};
        t[T_Done] = NetTypeMsg{NTF_Guaranteed, 4};
    }
}

std::atomic<uint32_t> g_ticks{0};
int64_t g_offset = 0;
const auto g_start = std::chrono::steady_clock::now();

int64_t ElapsedMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start)
        .count();
}
void Tick() {
    g_ticks = uint32_t(g_offset + ElapsedMs() / kTickMs);
}
void SetTicks(uint32_t v) {
    g_offset = int64_t(v) - ElapsedMs() / kTickMs;
    g_ticks = v;
}

int Fail(const char* role, const char* why) {
    std::printf("%s: %s (last result %d, state %d)\n", role, why, Net_LastResult(), Net_State());
    return 2;
}

void Step() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Tick();
    Net_Exec();
}

// A message: its number, then bytes that the line must stuff.
int Body(uint32_t n, uint8_t* out) {
    const int length = 4 + int(n % 40);
    PutU32(out, n);
    for (int i = 4; i < length; i++) {
        out[i] = (i % 2) ? 0x70 : 0x00;
    }
    return length;
}

int Server(uint32_t count) {
    if (!Net_ExecCmd(NetCmd_ServerOnly, NetDrv_COM1)) {
        return Fail("server", "cannot open COM1");
    }
    // a test that tries the port from a second program waits for this line
    std::printf("server: COM1 open\n");
    uint32_t next = 0;
    bool done = false;
    int64_t doneAt = 0;
    NetMsgHeader h;
    uint8_t buf[600], want[64];
    while (ElapsedMs() < kLimitMs) {
        Step();
        NetS_Put(255, T_Beat, 0, "beatbeat", 8);
        while (NetS_Get(&h, buf, sizeof(buf))) {
            if (h.type == T_Number) {
                const int length = Body(next, want);
                if (h.length != length || std::memcmp(buf, want, size_t(length)) != 0) {
                    std::printf("server: message %u arrived where %u was due\n", GetU32(buf), next);
                    return 2;
                }
                next++;
            } else if ((h.type == NetMsg_ClientLeft || h.type == NetMsg_LinkError) && !done) {
                return Fail("server", "the client left early");
            }
        }
        if (!done && next == count) {
            uint8_t body[4];
            PutU32(body, next);
            done = NetS_Put(0, T_Done, 0, body, 4) != 0;
            doneAt = ElapsedMs();
        }
        if (done && ElapsedMs() - doneAt > 2000) {
            std::printf("server: %u messages in order\n", next);
            return 0;
        }
    }
    std::printf("server: %u messages\n", next);
    return Fail("server", "out of time");
}

int Client(uint32_t count) {
    Net_SetTickSetter(SetTicks);
    if (!Net_ExecCmd(NetCmd_Client, NetDrv_COM1)) {
        return Fail("client", "cannot open COM1");
    }
    uint32_t sent = 0;
    int synced = 0;
    NetMsgHeader h;
    uint8_t buf[600], body[64];
    while (ElapsedMs() < kLimitMs) {
        Step();
        if (Net_State() == NetRole_None) {
            return Fail("client", "the session ended");
        }
        while (NetC_Get(&h, buf, sizeof(buf))) {
            if (h.type == NetMsg_TimeSynced) {
                synced++;
            } else if (h.type == T_Done) {
                std::printf("client: server took %u messages\n", GetU32(buf));
                return GetU32(buf) == count ? 0 : Fail("client", "a wrong count");
            }
        }
        while (synced > 0 && sent < count) {
            const int length = Body(sent, body);
            if (!NetC_Put(T_Number, 0, body, length)) {
                break;
            }
            sent++;
        }
    }
    std::printf("client: sent %u, synchronised %d times\n", sent, synced);
    return Fail("client", "out of time");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: serpeer server|client COUNT   (the line: KUV_COM1)\n");
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Tick();
    if (!Net_Begin(16, &g_ticks, 100, "K.U.V.", Types)) {
        return 1;
    }
    const uint32_t count = uint32_t(std::atoi(argv[2]));
    return std::string(argv[1]) == "server" ? Server(count) : Client(count);
}
