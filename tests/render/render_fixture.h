// Synthetic palettes for the colour tests.
#pragma once
#include "base/error.h"
#include "render/shared/palette.h"
#include "tests/support/kuvtest.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>

// Entry 0 black, entry 255 white, the rest random (fixed seed).
inline Palette RandomPalette(uint32_t seed) {
    std::mt19937 rng(seed);
    Palette p;
    for (int i = 1; i < 255; i++) {
        p[i] = RGB{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    }
    p[0] = RGB{0, 0, 0};
    p[255] = RGB{255, 255, 255};
    return p;
}

// The kind and text of the fatal report a call raises ("" when it returns).
inline FatalReport CatchReport(const std::function<void()>& f) {
    try {
        f();
    } catch (const FatalReport& r) {
        return r;
    }
    return FatalReport(FatalKind::Plain, "");
}
