// The machine's one thread of control: start and end, the virtual clock, the poll points that
// run clock work and interrupt handlers, the watchdog, and the machine's small host services.
#include "platform/vdos/vdos.h"

#include "common/untraced.h"
#include "platform/sys/headless.h"
#include "platform/sys/sysfile.h"
#include "platform/vdos/vdosint.h"
#include "platform/vdos/vdostest.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <poll.h>

namespace vdos {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Clock work that one poll point may do before it leaves the rest for the next one.
constexpr int kClockWorkPerPoll = 100000;
// The window is shown at most this often.
constexpr uint64_t kPresentIntervalUs = 1000000 / 70;
// The longest sleep of a waiting machine while a device must look at its host side with nothing to
// wake it (a line made in this process, a serial port's status lines, the recorder's queue): what
// comes in there is seen within this time. Input on a descriptor ends the sleep at once.
constexpr uint64_t kPollIntervalUs = 4000;
// The keyboard controller's interrupt line.
constexpr int kKeyboardIrq = 1;
// The longest sleep of a waiting machine with a window (a stop signal does not end the sleep).
constexpr uint64_t kLongestWaitUs = 50000;

struct Machine {
    bool running = false;
    Config config;
    bool headless = true;
    // The clock.
    bool manual = false;
    uint64_t manualUs = 0;
    uint64_t idleStepUs = 0;
    SteadyClock::time_point bootTime;
    // Interrupt state: the flag, and how deep in handlers (or clock work) the thread is.
    bool interruptsOn = true;
    int depth = 0;
    bool clockWork = false;
    // Input interrupts (the keyboard's, the mouse driver's events) that handlers have run for.
    uint32_t inputInterrupts = 0;
    // Devices' clock work and pollers.
    std::vector<const ClockClient*> clients;
    std::vector<Poller> pollers;
    // What the pollers wait on, gathered again before each sleep, and the set a sleep without a
    // window polls.
    PollWait wait;
    std::vector<pollfd> pollSet;
    bool (*scanout)(Scanout*) = nullptr;
    // The window.
    const HostOps* host = nullptr;
    uint64_t lastPresentUs = 0;
    // A poll point came too soon after the last showing to show the window: the program may have
    // drawn since, so the sleep ends for the next showing.
    bool presentOwed = false;
    bool quit = false;
    // The watchdog.
    uint64_t callsSinceIdle = 0;
    SteadyClock::time_point lastIdle;
    uint64_t idlesWithoutTime = 0;
    uint64_t lastIdleUs = 0;
    Diagnostics diag;
    int cpuAnswer = -1;
};

Machine g;
// A test's window host in place of the window system's (test::UseHost).
const HostOps* g_testHost = nullptr;

const HostOps* Host() {
    return g_testHost ? g_testHost : WindowHost();
}

void DefaultFault(const char* text) {
    std::fprintf(stderr, "vdos: %s\n", text);
    std::abort();
}
FaultHandler g_fault = DefaultFault;

uint32_t WatchdogSecondsFromEnvironment(uint32_t configured) {
    const char* w = std::getenv("KUV_VDOS_WATCHDOG");
    if (!w || !*w) {
        return configured;
    }
    return uint32_t(std::strtoul(w, nullptr, 10));
}

// While it lives the thread is at interrupt time: interrupts off, one handler deeper; the
// flag comes back as it was however the handler leaves.
struct InterruptTime {
    bool before = g.interruptsOn;
    KUV_UNTRACED InterruptTime() {
        g.interruptsOn = false;
        g.depth++;
    }
    KUV_UNTRACED ~InterruptTime() {
        g.depth--;
        g.interruptsOn = before;
    }
    InterruptTime(const InterruptTime&) = delete;
    InterruptTime& operator=(const InterruptTime&) = delete;
};

// The machine's step (clock work, interrupt delivery, pollers, the watchdog) runs at every poll
// point of a program, and a boot once per run: their branches follow the clock, the machine's
// settings and the devices' lines, never the data a program reads. They are untraced by the fuzz
// searches; the handlers and pollers they call are traced where those are written.
//
// Runs one hardware interrupt's handler the way the processor does: interrupts off, the
// in-service state set, and afterwards a look at whether the handler ended it.
KUV_UNTRACED void RunIrq(int irq) {
    PicAcknowledge(irq);
    PmHandler handler = GetPmVector(uint8_t(8 + irq));
    InterruptTime scope;
    if (handler) {
        handler();
    }
    if (PicInService(irq)) {
        g.diag.missedEoi++;
        g.diag.lastMissedEoiIrq = irq;
        if (!g.manual) {
            std::fprintf(stderr, "vdos: the handler of IRQ %d returned without an end-of-interrupt\n", irq);
        }
    }
}

KUV_UNTRACED void RunMouseEvent(MouseEventHandler handler, uint16_t bits) {
    InterruptTime scope;
    handler(bits);
}

// Delivers what is pending while interrupts are on: interrupt requests by the controller's
// priorities, then (outside any handler) the mouse driver's events.
KUV_UNTRACED bool DeliverPending() {
    bool any = false;
    while (g.interruptsOn) {
        int irq = PicNextIrq();
        if (irq < 0) {
            break;
        }
        RunIrq(irq);
        if (irq == kKeyboardIrq) {
            g.inputInterrupts++;
        }
        any = true;
    }
    while (g.interruptsOn && g.depth == 0 && !g.clockWork) {
        MouseEventHandler handler = nullptr;
        uint16_t bits = 0;
        if (!MouseTakeEvent(&handler, &bits)) {
            break;
        }
        RunMouseEvent(handler, bits);
        g.inputInterrupts++;
        any = true;
    }
    return any;
}

// Runs the clock work that fell due up to now, in time order, delivering interrupts between.
KUV_UNTRACED bool RunClock(uint64_t now) {
    bool any = false;
    for (int n = 0; n < kClockWorkPerPoll; n++) {
        const ClockClient* next = nullptr;
        uint64_t due = UINT64_MAX;
        for (const ClockClient* c : g.clients) {
            uint64_t d = c->Due();
            if (d < due) {
                due = d;
                next = c;
            }
        }
        if (!next || due > now) {
            return any;
        }
        g.clockWork = true;
        struct Done {
            KUV_UNTRACED ~Done() { g.clockWork = false; }
        } done;
        next->Run(due);
        g.clockWork = false; // (the guard covers a handler that throws)
        DeliverPending();
        any = true;
    }
    g.diag.droppedEvents++;
    return any;
}

// The next clock work a sleeping machine wakes for.
KUV_UNTRACED uint64_t NextWakingDue() {
    uint64_t due = UINT64_MAX;
    for (const ClockClient* c : g.clients) {
        if (!c->unseen) {
            due = std::min(due, c->Due());
        }
    }
    return due;
}

// After each call of the window's host: a window whose display went away is let go, the machine
// goes on without it as a headless one, and the program is asked to end as a closed window asks.
KUV_UNTRACED void LeaveLostWindow() {
    if (!g.host || !g.host->Lost()) {
        return;
    }
    g.host->Stop();
    g.host = nullptr;
    g.headless = true;
    g.quit = true;
}

KUV_UNTRACED void PresentIfDue() {
    if (!g.host) {
        return;
    }
    uint64_t now = ClockUs();
    if (g.lastPresentUs != 0 && now - g.lastPresentUs < kPresentIntervalUs) {
        g.presentOwed = true;
        return;
    }
    g.lastPresentUs = now == 0 ? 1 : now;
    g.presentOwed = false;
    Scanout picture;
    bool shown = g.scanout && g.scanout(&picture);
    g.host->Present(shown ? &picture : nullptr);
    LeaveLostWindow();
}

KUV_UNTRACED void StallCheck() {
    if (!g.manual || g.idleStepUs != 0) {
        return;
    }
    uint64_t now = ClockUs();
    if (now != g.lastIdleUs) {
        g.lastIdleUs = now;
        g.idlesWithoutTime = 0;
        return;
    }
    if (++g.idlesWithoutTime > g.config.watchdogCalls && g.config.watchdogCalls != 0) {
        g.idlesWithoutTime = 0;
        Fault("the program waits at a poll point for a manual clock that nothing advances");
    }
}

// What the pollers wait on now: their descriptors, and whether one must look again soon.
KUV_UNTRACED const PollWait& GatherWait() {
    g.wait.fds.clear();
    g.wait.soon = false;
    for (const Poller& p : g.pollers) {
        if (p.Watch) {
            p.Watch(&g.wait);
        } else {
            g.wait.soon = true;
        }
    }
    return g.wait;
}

// Sleeps for wait microseconds at most; input on a descriptor ends the sleep.
void SleepOn(const std::vector<int>& fds, uint64_t wait) {
    if (fds.empty()) {
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
        return;
    }
    g.pollSet.clear();
    for (int fd : fds) {
        g.pollSet.push_back(pollfd{fd, POLLIN, 0});
    }
    const timespec span{time_t(wait / 1000000), long(wait % 1000000) * 1000};
    ppoll(g.pollSet.data(), nfds_t(g.pollSet.size()), &span, nullptr);
}

// When a waiting program next has something to do: the next clock work it can see (its timer's
// interrupt), the showing of what it drew since the window was last shown, or a poller's look.
// Input ends the sleep before that: the window's (a key) or a device's host side (a datagram, a
// serial line's bytes). Without a window nothing else wakes it early: it looks again after a
// millisecond at most.
KUV_UNTRACED uint64_t WakeDue(uint64_t now, bool window, const PollWait& wait) {
    uint64_t due = std::min(NextWakingDue(), now + (window ? kLongestWaitUs : 1000));
    if (window && g.presentOwed) {
        due = std::min(due, g.lastPresentUs + kPresentIntervalUs);
    }
    if (wait.soon) {
        due = std::min(due, now + kPollIntervalUs);
    }
    return due;
}

KUV_UNTRACED void IdleSleep() {
    const PollWait& wait = GatherWait();
    const uint64_t now = ClockUs();
    const uint64_t due = WakeDue(now, g.host != nullptr, wait);
    if (due <= now) {
        return;
    }
    const uint64_t us = due - now;
    if (g.host && g.host->WaitForInput) {
        g.host->WaitForInput(us, wait.fds, &g.quit);
        LeaveLostWindow();
        return;
    }
    SleepOn(wait.fds, us);
}

} // namespace

