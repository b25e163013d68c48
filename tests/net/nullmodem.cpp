// The null-modem relay: two ptys, raw from the start, whose masters a thread joins.
#include "tests/net/nullmodem.h"

#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Returns the master, or -1 with nothing left open. On success the caller owns both the master and
// *keep, the slave's descriptor that holds the line open between programs.
int OpenPty(std::string* slavePath, int* keep) {
    const int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0) {
        return -1;
    }
    char name[128] = {};
    if (grantpt(m) != 0 || unlockpt(m) != 0 || ptsname_r(m, name, sizeof(name)) != 0) {
        close(m);
        return -1;
    }
    *keep = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (*keep < 0) {
        close(m);
        return -1;
    }
    // raw from the start: no byte may be taken for a line-editing or signal character
    termios t{};
    // The settings belong to the pty, not to the descriptor, so a program that opens the slave
    // later finds it raw.
    tcgetattr(*keep, &t);
    cfmakeraw(&t);
    tcsetattr(*keep, TCSANOW, &t);
    // One thread serves both directions, so a write to a full pty must return instead of blocking
    // it.
    fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
    *slavePath = name;
    return m;
}

void Relay(NullModem* n) {
    std::vector<uint8_t> pending[2]; // bytes read from master i, not yet written to the other
    uint8_t buf[4096];
    while (n->running.load()) {
        pollfd p[2];
        for (int i = 0; i < 2; i++) {
            p[i].fd = n->master[i];
            // Master i is written from the other side's bytes. POLLOUT is asked for only when some
            // wait, as a writable master would otherwise end each poll at once and spin the loop.
            p[i].events = short(POLLIN | (pending[1 - i].empty() ? 0 : POLLOUT));
            p[i].revents = 0;
        }
        // The 5 ms time-out bounds how long a cleared running flag goes unnoticed on a quiet line.
        if (poll(p, 2, 5) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; i++) {
            // The limit is tested before the read, so a buffer can reach 65535 + 4096 bytes.
            // Beyond that the data waits in the pty.
            if ((p[i].revents & POLLIN) && pending[i].size() < 65536) {
                const ssize_t r = read(n->master[i], buf, sizeof(buf));
                if (r > 0) {
                    pending[i].insert(pending[i].end(), buf, buf + r);
                }
            }
        }
        for (int i = 0; i < 2; i++) {
            auto& out = pending[1 - i];
            if (!out.empty()) {
                // A short write keeps the remainder in order, and a failed one keeps everything
                // for a later round.
                const ssize_t w = write(n->master[i], out.data(), out.size());
                if (w > 0) {
                    out.erase(out.begin(), out.begin() + w);
                }
            }
        }
    }
}

} // namespace

bool NullModem::Start() {
    for (int i = 0; i < 2; i++) {
        master[i] = OpenPty(&slave[i], &keep[i]);
        if (master[i] < 0) {
            // Closes whatever the first round opened when the second pty fails.
            Stop();
            return false;
        }
    }
    // Set before the thread starts, or Relay could see false and return at once.
    running = true;
    relay = std::thread(Relay, this);
    return true;
}

void NullModem::Stop() {
    running = false;
    if (relay.joinable()) {
        relay.join();
    }
    // Closed only after the join, as the thread uses the masters. Resetting to -1 lets the
    // destructor call Stop again after an explicit one.
    for (int i = 0; i < 2; i++) {
        for (int* fd : {&master[i], &keep[i]}) {
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        }
    }
}
