// The sample set's explosions and visual effects as the DOS builds draw them up close: every effect
// of a mission that loads them all, each of its phases drawn by the software renderer's sprite path
// over a plain background from where it just fills the tallest view (the whole 640 x 480 screen).
// A picture pixel covers at most four screen rows and columns there, so an effect is not a few flat
// squares drawn large; and the effect's rim is drawn through the translucency table, a glow or smoke
// fading into what lies behind it rather than flat colours. KUV_EFFECTFRAMES_KEEP=DIR keeps each
// drawn phase there as a PNG.
#include "common/bytes.h"
#include "render/shared/mispal.h"
#include "render/shared/palette.h"
#include "render/shared/view.h"
#include "softrender/picload.h"
#include "softrender/worldview.h"
#include "tests/support/kuvtest.h"
#include "tests/support/sampleset.h"
#include "tools/sceneframe/sceneframe.h"
#include "world/core/objects.h"
#include "world/core/objtypes.h"
#include "world/shots/effects.h"
#include "world/worldsvc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The largest view of the DOS builds: the whole screen (window scale 6).
constexpr int kWholeScreenScale = 6;
// Screen pixels a picture pixel may cover across and down when the effect fills that view.
constexpr int kMostScreenPixels = 4;
// The mission that loads every kind of effect.
constexpr const char* kMission = "Sng02";
// The largest explosion a destroyed object makes (its size is clamped there for the light).
constexpr int32_t kExplodeCm = 500;
// A kind-0 phase item names its picture at byte 20; byte 1 marks it translucent.
constexpr uint32_t kPictureSlot = 20;
constexpr uint8_t kDepthFar = 255;

int MakeExplode(int32_t x, int32_t y, int32_t z) {
    return CreateExplode(kExplodeCm, x, y, z);
}
int MakeShellOnGround(int32_t x, int32_t y, int32_t z) {
    return CreateFxShell(0, x, y, z);
}
int MakeShellInAir(int32_t x, int32_t y, int32_t z) {
    return CreateFxShell(1, x, y, z);
}
int MakeNapalm(int32_t x, int32_t y, int32_t z) {
    return CreateFxNapalm(0, x, y, z);
}
int MakeBulletOnGround(int32_t x, int32_t y, int32_t z) {
    return CreateFxBullet(0, x, y, z);
}
int MakeBulletOnObject(int32_t x, int32_t y, int32_t z) {
    return CreateFxBullet(1, x, y, z);
}
int MakePuff(int32_t x, int32_t y, int32_t z) {
    return CreateFxPuff(kExplodeCm, 0, x, y, z, 0, 0, 0);
}

// An effect as its creator makes it, and the phases it shows from its first to its last.
struct Effect {
    const char* name;
    int (*create)(int32_t x, int32_t y, int32_t z);
    int firstPhase, lastPhase;
};
const Effect kEffects[] = {
    {"Explode", MakeExplode, 0, 18},
    {"FxShell on the ground", MakeShellOnGround, 0, 12},
    {"FxShell in the air", MakeShellInAir, 13, 28},
    {"FxNapalm", MakeNapalm, 0, 9},
    {"FxFlame", CreateFxFlame, 0, 9},
    {"FxPlasma", CreateFxPlasma, 0, 10},
    {"FxSpark", CreateFxSpark, 0, 4},
    {"FxBullet on the ground", MakeBulletOnGround, 0, 9},
    {"FxBullet on an object", MakeBulletOnObject, 10, 15},
    {"FxPuff", MakePuff, 0, 12},
};

// The view's colours after a sprite was drawn over a background of one colour.
using ViewColours = std::vector<uint8_t>;

ViewColours DrawOver(uint8_t background, const SpriteDraw& sprite) {
    const int w = Scr.viewWidth, h = Scr.viewHeight;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            ViewRow[size_t(y)][2 * x] = background;
            ViewRow[size_t(y)][2 * x + 1] = kDepthFar;
        }
    }
    Soft_DrawSpriteRecord(&sprite);
    ViewColours colours(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            colours[size_t(y) * size_t(w) + size_t(x)] = ViewRow[size_t(y)][2 * x];
        }
    }
    return colours;
}

// What a phase drawn over two backgrounds shows: where it drew (a pixel changed over either), and the
// longest runs of equal neighbouring rows and columns among those it drew in.
struct Look {
    int lit = 0;
    int top = 0, bottom = -1, left = 0, right = -1;
    int rowRuns = 0, columnRuns = 0;  // runs of equal neighbouring rows or columns
    int rimPixels = 0, opaqueRim = 0; // lit pixels beside an unlit one; those alike over both backgrounds
};

Look Measure(const ViewColours& a, uint8_t backA, const ViewColours& b, uint8_t backB, int w, int h) {
    Look k;
    k.top = h;
    k.left = w;
    auto at = [&](int x, int y) { return size_t(y) * size_t(w) + size_t(x); };
    auto lit = [&](int x, int y) { return a[at(x, y)] != backA || b[at(x, y)] != backB; };
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            if (!lit(x, y)) {
                continue;
            }
            k.lit++;
            k.top = std::min(k.top, y);
            k.bottom = std::max(k.bottom, y);
            k.left = std::min(k.left, x);
            k.right = std::max(k.right, x);
            const bool rim = x == 0 || y == 0 || x == w - 1 || y == h - 1 || !lit(x - 1, y) ||
                             !lit(x + 1, y) || !lit(x, y - 1) || !lit(x, y + 1);
            if (rim) {
                k.rimPixels++;
                k.opaqueRim += a[at(x, y)] == b[at(x, y)] ? 1 : 0;
            }
        }
    }
    auto sameRows = [&](int y0, int y1) {
        for (int x = k.left; x <= k.right; x++) {
            if (a[at(x, y0)] != a[at(x, y1)] || b[at(x, y0)] != b[at(x, y1)]) {
                return false;
            }
        }
        return true;
    };
    auto sameColumns = [&](int x0, int x1) {
        for (int y = k.top; y <= k.bottom; y++) {
            if (a[at(x0, y)] != a[at(x1, y)] || b[at(x0, y)] != b[at(x1, y)]) {
                return false;
            }
        }
        return true;
    };
    for (int y = k.top; y <= k.bottom; y++) {
        k.rowRuns += y > k.top && sameRows(y - 1, y) ? 0 : 1;
    }
    for (int x = k.left; x <= k.right; x++) {
        k.columnRuns += x > k.left && sameColumns(x - 1, x) ? 0 : 1;
    }
    return k;
}