KUV_UNTRACED uint64_t ClockUs() {
    if (g.manual) {
        return g.manualUs;
    }
    auto since = SteadyClock::now() - g.bootTime;
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

// Every machine call passes here: a program that polls a port runs it a hundred thousand times. Its
// branches follow the machine's settings and a count, never a program's data, and a fault it
// raises is traced where it is raised.
KUV_UNTRACED void WatchCall() {
    if (!g.running) {
        return;
    }
    g.callsSinceIdle++;
    if (g.manual) {
        if (g.config.watchdogCalls != 0 && g.callsSinceIdle > g.config.watchdogCalls) {
            g.callsSinceIdle = 0;
            Fault("the program made %u machine calls without reaching a poll point", g.config.watchdogCalls);
        }
        return;
    }
    if (g.config.watchdogSeconds == 0 || (g.callsSinceIdle & 0xFFF) != 0) {
        return;
    }
    auto since = SteadyClock::now() - g.lastIdle;
    if (since > std::chrono::seconds(g.config.watchdogSeconds)) {
        g.lastIdle = SteadyClock::now();
        Fault("the program ran %u s without reaching a poll point", g.config.watchdogSeconds);
    }
}

void Fault(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_fault(text);
}

Diagnostics& DiagMut() {
    return g.diag;
}

void NoteBadAddress(uint32_t linear) {
    g.diag.badAddresses++;
    g.diag.lastBadAddress = linear;
    if (!g.manual && g.diag.badAddresses <= 8) {
        std::fprintf(stderr, "vdos: refused access to linear address %08Xh\n", linear);
    }
}

void NoteUnsupported(const char* what, uint32_t number) {
    g.diag.unsupportedCalls++;
    if (!g.manual && g.diag.unsupportedCalls <= 8) {
        std::fprintf(stderr, "vdos: %s %Xh is not provided\n", what, number);
    }
}

namespace {
uint32_t g_boots = 0;
} // namespace

uint32_t BootCount() {
    return g_boots;
}

KUV_UNTRACED void Boot(const Config& config) {
    if (g.running) {
        Shutdown();
    }
    g_boots++;
    g = Machine{};
    g.config = config;
    g.config.watchdogSeconds = WatchdogSecondsFromEnvironment(config.watchdogSeconds);
    g.manual = config.manualClock;
    g.bootTime = SteadyClock::now();
    g.lastIdle = g.bootTime;
    g.headless = config.headless || (g_testHost == nullptr && Sys_HeadlessAsked());
    MemReset();
    DpmiReset(config.dpmiVersion);
    PortsReset();
    PicReset();
    PitReset();
    KbcReset();
    MouseReset(config.mousePresent);
    GamePortReset();
    BiosReset(config.manualClock);
    VideoReset(config.video);
    HeadTrackerReset();
    SerialReset(config.serial, config.manualClock);
    HelmetReset(config.helmet);
    NetworkReset(config.network);
    VipPortReset(); // last: it takes only ports no device has
    if (!g.headless) {
        const HostOps* host = Host();
        if (host && host->Start(config.title ? config.title : "")) {
            g.host = host;
        } else {
            g.headless = true;
        }
    }
    g.running = true;
}

KUV_UNTRACED void Shutdown() {
    if (g.host) {
        g.host->Stop();
        g.host = nullptr;
    }
    g.running = false;
    SerialShutdown();
    NetworkShutdown();
    g.clients.clear();
    g.pollers.clear();
    g.scanout = nullptr;
}

bool Running() {
    return g.running;
}
bool Headless() {
    return g.headless;
}

bool HeadlessAsked() {
    return Sys_HeadlessAsked();
}

std::string DisplayProblem() {
    const HostOps* host = Host();
    if (host == nullptr) {
        return "no display: this build has no window system";
    }
    return host->Probe != nullptr ? host->Probe() : "";
}

namespace {

KUV_UNTRACED void IdleWork() {
    g.callsSinceIdle = 0;
    g.lastIdle = SteadyClock::now();
    if (g.depth > 0 || g.clockWork) {
        DeliverPending(); // inside a handler: only what outranks it
        return;
    }
    if (g.host) {
        g.host->Pump(&g.quit);
        LeaveLostWindow();
    }
    bool any = RunClock(ClockUs());
    KbcPump();
    for (const Poller& p : g.pollers) {
        p.Poll();
    }
    any = DeliverPending() || any;
    PresentIfDue();
    StallCheck();
    if (!g.manual && !any) {
        IdleSleep();
    }
}

} // namespace

KUV_UNTRACED void Idle() {
    if (!g.running) {
        return;
    }
    if (g.manual && g.depth == 0 && !g.clockWork) {
        g.manualUs += g.idleStepUs;
    }
    IdleWork();
}

KUV_UNTRACED void Cli() {
    WatchCall();
    g.interruptsOn = false;
}

KUV_UNTRACED void Sti() {
    WatchCall();
    g.interruptsOn = true;
    DeliverPending();
}

bool InterruptsEnabled() {
    return g.interruptsOn;
}

void DelayMs(uint32_t ms) {
    if (!g.running) {
        return;
    }
    uint64_t until = ClockUs() + uint64_t(ms) * 1000;
    if (g.manual) {
        g.manualUs = until;
        IdleWork();
        return;
    }
    for (;;) {
        Idle();
        uint64_t now = ClockUs();
        if (now >= until) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::min<uint64_t>(until - now, 1000)));
    }
}

