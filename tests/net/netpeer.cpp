// One end of a two-process session over the real UDP or IPX driver:
//   netpeer server udp|ipx PORT COUNT
//   netpeer client udp|ipx PORT HOST-OR-IPX-TEXT COUNT
//   netpeer dosclient udp|ipx PORT HOST-OR-IPX-TEXT|search COUNT
// The client synchronises its clock, sends COUNT numbered guaranteed messages and waits for the
// server's word that all arrived in order; the server moves its clock once on the way.
// The DOS client is the DOS builds' form: their drivers on a virtual DOS machine (its IPX driver
// and UDP service on the host's sockets); "search" finds the server by an IPX search broadcast.
// Exit status 0 on success; the reason is printed otherwise. Every wait is bounded.
//   netpeer leave udp|ipx PORT return|exit|fatal
// A server (in a context of its own) and a client (in the default one) connect inside this
// process; with both sessions live the program returns from main, calls exit(0), or makes a fatal
// report. Status 3 when the port is taken.
#include "net/net.h"

#include "base/error.h"
#include "common/bytes.h"
#include "dos/netdos.h"
#include "platform/vdos/vdos.h"
#include "tests/net/portblock.h"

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
        t[T_Number] = NetTypeMsg{NTF_Guaranteed, 4};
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

// The tick counter follows the clock; a set value becomes the new base.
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

bool g_dos = false;

void Step() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (g_dos) {
        vdos::Idle(); // the DOS IPX driver fills its ECBs at the poll points
    }
    Tick();
    Net_Exec();
}

// An IPX search until a server answers: its address becomes the one to connect to.
int Search(uint8_t bit) {
    if (!Net_ExecCmd(NetCmd_Search, bit)) {
        return Fail("client", "cannot search");
    }
    NetMsgHeader h;
    uint8_t buf[600];
    while (ElapsedMs() < kLimitMs) {
        Step();
        while (NetC_Get(&h, buf, sizeof(buf))) {
            if (h.type == NetMsg_ServerInfo && h.length == 58) {
                NetInit* init = Net_GetInit();
                std::memcpy(init->serverAddress.b.data(), buf + 2, 18);
                init->addressGiven = 1;
                char text[64];
                NetDrv_ByBit(bit)->ops.ToStrAddress(&init->serverAddress, text);
                std::printf("client: the search found a server at %s\n", text + 1);
                Net_ExecCmd(NetCmd_End, 0);
                for (int i = 0; i < 10 && Net_State() != NetRole_None; i++) {
                    Step();
                }
                return Net_State() == NetRole_None ? 0 : Fail("client", "the search does not end");
            }
        }
    }
    return Fail("client", "no server answered the search");
}

int StopDriver(const char* role, uint8_t bit) {
    NetDriver* d = NetDrv_ByBit(bit);
    const auto t0 = std::chrono::steady_clock::now();
    d->life.End(d);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: driver stopped in %lld ms\n", role, static_cast<long long>(ms));
    Net_Context()->activeDrivers = 0;
    return ms < kQuickStopMs ? 0 : Fail(role, "stopping the driver took too long");
}

int Server(uint8_t bit, uint16_t port, uint32_t count) {
    NetInit* init = Net_GetInit();
    init->udpServerPort = port;
    init->ipxServerSocket = 0x5208;
    if (!Net_ExecCmd(NetCmd_ServerOnly, bit)) {
        return Fail("server", "cannot start");
    }
    uint32_t next = 0;
    int synced = 0;
    bool done = false;
    int64_t doneAt = 0;
    NetMsgHeader h;
    uint8_t buf[600];
    while (ElapsedMs() < kLimitMs) {
        Step();
        NetS_Put(255, T_Beat, 0, "beatbeat", 8);
        while (NetS_Get(&h, buf, sizeof(buf))) {
            if (h.type == NetMsg_TimeSynced && ++synced == 1) {
                const uint32_t old = g_ticks;
                SetTicks(0);
                NetS_TimerReseted(old, 0);
            } else if (h.type == T_Number) {
                const uint32_t n = GetU32(buf);
                if (n != next) {
                    std::printf("server: message %u arrived where %u was due\n", n, next);
                    return 2;
                }
                next++;
            } else if (h.type == NetMsg_ClientLeft || h.type == NetMsg_LinkError) {
                if (!done) {
                    return Fail("server", "the client left early");
                }
            }
        }
        if (!done && next > 0 && synced >= 2) {
            uint8_t body[4];
            PutU32(body, next);
            if (next == count && NetS_Put(0, T_Done, 0, body, 4)) {
                done = true;
                doneAt = ElapsedMs();
            }
        }
        if (done && ElapsedMs() - doneAt > 3000) {
            std::printf("server: %u messages in order, clock synchronised %d times\n", next, synced);
            return StopDriver("server", bit);
        }
    }
    std::printf("server: %u messages, synchronised %d times\n", next, synced);
    return Fail("server", "out of time");
}

