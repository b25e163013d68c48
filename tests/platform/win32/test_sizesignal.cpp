// The file-size limit met by a program: the save past it fails with its line and leaves nothing,
// and the program goes on, where the limit's signal at its default would end it at once.
#include "platform/sys/sizesignal.h"
#include "platform/sys/sysfile.h"
#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr rlim_t kLimit = 4096;
// The exit status of a run whose save failed as on a full disk and left no temporary.
constexpr int kFailedInOrder = 3;
constexpr int kSavedOrLeft = 4;

// Starts as a program does, with the signal at its default as a shell hands it on, then saves a file
// above the limit and tells by its status what came of it.
[[noreturn]] void SaveAboveTheLimit(bool ignore) {
    std::signal(SIGXFSZ, SIG_DFL);
    if (ignore) {
        SizeSignal_Ignore();
    }
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kLimit;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string big(kLimit * 2, 'b');
    const bool failed = Sys_SaveWhole("big.dat", big.data(), big.size()) != 0 && Sys_LastError() == EFBIG;
    const bool left = std::filesystem::exists("big.dat") || !SaveTemporaries(".", "big.dat").empty();
    std::_Exit(failed && !left ? kFailedInOrder : kSavedOrLeft);
}

TEST(SizeSignal, AWritePastTheLimitFailsAndTheProgramGoesOn) {
    ScratchDir dir;
    EXPECT_EXIT(SaveAboveTheLimit(true), testing::ExitedWithCode(kFailedInOrder), "big.dat: not saved: ");
    // what the programs did before: the signal's default ends them at the write
    EXPECT_EXIT(SaveAboveTheLimit(false), testing::KilledBySignal(SIGXFSZ), "");
}

} // namespace
