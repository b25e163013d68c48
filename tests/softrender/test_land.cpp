// The plain landscape renderers on synthetic maps: whole frames of maps that vary along the view
// only (flat, a ridge before a mountain, near cliffs) against a column painted by the slice rules,
// at every detail with the block skip off and on; the samplers' colours slice by slice on a map
// striped across the view; the constant slice and the first slice's ramp from the bottom row; the
// block skip's switching; the completion pass by hand; the checkerboard; plane rows.
#include "common/angles.h"
#include "common/depthstep.h"
#include "render/shared/coders.h"
#include "render/shared/view.h"
#include "softrender/settings.h"
#include "softrender/slots.h"
#include "softrender/softland.h"
#include "softrender/softscreen.h"
#include "tests/support/kuvtest.h"
#include "world/core/camera.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kW = 128, kH = 96;
constexpr uint8_t kBackColour = 16, kBackDepth = 255;

struct Px {
    uint8_t colour, depth;
    bool operator==(const Px&) const = default;
};

Px At(int row, int column) {
    return Px{ViewRow[size_t(row)][2 * column], ViewRow[size_t(row)][2 * column + 1]};
}

void ClearView() {
    for (int r = 0; r < Scr.viewHeight; r++) {
        for (int c = 0; c < Scr.viewWidth; c++) {
            ViewRow[size_t(r)][2 * c] = kBackColour;
            ViewRow[size_t(r)][2 * c + 1] = kBackDepth;
        }
    }
}

// floor(1536 / (k + 1)), the ramp step of a span of k rows.
int32_t Recip(int32_t k) {
    return 1536 / (k + 1);
}

// Ramp entries that show which pair they belong to: from b to a through the thirds, and for a
// pair of one colour that colour (as a palette's coder gives it).
void FillRampsByThirds() {
    for (int a = 0; a < 256; a++) {
        for (int b = 0; b < 256; b++) {
            GCoder[size_t(a)][size_t(b)] = {uint8_t(b), uint8_t((a + 2 * b) / 3), uint8_t((2 * a + b) / 3),
                                            uint8_t(a)};
        }
    }
}

// Light code k adds k to the colour.
void FillLightByAdding() {
    for (int k = 0; k < LT_ROWS; k++) {
        for (int c = 0; c < 256; c++) {
            LtCoder[size_t(k)][size_t(c)] = uint8_t((c + k) & 255);
        }
    }
}

struct LandTest : ::testing::Test {
    void SetUp() override {
        Scr = ScrRecord{};
        Scr.width = Scr.viewWidth = kW;
        Scr.height = Scr.viewHeight = kH;
        Scr.camPitch = 4096;
        ASSERT_EQ(AllocMemory_VideoBuffers(2 * kW * kH, kW * kH), 1);
        for (int i = 0; i < 256; i++) {
            CodeHeight[size_t(i)] = i * HEIGHT_CODE_STEP;
        }
        Tide = WaterTide{};
        View_FillRows();
        View_Recompute(SOFT_VIEW_ANGLE);
        RecomputeScalerIfNeed(0);
        FillRampsByThirds();
        FillLightByAdding();
        LandMap.fill(0);
        LightMap.fill(0);
        Land_BuildRecip();
        Soft_BuildBlockMax();
        LandSkip = LandSkipState{};
        LandSingleView = 1;
        SetLandRenderer(5);
        MisFog = {FogRecord{}, FogRecord{}};
        CamViewLast = DEPTH_STEPS - 1;
        CamUnderWater = 0;
        ClearView();
    }
    void TearDown() override {
        FreeMemory_VideoBuffers();
        Scr = ScrRecord{};
        LandMap.fill(0);
        LightMap.fill(0);
        LandSkip = LandSkipState{};
        LandSingleView = 1;
        SetLandRenderer(4);
        MisFog = {FogRecord{}, FogRecord{}};
        CamViewLast = DEPTH_STEPS - 1;
        CamUnderWater = 0;
        PlaneRow = PlaneRowState{};
    }
};

// ---------------------------------------------------------------------------------------------
// Maps that vary along the view only. Looking along +y (heading 1024) the columns step along +x
// exactly, looking along +x (heading 0) along -y: every column of a slice samples a cell of the
// same height, colour and light, so every screen column shows the same picture, whatever the
// sampler, and one column painted by the slice rules is the whole expected frame.

struct Profile {
    std::array<uint8_t, LAND_SIDE> h{}, c{}, l{};
};

void ApplyProfile(const Profile& p, bool alongY) {
    for (int a = 0; a < LAND_SIDE; a++) {
        for (int b = 0; b < LAND_SIDE; b++) {
            const size_t cell =
                alongY ? size_t(a) * LAND_SIDE + size_t(b) : size_t(b) * LAND_SIDE + size_t(a);
            LandMap[2 * cell] = p.h[size_t(a)];
            LandMap[2 * cell + 1] = p.c[size_t(a)];
            LightMap[cell] = p.l[size_t(a)];
        }
    }
    Soft_BuildBlockMax();
}

struct Painted {
    std::vector<Px> column;
    int32_t fogRows = 0;
    int32_t state = 0;
};