int Client(uint8_t bit, uint16_t port, const char* host, uint32_t count) {
    NetInit* init = Net_GetInit();
    init->udpServerPort = port;
    init->ipxServerSocket = 0x5208;
    std::snprintf(init->udpServerHost.data(), init->udpServerHost.size(), "%s", host);
    std::snprintf(init->ipxServerText.data(), init->ipxServerText.size(), "%s", host);
    Net_SetTickSetter(SetTicks);
    if (std::strcmp(host, "search") == 0 && Search(bit) != 0) {
        return 2;
    }
    if (!Net_ExecCmd(NetCmd_Client, bit)) {
        return Fail("client", "cannot start");
    }
    uint32_t sent = 0;
    int synced = 0;
    NetMsgHeader h;
    uint8_t buf[600];
    while (ElapsedMs() < kLimitMs) {
        Step();
        if (Net_State() == NetRole_None) {
            return Fail("client", "the session ended");
        }
        while (NetC_Get(&h, buf, sizeof(buf))) {
            if (h.type == NetMsg_TimeSynced) {
                synced++;
            } else if (h.type == T_Done) {
                std::printf("client: server took %u messages; clock synchronised %d times\n", GetU32(buf),
                            synced);
                return synced >= 2 ? StopDriver("client", bit) : Fail("client", "no second synchronisation");
            } else if (h.type == NetMsg_Text) {
                std::printf("client: status text (%d bytes)\n", h.length);
            }
        }
        // messages go out once the first synchronisation is over, as fast as the ring takes them
        while (synced > 0 && sent < count) {
            uint8_t body[4];
            PutU32(body, sent);
            if (!NetC_Put(T_Number, 0, body, 4)) {
                break;
            }
            sent++;
        }
    }
    std::printf("client: sent %u, synchronised %d times\n", sent, synced);
    return Fail("client", "out of time");
}

NetContext* g_leaveServer = nullptr;

// Runs after the transport's own exit handler (installed later): both sessions must be over.
void CheckEnded() {
    NetContext* client = Net_SetContext(g_leaveServer);
    const int serverRole = Net_State();
    Net_SetContext(client);
    std::printf("leave: at exit the roles are %d and %d\n", serverRole, Net_State());
}

// Both ends in this process, connected and synchronised; then the program ends as asked.
int Leave(uint8_t bit, uint16_t port, const std::string& how) {
    NetContext* server = Net_NewContext();
    g_leaveServer = server;
    Net_SetContext(server);
    Net_Begin(16, &g_ticks, 100, "K.U.V.", Types);
    Net_GetInit()->udpServerPort = port;
    Net_GetInit()->ipxServerSocket = 0x5208;
    if (!Net_ExecCmd(NetCmd_ServerOnly, bit)) {
        std::printf("leave: port %u is taken\n", unsigned(port));
        return 3;
    }
    Net_SetContext(nullptr);
    NetInit* init = Net_GetInit();
    init->udpServerPort = port;
    init->ipxServerSocket = 0x5208;
    std::snprintf(init->udpServerHost.data(), init->udpServerHost.size(), "127.0.0.1");
    std::snprintf(init->ipxServerText.data(), init->ipxServerText.size(), "0:7F000001%04X#5208",
                  unsigned(port));
    Net_SetTickSetter(SetTicks);
    if (!Net_ExecCmd(NetCmd_Client, bit)) {
        return Fail("leave", "the client cannot start");
    }
    NetMsgHeader h;
    uint8_t buf[600];
    bool synced = false;
    while (!synced && ElapsedMs() < kLimitMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Tick();
        Net_SetContext(server);
        Net_Exec();
        NetS_Put(255, T_Beat, 0, "beatbeat", 8);
        while (NetS_Get(&h, buf, sizeof(buf))) {
        }
        Net_SetContext(nullptr);
        Net_Exec();
        while (NetC_Get(&h, buf, sizeof(buf))) {
            synced = synced || h.type == NetMsg_TimeSynced;
        }
    }
    if (!synced || Net_State() != NetRole_Client) {
        return Fail("leave", "no session");
    }
    std::printf("leave: both sessions live, ending by %s\n", how.c_str());
    if (how == "exit") {
        std::exit(0);
    }
    if (how == "fatal") {
        ERROR("Net: a fatal report with live sessions");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: netpeer server udp|ipx PORT COUNT | client udp|ipx PORT HOST COUNT | leave "
                     "udp|ipx PORT return|exit|fatal\n");
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string role = argv[1];
    const uint8_t bit = std::strcmp(argv[2], "ipx") == 0 ? NetDrv_IPX : NetDrv_UDP;
    const uint16_t port = uint16_t(std::atoi(argv[3]));
    Tick();
    if (role == "leave") {
        std::atexit(CheckEnded);
    }
    if (role == "dosclient") {
        vdos::Config config;
        config.headless = true;
        config.network.ipx = true;
        config.network.udp = true;
        vdos::Boot(config);
        NetDos_UseDrivers();
        g_dos = true;
    }
    if (!Net_Begin(16, &g_ticks, 100, "K.U.V.", Types)) {
        return 1;
    }
    if (role == "leave" && argc >= 5) {
        return Leave(bit, port, argv[4]);
    }
    if (role == "server" && argc >= 5) {
        return Server(bit, port, uint32_t(std::atoi(argv[4])));
    }
    if (argc < 6) {
        return 1;
    }
    return Client(bit, port, argv[4], uint32_t(std::atoi(argv[5])));
}
