// nullmodem: makes two ptys joined like a null-modem cable and prints their names, so that two
// programs on this machine can play over "serial ports" (KUV_COM1=<first> for one, KUV_COM1=<second>
// for the other). Relays until its standard input closes or it is stopped.
#include "tests/net/nullmodem.h"

#include <csignal>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void Stop(int) {
    g_stop = 1;
}
} // namespace

int main() {
    NullModem relay;
    if (!relay.Start()) {
        std::fprintf(stderr, "nullmodem: no ptys on this system\n");
        return 1;
    }
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    std::printf("%s %s\n", relay.slave[0].c_str(), relay.slave[1].c_str());
    std::fflush(stdout);
    while (!g_stop) {
        pollfd in{0, POLLIN, 0};
        if (poll(&in, 1, 200) > 0) {
            char c;
            if (read(0, &c, 1) <= 0) {
                break;
            }
        }
    }
    relay.Stop();
    return 0;
}
