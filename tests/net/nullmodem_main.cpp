// nullmodem: makes two ptys joined like a null-modem cable and prints their names, so that two
// programs on this machine can play over "serial ports" (KUV_COM1=<first> for one, KUV_COM1=<second>
// for the other). Relays until SIGINT, SIGTERM or SIGHUP, or until its standard input closes when
// that is a pipe or a socket (a script holding the other end). A terminal is never read: a job
// reading its terminal from the background of a shell is stopped, and the cable with it.
#include "tests/net/nullmodem.h"

#include <csignal>
#include <cstdio>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void Stop(int) {
    g_stop = 1;
}

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The signals that end the relay are caught, and blocked outside the wait so that none slips in
// between a look at the flag and the wait. Returns the mask to wait with.
sigset_t CatchEndSignals() {
    struct sigaction a {};
    a.sa_handler = Stop;
    sigemptyset(&a.sa_mask);
    sigset_t ends;
    sigemptyset(&ends);
    for (int s : kEndSignals) {
        sigaction(s, &a, nullptr);
        sigaddset(&ends, s);
    }
    sigset_t open;
    sigprocmask(SIG_BLOCK, &ends, &open);
    for (int s : kEndSignals) {
        sigdelset(&open, s);
    }
    return open;
}

bool InputIsAChannel() {
    struct stat st {};
    return fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Waits for an end signal or, when watched, the end of the standard input (what comes through
// it meanwhile is read and dropped).
void WaitForEnd(bool watchInput, const sigset_t& open) {
    while (!g_stop) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (ppoll(&in, watchInput ? 1 : 0, nullptr, &open) <= 0) {
            continue; // a signal: the loop looks at the flag
        }
        char drop[256];
        if ((in.revents & (POLLERR | POLLNVAL)) != 0 || read(STDIN_FILENO, drop, sizeof drop) <= 0) {
            return;
        }
    }
}

} // namespace

int main() {
    // its one line of names is written even when the terminal stops background writers
    std::signal(SIGTTOU, SIG_IGN);
    const sigset_t open = CatchEndSignals();
    NullModem relay;
    if (!relay.Start()) {
        std::fprintf(stderr, "nullmodem: no ptys on this system\n");
        return 1;
    }
    std::printf("%s %s\n", relay.slave[0].c_str(), relay.slave[1].c_str());
    std::fflush(stdout);
    WaitForEnd(InputIsAChannel(), open);
    relay.Stop();
    return 0;
}
