// The fatal reporters and the ending they share.
#include "base/error.h"

#include "platform/win32/msgbox.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Turns a fatal condition into a formatted message, passes it to the installed handler, undoes
// what modules registered, and ends the process with status 1. The four printf-style reporters
// differ in their kind alone and meet in Report, which keeps one lock from the formatting to the
// exit, so the shared buffer has one writer at a time. The restorer list has a mutex of its own.
struct KindText {
    const char* caption;
    const char* dosHeading;
};

// Indexed by the value of FatalKind, so the entries must keep the enum's order.
constexpr std::array<KindText, 4> kKinds = {{
    {.caption = "", .dosHeading = "\n"},
    {.caption = "INTERNAL ERROR", .dosHeading = "\n** INTERNAL ERROR: **\n"},
    {.caption = "NOT ENOUGH MEMORY", .dosHeading = "\n** NOT ENOUGH MEMORY: **\n"},
    {.caption = "ERROR", .dosHeading = "\n** ERROR: **\n"},
}};

constexpr size_t kMessageSize = 2048;

// One report at a time: a second thread waits here while the first one ends the program.
std::recursive_mutex g_reportLock;
char g_message[kMessageSize];
std::atomic<FatalHandler> g_handler{Error_ShowBox};
std::atomic<void (*)()> g_releaseHook{nullptr};

constexpr size_t kMaxRestorers = 16;
std::mutex g_restoreLock;
std::array<void (*)(), kMaxRestorers> g_restorers{};
size_t g_restorerCount = 0;

void RunRestorers() {
    std::lock_guard<std::mutex> hold(g_restoreLock);
    while (g_restorerCount > 0) {
        // The entry leaves the list before its call, so it cannot run twice. A restorer must not
        // add or remove restorers: the mutex is still held here and is not recursive.
        void (*restore)() = g_restorers[--g_restorerCount];
        restore();
    }
}

[[noreturn]] void Report(FatalKind kind, const char* format, va_list args) {
    // Recursive, so that a handler which itself reports an error gets in again instead of waiting
    // for its own thread.
    std::lock_guard<std::recursive_mutex> hold(g_reportLock);
    std::vsnprintf(g_message, kMessageSize, format, args);
    g_handler.load()(kind, g_message);
    RunRestorers();
    // _Exit runs no exit handlers and need not flush streams, so buffered output is written out
    // first.
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

#define KUV_REPORT(kind)                                                                                     \
    va_list args;                                                                                            \
    va_start(args, format);                                                                                  \
    Report(kind, format, args)

void printfERROR(const char* format, ...) {
    KUV_REPORT(FatalKind::Plain);
}
void InternalERROR(const char* format, ...) {
    KUV_REPORT(FatalKind::Internal);
}
void NoMemoryERROR(const char* format, ...) {
    KUV_REPORT(FatalKind::NoMemory);
}
void ERROR(const char* format, ...) {
    KUV_REPORT(FatalKind::Error);
}

const char* Error_Caption(FatalKind kind) {
    return kKinds[size_t(kind)].caption;
}
const char* Error_DosHeading(FatalKind kind) {
    return kKinds[size_t(kind)].dosHeading;
}

FatalHandler Error_SetHandler(FatalHandler handler) {
    // Null becomes the default, so Report can call the stored pointer untested.
    return g_handler.exchange(handler ? handler : Error_ShowBox);
}

void Error_ShowBox(FatalKind kind, const char* text) {
    if (void (*release)() = g_releaseHook.load()) {
        release();
    }
    MessageBoxA(nullptr, text, Error_Caption(kind), MB_OK | MB_ICONWARNING);
}

void Error_SetReleaseHook(void (*hook)()) {
    g_releaseHook.store(hook);
}

void Error_AddRestorer(void (*restore)()) {
    std::lock_guard<std::mutex> hold(g_restoreLock);
    if (g_restorerCount < kMaxRestorers) {
        g_restorers[g_restorerCount++] = restore;
    }
}

void Error_RemoveRestorer(void (*restore)()) {
    std::lock_guard<std::mutex> hold(g_restoreLock);
    for (size_t i = 0; i < g_restorerCount; i++) {
        if (g_restorers[i] == restore) {
            // Closing the gap keeps the order: removing B from A, B, C leaves C to run before A.
            for (size_t k = i + 1; k < g_restorerCount; k++) {
                g_restorers[k - 1] = g_restorers[k];
            }
            g_restorerCount--;
            return;
        }
    }
}
