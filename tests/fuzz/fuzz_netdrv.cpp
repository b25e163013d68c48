// Arbitrary datagrams and control blocks fed to a server's UDP driver, as its receiver thread
// would store them, from a connected client's address or from a stranger.
#include "net/host/netsock.h"
#include "net/net.h"
#include "tests/fuzz/fuzz_limits.h"

#include "common/bytes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Room for dozens of datagrams of the longest kind.
constexpr size_t kMaxInput = 16384;
// Enough slots for a full session; more only make every set-up slower (the server's queue grows).
constexpr int kMaxClients = 4;

void FuzzTypes(NetTypeMsg* a, NetTypeMsg* b) {
    const NetTypeMsg types[] = {
        {3, 8},
        {NTF_Guaranteed | NTF_VarLength, 0},
        {NTF_Relay | NTF_VarLength | NTF_ShortLength | 4, 0},
        {NTF_OwnTime | NTF_VarLength | NTF_ShortLength, 0},
    };
    for (int i = 0; i < 4; i++) {
        a[i] = types[i];
        b[i] = types[i];
    }
}

NetAddress Udp(uint32_t ip, uint16_t port) {
    NetAddress a;
    PutU32(a.b.data(), ip);
    PutU16(a.b.data() + 4, port);
    return a;
}

// The driver opened without its socket and threads: the harness stores the datagrams as the
// receiver thread would, and takes what is queued for sending as the sender thread would
// (Sent), so that every step sees the same driver whatever the threads' timing. The pool
// sizes are those the driver's own opening asks for.
int QuietBegin(NetDriver* d, int) {
    SockState* s = Sock(d);
    std::lock_guard guard(s->lock);
    d->sendWanted = uint16_t(d->sendWanted + 2);
    d->recvWanted = uint16_t(d->recvWanted + 4);
    NetDrvCheckPutQueue(d);
    NetDrvCheckGetQueue(d);
    s->addrState = SockAddr_Begun | SockAddr_Known;
    return 1;
}

void Sent(NetDriver* d) {
    std::lock_guard guard(Sock(d)->lock);
    for (NetBlock* b = d->sendList; b; b = b->drvNext) {
        static_cast<SockBlock*>(b)->dgLength = 0;
    }
}

// A server in role 5 with a client attached in slot 1, in a fresh context: every input meets
// the same session, so whatever it finds is found by that input alone.
struct Session {
    std::atomic<uint32_t> ticks{100};
    NetContext* server = Net_NewContext();
    const NetAddress client = Udp(0x7F000001, 9);
    const NetAddress stranger = Udp(0x7F000001, 13);

    Session() {
        Net_SetContext(server);
        Net_Begin(kMaxClients, &ticks, 100, "K.U.V.", FuzzTypes);
        NetDrv_ByBit(NetDrv_UDP)->life.Begin = QuietBegin;
        Net_ExecCmd(NetCmd_Server, NetDrv_UDP);
        ConnectAcceptClient(NetDrv_ByBit(NetDrv_UDP), client);
    }
    ~Session() {
        Net_DeleteContext(server);
        Net_SetContext(nullptr);
    }
};

void Drain() {
    static std::array<uint8_t, 600> buf;
    NetMsgHeader h;
    while (NetS_Get(&h, buf.data(), int(buf.size())) || NetC_Get(&h, buf.data(), int(buf.size()))) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    return 0;
}

// Input: records of a flag byte and a length byte and that many bytes. Flag bit 0: from the
// client's address; bit 1: an 11-byte header with the client's finger goes in front; bit 2:
// the header carries the base finger instead (a control block). A step runs after each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    Session h;
    NetDriver* d = NetDrv_ByBit(NetDrv_UDP);
    static std::vector<uint8_t> dg;
    size_t pos = 0;
    while (pos + 2 <= size) {
        const uint8_t flags = data[pos];
        size_t len = std::min<size_t>(data[pos + 1] * 2 + (flags >> 7), size - pos - 2);
        pos += 2;
        dg.clear();
        if (flags & 6) {
            dg.resize(11);
            dg[0] = len > 0 ? data[pos] : 0;
            const uint32_t finger = (flags & 4) ? h.server->baseFinger : h.server->clients[1].finger;
            PutU32(&dg[1], finger);
            PutU16(&dg[5], uint16_t(flags * 31));
            PutI32(&dg[7], int32_t(h.ticks.load()));
            if (len > 0) {
                pos++;
                len--;
            }
        }
        dg.insert(dg.end(), data + pos, data + pos + len);
        pos += len;
        NetSock_Inject(d, dg.data(), int(std::min<size_t>(dg.size(), kSockMaxDatagram + 1)),
                       (flags & 1) ? h.client : h.stranger);
        h.ticks += 2;
        Net_Exec();
        Sent(d);
        Drain();
    }
    return 0;
}
