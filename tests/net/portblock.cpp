// UDP ports for the loopback tests: blocks below the ephemeral range, one per test program,
// handed out through byte locks on a file that every test program on the machine shares.
#include "tests/net/portblock.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Above the programs' default ports (21000, 21300), below the ephemeral range (32768 on).
constexpr uint16_t kFirstPort = 24000;
constexpr int kBlocks = 250;
// Machine-wide like the ports themselves, so not under a TMPDIR of the caller's own.
constexpr const char* kLockFile = "/tmp/kuv-test-ports.lock";

bool PortFree(uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    ::close(s);
    return free;
}

bool BlockFree(uint16_t base) {
    for (int i = 0; i < kTestPortBlock; i++) {
        if (!PortFree(uint16_t(base + i))) {
            return false;
        }
    }
    return true;
}

// A record lock on the block's byte: it belongs to this process and goes with it, however it ends.
bool LockBlock(int fd, int block, short type) {
    if (fd < 0) {
        return true; // no shared file here: the check that the ports are free must do
    }
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = block;
    l.l_len = 1;
    return ::fcntl(fd, F_SETLK, &l) == 0;
}

uint16_t TakeBlock() {
    // kept open to the end: closing any descriptor of the file would drop the lock
    const int fd = ::open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::fchmod(fd, 0666); // the test programs of every user share it
    }
    for (int block = 0; block < kBlocks; block++) {
        if (!LockBlock(fd, block, F_WRLCK)) {
            continue;
        }
        const uint16_t base = uint16_t(kFirstPort + block * kTestPortBlock);
        if (BlockFree(base)) {
            return base;
        }
        LockBlock(fd, block, F_UNLCK);
    }
    return 0;
}

} // namespace

uint16_t TestPortBase() {
    static const uint16_t base = TakeBlock();
    return base;
}
