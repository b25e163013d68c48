// Palette effects: flashes over ticks, the flash sequence, the state word, mixing and fades.
#include "base/timerwin.h"
#include "platform/sys/clock.h"
#include "render/2d/paleffects.h"
#include "render/2d/rendsvc.h"
#include "render/2d/screen.h"
#include "tests/render/render_fixture.h"
#include "tests/render/video_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// How the mission is being left, as the game loop tells the renderer through its services.
int g_exitState = 0;

// Drives the effects with a hand-set tick counter, so each expected level belongs to an exact
// tick. The flash levels are global; setting a new palette before each test ends any flash left by
// the one before.
class PalFx : public ::testing::Test {
  protected:
    void SetUp() override {
        UseWindowMode();
        pTicks = &TickCounter;
        TickCounter = 1000;
        RenderSvc.exitState = [] { return g_exitState; };
        g_exitState = 0;
        SetNewPalette(RandomPalette(8));
    }
    // One frame at tick t; returns the blend colour handed to the frame.
    BlendColor Frame(uint32_t t, int dead = 0) {
        // Levels fall by the ticks passed since the last registered frame, so the counter is set
        // before RegisterPalette, which also works out the blend returned here.
        TickCounter = t;
        RegisterPalette(dead, 0, 0);
        return ScreenBlend;
    }
};

struct Blend {
    int r, g, b, a;
};

void ExpectBlend(const BlendColor& got, Blend e, const std::string& where) {
    EXPECT_EQ(got.r, e.r) << where;
    EXPECT_EQ(got.g, e.g) << where;
    EXPECT_EQ(got.b, e.b) << where;
    EXPECT_EQ(got.a, e.a) << where;
}

TEST_F(PalFx, PainRegistersOnlyStrongerPain) {
    struct Case {
        int level, strength, after;
    };
    // A hit of strength s asks for level 25 + s, and the higher level wins: strength 10 asks for
    // 35, which replaces 30 but not 40. Strengths of 0 or less register nothing.
    const Case cases[] = {{40, 10, 40}, {30, 10, 35}, {0, 0, 0}, {0, -5, 0}, {0, 1, 26}};
    for (const Case& c : cases) {
        PalFlash.pain = c.level;
        // Any value other than 0 would do. An accepted hit sets the stamp to 0, so a 7 that
        // survives proves the hit was ignored.
        PalFlash.painStamp = 7;
        RegisterPalette_Pain(c.strength);
        EXPECT_EQ(PalFlash.pain, c.after) << "pain " << c.level << " + " << c.strength;
        EXPECT_EQ(PalFlash.painStamp, c.after == c.level ? 7u : 0u)
            << "pain " << c.level << " + " << c.strength;
    }
}

TEST_F(PalFx, PainFadesOverTicks) {
    RegisterPalette_Pain(10);
    // Level 35 shows at most 28; it falls by 2 a tick above 28 and by 1 below.
    struct Step {
        uint32_t tick;
        int level;
        Blend blend;
    };
    // The fall depends on ticks, not frames: 1005 appears twice with level 26 both times, and the
    // jump to 1009 takes off 4. Alpha is the shown level times 8, so 35 capped to 28 gives 224,
    // and 27 gives 216.
    const Step steps[] = {
        {1000, 35, {254, 19, 9, 224}}, {1001, 33, {254, 19, 9, 224}}, {1002, 31, {254, 19, 9, 224}},
        {1003, 29, {254, 19, 9, 224}}, {1004, 27, {254, 18, 9, 216}}, {1005, 26, {254, 19, 9, 208}},
        {1005, 26, {254, 19, 9, 208}}, {1009, 22, {254, 18, 8, 176}}, {1031, 0, {0, 0, 0, 0}},
    };
    for (const Step& s : steps) {
        ExpectBlend(Frame(s.tick), s.blend, "tick " + std::to_string(s.tick));
        EXPECT_EQ(PalFlash.pain, s.level) << "tick " << s.tick;
        // Bits 2 to 6 of the state word carry the pain level as shown, after the cap at 28.
        EXPECT_EQ((PaletteState >> 2) & 31, uint32_t(std::min(s.level, 28))) << "tick " << s.tick;
    }
}

