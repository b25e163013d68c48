// The tick timer's count from an injected clock.
#include "base/timerwin.h"
#include "tests/support/kuvtest.h"

#include "platform/sys/clock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Sets the clock to ms after start, wrapping at 32 bits, and calls the timer's callback directly,
// so the count is up to date when it is read.
uint32_t TicksAfter(ManualClock& clock, uint32_t start, uint32_t ms) {
    clock.Set(start + ms);
    Timer_Func(0, 0, 0, 0, 0);
    return CurrentTick();
}

} // namespace

TEST(TickTimer, RoundsToTheNearestPeriod) {
    ManualClock clock(1000);
    // The clock's time at this call is where the count starts, so the clock has to be set before
    // it.
    ASSERT_EQ(TimerWin_Begin(), 1);
    TimerWin_End(); // the test drives the updates itself
    // A tick is 27.5 ms and the count is rounded: 13 / 27.5 = 0.47 gives 0, 14 / 27.5 = 0.51 gives
    // 1, and 1000 / 27.5 = 36.4 gives 36.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 0},  {13, 0}, {14, 1}, {27, 1},
                                                   {41, 1}, {42, 2}, {55, 2}, {1000, 36}};
    for (auto [ms, ticks] : cases) {
        EXPECT_EQ(TicksAfter(clock, 1000, ms), ticks) << ms << " ms";
    }
}

TEST(TickTimer, GrowsSteadilyAcrossClockWrapAndRebase) {
    // 65536 ms before the 32-bit clock wraps, so the first step of the loop already crosses it.
    const uint32_t start = 0xFFFF0000u;
    ManualClock clock(start);
    ASSERT_EQ(TimerWin_Begin(), 1);
    TimerWin_End();
    uint32_t previous = 0;
    // 3.5e9 ms: past the 2^32 wrap of the clock and past two rebases of the counter.
    for (uint64_t ms = 0; ms <= 3500000000ull; ms += 50000000ull) {
        clock.Set(uint32_t(start + ms));
        Timer_Func(0, 0, 0, 0, 0);
        Timer_Func(0, 0, 0, 0, 0); // a second call at the same time may rebase; the count stays
        uint32_t ticks = CurrentTick();
        double ideal = double(ms) / 27.5;
        EXPECT_NEAR(double(ticks), ideal, 1.0) << "after " << ms << " ms";
        EXPECT_GE(ticks, previous);
        previous = ticks;
    }
}

TEST(TickTimer, SetTicksBecomesTheNewBase) {
    ManualClock clock(2000);
    ASSERT_EQ(TimerWin_Begin(), 1);
    TimerWin_End();
    // 550 / 27.5 = 20 ticks.
    EXPECT_EQ(TicksAfter(clock, 2000, 550), 20u);
    const uint32_t cases[] = {5, 100000, 0xFFFFFFF0u};
    uint32_t at = 2550;
    for (uint32_t set : cases) {
        TimerWin_SetTicks(set);
        // No time has passed since the value was set, so the update must leave it as it is.
        EXPECT_EQ(TicksAfter(clock, at, 0), set) << "the next update keeps the set value " << set;
        // 55 ms are two ticks. Even the largest case stays below the 32-bit limit, at 0xFFFFFFF2.
        EXPECT_EQ(TicksAfter(clock, at, 55), set + 2) << "and counts on from it " << set;
        at += 55;
    }
}

TEST(TickTimer, TimerThreadUpdatesTheCounter) {
    ManualClock clock(500);
    ASSERT_EQ(TimerWin_Begin(), 1);
    clock.Advance(110);
    EXPECT_TRUE(WaitUntil("the timer thread to count 110 ms as 4 ticks", [] { return CurrentTick() == 4; }));
    TimerWin_End();
    clock.Advance(1000);
    // Real time, unlike the manual clock: it gives a thread that was still running the chance to
    // write a new count.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(CurrentTick(), 4u) << "a stopped timer writes no more";
}

TEST(TickTimer, WakesSleepersOnlyWhenTheCounterMoves) {
    ManualClock clock(5000);
    ASSERT_EQ(TimerWin_Begin(), 1);
    TimerWin_End();
    struct Case {
        uint32_t ms; // since the start
        bool wakes;
    };
    // the counter moves at 14 ms (tick 1) and at 42 ms (tick 2)
    const Case cases[] = {{0, false}, {13, false}, {14, true}, {14, false}, {41, false}, {42, true}};
    for (const Case& c : cases) {
        // The wake count is compared before and after one update. The second case at 14 ms finds
        // the tick already counted, so it must wake nobody.
        const uint32_t seen = Sys_WakeCount();
        TicksAfter(clock, 5000, c.ms);
        EXPECT_EQ(Sys_WakeCount() != seen, c.wakes) << c.ms << " ms";
    }
}
