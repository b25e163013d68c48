// The scene of the DOS builds: sky rows, the under-water fill, the water plane rows, the border,
// the packing into the screen, and the frame order of KuvMMX and of Kuv.
#include "softrender/scene.h"

#include "base/gamestate.h"
#include "common/angles.h"
#include "common/eyespace.h"
#include "render/shared/spans.h"
#include "render/shared/view.h"
#include "softrender/landmmx.h"
#include "softrender/loading.h"
#include "softrender/mmxops.h"
#include "softrender/palreg.h"
#include "softrender/settings.h"
#include "softrender/softcoders.h"
#include "softrender/softland.h"
#include "softrender/softsprites.h"
#include "softrender/softsvc.h"
#include "world/core/camera.h"
#include "world/core/drawlist.h"
#include "world/core/environ.h"
#include "world/core/targeting.h"
#include "world/hero/arms.h"
#include "world/hero/hero.h"
#include "world/rendslots.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Draws one frame into view rows that hold two bytes a pixel, colour then depth, and packs them
// into the screen. Scene fixes the order: background, landscape, opaque objects, water,
// translucent objects, border, packing, and last the gun and the network markers. The depth byte
// links the passes, since a water pixel lands only where the stored depth is farther than its own.
// Scene also chooses SoftDepthCoder, which the water rows of KuvMMX's form read, so it has to be
// set before they run. The plain flag picks Kuv's variant of a step.
constexpr int64_t kUnit = 65536;
constexpr int kOddRowsCopiedFrom = 350;    // screens at least this high copy their odd sky rows
constexpr int32_t kHorizonMargin = 8;      // water rows this near the horizon are never drawn
constexpr uint32_t kWorldMask = 0x3FFFFFF; // x and y wrap at 1024 units
// A water coordinate is 32 bits with 26 of them fraction, so it wraps at 64 units and the shift
// leaves a texel number of 0..127, two texels to the unit.
constexpr int kWaterShift = 25;            // the texel of a water coordinate: its top 7 bits
constexpr int kTileSide = 64;

// The water texture's drift per step with the Water setting off: 4096 in 16.16 units.
constexpr uint32_t kPlainDrift = uint32_t(4096) << 10;

// The index times 16 takes 256 entries once round the 4096-step circle, so the top byte of a
// coordinate can index the table and wrap without a seam. The largest sine, 65536, becomes 1 <<
// 24, half of the 1 << 25 that one texel measures.
std::array<int32_t, 256> MakeWaves() {
    std::array<int32_t, 256> t{};
    for (int i = 0; i < 256; i++) {
        // Half a texel up and down over the table: the game's sine, so every machine agrees.
        t[size_t(i)] = Sin(i * 16) << 8;
    }
    return t;
}

uint8_t* ViewPixel(int row, int column) {
    return ViewRow[size_t(row)] + 2 * column;
}

// Only the first row is clamped, so the end must not pass the view height. The far depth lets
// whatever is drawn later by depth test cover these pixels.
void FillRows(int first, int end, uint8_t colour) {
    for (int r = std::max(first, 0); r < end; r++) {
        for (int c = 0; c < Scr.viewWidth; c++) {
            ViewPixel(r, c)[0] = colour;
            ViewPixel(r, c)[1] = SOFT_FAR_DEPTH;
        }
    }
}