TEST_F(PalFx, BonusFlashesAndLayerOrder) {
    RegisterPalette_Bonus(1);
    // This flash starts at 16 and loses 4 a tick; alpha is again level x 8: 128, 96, 64, 32, 0.
    const Blend bonus[] = {
        {204, 246, 228, 128}, {202, 245, 226, 96}, {204, 244, 228, 64}, {200, 240, 224, 32}, {0, 0, 0, 0}};
    for (int t = 0; t < 5; t++) {
        ExpectBlend(Frame(2000 + t), bonus[t], "bonus tick " + std::to_string(t));
    }
    // Both bonuses and pain: the pain layer lies on top.
    RegisterPalette_Bonus(3);
    // Strength 3 gives pain level 28. On top of both bonus flashes the tint is mostly red, and its
    // alpha of 251 is above the 224 that pain reaches alone.
    RegisterPalette_Pain(3);
    ExpectBlend(Frame(2010), {250, 43, 34, 251}, "all three");
    EXPECT_EQ(PalFlash.bonus2, 22);
    ExpectBlend(Frame(2011), {250, 47, 38, 247}, "a tick later");
    EXPECT_EQ(PalFlash.bonus1, 12);
    EXPECT_EQ(PalFlash.bonus2, 20);
    EXPECT_EQ(PalFlash.pain, 27);
}

TEST_F(PalFx, DeathAndLeavingClearFlashes) {
    RegisterPalette_Bonus(3);
    RegisterPalette_Pain(20);
    g_exitState = 1;
    // The first frame after a flash is registered does not lower it yet, so the bonus level is
    // still its full 16.
    Frame(3000);
    EXPECT_EQ(PalFlash.pain, 0) << "no pain while teleporting";
    EXPECT_EQ(PalFlash.bonus1, 16) << "bonus flashes stay";
    g_exitState = 0;
    // Starts a sequence so that the reset to -1, which means no sequence, can be seen when death
    // clears everything.
    PalFlash.seqIndex = 2;
    ExpectBlend(Frame(3001, 1), {0, 0, 0, 0}, "dead");
    EXPECT_EQ(PalFlash.bonus1 + PalFlash.bonus2 + PalFlash.pain, 0);
    EXPECT_EQ(PalFlash.seqIndex, -1);
    EXPECT_EQ(PaletteState & 1, 1u);
}

// The frames' tint is made of the flashes: whatever ends them ends it, before the next frame is
// registered, since pictures (the briefing, the loading screens) are presented under it too.
TEST_F(PalFx, EndingTheFlashesEndsTheTint) {
    const Palette p = RandomPalette(4);
    using End = void (*)();
    const std::pair<const char*, End> ends[] = {
        {"leaving the mission", EndPaletteEffects},
        {"a new palette", [] { SetNewPalette(RandomPalette(5)); }},
        {"the palette set again", ForceReSetPalette},
    };
    for (const auto& [what, end] : ends) {
        SetNewPalette(p);
        RegisterPalette_Pain(20);
        RegisterPalette_Bonus(3);
        PalFlash.seqIndex = 4;
        // There must be a tint to begin with, or the check for its end would pass without proving
        // anything.
        ASSERT_NE(Frame(4000).a, 0) << what;
        end();
        ExpectBlend(ScreenBlend, {0, 0, 0, 0}, what);
        EXPECT_EQ(PalFlash.pain + PalFlash.bonus1 + PalFlash.bonus2, 0) << what;
        EXPECT_EQ(PalFlash.seqIndex, -1) << what;
    }
    // leaving changes no palette: the picture on the screen keeps its own
    const Palette picture = RandomPalette(6);
    // This palette differs from the mission palette set before, so the check below would notice if
    // ending the effects put the mission palette back.
    V_SetPal(picture);
    EndPaletteEffects();
    EXPECT_EQ(V_LastPal, picture);
}

