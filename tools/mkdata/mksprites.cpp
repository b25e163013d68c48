// The sample set's sprite colours: the palette every ordinary sprite family shares and the menus'
// colours that the static screen carries.
#include "tools/mkdata/mksprites.h"

std::array<MkRgb, 16> Mk_MenuCamouflage() {
    constexpr MkRgb dark{30, 58, 24}, light{188, 184, 122};
    std::array<MkRgb, 16> ramp{};
    for (int k = 0; k < 16; k++) {
        for (size_t c = 0; c < 3; c++) {
            ramp[size_t(k)][c] = uint8_t((dark[c] * (15 - k) + light[c] * k + 7) / 15);
        }
    }
    return ramp;
}

std::array<uint8_t, PIC_PALETTE_SIZE> Mk_SpritePalette() {
    std::array<uint8_t, PIC_PALETTE_SIZE> p{};
    auto set = [&](int i, const MkRgb& c) { std::copy(c.begin(), c.end(), p.begin() + i * 3); };
    for (int k = 1; k <= 64; k++) {
        // the level the accelerated sprite table gives the code
        const uint8_t g = uint8_t(std::min(255, (31 + 255 * (k - 1)) / 63));
        set(k, {g, g, g});
    }
    set(MK_RED, {255, 0, 0});
    set(MK_GREEN, {0, 255, 0});
    const std::array<MkRgb, 16> camo = Mk_MenuCamouflage();
    for (int k = 0; k < 16; k++) {
        set(Mk_Camo(k), camo[size_t(k)]);
    }
    for (int k = 0; k < 8; k++) {
        set(Mk_Fixed(k), MK_FIRE_RAMP[size_t(k)]);
    }
    return p;
}
