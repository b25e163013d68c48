// Shared fixtures of the transport tests.
#include "tests/net/nettest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// Fills both tables alike, so a type means the same in either direction. The number in the flags
// is the priority, as in T_Latest with 1, and variable-length types give their length as 0.
// T_GRelayBad gets no entry here.
void TestTypes(NetTypeMsg* a, NetTypeMsg* b) {
    auto both = [&](int type, int32_t flags, uint16_t length) {
        a[type] = NetTypeMsg{flags, length};
        b[type] = NetTypeMsg{flags, length};
    };
    both(T_Fixed8, 3, 8);
    both(T_GVar, NTF_Guaranteed | NTF_VarLength, 0);
    both(T_Relay, NTF_Relay | NTF_VarLength | NTF_ShortLength | 4, 0);
    both(T_GFixed, NTF_Guaranteed, 500);
    both(T_OwnTime, NTF_OwnTime | NTF_VarLength | NTF_ShortLength | 2, 0);
    both(T_Joining, NTF_ToJoining | 2, 1);
    both(T_Players, NTF_ToPlayers | 2, 1);
    both(T_NotLocal, NTF_NotLocal | 2, 1);
    both(T_Latest, NTF_LatestOnly | 1, 4);
    both(T_Front, NTF_QueueFront | 2, 2);
    both(T_Var0, NTF_VarLength, 0);
    both(T_Stale, NTF_AcceptStale | 2, 1);
    both(T_Prio, 5, 4);
    both(T_GNoConfirm, NTF_Guaranteed | NTF_NoConfirm, 2);
}

// The link reads the same counter as the contexts, so one increment in Step moves time for all of
// them.
NetWorld::NetWorld(const MemLinkParams& params) {
    link = MemLink_New(params, &ticks);
}

NetWorld::~NetWorld() {
    // The contexts were started on drivers installed from the link, so they are deleted before it.
    for (NetContext* c : clients) {
        Net_DeleteContext(c);
    }
    Net_DeleteContext(server);
    Net_SetContext(nullptr);
    MemLink_Delete(link);
}

void NetWorld::StartServer(int command, int maxClients, const NetDriver* tune) {
    server = Net_NewContext();
    // The Net_ calls below work on the current context, so it must be selected first.
    Use(server);
    ASSERT_EQ(Net_Begin(maxClients, &ticks, 100, "K.U.V.", TestTypes), 1);
    // The link's driver is installed after Net_Begin and before the command, so that the command
    // starts on it instead of on a real network.
    MemLink_Install(link, NetDrv_UDP, 1, 1, tune);
    ASSERT_EQ(Net_ExecCmd(command, NetDrv_UDP), 1) << "last result " << Net_LastResult();
}

int NetWorld::AddClient(const NetDriver* tune) {
    const int index = int(clients.size());
    // Addresses follow the order of adding: the first client gets 100, the second 101. The server
    // has 1.
    const uint16_t address = uint16_t(100 + index);
    NetContext* c = Net_NewContext();
    clients.push_back(c);
    Use(c);
    EXPECT_EQ(Net_Begin(16, &ticks, 100, "K.U.V.", TestTypes), 1);
    MemLink_Install(link, NetDrv_UDP, address, 1, tune);
    EXPECT_EQ(Net_ExecCmd(NetCmd_Client, NetDrv_UDP), 1) << "last result " << Net_LastResult();
    // The join is made by hand, without steps: the server's context accepts the address and yields
    // a slot, then the client's context is given that slot as its acceptance. The client's context
    // stays current on return.
    Use(server);
    const int slot = ConnectAcceptClient(NetDrv_ByBit(NetDrv_UDP), MemLink_Address(address));
    EXPECT_GE(slot, 0);
    slots.push_back(slot);
    Use(c);
    ClientTakeAccept(uint8_t(slot), 0, "host", "level", 1, 16, MemLink_Address(1));
    EXPECT_EQ(Net_State(), NetRole_Client);
    return index;
}

void NetWorld::Step(int n) {
    for (int i = 0; i < n; i++) {
        // Time moves before anyone runs, so the server and the clients see the same tick. The last
        // context run stays current, so callers select theirs again.
        ticks++;
        Use(server);
        Net_Exec();
        for (NetContext* c : clients) {
            Use(c);
            Net_Exec();
        }
    }
}

namespace {

// A thread's state letter from /proc: 'R' running or waiting for a processor, 'S' asleep, 'D' in
// an uninterruptible wait; 0 when the thread is gone.
char ThreadState(const char* tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", tid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) {
        return 0;
    }
    // The read left room for this terminator, which strrchr needs.
    buf[n] = 0;
    // the state follows the thread's name, which may itself hold blanks and parentheses
    const char* end = std::strrchr(buf, ')');
    // For "12 (a) b) S 1" the last parenthesis is the one before " S", so the result is 'S'.
    return end != nullptr && end[1] == ' ' ? end[2] : 0;
}

// Looks once at each other thread until a busy one turns up. Without /proc it reports true, so
// that SettleThreads ends at once instead of using up its limit. A thread that ended between the
// listing and the reading yields 0 and counts as asleep.
bool OthersAsleep() {
    const long self = ::gettid();
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) {
        return true;
    }
    bool asleep = true;
    while (const dirent* e = ::readdir(dir)) {
        // Skips the dot entries and the calling thread, which is running by definition and would
        // keep the answer false.
        if (e->d_name[0] == '.' || std::strtol(e->d_name, nullptr, 10) == self) {
            continue;
        }
        const char state = ThreadState(e->d_name);
        if (state == 'R' || state == 'D') {
            asleep = false;
            break;
        }
    }
    ::closedir(dir);
    return asleep;
}

} // namespace

void SettleThreads() {
    // Three looks in a row: one look reads the threads one after another, and a thread that
    // another one woke behind the reading is running at the next look.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A busy look starts the count again, so only three quiet looks in succession end the wait
    // early.
    for (int quiet = 0; quiet < 3 && std::chrono::steady_clock::now() < limit;) {
        if (OthersAsleep()) {
            quiet++;
        } else {
            quiet = 0;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
}
