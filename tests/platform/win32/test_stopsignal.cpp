// The stop signals' one rule for every program: a closed terminal's SIGHUP, however often it comes,
// and SIGHUP after SIGINT or SIGTERM end the program in order; only a second SIGINT ends it at once.
#include "platform/sys/stopsignal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

namespace {

constexpr StopStep kOrder = StopStep_EndInOrder;
constexpr StopStep kNow = StopStep_EndNow;

struct SignalRun {
    const char* what;
    std::vector<int> signals;
    std::vector<StopStep> steps; // what each signal asks for
};

TEST(StopSignal, OnlyASecondInterruptEndsAtOnce) {
    const std::vector<SignalRun> runs = {
        {"a closed terminal: the system's SIGHUP and the shell's", {SIGHUP, SIGHUP}, {kOrder, kOrder}},
        {"SIGHUP again and again", {SIGHUP, SIGHUP, SIGHUP, SIGHUP}, {kOrder, kOrder, kOrder, kOrder}},
        {"Ctrl+C, then the terminal closed", {SIGINT, SIGHUP, SIGHUP}, {kOrder, kOrder, kOrder}},
        {"SIGTERM, then the terminal closed", {SIGTERM, SIGHUP, SIGHUP}, {kOrder, kOrder, kOrder}},
        {"a session's end: SIGTERM with SIGHUP", {SIGHUP, SIGTERM, SIGHUP}, {kOrder, kOrder, kOrder}},
        {"SIGTERM again and again", {SIGTERM, SIGTERM, SIGTERM}, {kOrder, kOrder, kOrder}},
        {"Ctrl+C twice", {SIGINT, SIGINT}, {kOrder, kNow}},
        {"the terminal closed, then Ctrl+C twice",
         {SIGHUP, SIGHUP, SIGINT, SIGTERM, SIGINT},
         {kOrder, kOrder, kOrder, kOrder, kNow}},
    };
    for (const SignalRun& run : runs) {
        StopSignalCount count;
        for (size_t i = 0; i < run.signals.size(); i++) {
            EXPECT_EQ(StopSignal_Step(count, run.signals[i]), run.steps[i])
                << run.what << ": signal " << i + 1 << " (" << run.signals[i] << ")";
        }
    }
}

// The exit status of a run whose signals asked for the orderly end: once, and taken once.
constexpr int kTakenOnce = 3;
constexpr int kNoRequest = 4;
constexpr int kTakenTwice = 5;

// Catches the stop signals as a program does, sends itself the signals one after the other (each
// is handled before the next is sent) and tells by its status what is left for the program.
[[noreturn]] void SignalAndTake(const std::vector<int>& signals) {
    StopSignal_Catch();
    for (const int signal : signals) {
        std::raise(signal);
    }
    if (!StopSignal_Requested() || !StopSignal_Take()) {
        std::_Exit(kNoRequest);
    }
    std::_Exit(StopSignal_Take() ? kTakenTwice : kTakenOnce);
}

TEST(StopSignal, TheProgramsHandlerEndsInOrderOnAClosedTerminal) {
    EXPECT_EXIT(SignalAndTake({SIGHUP, SIGHUP}), testing::ExitedWithCode(kTakenOnce), "");
    EXPECT_EXIT(SignalAndTake({SIGINT, SIGHUP, SIGHUP}), testing::ExitedWithCode(kTakenOnce), "");
    EXPECT_EXIT(SignalAndTake({SIGTERM, SIGHUP, SIGTERM}), testing::ExitedWithCode(kTakenOnce), "");
}

TEST(StopSignal, TheProgramsHandlerEndsAtOnceOnASecondInterrupt) {
    EXPECT_EXIT(SignalAndTake({SIGINT, SIGINT}), testing::KilledBySignal(SIGINT), "");
    EXPECT_EXIT(SignalAndTake({SIGHUP, SIGINT, SIGHUP, SIGINT}), testing::KilledBySignal(SIGINT), "");
}

// nohup, or a background job of a script: the starter's choice stands.
TEST(StopSignal, AnIgnoredSignalStaysIgnored) {
    const auto ignoredHangUp = [] {
        std::signal(SIGHUP, SIG_IGN);
        SignalAndTake({SIGHUP, SIGHUP});
    };
    EXPECT_EXIT(ignoredHangUp(), testing::ExitedWithCode(kNoRequest), "");
}

} // namespace
