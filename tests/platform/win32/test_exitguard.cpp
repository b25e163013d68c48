// An exit() while the program's threads run (the X library's, when the display goes away) ends
// the process before any static object is torn down.
#include "platform/sys/exitguard.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Built before the guard is first set, so its destructor runs after the guard's check: it tells
// by its own status that the statics were torn down.
struct TellsWhenDestroyed {
    ~TellsWhenDestroyed() { std::_Exit(2); }
};

[[noreturn]] void ExitWithGuard(bool on) {
    static TellsWhenDestroyed object;
    Sys_GuardExit(true);
    Sys_GuardExit(on);
    std::exit(0);
}

TEST(ExitGuard, AnExitWhileTheThreadsRunEndsAtOnce) {
    EXPECT_EXIT(ExitWithGuard(true), testing::ExitedWithCode(1), "");
}

TEST(ExitGuard, AnExitOnceTheGuardIsOffEndsInOrder) {
    EXPECT_EXIT(ExitWithGuard(false), testing::ExitedWithCode(2), "");
}

} // namespace
