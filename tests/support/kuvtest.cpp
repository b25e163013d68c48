// Shared test aids.
#include "tests/support/kuvtest.h"

#include "platform/sys/clock.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// The folder name joins the process id with a random number, so test processes running at the same
// time, or two scratch folders in one process, do not share a folder. The old current folder is
// noted before the move, since the destructor has to go back to it.
ScratchDir::ScratchDir() {
    previous_ = fs::current_path();
    std::random_device rd;
    path_ =
        fs::temp_directory_path() / ("kuv-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
    fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
    // Both calls take an error code because an exception leaving a destructor would end the
    // program. The process steps out of the folder before it is removed.
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

// The name may hold subfolders, which are made as needed; an existing file is replaced whole.
void ScratchDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    fs::path p = path_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void ScratchDir::Write(const std::string& name, const std::string& text) const {
    Write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file that cannot be opened reads as empty, just like one of zero bytes.
std::vector<uint8_t> ScratchDir::Read(const std::string& name) const {
    std::ifstream f(path_ / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The signal is ignored before the limit drops, so no write can meet the limit with the default
// action in force. Only the soft limit changes: an ordinary process may raise that again up to its
// hard limit.
FileSizeLimit::FileSizeLimit(uint64_t bytes) {
    sizeSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    was_ = limit.rlim_cur;
    limit.rlim_cur = rlim_t(bytes);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(was_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, sizeSignal_);
}

namespace {
std::atomic<uint32_t> g_manualNow{0};
uint32_t ManualMs() {
    return g_manualNow.load();
}
// Sleeping moves the time on instead of blocking, modulo 2^32: from 4294967290 a sleep of 10 ends
// at 4.
void ManualSleep(uint32_t ms) {
    g_manualNow.fetch_add(ms);
}
constexpr ClockSource kManual = {.Milliseconds = ManualMs, .Sleep = ManualSleep};
} // namespace

// The time is one global shared by all instances, so it is set before the source is installed.
ManualClock::ManualClock(uint32_t start) {
    g_manualNow.store(start);
    Sys_SetClock(&kManual);
}
ManualClock::~ManualClock() {
    Sys_SetClock(nullptr);
}
void ManualClock::Set(uint32_t ms) {
    g_manualNow.store(ms);
}
void ManualClock::Advance(uint32_t ms) {
    g_manualNow.fetch_add(ms);
}
uint32_t ManualClock::Now() const {
    return g_manualNow.load();
}

testing::AssertionResult WaitUntil(const std::string& what, const std::function<bool()>& done, int seconds) {
    // a look costs little, and a rest lets the side the test waits for have the processor
    constexpr auto kRest = std::chrono::milliseconds(1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The condition is looked at before the deadline, so even a limit of 0 seconds gives it one
    // look. The deadline uses the steady clock, which a ManualClock does not hold still.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= limit) {
            return testing::AssertionFailure() << "waited " << seconds << " s for " << what;
        }
        std::this_thread::sleep_for(kRest);
    }
    return testing::AssertionSuccess();
}

namespace {
// Runs body in a child that first becomes uid and gid with the extra groups (none when count is 0),
// where become is set; the result as RunAsAnotherUser says.
int RunInChild(bool become, uid_t uid, gid_t gid, const gid_t* groups, size_t count,
               const std::function<int()>& body) {
    // Text still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Groups go first and the user last, because after setuid the process no longer has the
        // right to change its groups. A count of 0 also drops root's extra groups.
        if (become && (::setgroups(count, groups) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            ::_exit(kAnotherUserUnavailable);
        }
        const int result = body();
        // _exit skips stdio's flushing.
        std::fflush(stderr);
        ::_exit(result);
    }
    if (pid < 0) {
        return kAnotherUserUnavailable;
    }
    int status = 0;
    if (!WaitUntil("the other user's process", [&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return kAnotherUserHung;
    }
    // A child ended by a signal counts as unavailable too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : kAnotherUserUnavailable;
}
} // namespace

int RunAsAnotherUser(const std::function<int()>& body) {
    if (::geteuid() != 0) {
        return RunInChild(false, 0, 0, nullptr, 0, body);
    }
    return RunAsUser("nobody", kNoGroup, body);
}

int RunAsUser(const char* user, gid_t group, const std::function<int()>& body) {
    const passwd* who = ::geteuid() == 0 ? ::getpwnam(user) : nullptr;
    if (who == nullptr) {
        return kAnotherUserUnavailable;
    }
    // The ids are copied out because a later lookup may overwrite getpwnam's record.
    const uid_t uid = who->pw_uid;
    const gid_t gid = who->pw_gid;
    return RunInChild(true, uid, gid, &group, group == kNoGroup ? 0 : 1, body);
}

std::vector<std::string> SaveTemporaries(const fs::path& folder, const std::string& name) {
    std::vector<std::string> found;
    const std::string head = name + ".";
    const std::string tail = ".tmp";
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        // The length test demands at least one character between head and tail, and keeps the
        // subtraction from wrapping: for "A.SAV", "A.SAV.x.tmp" (11 > 10) counts, "A.SAV.tmp" (9)
        // does not.
        if (n.size() > head.size() + tail.size() && n.compare(0, head.size(), head) == 0 &&
            n.compare(n.size() - tail.size(), tail.size(), tail) == 0) {
            found.push_back(n);
        }
    }
    return found;
}
