// Marks a routine that the fuzz searches do not trace: a loop over a whole map or picture whose
// branches are the same for any data, or a routine run on every step of a program whose branches
// follow only the machine's settings. Tracing its comparisons tells a search nothing and would
// cost most of a load; the sanitizers still check every access it makes.
#pragma once

#if defined(__clang__)
#define KUV_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define KUV_UNTRACED
#endif
