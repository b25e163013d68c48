// The DOS builds' UDP driver (NetUDPDos_Init in dos/netdos.h): the layout of its blocks in
// conventional memory and of the packet area the host's UDP service reads and writes.
#pragma once
#include <cstdint>

inline constexpr uint32_t NETUDP_BLOCK_SIZE = 565;
inline constexpr uint32_t NETUDP_AREA = 40; // the packet area in the block
// The packet area.
inline constexpr uint32_t NETUDP_LENGTH = 0; // 25 + payload (15 + payload in the short form); 0 empty
inline constexpr uint32_t NETUDP_TICKET = 4; // the send ticket, 0 once sent
inline constexpr uint32_t NETUDP_IP = 8;     // the peer (host order)
inline constexpr uint32_t NETUDP_PORT = 12;
inline constexpr uint32_t NETUDP_DATAGRAM = 14; // kind, finger, sequence, time, payload
inline constexpr uint32_t NETUDP_PAYLOAD = 25;
inline constexpr uint32_t NETUDP_SHORT_PAYLOAD = 15;
inline constexpr uint32_t NETUDP_EXCHANGE_SIZE = 1024;
inline constexpr uint32_t NETUDP_LIST_MAX = 255;
static_assert(NETUDP_AREA + NETUDP_PAYLOAD + 500 == NETUDP_BLOCK_SIZE);

// The service's functions (AX of the far call).
enum : uint16_t {
    NETUDP_OPEN = 1,
    NETUDP_SEND = 2,
    NETUDP_POST = 3,
    NETUDP_LOOK_UP = 4,
    NETUDP_CLOSE = 5,
};
