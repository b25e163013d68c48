// The debug trace file.
#include "platform/win32/trace.h"

#include "platform/sys/heapuse.h"
#include "platform/sys/sysfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex g_lock;
// A trace path that is not a plain file was refused once (and said so): no more tries.
bool g_refused = false;
} // namespace

void Win32_Trace(const char* format, ...) {
    static const char* path = std::getenv("KUV_TRACE");
    if (!path || !*path) {
        return;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_refused) {
        return;
    }
    std::FILE* f = Sys_OpenStream(path, "a");
    if (!f) {
        g_refused = Sys_LastError() == SYS_ERROR_NOT_PLAIN;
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
    static const char* path = std::getenv("KUV_TRACE");
    if (!path || !*path) {
        return; // the count itself walks the allocator's books: only for a traced run
    }
    Win32_Trace("heap: %zu bytes", Sys_HeapInUse());
}
