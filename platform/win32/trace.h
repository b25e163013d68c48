// A debug trace for end-to-end tests: lines go to the file named by KUV_TRACE, when set. Anything but
// a plain file there, a symbolic link too (never followed), is refused once with its line, and the
// trace then writes nothing to that name.
#pragma once

void Win32_Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The heap's bytes in use as a line "heap: N bytes", for the runs that watch the program's memory
// at the same places of its work over a long time (a demo's end, a join).
void Win32_TraceHeap();
