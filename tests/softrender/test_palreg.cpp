// The DOS builds' palettes: mixing toward a colour, the grey palettes, the decay of the flash
// levels over ticks, the key and the mixing order of the registered palette, the base palette
// chosen, the palette set only when the key changes and again after another palette was shown.
#include "render/shared/palflash.h"
#include "softrender/palreg.h"
#include "tests/softrender/soft_fixture.h"

#include <cstring>
#include <random>

namespace {

Palette RandomPalette(unsigned seed) {
    std::mt19937 rng(seed);
    Palette p;
    for (RGB& c : p) {
        c = RGB{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    }
    return p;
}

// x + level x (target - x) / 32, truncated toward zero, for entries 1..254; 0 black, 255 white.
Palette Mixed(Palette p, RGB c, int level) {
    auto mix = [level](int x, int t) { return uint8_t(x + level * (t - x) / 32); };
    for (int i = 1; i <= 254; i++) {
        RGB& e = p[size_t(i)];
        e = RGB{mix(e.R, c.R), mix(e.G, c.G), mix(e.B, c.B)};
    }
    p[0] = RGB{0, 0, 0};
    p[255] = RGB{255, 255, 255};
    return p;
}

// What the video mode was last given, as a palette.
Palette LastSet() {
    Palette p;
    std::memcpy(p.data(), V_LastPalette().data(), PALETTE_BYTES);
    return p;
}

Palette EndsForced(Palette p) {
    p[0] = RGB{0, 0, 0};
    p[255] = RGB{255, 255, 255};
    return p;
}

int g_heroStatus = 0;
int g_massaged = 0;

class SoftPalette : public SoftMachineTest {
  protected:
    void SetUp() override {
        SoftMachineTest::SetUp();
        ASSERT_EQ(V_SetVideoMode(Index("VGA_320x200")), 1);
        g_heroStatus = 0;
        g_massaged = 0;
        SoftRenderServices s{};
        s.heroStatus = [] { return g_heroStatus; };
        s.massageNet = [] { g_massaged++; };
        SoftRender_SetServices(&s);
        BasePal = SoftBasePalettes{RandomPalette(1), RandomPalette(2), RandomPalette(3), RandomPalette(4)};
    }
    // One frame at tick t.
    static void Frame(uint32_t t, int dead = 0, int underWater = 0, int altitude = 0) {
        TickCounter = t;
        RegisterPalette(dead, underWater, altitude);
    }
};

TEST_F(SoftPalette, MixPaletteToColorTruncatesTowardZero) {
    struct Case {
        int x, target, level, expect;
    };
    const Case cases[] = {
        {10, 0, 5, 9}, {0, 255, 31, 247}, {100, 100, 7, 100}, {200, 10, 32, 10},
        {5, 6, 31, 5}, {6, 5, 31, 6},     {255, 0, 1, 248},   {40, 200, 16, 120},
    };
    for (const Case& c : cases) {
        Palette src;
        src.fill(RGB{uint8_t(c.x), uint8_t(c.x), uint8_t(c.x)});
        Palette dst;
        MixPaletteToColor(dst, src, c.target, 0, c.target, c.level);
        const std::string where =
            std::to_string(c.x) + " to " + std::to_string(c.target) + " at " + std::to_string(c.level);
        EXPECT_EQ(dst[1].R, c.expect) << where;
        EXPECT_EQ(dst[254].B, c.expect) << where;
        EXPECT_EQ(dst[100].G, uint8_t(c.x + c.level * (0 - c.x) / 32)) << where;
        EXPECT_EQ(dst[0], (RGB{0, 0, 0})) << where;
        EXPECT_EQ(dst[255], (RGB{255, 255, 255})) << where;
    }
}

TEST_F(SoftPalette, EndLoadingBuildsTheGreyPalettes) {
    PaletteKey = 123;
    Soft_EndLoading();
    for (int which = 0; which < 2; which++) {
        const Palette& colour = which == 0 ? BasePal.main : BasePal.water;
        const Palette& grey = which == 0 ? BasePal.mainGrey : BasePal.waterGrey;
        for (int i = 1; i <= 254; i++) {
            const RGB c = colour[size_t(i)];
            const int g = (79 * c.R + 151 * c.G + 26 * c.B + 128) >> 8;
            const RGB want{uint8_t(g + 26 * (c.R - g) / 32), uint8_t(g + 26 * (c.G - g) / 32),
                           uint8_t(g + 26 * (c.B - g) / 32)};
            ASSERT_EQ(grey[size_t(i)], want) << (which ? "water" : "main") << " entry " << i;
        }
        EXPECT_EQ(grey[0], (RGB{0, 0, 0}));
        EXPECT_EQ(grey[255], (RGB{255, 255, 255}));
    }
    EXPECT_EQ(PaletteKey, PALKEY_NONE);
    EXPECT_EQ(g_massaged, 1);
}

TEST_F(SoftPalette, LevelsDecayWithTheTicksSinceTheirLastUpdate) {
    enum Which { Pain, Bonus, Blind };
    struct Case {
        Which which;
        int level;
        uint32_t stamp, now;
        int after;
    };
    const Case cases[] = {
        {Pain, 40, 1000, 1003, 34},  {Pain, 30, 1000, 1003, 24}, {Pain, 29, 1000, 1001, 27},
        {Pain, 28, 1000, 1001, 27},  {Pain, 10, 1000, 1020, 0},  {Pain, 20, 0, 1500, 20},
        {Pain, 20, 1000, 990, 20},   {Bonus, 16, 1000, 1002, 8}, {Bonus, 16, 1000, 1005, 0},
        {Blind, 22, 1000, 1003, 16}, {Blind, 22, 1000, 1011, 0}, {Blind, 22, 0, 1100, 22},
    };
    for (const Case& c : cases) {
        PalFlash = PalFlashState{};
        int* level = c.which == Pain    ? &PalFlash.pain
                     : c.which == Bonus ? &PalFlash.bonus1
                                        : &PalFlash.bonus2;
        uint32_t* stamp = c.which == Pain    ? &PalFlash.painStamp
                          : c.which == Bonus ? &PalFlash.bonus1Stamp
                                             : &PalFlash.bonus2Stamp;
        *level = c.level;
        *stamp = c.stamp;
        Frame(c.now);
        const std::string where = std::to_string(c.which) + ": " + std::to_string(c.level) + " from " +
                                  std::to_string(c.stamp) + " to " + std::to_string(c.now);
        EXPECT_EQ(*level, c.after) << where;
        EXPECT_EQ(*stamp, c.now) << where;
    }
}

TEST_F(SoftPalette, KeyFieldsAndMixingOrder) {
    PalFlash.pain = 40;
    PalFlash.bonus1 = 16;
    PalFlash.bonus2 = 22;
    Frame(2000, 0, 1, 20);
    EXPECT_EQ(PaletteKey, 2u | 28u << 2 | 16u << 7 | 22u << 12 | 20u << 17);
    Palette want = BasePal.water;
    want = Mixed(want, BasePal.main[1], 20);
    want = Mixed(want, RGB{204, 246, 228}, 16);
    want = Mixed(want, RGB{235, 255, 255}, 22);
    want = Mixed(want, RGB{255, 20, 10}, 28);
    EXPECT_EQ(LastSet(), want);
}

TEST_F(SoftPalette, BaseFollowsDeathAndWater) {
    struct Case {
        int dead, underWater;
        const Palette* base;
    };
    const Case cases[] = {
        {0, 0, &BasePal.main}, {1, 0, &BasePal.mainGrey}, {0, 1, &BasePal.water}, {1, 1, &BasePal.waterGrey}};
    uint32_t t = 3000;
    for (const Case& c : cases) {
        Frame(t++, c.dead, c.underWater);
        EXPECT_EQ(PaletteKey, uint32_t(c.dead | 2 * c.underWater));
        EXPECT_EQ(LastSet(), EndsForced(*c.base)) << "dead " << c.dead << " under water " << c.underWater;
    }
}

TEST_F(SoftPalette, DeathAndLeavingClearTheFlashes) {
    PalFlash.pain = 30;
    PalFlash.bonus1 = 16;
    PalFlash.bonus2 = 22;
    PalFlash.seqIndex = 2;
    g_heroStatus = 1; // leaving the mission: no pain, no sequence
    Frame(100);
    EXPECT_EQ(PalFlash.pain, 0);
    EXPECT_EQ(PalFlash.seqIndex, -1);
    EXPECT_EQ(PalFlash.bonus1, 16);
    EXPECT_EQ(PaletteKey, 16u << 7 | 22u << 12);
    g_heroStatus = 0;
    Frame(100, 1);
    EXPECT_EQ(PalFlash.bonus1, 0);
    EXPECT_EQ(PalFlash.bonus2, 0);
    EXPECT_EQ(PaletteKey, 1u);
    EXPECT_EQ(LastSet(), EndsForced(BasePal.mainGrey));
}

// The last frame of a mission stays on the screen while the next one loads: leaving puts the plain
// palette under it, and leaves a palette that another screen put up alone.
TEST_F(SoftPalette, LeavingAMissionEndsTheFlashesOnTheScreen) {
    const Palette current = RandomPalette(5);
    SetNewPalette(current);
    RegisterPalette_Pain(20);
    RegisterPalette_Bonus(3);
    PalFlash.seqIndex = 4;
    Frame(900, 0, 1, 10);
    ASSERT_NE(LastSet(), EndsForced(current));
    EndPaletteEffects();
    EXPECT_EQ(LastSet(), EndsForced(current));
    EXPECT_EQ(PalFlash.pain + PalFlash.bonus1 + PalFlash.bonus2, 0);
    EXPECT_EQ(PalFlash.seqIndex, -1);
    EXPECT_EQ(PaletteKey, PALKEY_NONE);

    const Palette picture = RandomPalette(6);
    V_SetPalBytes(VideoPalette(reinterpret_cast<const uint8_t*>(picture.data()), PALETTE_BYTES));
    RegisterPalette_Pain(20);
    EndPaletteEffects();
    EXPECT_EQ(LastSet(), EndsForced(picture));
    EXPECT_EQ(PalFlash.pain, 0);
    // the next mission's first frame sets its palette, though its flashes are the same as before
    Frame(901);
    EXPECT_EQ(LastSet(), EndsForced(BasePal.main));
}

TEST_F(SoftPalette, SequenceLevelAndStepInTheKey) {
    // Just begun: level 0, so neither the level nor the step shows.
    PalFlash.seqIndex = 0;
    PalFlash.seqStamp = 500;
    Frame(500);
    EXPECT_EQ(PaletteKey, 0u);
    // Three ticks into the rising first step, toward white.
    Frame(503);
    const int level = lSin(3, 7, 28);
    ASSERT_GT(level, 0);
    EXPECT_EQ(PaletteKey, uint32_t(level) << 22);
    EXPECT_EQ(LastSet(), Mixed(BasePal.main, RGB{255, 255, 255}, level));
    // Past the first step's 7 ticks: the second step restarts its time and stands at 28.
    Frame(508);
    EXPECT_EQ(PalFlash.seqIndex, 1);
    EXPECT_EQ(PaletteKey, 28u << 22 | 1u << 27);
    // The falling third step at its end: level 0, so its step number does not show either.
    PalFlash.seqIndex = 2;
    PalFlash.seqElapsed = 3;
    PalFlash.seqStamp = 508;
    ASSERT_EQ(lInvSin(3, 4, 28), 0);
    Frame(508);
    EXPECT_EQ(PaletteKey, 0u);
    // A black step mixes toward black.
    PalFlash.seqIndex = 4;
    PalFlash.seqElapsed = 0;
    Frame(509);
    EXPECT_EQ(PaletteKey, 26u << 22 | 4u << 27);
    EXPECT_EQ(LastSet(), Mixed(BasePal.main, RGB{0, 0, 0}, 26));
}

TEST_F(SoftPalette, AnUnchangedKeySetsNothing) {
    RegisterPalette_Pain(5); // level 30, shown at full strength this frame
    Frame(700);
    const Palette first = LastSet();
    EXPECT_EQ(first, Mixed(EndsForced(BasePal.main), RGB{255, 20, 10}, 28));
    V_LastPalette()[3] = 0x5A; // a mark the next palette set would overwrite
    Frame(700);
    EXPECT_EQ(V_LastPalette()[3], 0x5A);
    // The flash fades: 30 becomes 28 a tick later, still shown as 28: the same key.
    Frame(701);
    EXPECT_EQ(PalFlash.pain, 28);
    EXPECT_EQ(V_LastPalette()[3], 0x5A);
    Frame(702);
    EXPECT_EQ(PalFlash.pain, 27);
    EXPECT_EQ(LastSet(), Mixed(EndsForced(BasePal.main), RGB{255, 20, 10}, 27));
}

TEST_F(SoftPalette, ANewPaletteIsReplacedByTheNextRegisteredOne) {
    Frame(800);
    const Palette game = LastSet();
    RegisterPalette_Bonus(1);
    const Palette menu = RandomPalette(9);
    SetNewPalette(menu);
    EXPECT_EQ(CurrentPalette, menu);
    EXPECT_EQ(LastSet(), EndsForced(menu));
    EXPECT_EQ(PalFlash.bonus1, 0);
    EXPECT_EQ(PaletteKey, PALKEY_NONE);
    // Back in the game with the same (empty) flashes: its palette comes back.
    Frame(801);
    EXPECT_EQ(LastSet(), game);
    ForceReSetPalette();
    EXPECT_EQ(LastSet(), EndsForced(menu));
    Frame(802);
    EXPECT_EQ(LastSet(), game);
}

} // namespace