// A textured row: the texel under each pixel's point of the plane, through the colour row.
void TexturedSkyRow(int row, int64_t distance, const uint8_t* colours, uint32_t steps) {
    const int32_t halfAngle = Scr.hAngle / 2;
    // Angles grow to the left: adding half the view angle gives the left edge of the view, and
    // taking off 1024, a quarter turn, gives the direction in which the pixels run.
    const int32_t a0 = (Scr.camHeading + halfAngle) & ANGLE_MASK;
    const int32_t right = (Scr.camHeading - 1024) & ANGLE_MASK;
    // The row lies at one distance straight ahead, so the way to its left end is longer by 1 / cos
    // of the half angle. The lower limit of 1 keeps a cosine of zero out of the division.
    const int64_t alongEdge = distance * kUnit / std::max<int32_t>(Cos(halfAngle), 1);
    uint32_t x = uint32_t(int64_t(Scr.camX) + ((alongEdge * Cos(a0)) >> 16));
    const uint32_t y = uint32_t(int64_t(Scr.camY) + ((alongEdge * Sin(a0)) >> 16));
    const int32_t speed = std::clamp(MisSkySpeed, 0, 5);
    if (speed > 0) {
        // Speed 1 moves the sky by 1 << 14, a quarter unit a step, and speed 5 by 4 units. Bits
        // lost from the shift lie above the mask, so a large step count causes no jump.
        x += (steps << (speed + 13)) & kWorldMask;
    }
    // The whole row's width, 16.16, then the step per pixel in the plane row's 8.24.
    const int64_t width = (distance * Scr.hSpread) >> 16;
    // There is one gap fewer than there are pixels, so the last pixel falls on the right edge; a
    // view one pixel wide still divides by 1.
    const int64_t across = std::max(Scr.viewWidth - 1, 1);
    // Going from 16.16 to 8.24 drops the whole units above 255, so the texture coordinates repeat
    // every 256 units.
    PlaneRow.u = x << 8;
    PlaneRow.v = y << 8;
    PlaneRow.du = uint32_t(((width * Cos(right)) >> 8) / across);
    PlaneRow.dv = uint32_t(((width * Sin(right)) >> 8) / across);
    PlaneRow.texture = SkyTexture.data();
    PlaneRow.colours = colours;
    Soft_DrawPlaneRow(Scr.viewWidth, ViewRow[size_t(row)]);
}

// The flat sky: one colour a row, and where the colour changes two dithered rows between them.
struct FlatSky {
    int previous = 0; // the colour of the row above, 0 none
    // A non-zero pendingA means that the next row drawn owes the second half of the dither.
    int pendingA = 0, pendingB = 0;
};

// For row colours 7, 9, 9 the second row alternates 9 and 7 starting with 9, and the third
// alternates 7 and 9, which makes a checkerboard. The owed row comes before the test for a change,
// so a colour that first appears on it gets no dither of its own.
void FlatSkyRow(int row, int colour, FlatSky& s) {
    uint8_t* p = ViewRow[size_t(row)];
    int a = colour, b = colour;
    if (s.pendingA != 0) {
        a = s.pendingB; // the pattern of the row above, its colours swapped
        b = s.pendingA;
        s.pendingA = s.pendingB = 0;
    } else if (colour != s.previous && s.previous > 0) {
        b = s.previous;
        s.pendingA = a;
        s.pendingB = b;
    }
    for (int c = 0; c < Scr.viewWidth; c++) {
        p[2 * c] = uint8_t((c & 1) ? b : a);
        p[2 * c + 1] = SOFT_FAR_DEPTH;
    }
    s.previous = colour;
}

// Returning the full height tells Scene that no row is left open, so Kuv's background fill then
// has nothing to do.
int FillUnderWater() {
    FillRows(0, Scr.viewHeight, uint8_t(WaterFogIndex));
    return Scr.viewHeight;
}

