// Periodic timers on threads of their own; the time comes from the program's clock.
#include "platform/win32/mmtimer.h"

#include "platform/sys/clock.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Shared by g_timers and the timer's thread, so the record outlives its removal from the table
// until the thread has returned. The lock guards only stop; the other settings are filled in
// before the thread starts.
struct Timer {
    UINT id = 0;
    UINT delay = 0;
    bool periodic = false;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

std::mutex g_lock;
std::map<UINT, std::shared_ptr<Timer>> g_timers;
UINT g_nextId = 1;

void TimerThread(std::shared_ptr<Timer> t) {
    using clock = std::chrono::steady_clock;
    auto next = clock::now() + std::chrono::milliseconds(t->delay);
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(t->lock);
            // The predicate is tested before sleeping, so a stop set earlier is not missed, and a
            // spurious wake goes back to waiting. False means the deadline came without a stop.
            if (t->wake.wait_until(hold, next, [&] { return t->stop; })) {
                return;
            }
        }
        // Called with the lock released: a callback that kills its own timer takes that lock in
        // timeKillEvent and would otherwise deadlock.
        t->callback(t->id, 0, t->user, 0, 0);
        if (!t->periodic) {
            return;
        }
        // Counted from the last deadline, not from the callback's end, so its run time adds no
        // drift: with a delay of 20 and a callback of 5 ms, the wait is 15 ms.
        next += std::chrono::milliseconds(t->delay);
        auto now = clock::now();
        if (next < now) {
            next = now; // a stalled machine does not make the timer race to catch up
        }
    }
}

} // namespace

DWORD timeGetTime() {
    return Sys_Milliseconds();
}

UINT timeSetEvent(UINT delay, UINT /*resolution*/, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    if (!callback || delay == 0) {
        return 0;
    }
    auto t = std::make_shared<Timer>();
    t->delay = delay;
    t->periodic = (flags & TIME_PERIODIC) != 0;
    t->callback = callback;
    t->user = user;
    // Held until the timer is in the table: a callback that fires at once and kills its timer
    // waits here, then finds both the entry and the thread set.
    std::lock_guard<std::mutex> hold(g_lock);
    t->id = g_nextId++;
    // After the counter wraps, 0 is skipped, since it is the failure result.
    if (g_nextId == 0) {
        g_nextId = 1;
    }
    try {
        t->thread = std::thread(TimerThread, t);
    } catch (...) {
        return 0;
    }
    g_timers[t->id] = t;
    return t->id;
}

// Only the call that removes the entry stops the thread; a second one gets 97. A finished one-shot
// keeps its entry until killed here. The caller must not hold a lock the callback needs, as the
// join would never end.
UINT timeKillEvent(UINT id) {
    std::shared_ptr<Timer> t;
    {
        // Released before the join, so a running callback can still start or kill timers.
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_timers.find(id);
        if (it == g_timers.end()) {
            return 97;
        }
        t = it->second;
        g_timers.erase(it);
    }
    {
        std::lock_guard<std::mutex> hold(t->lock);
        t->stop = true;
    }
    t->wake.notify_all();
    // A thread cannot join itself. Detached, it finishes the callback and leaves at its next look
    // at stop.
    if (t->thread.get_id() == std::this_thread::get_id()) {
        t->thread.detach();
    } else if (t->thread.joinable()) {
        t->thread.join();
    }
    return 0;
}
