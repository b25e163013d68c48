// The DOS builds' IPX driver (NetIPXDos_Init in dos/netdos.h): the layout of its blocks in
// conventional memory.
#pragma once
#include <cstdint>

// A block's area: the event control block, the IPX header, the datagram header and the payload.
inline constexpr uint32_t NETIPX_BLOCK_SIZE = 624;
inline constexpr uint32_t NETIPX_ECB = 40;
inline constexpr uint32_t NETIPX_HEADER = 82;
inline constexpr uint32_t NETIPX_DATAGRAM = 112;
inline constexpr uint32_t NETIPX_PAYLOAD = 124;
inline constexpr uint32_t NETIPX_IPX_HEADER = 30;
// Offsets in the event control block (the published layout, one fragment).
inline constexpr uint32_t NETIPX_ECB_IN_USE = 8;
inline constexpr uint32_t NETIPX_ECB_COMPLETION = 9;
inline constexpr uint32_t NETIPX_ECB_SOCKET = 10;
inline constexpr uint32_t NETIPX_ECB_IMMEDIATE = 28;
inline constexpr uint32_t NETIPX_ECB_FRAGMENT_COUNT = 34;
inline constexpr uint32_t NETIPX_ECB_FRAGMENT = 36;
inline constexpr uint32_t NETIPX_ECB_FRAGMENT_SIZE = 40;
static_assert(NETIPX_ECB + 42 == NETIPX_HEADER && NETIPX_HEADER + NETIPX_IPX_HEADER == NETIPX_DATAGRAM);
static_assert(NETIPX_DATAGRAM + 12 == NETIPX_PAYLOAD && NETIPX_PAYLOAD + 500 == NETIPX_BLOCK_SIZE);