// One column of the frame by the rules: per slice the sampling state from the lateral step, the
// row and lit colour of the slice's cell, the far block test, the column's drawing with its ramp
// (continued above the top row, flat for spans of 3000 rows or after a skipped sample).
Painted PaintColumn(const Profile& p, bool alongY, int n, int step, bool skip) {
    Painted out;
    out.column.assign(size_t(kH), Px{kBackColour, kBackDepth});
    const int heading = alongY ? 1024 : 0;
    const int a0 = (heading + Scr.hAngle / 2) & ANGLE_MASK;
    const int last = std::min(CamViewLast, SCALER_DEPTHS - 1);
    const int fogSlice = MisFog[CamUnderWater ? FOG_WATER : FOG_AIR].first;
    int32_t top = kH, prevRow = kH, prevColour = -1, fog = -1;
    for (int s = 0; s <= last; s += step) {
        if (s >= fogSlice && fog < 0) {
            fog = std::max(top, 0);
        }
        const int64_t along = DepthAlongEdge[size_t(s)];
        const uint32_t pos = alongY ? uint32_t(Scr.camY) + uint32_t((along * Sin(a0)) >> 16)
                                    : uint32_t(Scr.camX) + uint32_t((along * Cos(a0)) >> 16);
        const int cell = int((pos >> 16) & 1023);
        const int64_t lateral = int64_t(DepthAcross[size_t(s)]) * U / (int64_t(n) << 16);
        if (out.state == 0 && ((std::llabs((int64_t(1) << 32) / lateral) >> 16) + 1) <= 3) {
            out.state = 1;
        }
        if (out.state == 1 && lateral >= U) {
            out.state = 2;
        }
        const int64_t eye =
            ((int64_t(Scr.camZ) + CamViewTop[size_t(s)]) >> 2) * DepthPixPerUnit[size_t(s)] >> 16;
        const int32_t l = int32_t((eye - HeightScale[size_t(s)][p.h[size_t(cell)]]) >> 14);
        const int32_t colour = LtCoder[p.l[size_t(cell)]][p.c[size_t(cell)]];
        bool hidden = false;
        if (out.state == 2 && skip) {
            const int first = cell & ~15;
            const uint8_t highest = *std::max_element(p.h.begin() + first, p.h.begin() + first + 16);
            hidden = ((eye - HeightScale[size_t(s)][highest]) >> 14) >= top;
        }
        if (s == 0) {
            prevColour = colour;
        }
        if (!hidden && l < top) {
            const int32_t d = prevRow - l;
            const bool ramped = d > 0 && d < 3000 && prevColour >= 0;
            std::array<int32_t, 6> ramp{colour, colour, colour, colour, colour, colour};
            if (ramped) {
                const auto& m = GCoder[size_t(prevColour)][size_t(colour)];
                ramp = {colour, m[0], m[1], m[2], m[3], prevColour};
            }
            for (int r = std::max(l, 0); r < top; r++) {
                const int32_t k = ramped ? (Recip(d) * (r - l)) >> 8 : 0;
                out.column[size_t(r)] = Px{uint8_t(ramp[size_t(k)]), uint8_t(s)};
            }
            top = l < 0 ? LAND_TOP_FULL : l;
        }
        prevRow = hidden ? LAND_ROW_HIDDEN : l;
        prevColour = hidden ? -1 : colour;
    }
    out.fogRows = std::max(fog, 0);
    return out;
}

Profile Flat() {
    Profile p;
    p.h.fill(40);
    p.c.fill(50);
    p.l.fill(3);
    return p;
}

// A ridge 20 units ahead, a valley behind it, and from the block boundary 44 units ahead a wall
// that rises above the ridge: the far slices of the valley are hidden, and the wall's first slice
// follows a skipped sample. Colours and light vary.
Profile RidgeAndWall(int start) {
    Profile p;
    for (int a = 0; a < LAND_SIDE; a++) {
        const int d = a - start;
        const int h = d >= 44 ? 200 : std::max(0, 60 - 8 * std::abs(d - 20));
        p.h[size_t(a)] = uint8_t(h);
        p.c[size_t(a)] = uint8_t(30 + (a % 40) * 5);
        p.l[size_t(a)] = uint8_t(a % 64);
    }
    return p;
}

// Low ground in one colour, then a wall of the highest code in another from `wall` on.
Profile Cliff(int wall) {
    Profile p;
    for (int a = 0; a < LAND_SIDE; a++) {
        p.h[size_t(a)] = a >= wall ? 255 : 0;
        p.c[size_t(a)] = a >= wall ? 200 : 60;
    }
    return p;
}

struct FrameCase {
    const char* name;
    Profile profile;
    bool alongY;
    int32_t camZ;
    int32_t pitch;
    int32_t fogSlice;
    int underWater;
};