uint32_t InputInterrupts() {
    return g.inputInterrupts;
}

KUV_UNTRACED uint64_t NowUs() {
    WatchCall();
    return ClockUs();
}
KUV_UNTRACED uint32_t Clock100() {
    WatchCall();
    return uint32_t(ClockUs() / 10000);
}
KUV_UNTRACED uint32_t MsCount() {
    WatchCall();
    return uint32_t(ClockUs() / 1000);
}

bool CpuHasMMX() {
    if (g.cpuAnswer >= 0) {
        return g.cpuAnswer != 0;
    }
    // scripted runs of a whole program answer for the processor: KUV_VDOS_MMX=0 or 1
    if (const char* e = std::getenv("KUV_VDOS_MMX");
        e != nullptr && (e[0] == '0' || e[0] == '1') && e[1] == 0) {
        return e[0] == '1';
    }
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        return (d & (1u << 23)) != 0;
    }
#endif
    return false;
}

std::string HostPath(const char* dosName) {
    std::string path = Sys_ResolvePath(dosName ? dosName : "");
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0 || Sys_Readable(path.c_str())) {
        return path;
    }
    // A file still to be made: its folders are found ignoring case all the same.
    std::string folder = Sys_ResolvePath(path.substr(0, slash).c_str());
    return folder + path.substr(slash);
}

