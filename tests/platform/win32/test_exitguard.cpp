// An exit() while the program's threads run ends the process before any static object built before
// the guard is torn down; Sys_Exit (the lost display's handler) before any static at all.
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

// exit() would destroy this one first, before the guard's own check: what the lost display's
// handler ends must still find nothing torn down.
[[noreturn]] void SysExitWithGuard(bool on) {
    Sys_GuardExit(true);
    Sys_GuardExit(on);
    static TellsWhenDestroyed builtAfterTheGuard;
    Sys_Exit(3);
}

TEST(ExitGuard, SysExitWhileTheThreadsRunTearsDownNoStatic) {
    EXPECT_EXIT(SysExitWithGuard(true), testing::ExitedWithCode(3), "");
}

TEST(ExitGuard, SysExitOnceTheGuardIsOffEndsInOrder) {
    EXPECT_EXIT(SysExitWithGuard(false), testing::ExitedWithCode(2), "");
}

TEST(ExitGuard, AnExitWhileTheThreadsRunEndsAtOnce) {
    EXPECT_EXIT(ExitWithGuard(true), testing::ExitedWithCode(1), "");
}

TEST(ExitGuard, AnExitOnceTheGuardIsOffEndsInOrder) {
    EXPECT_EXIT(ExitWithGuard(false), testing::ExitedWithCode(2), "");
}

} // namespace