std::vector<FrameCase> FrameCases() {
    return {
        {"flat", Flat(), true, 44 * HEIGHT_CODE_STEP, 0, 40, 0},
        {"flat looking along x, fog under water", Flat(), false, 44 * HEIGHT_CODE_STEP, -100, 60, 1},
        {"ridge and wall", RidgeAndWall(500), true, 60 * HEIGHT_CODE_STEP, 0, 250, 0},
        {"ridge and wall along x", RidgeAndWall(500), false, 50 * HEIGHT_CODE_STEP, 40, 90, 0},
        {"wall 1.5 units ahead: a span over 3000 rows", Cliff(502), true, U, 0, 250, 0},
        {"wall 5.5 units ahead: the ramp continued above the top", Cliff(506), true, U, 0, 10, 0},
        // The plain's far rows meet at the horizon: their blocks reach exactly the column tops.
        {"plain to the horizon, then a wall 92 units ahead", Cliff(592), true, 20 * HEIGHT_CODE_STEP, 0, 250,
         0},
    };
}

TEST_F(LandTest, FramesOfMapsAlongTheViewMatchTheSliceRulesAtEveryDetail) {
    int skipShows = 0; // frames the block skip changed: the skipped samples' flat spans were seen
    for (const FrameCase& fc : FrameCases()) {
        ApplyProfile(fc.profile, fc.alongY);
        MisFog[FOG_AIR].first = fc.underWater ? 250 : fc.fogSlice;
        MisFog[FOG_WATER].first = fc.underWater ? fc.fogSlice : 250;
        CamUnderWater = fc.underWater;
        // Half a cell before cell 500 of the profile's axis, anywhere across it.
        const int32_t ahead = 500 * U + U / 2, across = 300 * U + U / 2;
        if (fc.alongY) {
            SetCamPos(across, ahead, fc.camZ, 1024, fc.pitch);
        } else {
            SetCamPos(ahead, across, fc.camZ, 0, fc.pitch);
        }
        for (int detail = 0; detail < LAND_DETAILS; detail++) {
            const int group = detail % 3 == 0 ? 4 : detail % 3 == 1 ? 2 : 1;
            const int step = detail < 3 ? 2 : 1;
            for (const bool skip : {false, true}) {
                SCOPED_TRACE(std::string(fc.name) + ", detail " + std::to_string(detail) +
                             (skip ? ", skip on" : ""));
                SetLandRenderer(detail);
                LandSkip = LandSkipState{skip ? 1 : 0, 0, 0};
                ClearView();
                LandRenderer();
                const Painted want = PaintColumn(fc.profile, fc.alongY, kW / group, step, skip);
                skipShows +=
                    skip && want.column != PaintColumn(fc.profile, fc.alongY, kW / group, step, false).column;
                EXPECT_EQ(LandFogRows, want.fogRows);
                EXPECT_EQ(LandStats.state, want.state);
                int bad = 0;
                for (int r = 0; r < kH && bad < 3; r++) {
                    for (int c = 0; c < kW && bad < 3; c++) {
                        const Px got = At(r, c), exp = want.column[size_t(r)];
                        if (!(got == exp)) {
                            ADD_FAILURE() << "row " << r << " column " << c << ": colour " << int(got.colour)
                                          << " depth " << int(got.depth) << ", expected colour "
                                          << int(exp.colour) << " depth " << int(exp.depth);
                            bad++;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(skipShows, 0);
}

TEST_F(LandTest, RampReciprocalsAndBlockMaxima) {
    LandRecip.fill(-1);
    Land_BuildRecip();
    EXPECT_EQ(LandRecip[0], 0);
    for (const auto& [k, want] : std::vector<std::pair<int, int32_t>>{
             {1, 768}, {2, 512}, {5, 256}, {11, 128}, {767, 2}, {768, 1}, {1535, 1}, {1536, 0}, {2999, 0}}) {
        EXPECT_EQ(LandRecip[size_t(k)], want) << "entry " << k;
    }
    struct Cell {
        int x, y;
        uint8_t code;
    };
    for (const Cell& c :
         {Cell{17, 33, 200}, Cell{18, 40, 90}, Cell{1023, 1023, 77}, Cell{0, 0, 5}, Cell{16, 15, 9}}) {
        LandMap[2 * (size_t(c.y) * LAND_SIDE + size_t(c.x))] = c.code;
        LandMap[2 * (size_t(c.y) * LAND_SIDE + size_t(c.x)) + 1] = 250; // colours are not heights
    }
    LandBlockMax.fill(1);
    Soft_BuildBlockMax();
    const std::vector<std::pair<int, int>> want{{2 * 64 + 1, 200}, {63 * 64 + 63, 77}, {0, 5}, {1, 9}};
    for (int b = 0; b < LAND_BLOCKS * LAND_BLOCKS; b++) {
        const auto it = std::find_if(want.begin(), want.end(), [&](const auto& w) { return w.first == b; });
        EXPECT_EQ(LandBlockMax[size_t(b)], it == want.end() ? 0 : it->second) << "block " << b;
    }
}

TEST_F(LandTest, DetailPicksRendererAndSliceStep) {
    struct Case {
        int detail;
        void (*renderer)();
        int step;
    };
    for (const Case& c :
         {Case{0, Soft_DrawLandQuarter, 2}, Case{1, Soft_DrawLandHalf, 2}, Case{2, Soft_DrawLandFull, 2},
          Case{3, Soft_DrawLandQuarter, 1}, Case{4, Soft_DrawLandHalf, 1}, Case{5, Soft_DrawLandFull, 1}}) {
        SetLandRenderer(c.detail);
        EXPECT_EQ(LandRenderer, c.renderer) << "detail " << c.detail;
        EXPECT_EQ(LandSliceStep, c.step) << "detail " << c.detail;
        for (const int bad : {6, -1}) {
            SetLandRenderer(bad);
            EXPECT_EQ(LandRenderer, c.renderer) << "detail " << bad << " after " << c.detail;
            EXPECT_EQ(LandSliceStep, c.step) << "detail " << bad << " after " << c.detail;
        }
    }
    const SoftGraphicsSettings kept = SoftGraphicsCfg;
    SoftGraphicsCfg.LandscapeDetail = 1;
    LandRecip.fill(0);
    LandDetail = 4;
    Soft_InitRend(SoftBuildPlain);
    Graphics_InitCam();
    EXPECT_EQ(LandDetail, 1);
    EXPECT_EQ(LandRenderer, Soft_DrawLandHalf);
    EXPECT_EQ(LandSliceStep, 2);
    EXPECT_EQ(LandRecip[2], 512);
    SoftGraphicsCfg = kept;
}

// A flat map striped across the view: cell column x has colour 20 + (x mod 37) x 6.
uint8_t Stripe(uint32_t x) {
    return uint8_t(20 + (x % 37) * 6);
}

void ApplyStripes() {
    for (size_t y = 0; y < LAND_SIDE; y++) {
        for (size_t x = 0; x < LAND_SIDE; x++) {
            LandMap[2 * (y * LAND_SIDE + x)] = 0;
            LandMap[2 * (y * LAND_SIDE + x) + 1] = Stripe(uint32_t(x));
        }
    }
    Soft_BuildBlockMax();
}

// The six ramp colours from a toward b.
std::array<int, 6> Ramp6(int a, int b) {
    const auto& m = GCoder[size_t(b)][size_t(a)];
    return {a, m[0], m[1], m[2], m[3], b};
}

// The colours a slice's samplers give the n columns of a map striped along x, looking along +y:
// by the sampling state, the columns' cells and the ramps between them.
std::vector<int> StripeSamples(int state, uint32_t x0, int32_t dx, int n) {
    auto cell = [&](int i) { return ((x0 + uint32_t(i) * uint32_t(dx)) >> 16) & 1023; };
    auto colour = [&](int i) { return int(Stripe(cell(i))); };
    std::vector<int> out(size_t(n + 4));
    if (state == 2) {
        for (int i = 0; i < n; i++) {
            out[size_t(i)] = colour(i);
        }
    } else if (state == 1) {
        out[0] = colour(0);
        for (int i = 0; i < n;) {
            int run = 1;
            while (run < 3 && cell(i + run) == cell(i)) {
                run++;
            }
            out[size_t(i + run)] = colour(i + run);
            const auto& m = GCoder[size_t(colour(i + run))][size_t(colour(i))];
            for (int k = 1; k < run; k++) {
                out[size_t(i + k)] = m[size_t(k)];
            }
            i += run;
        }
    } else {
        const int perCell = int((std::llabs((int64_t(1) << 32) / dx) >> 16) + 1);
        for (int start = 0; start < n;) {
            int e = 1;
            while (cell(start + e) == cell(start)) {
                e++;
            }
            if (start + e > n && start + e - n > perCell / 2) {
                std::fill(out.begin() + start, out.begin() + n, colour(start));
                break;
            }
            const int span = std::min(e, n - start);
            const std::array<int, 6> ramp = Ramp6(colour(start), colour(start + e));
            for (int k = 0; k < span; k++) {
                out[size_t(start + k)] = ramp[size_t((k * Recip(span)) >> 8)];
            }
            start += e;
        }
    }
    out.resize(size_t(n));
    return out;
}

TEST_F(LandTest, SamplersGiveTheCellsAndRampsOfEverySliceOnAStripedMap) {
    ApplyStripes();
    const int32_t camX = 300 * U + 12345, camY = 500 * U;
    const int a0 = (1024 + Scr.hAngle / 2) & ANGLE_MASK;
    std::array<int, 3> checked{};
    // Low for the near slices, high for the far ones.
    for (const int32_t camZ : {10 * U, 40 * U}) {
        SetCamPos(camX, camY, camZ, 1024, -256);
        SetLandRenderer(5);
        ClearView();
        LandRenderer();
        int state = 0;
        for (int s = 0; s < SCALER_DEPTHS; s++) {
            const int32_t dx = int32_t(int64_t(DepthAcross[size_t(s)]) * U / (int64_t(kW) << 16));
            if (state == 0 && (std::llabs((int64_t(1) << 32) / dx) >> 16) + 1 <= 3) {
                state = 1;
            }
            if (state == 1 && dx >= U) {
                state = 2;
            }
            int row = -1;
            for (int r = 0; r < kH && row < 0; r++) {
                row = At(r, 0).depth == s ? r : -1;
            }
            if (row < 0) {
                continue;
            }
            const int64_t eye =
                ((int64_t(Scr.camZ) + CamViewTop[size_t(s)]) >> 2) * DepthPixPerUnit[size_t(s)] >> 16;
            ASSERT_EQ(row, int((eye - HeightScale[size_t(s)][0]) >> 14)) << "slice " << s;
            const uint32_t x0 =
                uint32_t(camX) + uint32_t((int64_t(DepthAlongEdge[size_t(s)]) * Cos(a0)) >> 16);
            const std::vector<int> want = StripeSamples(state, x0, dx, kW);
            for (int c = 0; c < kW; c++) {
                ASSERT_EQ(int(At(row, c).colour), want[size_t(c)])
                    << "slice " << s << " (state " << state << ") column " << c;
                ASSERT_EQ(int(At(row, c).depth), s) << "slice " << s << " column " << c;
            }
            checked[size_t(state)]++;
        }
    }
    // Slices of every state were seen and checked.
    EXPECT_GE(checked[0], 5);
    EXPECT_GE(checked[1], 5);
    EXPECT_GE(checked[2], 5);
}

TEST_F(LandTest, ANearSliceNarrowerThanACellIsOneSampleRampedFromTheBottomRow) {
    // Every cell its own colour; a pair of one colour ramps through two marker colours.
    for (size_t y = 0; y < LAND_SIDE; y++) {
        for (size_t x = 0; x < LAND_SIDE; x++) {
            LandMap[2 * (y * LAND_SIDE + x) + 1] = uint8_t((x * 7 + y * 3) & 255);
        }
    }
    for (int a = 0; a < 256; a++) {
        GCoder[size_t(a)][size_t(a)] = {uint8_t(a), 240, 241, uint8_t(a)};
    }
    // Looking diagonally, slice 0 spans 0.88 of a cell on each axis; its left end lies half a cell
    // before a cell border, so its columns lie in two cells.
    const int heading = 1535, a0 = (heading + Scr.hAngle / 2) & ANGLE_MASK, b = (heading - 1024) & ANGLE_MASK;
    const int64_t along = DepthAlongEdge[0];
    const int32_t camX = 300 * U + U / 2 - int32_t((along * Cos(a0)) >> 16);
    const int32_t camY = 600 * U + U / 2 - int32_t((along * Sin(a0)) >> 16);
    SetCamPos(camX, camY, U * 3 / 10, heading, 0);
    const uint32_t x0 = uint32_t(camX) + uint32_t((along * Cos(a0)) >> 16);
    const uint32_t y0 = uint32_t(camY) + uint32_t((along * Sin(a0)) >> 16);
    const int32_t dx = int32_t(int64_t(DepthAcross[0]) * Cos(b) / (int64_t(kW) << 16));
    ASSERT_EQ(x0 >> 16, 300u);
    ASSERT_EQ((x0 + uint32_t(kW - 1) * uint32_t(dx)) >> 16, 301u);
    const int colour = int((300 * 7 + (y0 >> 16) * 3) & 255);
    const int64_t eye = ((int64_t(Scr.camZ) + CamViewTop[0]) >> 2) * DepthPixPerUnit[0] >> 16;
    const int l0 = int((eye - HeightScale[0][0]) >> 14);
    ASSERT_GT(kH - l0, 6);
    const std::array<int, 6> ramp = Ramp6(colour, colour);
    for (const int detail : {3, 4, 5}) {
        SetLandRenderer(detail);
        ClearView();
        LandRenderer();
        for (int r = 0; r < kH; r++) {
            for (int c = 0; c < kW; c++) {
                const Px want = r < l0 ? Px{At(r, c).colour, At(r, c).depth}
                                       : Px{uint8_t(ramp[size_t((Recip(kH - l0) * (r - l0)) >> 8)]), 0};
                ASSERT_EQ(At(r, c), want) << "detail " << detail << " row " << r << " column " << c;
                if (r == l0 - 1) {
                    ASSERT_NE(At(r, c).depth, 0) << "detail " << detail << " column " << c;
                }
            }
        }
    }
}

TEST_F(LandTest, AViewWithoutWidthSamplesEachSliceOnce) {
    // A view angle of 0 leaves no lateral step: no division by it, every slice one sample.
    ApplyStripes();
    View_Recompute(0);
    SetCamPos(300 * U + 777, 500 * U, 8 * U, 1024, -200);
    for (const int detail : {0, 1, 2}) {
        SetLandRenderer(detail);
        ClearView();
        LandRenderer();
        EXPECT_EQ(LandStats.state, 0) << "detail " << detail;
        for (int r = 0; r < kH; r++) {
            for (int c = 1; c < kW; c++) {
                ASSERT_EQ(At(r, c), At(r, 0)) << "detail " << detail << " row " << r << " column " << c;
            }
        }
    }
}

TEST_F(LandTest, BlockSkipStaysOnWhileItSavesEnoughAndIsRetriedAfterFiveFrames) {
    struct Case {
        const char* name;
        Profile profile;
        int detail;
        int viewLast; // -1: the whole range
        const char* onAfterFrame;
    };
    // Full: the far state begins at slice 181, the near one at 138; Quarter: at 127 and 84, so
    // the skip stays on while it skips more than (127 - 84) x 32 / 4 = 344 columns a frame.
    const std::vector<Case> cases{
        {"a wall hides every far slice", Cliff(506), 3, -1, "00000111111111111111"},
        {"three far slices of open land", Flat(), 5, 183, "00000100000010000001"},
        {"a wall hides 16 far slices: 512 columns", Cliff(506), 3, 142, "00000111111111111111"},
        {"a wall hides 10 far slices: 320 columns", Cliff(506), 3, 136, "00000100000010000001"},
    };
    for (const Case& c : cases) {
        ApplyProfile(c.profile, true);
        SetCamPos(300 * U, 500 * U + U / 2, U * 12, 1024, 0);
        CamViewLast = c.viewLast < 0 ? DEPTH_STEPS - 1 : c.viewLast;
        SetLandRenderer(c.detail);
        LandSkip = LandSkipState{};
        std::string seen;
        for (int f = 0; f < 20; f++) {
            LandRenderer();
            seen += LandSkip.on ? '1' : '0';
        }
        EXPECT_EQ(seen, c.onAfterFrame) << c.name;
        EXPECT_EQ(LandSkip.frames, 20) << c.name;
    }
}

// Landscape columns with first pixels (16 i + row, depth 20 i + row) and every other pixel open
// (255 at depth 255); the pairs' ramp bytes 1 and 2 are the pair's first and second colour.
void CompletionFixture(int width, int height) {
    Scr.viewWidth = width;
    Scr.viewHeight = height;
    View_FillRows();
    for (int a = 0; a < 256; a++) {
        for (int b = 0; b < 256; b++) {
            GCoder[size_t(a)][size_t(b)] = {uint8_t(b), uint8_t(a), uint8_t(b), uint8_t(a)};
        }
    }
}

struct Override {
    int row, column;
    uint8_t colour, depth;
};

void CheckCompletion(int g, const std::vector<int32_t>& tops, const std::vector<int32_t>& nearTops,
                     int height, const std::vector<Override>& changed) {
    const int n = int(tops.size());
    CompletionFixture(n * g, height);
    std::vector<std::vector<Px>> want(size_t(height), std::vector<Px>(size_t(n * g), Px{255, 255}));
    for (int r = 0; r < height; r++) {
        for (int i = 0; i < n; i++) {
            want[size_t(r)][size_t(g * i)] = Px{uint8_t(16 * i + r), uint8_t(20 * i + r)};
        }
        for (int c = 0; c < n * g; c++) {
            ViewRow[size_t(r)][2 * c] = want[size_t(r)][size_t(c)].colour;
            ViewRow[size_t(r)][2 * c + 1] = want[size_t(r)][size_t(c)].depth;
        }
    }
    std::copy(tops.begin(), tops.end(), ColumnTop.begin());
    std::copy(nearTops.begin(), nearTops.end(), LandNearTop.begin());
    for (const Override& o : changed) {
        want[size_t(o.row)][size_t(o.column)] = Px{o.colour, o.depth};
    }
    Land_CompletionPass(g);
    for (int r = 0; r < height; r++) {
        for (int c = 0; c < n * g; c++) {
            const Px got = At(r, c), exp = want[size_t(r)][size_t(c)];
            EXPECT_EQ(got, exp) << "group " << g << " row " << r << " column " << c << ": " << int(got.colour)
                                << "/" << int(got.depth) << ", expected " << int(exp.colour) << "/"
                                << int(exp.depth);
        }
    }
}

TEST_F(LandTest, CompletionPassFillsTheOpenColumnsByHand) {
    // Two pixels a group. Column 1 stands above its left neighbour (its top row shifts right, its
    // row 2 is copied), column 2 above its right one (row 3 takes its open pixel from the right);
    // then every column but the last blends from its far start, the phase alternating by row and
    // column; the last is only copied.
    CheckCompletion(2, {2, 1, 3, 4, 2}, {6, 6, 6, 6, 6}, 8,
                    {{1, 2, 255, 255},
                     {1, 3, 17, 21}, //
                     {2, 1, 2, 12},
                     {3, 1, 19, 13},
                     {4, 1, 4, 14},
                     {5, 1, 21, 15}, //
                     {2, 3, 18, 22},
                     {3, 3, 19, 33},
                     {4, 3, 36, 34},
                     {5, 3, 21, 35}, //
                     {3, 5, 51, 63},
                     {4, 5, 36, 54},
                     {5, 5, 53, 55}, //
                     {4, 7, 68, 74},
                     {5, 7, 53, 75}, //
                     {2, 9, 66, 82},
                     {3, 9, 67, 83},
                     {4, 9, 68, 84},
                     {5, 9, 69, 85}});
    // Four pixels a group: the first, the ramp byte of the phase and the last of the pair's ramp,
    // at depths between the two first pixels'.
    CheckCompletion(4, {1, 0, 2, 3}, {5, 5, 5, 5}, 6,
                    {{1, 1, 1, 6},     {1, 2, 1, 11},    {1, 3, 17, 16},  {2, 1, 2, 7},    {2, 2, 18, 12},
                     {2, 3, 18, 17},   {3, 1, 3, 8},     {3, 2, 3, 13},   {3, 3, 19, 18},  {4, 1, 4, 9},
                     {4, 2, 20, 14},   {4, 3, 20, 19},                                    //
                     {0, 4, 255, 255}, {0, 5, 255, 255}, {0, 6, 16, 20},  {0, 7, 16, 20}, //
                     {1, 5, 17, 21},   {1, 6, 17, 21},   {1, 7, 17, 21},                  //
                     {2, 5, 18, 27},   {2, 6, 18, 32},   {2, 7, 34, 37},  {3, 5, 19, 28},  {3, 6, 35, 33},
                     {3, 7, 35, 38},   {4, 5, 20, 29},   {4, 6, 20, 34},  {4, 7, 36, 39}, //
                     {2, 9, 34, 42},   {2, 10, 50, 62},                                   //
                     {3, 9, 35, 48},   {3, 10, 35, 53},  {3, 11, 51, 58}, {4, 9, 36, 49},  {4, 10, 52, 54},
                     {4, 11, 52, 59}, //
                     {3, 13, 51, 63},  {3, 14, 51, 63},  {3, 15, 51, 63}, {4, 13, 52, 64}, {4, 14, 52, 64},
                     {4, 15, 52, 64}});
    // Tops that reached the top row count as row 0: the blend starts there.
    CheckCompletion(2, {LAND_TOP_FULL, 0, 0, 0, 0}, {2, 2, 2, 2, 2}, 4,
                    {{0, 1, 0, 10},
                     {1, 1, 17, 11},
                     {0, 3, 32, 30},
                     {1, 3, 17, 31},
                     {0, 5, 32, 50},
                     {1, 5, 49, 51},
                     {0, 7, 64, 70},
                     {1, 7, 49, 71},
                     {0, 9, 64, 80},
                     {1, 9, 65, 81}});
    EXPECT_EQ(ColumnTop[0], 0);
    // No far start above the nearest near top: nothing is blended, not even the first column,
    // whose far rows are only copied.
    CheckCompletion(2, {3, 3, 3, 3, 3}, {3, 3, 3, 3, 3}, 5, {});
    CheckCompletion(2, {1, 3, 3, 3, 3}, {3, 3, 3, 3, 3}, 5, {{1, 1, 1, 1}, {2, 1, 2, 2}});
}

TEST_F(LandTest, FarRowsOfTheCheaperRenderersBlendInACheckerboard) {
    // A uniform map whose ramp from a colour to itself runs through two marker colours.
    for (size_t i = 0; i < LAND_CELLS; i++) {
        LandMap[2 * i] = 0;
        LandMap[2 * i + 1] = 50;
    }
    for (int a = 0; a < 256; a++) {
        GCoder[size_t(a)][size_t(a)] = {uint8_t(a), 240, 241, uint8_t(a)};
    }
    Soft_BuildBlockMax();
    SetCamPos(300 * U, 500 * U, 6 * U, 1100, -60);
    for (const int g : {2, 4}) {
        SetLandRenderer(g == 2 ? 4 : 3);
        ClearView();
        LandRenderer();
        const int n = kW / g;
        int far = 0, markers = 0;
        for (int i = 0; i < n - 1; i++) {
            for (int r = ColumnTop[size_t(i)]; r < LandNearTop[size_t(i)]; r++) {
                const Px l = At(r, g * i), rt = At(r, g * i + g);
                const int phase = (i + r) & 1;
                const int m = (l.depth + rt.depth) >> 1;
                std::vector<Px> want;
                if (g == 2) {
                    want = {Px{GCoder[l.colour][rt.colour][size_t(1 + phase)], uint8_t(m)}};
                } else {
                    const auto& e = GCoder[rt.colour][l.colour];
                    want = {Px{e[0], uint8_t((l.depth + m) >> 1)}, Px{e[size_t(1 + phase)], uint8_t(m)},
                            Px{e[3], uint8_t((rt.depth + m) >> 1)}};
                }
                for (int k = 1; k < g; k++) {
                    ASSERT_EQ(At(r, g * i + k), want[size_t(k - 1)])
                        << "group " << g << " column " << i << " row " << r;
                    markers += At(r, g * i + k).colour >= 240;
                }
                far++;
            }
        }
        // The last column's far rows are copies of its first pixel.
        for (int r = ColumnTop[size_t(n - 1)]; r < LandNearTop[size_t(n - 1)]; r++) {
            for (int k = 1; k < g; k++) {
                ASSERT_EQ(At(r, g * (n - 1) + k), At(r, g * (n - 1))) << "row " << r;
            }
        }
        EXPECT_GT(far, 10 * n) << "group " << g;
        EXPECT_GT(markers, far / 4) << "group " << g;
    }
}

TEST_F(LandTest, WholeGroupsWithoutCompletionInStereoAndWhenNeverLeavingTheDenseState) {
    ApplyStripes();
    struct Case {
        const char* name;
        int singleView;
        int pitch, viewLast;
    };
    for (const Case& c :
         {Case{"stereo eye", 0, 0, DEPTH_STEPS - 1}, Case{"steep view into the ground", 1, -900, 40}}) {
        LandSingleView = c.singleView;
        CamViewLast = c.viewLast;
        SetCamPos(300 * U + 777, 500 * U, 8 * U, 1024, c.pitch);
        for (const int detail : {0, 1, 3, 4}) {
            SetLandRenderer(detail);
            ClearView();
            LandRenderer();
            const int g = detail % 3 == 0 ? 4 : 2;
            int drawn = 0;
            for (int r = 0; r < kH; r++) {
                for (int c2 = 0; c2 < kW; c2++) {
                    ASSERT_EQ(At(r, c2), At(r, c2 - c2 % g))
                        << c.name << ", detail " << detail << " row " << r << " column " << c2;
                    drawn += At(r, c2).depth != kBackDepth;
                }
            }
            EXPECT_GT(drawn, kW * kH / 4) << c.name;
            if (c.singleView) {
                EXPECT_EQ(LandStats.state, 0) << c.name;
            }
        }
    }
}

TEST_F(LandTest, HalfAndQuarterEqualFullOnAFlatUniformMap) {
    for (size_t i = 0; i < LAND_CELLS; i++) {
        LandMap[2 * i] = 30;
        LandMap[2 * i + 1] = 90;
        LightMap[i] = 7;
    }
    Soft_BuildBlockMax();
    for (const int heading : {300, 1300, 2900}) {
        SetCamPos(300 * U + 4321, 500 * U + 999, 40 * HEIGHT_CODE_STEP, heading, -40);
        for (const int skip : {0, 1}) {
            for (const int first : {0, 3}) {
                std::vector<std::vector<Px>> full(kH, std::vector<Px>(kW));
                LandSkip = LandSkipState{skip, 0, 0};
                SetLandRenderer(first + 2);
                ClearView();
                LandRenderer();
                for (int r = 0; r < kH; r++) {
                    for (int c = 0; c < kW; c++) {
                        full[size_t(r)][size_t(c)] = At(r, c);
                    }
                }
                for (const int detail : {first, first + 1}) {
                    LandSkip = LandSkipState{skip, 0, 0};
                    SetLandRenderer(detail);
                    ClearView();
                    LandRenderer();
                    for (int r = 0; r < kH; r++) {
                        for (int c = 0; c < kW; c++) {
                            ASSERT_EQ(At(r, c), full[size_t(r)][size_t(c)])
                                << "heading " << heading << " detail " << detail << " row " << r << " column "
                                << c;
                        }
                    }
                }
                EXPECT_EQ(full[kH - 1][0].colour, 97) << "light code 7 adds 7";
            }
        }
    }
}

TEST_F(LandTest, FogRowsCountFromTheLowestColumnTopWhenTheFogSliceIsReached) {
    // Flat land with a tall block 5 units ahead on the left: its columns reach the top row.
    for (int y = 505; y <= 506; y++) {
        for (int x = 296; x <= 300; x++) {
            LandMap[2 * (size_t(y) * LAND_SIDE + size_t(x))] = 255;
        }
    }
    Soft_BuildBlockMax();
    SetCamPos(300 * U + U / 2, 500 * U + U / 2, 2 * U, 1024, 0);
    for (const int fogSlice : {150, 250}) {
        MisFog[FOG_AIR].first = fogSlice;
        for (const int detail : {0, 5}) {
            SetLandRenderer(detail);
            ClearView();
            LandRenderer();
            const int n = kW / (detail == 0 ? 4 : 1);
            EXPECT_TRUE(
                std::any_of(ColumnTop.begin(), ColumnTop.begin() + n, [](int32_t t) { return t <= 0; }));
            // The open columns' top when the fog slice comes: the ground row of the slice before.
            const int before = fogSlice - LandSliceStep;
            const int64_t eye =
                ((int64_t(Scr.camZ) + CamViewTop[size_t(before)]) >> 2) * DepthPixPerUnit[size_t(before)] >>
                16;
            const int want =
                fogSlice > SCALER_DEPTHS - 1 ? 0 : int((eye - HeightScale[size_t(before)][0]) >> 14);
            EXPECT_EQ(LandFogRows, want) << "fog slice " << fogSlice << " detail " << detail;
        }
    }
}

TEST_F(LandTest, PlaneRowsStepTheTextureWithCarriesAndWrap) {
    std::vector<uint8_t> texture(256 * 256);
    for (int r = 0; r < 256; r++) {
        for (int c = 0; c < 256; c++) {
            texture[size_t(r * 256 + c)] = uint8_t((r * 5 + c) & 15);
        }
    }
    std::array<uint8_t, 16> colours{};
    for (int k = 0; k < 16; k++) {
        colours[size_t(k)] = uint8_t(100 + k);
    }
    // u from 251.5 by 0.75, v from 7.75 by 1/16 (8.24): u wraps past 255 to 0.
    PlaneRow = PlaneRowState{251u << 24 | 0x800000u, 7u << 24 | 0xC00000u, 0xC00000u, 0x100000u,
                             texture.data(),         colours.data()};
    Soft_DrawPlaneRow(10, ViewRow[3]);
    const std::vector<int> want{114, 115, 100, 100, 106, 107, 108, 108};
    for (int i = 0; i < 10; i++) {
        const Px p = At(3, i);
        if (i < 8) {
            EXPECT_EQ(p, (Px{uint8_t(want[size_t(i)]), 255})) << "pixel " << i;
        } else {
            EXPECT_EQ(p, (Px{kBackColour, kBackDepth})) << "pixel " << i << " lies past the multiple of 4";
        }
    }
    EXPECT_EQ(PlaneRow.u, (251u << 24 | 0x800000u) + 8 * 0xC00000u);
    EXPECT_EQ(PlaneRow.v, (7u << 24 | 0xC00000u) + 8 * 0x100000u);
}

} // namespace
