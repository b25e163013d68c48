// The impairing relay as a program of its own, for runs of several programs:
//   netrelay FRONT_PORT SERVER_PORT DROP HOLD DUP [SEED]
// relays one client's datagrams on 127.0.0.1:FRONT_PORT to the server's port and back, losing,
// holding back (reordering) and duplicating the shares given in percent. It prints its counts
// every five seconds and once more when SIGTERM or SIGINT ends it.
#include "tests/net/netproxy.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void Relay_OnSignal(int) {
    g_stop = 1;
}

void Relay_Print(const Proxy& p) {
    std::printf("relay: passed %d dropped %d duplicated %d reordered %d\n", p.passed.load(), p.dropped.load(),
                p.duplicated.load(), p.reordered.load());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: netrelay FRONT_PORT SERVER_PORT DROP HOLD DUP [SEED]\n");
        return 2;
    }
    const ProxyShares shares{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
    const uint32_t seed = argc > 6 ? uint32_t(std::strtoul(argv[6], nullptr, 10)) : 12345;
    std::signal(SIGTERM, Relay_OnSignal);
    std::signal(SIGINT, Relay_OnSignal);
    Proxy proxy(uint16_t(std::atoi(argv[1])), uint16_t(std::atoi(argv[2])), shares, seed);
    if (proxy.front == ws::INVALID_SOCKET) {
        std::fprintf(stderr, "netrelay: port %s is taken\n", argv[1]);
        return 3;
    }
    std::printf("relay: ready\n");
    std::fflush(stdout);
    int tenths = 0;
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (++tenths % 50 == 0) {
            Relay_Print(proxy);
        }
    }
    Relay_Print(proxy);
    return 0;
}