TEST_F(PalFx, SequenceStepsOverTicks) {
    PalFlash.seqIndex = 0;
    PalFlash.seqElapsed = 0;
    PalFlash.seqStamp = 0;
    struct Step {
        int tick, index, level;
        Blend blend;
    };
    // Steps last 7, 1, 4, 4, 68 and 25 ticks; the second restarts its count.
    const Step steps[] = {
        {0, 0, 0, {0, 0, 0, 0}},          {1, 0, 7, {251, 251, 251, 56}},   {3, 0, 20, {254, 254, 254, 160}},
        {6, 0, 28, {254, 254, 254, 224}}, {7, 1, 28, {254, 254, 254, 224}}, {8, 2, 28, {254, 254, 254, 224}},
        {9, 2, 14, {253, 253, 253, 112}}, {11, 2, 0, {0, 0, 0, 0}},         {15, 3, 25, {0, 0, 0, 200}},
        {16, 4, 26, {0, 0, 0, 208}},      {83, 4, 26, {0, 0, 0, 208}},      {95, 5, 9, {0, 0, 0, 72}},
        {108, 5, 0, {0, 0, 0, 0}},        {109, -1, 0, {0, 0, 0, 0}},       {140, -1, 0, {0, 0, 0, 0}},
    };
    for (const Step& s : steps) {
        const std::string where = "sequence tick " + std::to_string(s.tick);
        ExpectBlend(Frame(5000 + s.tick), s.blend, where);
        EXPECT_EQ(PalFlash.seqIndex, s.index) << where;
        EXPECT_EQ((PaletteState >> 22) & 31, uint32_t(s.level)) << where;
        // The index has three bits, so -1 is stored as 7; that value in the field means no
        // sequence is running.
        EXPECT_EQ((PaletteState >> 27) & 7, uint32_t(s.index) & 7) << where;
    }
}

TEST_F(PalFx, LevelFunctions) {
    struct Case {
        int t, duration, amplitude, sin;
    };
    // The level rises along a quarter sine and reaches the amplitude at t = duration - 1: t 3 of 7
    // is 28 x sin 45° = 19.8, rounded to 20. A duration of 1 has no room to rise and gives the
    // full amplitude at once.
    const Case cases[] = {{0, 7, 28, 0},  {1, 7, 28, 7},    {3, 7, 28, 20},
                          {6, 7, 28, 28}, {24, 25, 25, 25}, {0, 1, 28, 28}};
    for (const Case& c : cases) {
        EXPECT_EQ(lSin(c.t, c.duration, c.amplitude), c.sin) << "t " << c.t << " of " << c.duration;
        EXPECT_EQ(lInvSin(c.t, c.duration, c.amplitude), c.amplitude - c.sin) << "t " << c.t;
        EXPECT_EQ(lConst(c.t, c.duration, c.amplitude), c.amplitude);
    }
}

TEST_F(PalFx, StateWordFields) {
    const Palette p = RandomPalette(3);
    SetNewPalette(p);
    EXPECT_EQ(V_LastPal, p);
    EXPECT_EQ(CurrentPalette, p);
    RegisterPalette_Bonus(2);
    TickCounter = 4000;
    RegisterPalette(0, 1, 20);
    // The second argument sets bit 1 and the third goes in from bit 17. The bonus level of 22 sits
    // from bit 12, and 7 from bit 27 says no sequence. The changed mark comes from the
    // SetNewPalette call above.
    EXPECT_EQ(PaletteState, 2u | (22u << 12) | (20u << 17) | (7u << 27) | PALSTATE_CHANGED);
    RegisterPalette(0, 0, 0);
    EXPECT_EQ(PaletteState & PALSTATE_CHANGED, 0u) << "the mark lasts one frame";
    ForceReSetPalette();
    EXPECT_EQ(PalFlash.bonus2, 0);
    RegisterPalette(0, 0, 0);
    EXPECT_EQ(PaletteState, (7u << 27) | PALSTATE_CHANGED);
}

TEST_F(PalFx, MixPalette) {
    Palette src{}, target{};
    src[1] = RGB{100, 0, 255};
    target[1] = RGB{51, 255, 0};
    src[0] = target[0] = RGB{9, 9, 9};
    src[255] = target[255] = RGB{1, 2, 3};
    struct Case {
        int a;
        RGB e;
    };
    // The weight runs from 0 to 32, and the difference is cut towards zero before it is added to
    // the source. With weight 1, 0 to 255 moves by 255 / 32 = 7, while 100 to 51 moves by -1 to
    // 99.
    const Case cases[] = {{0, {100, 0, 255}}, {16, {76, 127, 128}}, {32, {51, 255, 0}}, {1, {99, 7, 248}}};
    for (const Case& c : cases) {
        Palette dst{};
        BuildMixPalette(dst, src, target, c.a);
        EXPECT_EQ(dst[1], c.e) << "weight " << c.a;
        // Entries 0 and 255 come out black and white whatever both palettes hold there.
        EXPECT_EQ(dst[0], (RGB{0, 0, 0}));
        EXPECT_EQ(dst[255], (RGB{255, 255, 255}));
    }
}

