// Arbitrary datagrams fed to a DOS-form server's IPX and UDP drivers through the virtual DOS
// machine's hub, from its connected clients' addresses or from strangers. Each input gets a fresh
// machine and a fresh transport context.
#include "common/bytes.h"
#include "dos/netdos.h"
#include "net/net.h"
#include "platform/vdos/network.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"
#include "tests/fuzz/fuzz_limits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Records of up to 257 bytes: a session's worth of short datagrams, or a dozen long ones.
constexpr size_t kMaxInput = 4096;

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

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint16_t kIpxClientPort = 0x1111, kUdpClientPort = 9, kStrangerPort = 13;
constexpr uint16_t kIpxClientSocket = 0x4001;
constexpr size_t kIpxPrefix = 30; // the IPX header in front of an IPX record

NetAddress IpxClientAddress() {
    NetAddress a;
    const uint8_t node[6] = {0x7F, 0, 0, 1, uint8_t(kIpxClientPort >> 8), uint8_t(kIpxClientPort)};
    std::memcpy(a.b.data(), node, 6);
    std::memcpy(a.b.data() + 10, node, 6);
    a.b[16] = uint8_t(kIpxClientSocket >> 8);
    a.b[17] = uint8_t(kIpxClientSocket);
    return a;
}

void Drain() {
    NetMsgHeader h;
    std::array<uint8_t, 600> buf;
    while (NetS_Get(&h, buf.data(), int(buf.size())) || NetC_Get(&h, buf.data(), int(buf.size()))) {
    }
}

} // namespace

// Input: records of a flag byte, a length byte and that many bytes. Flag bit 0: IPX (else UDP);
// bit 1: from the client's address (else a stranger's); bit 2: a datagram header with the
// client's finger goes in front; bit 3: the header carries the base finger instead; bit 4 (IPX):
// the IPX header's length field is the record's first two bytes. A step runs after each record.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    std::atomic<uint32_t> ticks{100};
    vdos::Config config;
    config.manualClock = true;
    config.headless = true;
    config.network = vdos::NetworkConfig{.ipx = true, .udp = true, .hub = true};
    config.video.videoMemory = 256u << 10; // nothing here draws, and a boot clears it all
    vdos::Boot(config);
    vdos::test::SetIdleStepUs(1000);
    NetContext* ctx = Net_NewContext();
    Net_SetContext(ctx);
    Net_SetDriverSet(NetDos_Drivers());
    Net_Begin(16, &ticks, 100, "K.U.V.", FuzzTypes);
    Net_ExecCmd(NetCmd_Server, NetDrv_IPX | NetDrv_UDP);
    NetDriver* ipx = NetDrv_ByBit(NetDrv_IPX);
    NetDriver* udp = NetDrv_ByBit(NetDrv_UDP);
    const int ipxSlot = ConnectAcceptClient(ipx, IpxClientAddress());
    const int udpSlot = ConnectAcceptClient(udp, NetUDP_Address(kLoopback, kUdpClientPort));
    size_t pos = 0;
    while (pos + 2 <= size && Net_State() != NetRole_None) {
        const uint8_t flags = data[pos];
        const size_t n = std::min<size_t>(data[pos + 1], size - pos - 2);
        const uint8_t* body = data + pos + 2;
        pos += 2 + n;
        const bool isIpx = flags & 1, fromClient = flags & 2;
        const int slot = isIpx ? ipxSlot : udpSlot;
        const uint32_t finger =
            (flags & 8) ? ctx->baseFinger : (slot > 0 ? ctx->clients[size_t(slot)].finger : 0);
        // Built on the stack and handed over in one piece: one allocation per record.
        std::array<uint8_t, kIpxPrefix + kNetIpxHeader + 255> datagram{};
        size_t length = 0;
        if (isIpx) {
            const uint16_t socket = Net_GetInit()->ipxServerSocket;
            datagram[16] = uint8_t(socket >> 8);
            datagram[17] = uint8_t(socket);
            datagram[28] = uint8_t(kIpxClientSocket >> 8);
            datagram[29] = uint8_t(kIpxClientSocket);
            length = kIpxPrefix;
        }
        if (flags & 0x0C) {
            uint8_t* header = datagram.data() + length;
            if (isIpx) {
                NetIPX_WriteHeader(header, n > 0 ? body[0] : 0, finger, 0, 0);
            } else {
                NetUDP_WriteHeader(header, n > 0 ? body[0] : 0, finger, 0, 0);
            }
            length += isIpx ? kNetIpxHeader : kNetUdpHeader;
        }
        std::memcpy(datagram.data() + length, body, n);
        length += n;
        if (isIpx) {
            const size_t field = (flags & 0x10) && n >= 2 ? size_t(body[0] << 8 | body[1]) : length;
            datagram[2] = uint8_t(field >> 8);
            datagram[3] = uint8_t(field);
        }
        const uint16_t port = fromClient ? (isIpx ? kIpxClientPort : kUdpClientPort) : kStrangerPort;
        vdos::test::HubDeliver(vdos::test::HubDatagram{
            .ipx = isIpx,
            .ip = kLoopback,
            .port = port,
            .bytes = std::vector<uint8_t>(datagram.begin(), datagram.begin() + ptrdiff_t(length))});
        vdos::Idle();
        ticks += 1 + (flags >> 5);
        Net_Exec();
        Drain();
        vdos::test::HubTake();
    }
    Net_DeleteContext(ctx);
    Net_SetContext(nullptr);
    vdos::Shutdown();
    return 0;
}