// The water plane's rows; plain is Kuv's form.
void WaterRows(int32_t heightDifference, int flags, bool plain) {
    const int w = Scr.viewWidth;
    const int h = Scr.viewHeight;
    if (w <= 0 || h <= 0 || heightDifference <= 0) {
        return;
    }
    const bool below = (flags & WATER_BELOW) != 0;
    const bool waves = (flags & WATER_WAVES) != 0;
    const FogRecord& fog = MisFog[size_t(below ? FOG_WATER : FOG_AIR)];
    const uint8_t* coder = SoftDepthCoder;
    if (!plain && coder == nullptr) {
        return;
    }
    const uint32_t steps = uint32_t(SoftSvc.stepCounter());
    // Only the top byte indexes the wave table, so each step moves the waves by one entry and they
    // repeat after 256 steps.
    const uint32_t wavePhase = steps << 24;
    const int32_t halfAngle = Scr.hAngle / 2;
    const int32_t a0 = (Scr.camHeading + halfAngle) & ANGLE_MASK;
    const int32_t right = (Scr.camHeading - 1024) & ANGLE_MASK;
    const int64_t edgeCos = std::max<int32_t>(Cos(halfAngle), 1);
    for (int k = 0; k < h; k++) {
        // Rows run from the nearest water towards the horizon: down from the top when the surface
        // is overhead, up from the bottom when it is underfoot. Angles shrink and distances grow
        // on the way, which is why the first row past a limit can end the loop. The horizon margin
        // also keeps the sine below from being zero.
        const int row = below ? k : h - 1 - k;
        const int32_t a = below ? RowAngle[size_t(row)] : -RowAngle[size_t(row)];
        if (a <= kHorizonMargin) {
            break;
        }
        // Horizontal distance is height times cotangent: 10 units above the water, a row looking
        // down by 512 (an eighth of a turn) meets it 10 units away.
        const int64_t e = int64_t(heightDifference) * Cos(a) / Sin(a);
        if (e > fog.endDepth) {
            break;
        }
        // Seen from above, the water counts as two codes farther, so pixels just behind the
        // surface stay visible along the shore.
        int d = DepthCodeOf(int32_t(e)) + (below ? 0 : 2);
        if (!(plain && below)) {
            d = std::min(d, fog.last);
        }
        // The cap of 254 stays below SOFT_FAR_DEPTH, so water can always cover a background pixel;
        // the code also selects a 256-byte row of the coder.
        d = std::clamp(d, 0, 254);
        // Coordinates with 10 more fraction bits: the top 7 bits of each are the texel.
        const int64_t alongEdge = e * kUnit / edgeCos;
        uint32_t x = uint32_t((int64_t(Scr.camX) << 10) + ((alongEdge * Cos(a0)) >> 6));
        uint32_t y = uint32_t((int64_t(Scr.camY) << 10) + ((alongEdge * Sin(a0)) >> 6));
        const int64_t width = (e * Scr.hSpread) >> 16;
        const int64_t across = std::max(w - 1, 1);
        const uint32_t dx = uint32_t(((width * Cos(right)) >> 6) / across);
        const uint32_t dy = uint32_t(((width * Sin(right)) >> 6) / across);
        if (plain && !waves) {
            // The drift is 1 << 22, an eighth of a texel, so the texture moves on by one texel in
            // 8 steps. Unsigned overflow simply wraps the pattern.
            x += steps * kPlainDrift;
        }
        const uint8_t* level = plain ? nullptr : coder + size_t(d) * 256;
        uint8_t* p = ViewRow[size_t(row)];
        // The coordinates advance in the loop header because hidden pixels leave the body early
        // and must still move the texture on.
        for (int c = 0; c < w; c++, x += dx, y += dy) {
            if (p[2 * c + 1] <= d) {
                continue;
            }
            uint32_t tx = x, ty = y;
            if (waves) {
                // Each axis is displaced by the wave of the other, and both lookups use the
                // undisturbed x and y. Negative displacements work through unsigned wrap-around.
                tx = x + uint32_t(WaveTable[(y + wavePhase) >> 24]);
                ty = y + uint32_t(WaveTable[(x + wavePhase) >> 24]);
            }
            const uint8_t texel =
                WaterTexture[size_t(ty >> kWaterShift) * WATER_TEX_SIDE + (tx >> kWaterShift)];
            p[2 * c] = plain ? texel : level[texel];
            // The water leaves its own depth behind for the passes that follow, Kuv's fog and the
            // translucent objects.
            p[2 * c + 1] = uint8_t(d);
        }
    }
}

// The top and bottom strips take the full screen width, the side strips only the height of the
// view, so the corners are filled once.
void Border(const SoftScreen& s) {
    const int left = Scr.viewLeft, top = Scr.viewTop;
    const int right = Scr.viewLeft + Scr.viewWidth, bottom = Scr.viewTop + Scr.viewHeight;
    Soft_TileFill(0, 0, s.width, top, s);
    Soft_TileFill(0, top, left, Scr.viewHeight, s);
    Soft_TileFill(right, top, s.width - right, Scr.viewHeight, s);
    Soft_TileFill(0, bottom, s.width, s.height - bottom, s);
}

void Pack(bool plain) {
    const auto pack = plain ? Soft_PackSpans : MMXOps->PackSpans;
    for (int r = 0; r < Scr.viewHeight; r++) {
        pack(Scr.viewWidth, ViewRow[size_t(r)], ScreenBuf + ViewRowOffset[size_t(r)]);
    }
}

