// Arbitrary datagrams and control blocks fed to a server's UDP driver, as its receiver thread
// would store them, from a connected client's address or from a stranger.
#include "net/net.h"
#include "net/netsock.h"

#include "common/bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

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

struct Harness {
    std::atomic<uint32_t> ticks{100};
    NetContext* server = Net_NewContext();
    const NetAddress client = Udp(0x7F000001, 9); // the discard port: answers go nowhere
    const NetAddress stranger = Udp(0x7F000001, 13);

    Harness() {
        Net_SetContext(server);
        Net_Begin(16, &ticks, 100, "K.U.V.", FuzzTypes);
        Net_GetInit()->udpServerPort = 0; // a port of the system's choosing
    }

    // A server in role 5 with a client attached in slot 1.
    void Ready() {
        Net_SetContext(server);
        if (Net_State() != 5) {
            Net_ExecCmd(NetCmd_End, 0);
            for (int i = 0; i < 20 && Net_State() != 0; i++) {
                Net_Exec();
            }
            Net_ExecCmd(NetCmd_Server, NetDrv_UDP);
        }
        if (server->clients[1].state == 0) {
            ConnectAcceptClient(NetDrv_ByBit(NetDrv_UDP), client);
        }
    }
};

void Drain() {
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    while (NetS_Get(&h, buf.data(), 600) || NetC_Get(&h, buf.data(), 600)) {
    }
}

} // namespace

// Input: records of a flag byte and a length byte and that many bytes. Flag bit 0: from the
// client's address; bit 1: an 11-byte header with the client's finger goes in front; bit 2:
// the header carries the base finger instead (a control block). A step runs after each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    h.Ready();
    NetDriver* d = NetDrv_ByBit(NetDrv_UDP);
    size_t pos = 0;
    while (pos + 2 <= size) {
        const uint8_t flags = data[pos];
        size_t len = std::min<size_t>(data[pos + 1] * 2 + (flags >> 7), size - pos - 2);
        pos += 2;
        std::vector<uint8_t> dg;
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
        Drain();
    }
    return 0;
}
