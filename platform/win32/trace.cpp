// The debug trace file.
#include "platform/win32/trace.h"

#include "platform/sys/heapuse.h"
#include "platform/sys/sysfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {
std::mutex g_lock;
// The trace path last refused (not a plain file, or a symbolic link at its name), said once: no more
// tries at it.
std::string g_refused;

// The trace file's name, looked up at each line: null when no trace is asked for.
const char* TracePath() {
    const char* path = std::getenv("KUV_TRACE");
    return path != nullptr && *path != 0 ? path : nullptr;
}
} // namespace

void Win32_Trace(const char* format, ...) {
    const char* path = TracePath();
    if (!path) {
        return;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_refused == path) {
        return;
    }
    // never through a symbolic link at the name, which is said: in a shared folder one planted there
    // would have the lines appended to any file of whoever runs the trace
    std::FILE* f = Sys_OpenStream(path, "a", SYS_O_OWN);
    if (!f) {
        const int error = Sys_LastError();
        if (error == SYS_ERROR_LINK || error == SYS_ERROR_NOT_PLAIN) {
            g_refused = path;
        }
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
}

void Win32_TraceHeap() {
    if (!TracePath()) {
        return; // the count itself walks the allocator's books: only for a traced run
    }
    Win32_Trace("heap: %zu bytes", Sys_HeapInUse());
}