void Keep(const ViewColours& colours, const std::string& name) {
    const char* keep = std::getenv("KUV_EFFECTFRAMES_KEEP");
    if (keep == nullptr) {
        return;
    }
    std::vector<uint8_t> rgb;
    for (uint8_t c : colours) {
        rgb.insert(rgb.end(), {MisPalette[c].R, MisPalette[c].G, MisPalette[c].B});
    }
    EXPECT_TRUE(
        SceneFrame_WritePng((fs::path(keep) / (name + ".png")).string(), rgb, Scr.viewWidth, Scr.viewHeight));
}

struct Build {
    const char* name;
    bool plain;
};

class EffectFrames : public ::testing::TestWithParam<Build> {
  protected:
    static void SetUpTestSuite() {
        previous_ = fs::current_path();
        dir_ = SampleSet_Shared();
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::current_path(previous_, ec);
    }
    void SetUp() override { fs::current_path(dir_); }
    void TearDown() override {
        SceneFrame_Done();
        fs::current_path(previous_);
    }
    static inline fs::path previous_, dir_;
};

TEST_P(EffectFrames, ACloseEffectIsASoftGlowNotAFewFlatSquares) {
    SceneFrame_Load(GetParam().plain, kMission);
    SceneFrame_SetView(kWholeScreenScale, 0, SceneFrameCamera{512, 512, 100, 0, 0});
    ASSERT_EQ(Scr.viewWidth, SCENE_SCREEN_WIDTH);
    ASSERT_EQ(Scr.viewHeight, SCENE_SCREEN_HEIGHT);
    const int w = Scr.viewWidth, h = Scr.viewHeight;
    // two backgrounds far apart: the colours of the mission palette nearest black and white
    const uint8_t dark = uint8_t(GetNearestColorIndex(MisPalette.data(), 256, RGB{0, 0, 0}));
    const uint8_t light = uint8_t(GetNearestColorIndex(MisPalette.data(), 256, RGB{255, 255, 255}));
    for (const Effect& e : kEffects) {
        SCOPED_TRACE(e.name);
        const int before = SoulCount;
        ASSERT_EQ(e.create(Scr.camX, Scr.camY, Scr.camZ), 1) << "the mission loads every effect";
        ASSERT_EQ(SoulCount, before + 1);
        const SoulObject fx = SoulArray[SoulCount - 1];
        for (int phase = e.firstPhase; phase <= e.lastPhase; phase++) {
            SCOPED_TRACE("phase " + std::to_string(phase));
            uint32_t size = 0;
            const uint8_t* item = WorldSvc.objectPhaseItem(SoulObjTypes[fx.type].phaseBase + phase, &size);
            ASSERT_NE(item, nullptr);
            ASSERT_GE(size, kPictureSlot + 4);
            const uint32_t picture = GetU32(item + kPictureSlot);
            const SoftPicture* p = Soft_Picture(int32_t(picture));
            ASSERT_NE(p, nullptr);
            // as tall as the view: the effect's height over the spread of the view at that depth,
            // straight ahead and its middle at the eye
            const int64_t tall = int64_t(fx.scale) * p->height;
            const int32_t depth = int32_t((tall << 16) / Scr.vSpread);
            const int32_t lift = int32_t(tall / 2 - ((tall * p->anchorY) >> 16));
            const SpriteDraw sprite{Scr.camX + depth, Scr.camY, Scr.camZ + lift,     fx.scale, -1,
                                    picture,          0,        item[1] != 0 ? 1 : 0};
            const ViewColours overDark = DrawOver(dark, sprite);
            const ViewColours overLight = DrawOver(light, sprite);
            const Look k = Measure(overDark, dark, overLight, light, w, h);
            const std::string keep =
                std::string(GetParam().name) + "-" + e.name + "-" + std::to_string(phase);
            Keep(overDark, keep + "-dark");
            Keep(overLight, keep + "-light");
            ASSERT_GT(k.lit, 0) << "the phase drew nothing";
            const int rows = k.bottom - k.top + 1, columns = k.right - k.left + 1;
            EXPECT_LE(rows, k.rowRuns * kMostScreenPixels) << k.rowRuns << " different rows in " << rows;
            EXPECT_LE(columns, k.columnRuns * kMostScreenPixels)
                << k.columnRuns << " different columns in " << columns;
            EXPECT_EQ(k.opaqueRim, 0)
                << "of " << k.rimPixels << " rim pixels, flat colours over any background";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, EffectFrames,
                         ::testing::Values(Build{"mmx", false}, Build{"plain", true}),
                         [](const ::testing::TestParamInfo<Build>& p) { return std::string(p.param.name); });

} // namespace
