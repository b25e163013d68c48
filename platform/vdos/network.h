// The machine's network services: the IPX driver (INT 2Fh 7A00h, INT 7Ah) carried as UDP
// datagrams through the same tunnel as the Windows builds' IPX sockets, and the host's UDP
// service (the D8CDh entry point found through INT 2Fh 1684h). Tests may put an in-process hub
// in place of the host's sockets and be the peer themselves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vdos {

struct NetworkConfig {
    bool ipx = false; // the IPX driver answers
    bool udp = false; // the UDP service's entry point exists
    bool hub = false; // datagrams go to and come from the test hub, never to the host's network
    // The IPX network number this machine is on (most significant byte first).
    uint32_t ipxNetwork = 0;
    // Besides the tunnel port at the broadcast address (KUV_NET_BROADCAST, KUV_IPX_TUNNEL_PORT),
    // an IPX broadcast goes to these UDP ports on 127.0.0.1.
    std::vector<uint16_t> ipxPeers;
};

// Sizes of the IPX datagram: the 30-byte header and at most 546 bytes of data.
inline constexpr uint32_t IPX_HEADER = 30;
inline constexpr uint32_t IPX_MAX_PACKET = 576;
// The UDP service: the longest datagram it takes, and the packet area's datagram offset.
inline constexpr uint32_t UDPSVC_MAX_DATAGRAM = 511;
inline constexpr uint32_t UDPSVC_DATAGRAM_AT = 14;
inline constexpr uint16_t UDPSVC_DEVICE = 0xD8CD;

namespace test {

// A datagram that crossed the hub: IPX ones are whole IPX datagrams (header and data), UDP ones
// the service's datagrams. ip and port: where it went (sent) or where it came from (delivered).
struct HubDatagram {
    bool ipx = false;
    uint32_t ip = 0;
    uint16_t port = 0;
    std::vector<uint8_t> bytes;
};
// What the machine sent through the hub since the last call.
std::vector<HubDatagram> HubTake();
// Delivers a datagram at the next poll point as if it came from ip:port (a temporary is taken
// over, not copied).
void HubDeliver(const HubDatagram& datagram);
void HubDeliver(HubDatagram&& datagram);
// The next count sends fail (IPX completion FFh; the UDP service drops them).
void HubFailSends(int count);
// The UDP port the hub reports for the machine's IPX sockets and UDP service (its "own" node).
inline constexpr uint16_t HUB_OWN_PORT = 0x7A7A;

} // namespace test
} // namespace vdos
