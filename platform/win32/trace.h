// A debug trace for end-to-end tests: lines go to the file named by KUV_TRACE, when set.
#pragma once

void Win32_Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