bool QuitRequested() {
    return g.quit;
}

bool DisplayLost() {
    const HostOps* host = Host();
    return host != nullptr && host->Lost();
}

const Diagnostics& Diag() {
    return g.diag;
}

FaultHandler SetFaultHandler(FaultHandler handler) {
    FaultHandler old = g_fault;
    g_fault = handler ? handler : DefaultFault;
    return old;
}

void AddClockClient(const ClockClient* client) {
    if (client) {
        g.clients.push_back(client);
    }
}

void AddPoller(void (*poll)()) {
    if (poll) {
        g.pollers.push_back(Poller{.Poll = poll, .Watch = nullptr});
    }
}

void AddPoller(const Poller* poller) {
    if (poller && poller->Poll) {
        g.pollers.push_back(*poller);
    }
}

void SetScanoutSource(bool (*source)(Scanout* out)) {
    g.scanout = source;
}

namespace test {

void UseHost(const HostOps* host) {
    g_testHost = host;
}

void AdvanceUs(uint64_t us) {
    g.manualUs += us;
}
void SetIdleStepUs(uint64_t us) {
    g.idleStepUs = us;
}
void SetCpuHasMMX(int answer) {
    g.cpuAnswer = answer < 0 ? -1 : (answer ? 1 : 0);
}

SleepPlan PlanSleep(bool window) {
    SleepPlan plan;
    const PollWait& wait = GatherWait();
    const uint64_t now = ClockUs();
    const uint64_t due = WakeDue(now, window, wait);
    plan.us = due > now ? due - now : 0;
    plan.fds = wait.fds;
    return plan;
}

void ShownAtUs(uint64_t us, bool owed) {
    g.lastPresentUs = us;
    g.presentOwed = owed;
}

} // namespace test
} // namespace vdos