// The two pictures of a stereo view are seen from half the eye separation to each side, turned
// inward by the convergence.
void StereoEye(int eye) {
    int32_t interaxial = 0, convergence = 0;
    SoftSvc.stereoView(&interaxial, &convergence);
    // The left eye (-1) moves a quarter turn to the left and turns right, the right eye the
    // opposite. Both start from the camera now in Scr, so the centre view must be there before
    // each call.
    const int32_t side = (Scr.camHeading + (eye < 0 ? 1024 : -1024)) & ANGLE_MASK;
    const int64_t half = interaxial / 2;
    const int32_t x = int32_t(uint32_t(int64_t(Scr.camX) + ((half * Cos(side)) >> 16)) & kWorldMask);
    const int32_t y = int32_t(uint32_t(int64_t(Scr.camY) + ((half * Sin(side)) >> 16)) & kWorldMask);
    const int32_t heading = (Scr.camHeading + (eye < 0 ? -convergence : convergence)) & ANGLE_MASK;
    SetCamPos(x, y, Scr.camZ, heading, Scr.camPitch);
}

void Scene(int eye, bool plain) {
    if (ViewBuf == nullptr || ScreenBuf == nullptr || Scr.viewWidth <= 0 || Scr.viewHeight <= 0) {
        return;
    }
    // Work done once a frame belongs to eye 0 or -1, and +1 reuses it, so -1 has to be drawn
    // first. The frame's camera is taken before StereoEye shifts the view.
    if (eye <= 0) {
        // The draw lists measure from the camera of the frame.
        FrameCam = WorldCamera{Scr.camX, Scr.camY, Scr.camZ, Scr.camHeading, Scr.camPitch};
        // the network players' markers project with the view the accelerated renderer would fetch
        FrameViewMatrix = EyeViewMatrix(Scr.camHeading, Scr.camPitch);
    }
    if (eye != 0) {
        StereoEye(eye);
    }
    LandSingleView = eye == 0 ? 1 : 0;
    const bool under = CamUnderWater != 0;
    const int open = under ? FillUnderWater() : Soft_DrawSkyRows();
    SoftDepthCoder = (under ? FogCoderWater : FogCoderAir)[0].data();
    if (plain) {
        FillRows(open, Scr.viewHeight, SOFT_BACK_COLOUR);
    } else {
        FirstOpenRow = open;
    }
    LandFogRows = 0; // the landscape counts its own fog rows; none without one
    if (LandRenderer != nullptr) {
        LandRenderer();
    }
    const int state = SoftSvc.gameState();
    if (state == GS_NETGAME && eye <= 0) {
        SoftSvc.netRememberVisiblePlayers();
    }
    if (eye <= 0) {
        PrepareListOfDrawObjects();
    }
    ShowOpaqueObjects(eye);
    if (WaterLevel > 0) {
        // The subtraction is done in 64 bits and capped, so a camera and a level far apart cannot
        // overflow the 16.16 difference.
        const int32_t difference =
            int32_t(std::min<int64_t>(std::llabs(int64_t(Scr.camZ) - WaterLevel), INT32_MAX));
        const int flags = WATER_FAST | (SoftGraphicsCfg.Water ? WATER_WAVES : 0) |
                          (Scr.camZ < WaterLevel ? WATER_BELOW : 0);
        if (plain) {
            Soft_DrawWaterRowsPlain(difference, flags);
        } else {
            Soft_DrawWaterRows(difference, flags | WATER_MARKS);
        }
    }
    if (plain) {
        // The fogged rows are handed over as one run of pixels: 100 rows of a view 320 wide make
        // 32000. It has to follow the water, whose plain texels carry no fog yet, and precede the
        // translucent objects.
        Soft_FogViewRow(std::clamp(LandFogRows, 0, Scr.viewHeight) * Scr.viewWidth);
    }
    ShowTranslucentObjects(eye);
    // The border goes first because the right strip starts at a multiple of 4 and may reach up to
    // three columns into the view; packing then writes the view over them.
    Border(SoftScreen{ScreenBuf, Scr.width, Scr.height, Scr.tall});
    Pack(plain);
    if (state != GS_BATTLE && HeroData.energy > 0) {
        DrawArm();
    }
    if (state == GS_NETGAME) {
        NetCli_ShowmarkVisiblePlayers();
    }
}

} // namespace

