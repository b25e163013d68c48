// Shared test aids: fatal reports as exceptions, a scratch folder, a manual clock, a wait for
// what another thread or process does.
#pragma once
#include "base/error.h"
#include "common/cp866.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

// One unit of the game's 16.16 fixed-point lengths: a world or map cell.
inline constexpr int32_t U = 65536;

// A text as the game holds it: CP866 bytes.
inline std::string Ru(const char* utf8) {
    return Cp866_FromUtf8(utf8);
}

// What a fatal reporter raised in a test (the test main installs the throwing handler).
struct FatalReport : std::runtime_error {
    FatalKind kind;
    std::string text;
    FatalReport(FatalKind k, const std::string& t) : std::runtime_error(t), kind(k), text(t) {}
};

// The fatal reporter that raises a FatalReport.
inline void ThrowReport(FatalKind kind, const char* text) {
    throw FatalReport(kind, text);
}

// Runs the test inside a fresh empty folder, made current, removed afterwards.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void Write(const std::string& name, const std::string& text) const;
    std::vector<uint8_t> Read(const std::string& name) const;

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// The process's file-size limit (ulimit -f) lowered to that many bytes while it lives, with SIGXFSZ
// ignored as the programs ignore it: a write past the limit then fails with EFBIG ("File too large")
// as a full disk fails it, where the signal's default would end the test run.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    uint64_t was_;
    void (*sizeSignal_)(int);
};

// The program's clock under the test's hand while it lives.
class ManualClock {
  public:
    explicit ManualClock(uint32_t start = 0);
    ~ManualClock();
    void Set(uint32_t ms);
    void Advance(uint32_t ms);
    uint32_t Now() const;
};

// How long a test waits for what another thread or process must do. On a starved machine that
// side may wait seconds for a processor; a minute runs out only when it is never going to happen.
inline constexpr int kWaitSeconds = 60;

// Looks at `done` until it holds, resting a moment between looks, for at most `seconds` of real
// time. When the time runs out the result says what was waited for:
//   ASSERT_TRUE(WaitUntil("the timer thread's fourth tick", [] { return CurrentTick() == 4; }));
testing::AssertionResult WaitUntil(const std::string& what, const std::function<bool()>& done,
                                   int seconds = kWaitSeconds);

// The results of RunAsAnotherUser when the child could not give up root's rights, and when it never
// ended (and was killed).
inline constexpr int kAnotherUserUnavailable = 126;
inline constexpr int kAnotherUserHung = 127;

// Runs body in a child process as another user of a shared folder would: as nobody when the tests
// run as root (whom the system lets read and write any file), as the test's own user otherwise.
// Returns body's result (0 to 125), which the child exits with; what it says on stderr goes where
// the test's stderr goes. The folders it works in must let that user in.
int RunAsAnotherUser(const std::function<int()>& body);
// The same as the user named (the tests must run as root), with group, where it is not kNoGroup, as
// one more group of his: a member of a shared folder's group. kAnotherUserUnavailable when there is
// no such user or the tests do not run as root.
inline constexpr gid_t kNoGroup = gid_t(-1);
int RunAsUser(const char* user, gid_t group, const std::function<int()>& body);

// The temporaries of saves of name (NAME.XXXXXX.tmp) in folder, by their names: none is left once a
// save has ended, whichever way.
std::vector<std::string> SaveTemporaries(const std::filesystem::path& folder, const std::string& name);
