// The kit's periodic timers: callbacks at a divisor of the 1193182 Hz timer input or at a
// frequency, run at the machine's poll points (interrupt time) and held off while the kit is
// locked; late calls are made up in order.
#include "common/untraced.h"
#include "platform/soundkit/kitint.h"
#include "platform/soundkit/soundkittest.h"
#include "platform/vdos/device.h"
#include "platform/vdos/vdos.h"

#include <array>
#include <cstdint>

namespace soundkit {
namespace {

constexpr int kTimers = 16;
constexpr uint64_t kTimerInputHz = 1193182;

struct Timer {
    bool registered = false;
    bool running = false;
    KitTimerCallback callback = nullptr;
    uint32_t user = 0;
    // The period as a fraction of microseconds, kept exactly: periodNum / periodDen.
    uint64_t periodNum = 1000000;
    uint64_t periodDen = 100;
    uint64_t dueUs = 0;
    uint64_t carry = 0; // the part of a microsecond the due time has not yet taken
};

std::array<Timer, kTimers> g_timers;
bool g_failTimers = false;

Timer* Find(KitTimer t) {
    if (t < 0 || t >= kTimers || !g_timers[size_t(t)].registered) {
        return nullptr;
    }
    return &g_timers[size_t(t)];
}

void Advance(Timer& t) {
    uint64_t n = t.periodNum + t.carry;
    t.dueUs += n / t.periodDen;
    t.carry = n % t.periodDen;
}

// The first call one period from now.
void Schedule(Timer& t, uint64_t fromUs) {
    t.dueUs = fromUs;
    t.carry = 0;
    Advance(t);
}

// The machine asks at every poll point; the answer follows only the timers' settings, so the
// fuzz searches leave it untraced.
KUV_UNTRACED uint64_t TimersDue() {
    if (!KitStarted() || KitHeld()) {
        return UINT64_MAX;
    }
    uint64_t due = UINT64_MAX;
    for (const Timer& t : g_timers) {
        if (t.registered && t.running && t.dueUs < due) {
            due = t.dueUs;
        }
    }
    return due;
}

void TimersRun(uint64_t dueUs) {
    for (Timer& t : g_timers) {
        if (!t.registered || !t.running || t.dueUs != dueUs) {
            continue;
        }
        Advance(t);
        // The callback may stop or release timers, this one too.
        t.callback(t.user);
    }
}

const vdos::ClockClient kTimerClock = {.Due = TimersDue, .Run = TimersRun};

} // namespace

void TimersReset() {
    g_timers.fill(Timer{});
}

void TimersStartup() {
    vdos::AddClockClient(&kTimerClock);
}

} // namespace soundkit

using namespace soundkit;

KitTimer AIL_register_timer(KitTimerCallback callback) {
    if (!KitStarted() || !callback || g_failTimers) {
        return -1;
    }
    for (int i = 0; i < kTimers; i++) {
        Timer& t = g_timers[size_t(i)];
        if (!t.registered) {
            t = Timer{};
            t.registered = true;
            t.callback = callback;
            return i;
        }
    }
    return -1;
}

void AIL_set_timer_user(KitTimer timer, uint32_t user) {
    if (Timer* t = Find(timer)) {
        t->user = user;
    }
}

void AIL_set_timer_divisor(KitTimer timer, uint32_t divisor) {
    if (Timer* t = Find(timer)) {
        t->periodNum = uint64_t(divisor == 0 ? 65536 : divisor) * 1000000;
        t->periodDen = kTimerInputHz;
        if (t->running) {
            Schedule(*t, vdos::NowUs());
        }
    }
}

void AIL_set_timer_frequency(KitTimer timer, uint32_t hz) {
    if (Timer* t = Find(timer); t && hz > 0) {
        t->periodNum = 1000000;
        t->periodDen = hz;
        if (t->running) {
            Schedule(*t, vdos::NowUs());
        }
    }
}

void AIL_start_timer(KitTimer timer) {
    if (Timer* t = Find(timer); t && !t->running) {
        t->running = true;
        Schedule(*t, vdos::NowUs());
    }
}

void AIL_stop_timer(KitTimer timer) {
    if (Timer* t = Find(timer)) {
        t->running = false;
    }
}

void AIL_release_timer_handle(KitTimer timer) {
    if (Timer* t = Find(timer)) {
        *t = Timer{};
    }
}

namespace soundkit::test {

void FailTimers(bool fail) {
    g_failTimers = fail;
}

} // namespace soundkit::test
