// Our WinSock 1.1 stand-in: datagram sockets of the internet family and of the IPX family,
// the byte-order helpers, dotted-address and host-name look-up, as the network drivers use them.
// IPX sockets travel as UDP datagrams on a tunnel port (see winsock.cpp). The constants carry a
// WS_ prefix where the system's socket headers define the same names as macros.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ws {

using SOCKET = int32_t;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

constexpr int WS_AF_INET = 2;
constexpr int WS_AF_IPX = 6;
constexpr int WS_SOCK_DGRAM = 2;
constexpr int WS_IPPROTO_UDP = 17;
constexpr int NSPROTO_IPX = 1000;
constexpr int WS_SOL_SOCKET = 0xFFFF;
constexpr int WS_SO_BROADCAST = 0x0020;
constexpr int WS_SO_SNDBUF = 0x1001;
constexpr long WS_FIONBIO = 0x8004667E;
constexpr int SD_BOTH = 2;
constexpr uint32_t WS_INADDR_ANY = 0;
constexpr uint32_t WS_INADDR_NONE = 0xFFFFFFFFu;

struct WSADATA {
    uint16_t wVersion = 0, wHighVersion = 0;
};

// Internet address: port and address in network byte order.
struct SOCKADDR_IN {
    int16_t sin_family = WS_AF_INET;
    uint16_t sin_port = 0;
    uint32_t sin_addr = 0;
    uint8_t sin_zero[8] = {};
};

// IPX address: network and node numbers as bytes, the socket number in network byte order.
struct SOCKADDR_IPX {
    int16_t sa_family = WS_AF_IPX;
    uint8_t sa_netnum[4] = {};
    uint8_t sa_nodenum[6] = {};
    uint16_t sa_socket = 0;
};

// Either of the above.
struct SOCKADDR {
    int16_t sa_family = 0;
    uint8_t sa_data[14] = {};
};
static_assert(sizeof(SOCKADDR_IN) == 16 && sizeof(SOCKADDR_IPX) == 14 && sizeof(SOCKADDR) == 16);

int WSAStartup(uint16_t version, WSADATA* data); // 0 on success
int WSACleanup();
int WSAGetLastError();

SOCKET socket(int family, int type, int protocol);
int bind(SOCKET s, const void* address, int length);
int sendto(SOCKET s, const void* data, int length, int flags, const void* to, int toLength);
// Blocking unless WS_FIONBIO was set; returns 0 once the socket was shut down.
int recvfrom(SOCKET s, void* data, int length, int flags, void* from, int* fromLength);
int setsockopt(SOCKET s, int level, int name, const void* value, int length);
int ioctlsocket(SOCKET s, long command, uint32_t* argument);
// Wakes a receiver blocked on the socket.
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);

uint16_t htons(uint16_t v);
uint16_t ntohs(uint16_t v);
uint32_t htonl(uint32_t v);
uint32_t ntohl(uint32_t v);
// A dotted address in network byte order, WS_INADDR_NONE when the text is not one.
uint32_t inet_addr(const char* text);
// The first IPv4 address of a host name in network byte order; 0 when there is none.
uint32_t LookupHost(const char* name);

// Test knobs: the address that "everyone" means (default 255.255.255.255) and the UDP port
// that IPX sockets with a fixed socket number listen on (default 21300), from the
// environment variables KUV_NET_BROADCAST and KUV_IPX_TUNNEL_PORT.
uint32_t BroadcastAddress(); // host order
uint16_t IpxTunnelPort();

} // namespace ws