const std::array<int32_t, 256> WaveTable = MakeWaves();

// Two sines multiplied and one divided out leave a single factor of 65536, so the result is 16.16.
// At elevation 114, equal to the tilt, it is half the far distance, 1300 units.
int64_t Soft_SkyDistance(int32_t elevation) {
    const int64_t s = Sin(elevation + SKY_TILT);
    if (s <= 0) {
        return 0;
    }
    return int64_t(SKY_FAR_UNITS) * Sin(SKY_TILT) * Cos(elevation) / s;
}

int Soft_SkyColourRow(int64_t distance) {
    if (distance <= SKY_NEAR_UNITS * kUnit) {
        return 0;
    }
    // A distance of 1600 units gives 64 * 1000 / 2000 = row 32; the clamp holds the far end to the
    // last row.
    const int64_t k = 64 * (distance - SKY_NEAR_UNITS * kUnit) / ((SKY_FAR_UNITS - SKY_NEAR_UNITS) * kUnit);
    return int(std::clamp<int64_t>(k, 0, SKY_ROWS - 1));
}

int Soft_DrawSkyRows() {
    const int h = Scr.viewHeight;
    const bool copyOdd = Scr.height >= kOddRowsCopiedFrom;
    const uint32_t steps = uint32_t(SoftSvc.stepCounter());
    FlatSky flat;
    for (int r = 0; r < h; r++) {
        // The copy comes before the horizon test, so on high screens an odd row always repeats the
        // one above and the first open row is an even one or the view's end.
        if ((r & 1) && copyOdd) {
            std::copy_n(ViewRow[size_t(r - 1)], 2 * Scr.viewWidth, ViewRow[size_t(r)]);
            continue;
        }
        const int32_t a = RowAngle[size_t(r)];
        if (a < 0) {
            return r;
        }
        const int64_t distance = Soft_SkyDistance(a);
        // At elevation 0 the distance is exactly the far limit, so the horizon row itself is left
        // open.
        if (distance >= SKY_FAR_UNITS * kUnit) {
            return r;
        }
        const uint8_t* colours = SkyColourRows[size_t(Soft_SkyColourRow(distance))].data();
        if (SoftGraphicsCfg.Clouds) {
            TexturedSkyRow(r, distance, colours, steps);
        } else {
            FlatSkyRow(r, colours[3], flat);
        }
    }
    return h;
}

void Soft_DrawWaterRows(int32_t heightDifference, int flags) {
    const bool marks = (flags & WATER_MARKS) != 0;
    if (marks) {
        Soft_MarkRainOnWater(WaterTexture, BasePal.main);
    }
    // Marking and unmarking enclose the call, so the shared texture is restored even when
    // WaterRows returns early.
    WaterRows(heightDifference, flags, false);
    if (marks) {
        Soft_UnmarkRainOnWater(WaterTexture);
    }
}

void Soft_DrawWaterRowsPlain(int32_t heightDifference, int flags) {
    WaterRows(heightDifference, flags & ~WATER_MARKS, true);
}

void Soft_TileFill(int x, int y, int width, int height, const SoftScreen& s) {
    if (width <= 0 || height <= 0 || s.pixels == nullptr) {
        return;
    }
    // Clearing the low bits rounds negative values down as well. With x 318 and width 2 the
    // columns filled are 316 to 319, since the right edge is taken from the unrounded x.
    const int64_t x0 = int64_t(x) & ~int64_t(3);
    const int64_t left = std::max<int64_t>(x0, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, s.width);
    const int64_t top = std::max(y, 0);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, s.height);
    for (int64_t py = top; py < bottom; py++) {
        const uint8_t* tile = MisTile.data() + (py % kTileSide) * kTileSide;
        uint8_t* out = s.pixels + py * s.width;
        for (int64_t px = left; px < right; px++) {
            // The tile is anchored to the screen corner and not to the rectangle, so the four
            // border strips join without a seam.
            out[px] = tile[px % kTileSide];
        }
    }
}

void Soft_DrawScene(int eye) {
    Scene(eye, false);
}

void Soft_DrawScenePlain(int eye) {
    Scene(eye, true);
}
