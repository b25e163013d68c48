// Whether the program runs without a window by asking for it.
#pragma once

#include <cstdlib>
#include <cstring>

// KUV_HEADLESS=1 (the tests set it where they need no window): the program opens no window and asks no
// display anything. Without it a program that finds no display does not start, rather than run on
// where nobody sees it and nothing can reach it.
inline bool Sys_HeadlessAsked() {
    const char* asked = std::getenv("KUV_HEADLESS");
    return asked != nullptr && std::strcmp(asked, "1") == 0;
}