namespace {
// The palettes the video mode was given, one at every wait of a fade.
std::vector<Palette> g_fadeSteps;
// The fade's whole sense of time: it moves on only when the fade sleeps, so the test takes no real
// time.
uint32_t g_fadeNow = 0;
uint32_t FadeNow() {
    return g_fadeNow;
}
void FadeSleep(uint32_t ms) {
    // Recorded before time moves on, so each entry is the palette that was on the screen during
    // that wait.
    g_fadeSteps.push_back(V_LastPal);
    g_fadeNow += ms;
}
} // namespace

// Each fade step i of 32 sets every component to (i v + 16) / 32: up from the first step to the
// palette itself, down from the last palette through 33 steps to black.
TEST_F(PalFx, FadeStepsRoundToTheNearest) {
    const ClockSource recording{.Milliseconds = FadeNow, .Sleep = FadeSleep};
    Sys_SetClock(&recording);
    Palette p{};
    for (int e = 0; e < 256; e++) {
        // The red values run up, the green ones down and the blue ones are scattered, so each
        // component meets all 256 values and swapped components would show.
        p[e] = RGB{uint8_t(e), uint8_t(255 - e), uint8_t((e * 37) & 255)};
    }
    auto step = [](const Palette& from, int i) {
        Palette out{};
        for (int e = 0; e < 256; e++) {
            // Adding 16 before dividing by 32 rounds to the nearest: step 16 of 255 is (4080 + 16)
            // / 32 = 128, where plain division gives 127.
            out[e] = RGB{uint8_t((i * from[e].R + 16) / 32), uint8_t((i * from[e].G + 16) / 32),
                         uint8_t((i * from[e].B + 16) / 32)};
        }
        return out;
    };
    g_fadeSteps.clear();
    V_SetBlackPal();
    FadePalUp(p, 3);
    g_fadeSteps.push_back(V_LastPal); // the last step is set after the last wait
    ASSERT_EQ(g_fadeSteps.size(), 33u);
    // Entry 0 is left out: it was recorded at the first wait, before step 1 had been set.
    for (int i = 1; i <= 32; i++) {
        ASSERT_EQ(g_fadeSteps[size_t(i)], step(p, i)) << "fade up, step " << i;
    }
    g_fadeSteps.clear();
    FadePalDown(3);
    ASSERT_EQ(g_fadeSteps.size(), 33u);
    // Going down, step 32 is on the screen at the first wait, so entry 0 holds step 32 and entry
    // 32 holds step 0, black.
    for (int n = 32; n >= 0; n--) {
        ASSERT_EQ(g_fadeSteps[size_t(32 - n)], step(p, n)) << "fade down, step " << n;
    }
    Sys_SetClock(nullptr);
}

TEST_F(PalFx, Fades) {
    ManualClock clock(100);
    Palette p{};
    p[1] = RGB{255, 100, 3};
    FadePalUp(p, 0);
    EXPECT_EQ(V_LastPal, p);
    EXPECT_EQ(clock.Now(), 100u) << "no wait without a delay";
    V_SetBlackPal();
    FadePalUp(p, 10);
    EXPECT_EQ(V_LastPal, p) << "the last step is the palette itself";
    // 100 + 32 x 10 = 420; fading down then adds 33 x 5 = 165 and ends at 585.
    EXPECT_EQ(clock.Now(), 420u) << "32 waits";
    FadePalDown(5);
    EXPECT_EQ(V_LastPal, Palette{}) << "ends black";
    EXPECT_EQ(clock.Now(), 585u) << "33 waits";
    V_SetPal(p);
    FadePalDown(0);
    Palette black{};
    // Without a delay the fade goes straight to a black palette that keeps entry 255 white, unlike
    // the stepped fade above, which ends with all entries at 0.
    black[255] = RGB{255, 255, 255};
    EXPECT_EQ(V_LastPal, black);
    EXPECT_EQ(clock.Now(), 585u);
}

} // namespace
