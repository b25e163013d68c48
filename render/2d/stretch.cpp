// Picture stretching and full-screen pictures.
#include "render/2d/stretch.h"

#include "base/error.h"
#include "base/files.h"
#include "platform/sys/clock.h"
#include "render/2d/modetable.h"
#include "render/2d/paleffects.h"
#include "render/2d/screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A size in which pictures are stored, with the prefix that its files carry before the picture's
// name.
struct StretchEntry {
    int32_t width, height;
    const char* prefix;
};
constexpr std::array<StretchEntry, 3> kStretch = {{
    {320, 200, ""},
    {320, 240, "~"},
    {640, 480, "_"},
}};

constexpr size_t PICTURE_MAX = 524288;
// Two mebibytes, one byte per pixel: 1920 x 1080 fits, 1920 x 1200 does not.
constexpr size_t WORK_MAX = 2u << 20;

// These three buffers live on between calls. The work picture is shared by ShowFullScreen and
// FullScreen_WorkPicture, so either one may resize or overwrite what the other left.
std::vector<uint8_t> g_picture;
Palette g_palette;
std::vector<uint8_t> g_work;

// Until a program sets the menu framework's key wait (each build does at start) the wait only sleeps
// out its time.
bool SleepWait(int milliseconds) {
    Sys_Sleep(uint32_t(milliseconds));
    return false;
}

} // namespace

// While SleepWait is installed, ShowFullScreen returns 1 whatever the player presses.
bool (*FullScreen_Wait)(int milliseconds) = SleepWait;

const char* SelectBestStretch(int W, int H, int& sx, int& sy, int& width, int& height) {
    // The shape is height over width, scaled so that 4:3 gives 100; 320 x 200 gives 83. A zero
    // width skips the division and then fits no stored size.
    const int e = W > 0 ? (400 * H) / (3 * W) : 0;
    int d = -999;
    int f = -1;
    sx = sy = 0;
    for (int i = 0; i < int(kStretch.size()); i++) {
        const int w = kStretch[size_t(i)].width;
        const int h = kStretch[size_t(i)].height;
        const int nx = W / w;
        const int ny = H / h;
        if (nx <= 0 || ny <= 0) {
            continue;
        }
        for (int k = 1; k <= ny; k++) {
            for (int j = 1; j <= nx; j++) {
                const int g = w * j;
                const int l = h * k;
                const int m = (l * 400) / (g * 3);
                // The first candidate beats the starting -999 for screens of ordinary shape, so f
                // names a real entry before a tie reads it.
                bool better = std::abs(m - e) < std::abs(d - e);
                // On equal shapes the larger enlargement wins within one stored size, and the
                // larger stored picture wins between sizes. For 640 x 480, 320 x 240 doubled and
                // 640 x 480 undoubled both give 100, and the latter is taken.
                if (std::abs(m - e) == std::abs(d - e)) {
                    if (i == f) {
                        better = sx * g + sy * l < j * g + k * l;
                    } else {
                        better = w * h > kStretch[size_t(f)].width * kStretch[size_t(f)].height;
                    }
                }
                if (better) {
                    f = i;
                    sx = j;
                    sy = k;
                    d = m;
                }
            }
        }
    }
    if (f < 0) {
        ERROR("Can't stretch");
    }
    width = kStretch[size_t(f)].width;
    height = kStretch[size_t(f)].height;
    return kStretch[size_t(f)].prefix;
}

// Enlarges by whole factors, repeating pixels. The source width must be a multiple of 8, the
// target a multiple of the source both ways, and the two pictures must not overlap. Bytes between
// dw and dstride in a target row are left alone.
void MakeStretchedPic(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, int dstride) {
    if (src == dst) {
        ERROR("Stretch (%s)", "a");
    }
    if (sw <= 0 || sw % 8 != 0 || sh <= 0 || dw <= 0 || dh <= 0 || dstride < dw) {
        ERROR("Stretch (%s)", "b");
    }
    if (dw % sw != 0 || dh % sh != 0) {
        ERROR("Stretch (%s)", "c");
    }
    const int fx = dw / sw;
    const int fy = dh / sh;
    const size_t stride = size_t(dstride);
    // One block copy works just when the target rows have no gap between them.
    if (fx == 1 && fy == 1 && dstride == dw) {
        std::memcpy(dst, src, size_t(sw) * size_t(sh));
        return;
    }
    uint8_t* out = dst;
    for (int r = 0; r < sh; r++) {
        const uint8_t* row = src + size_t(r) * size_t(sw);
        if (fx == 1) {
            std::memcpy(out, row, size_t(sw));
        } else {
            for (int c = 0; c < sw; c++) {
                std::memset(out + size_t(c) * size_t(fx), row[c], size_t(fx));
            }
        }
        // The row is widened once and then copied fy - 1 times below itself.
        for (int k = 1; k < fy; k++) {
            std::memcpy(out + size_t(k) * stride, out, size_t(dw));
        }
        out += size_t(fy) * stride;
    }
}

void MakeScaledScreen(const uint8_t* src, int dw, int dh, int sw, int sh) {
    // The source positions are 32-bit with 13 fraction bits: larger sources would wrap around.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || uint64_t(sw) * uint64_t(sh) * 8192u >= (1ull << 32)) {
        ERROR("Stretch (%s)", "b");
    }
    uint8_t* screen = ScreenBuf;
    const uint32_t cx = uint32_t(sw) * 8192u / uint32_t(dw);
    const uint32_t cy = uint32_t(sh) * 8192u / uint32_t(dh);
    // Sampling starts half a step in, at the middle of each target pixel. From 320 to 800 pixels
    // the step is 3276, so columns 0 to 2 read source column 0 and column 3 reads column 1. Steps
    // are rounded down, so the last sample stays inside the source row.
    uint32_t ry = cy / 2;
    for (int r = 0; r < dh; r++, ry += cy) {
        uint32_t q = cx / 2 + uint32_t(sw) * (ry >> 13) * 8192u;
        uint8_t* out = screen + size_t(r) * size_t(dw);
        for (int c = 0; c < dw; c++, q += cx) {
            out[c] = src[q >> 13];
        }
    }
}

void ScalePic(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh) {
    if (sw > 0 && sh > 0 && dw % sw == 0 && dh % sh == 0) {
        MakeStretchedPic(src, sw, sh, dst, dw, dh, dw);
        return;
    }
    // MakeScaledScreen writes to ScreenBuf, so the pointer is lent to dst for the call. It must be
    // put back, and nothing else may draw through it meanwhile.
    uint8_t* saved = ScreenBuf;
    ScreenBuf = dst;
    MakeScaledScreen(src, dw, dh, sw, sh);
    ScreenBuf = saved;
}

// The pointer holds until the work picture is next resized, here or by ShowFullScreen. Bytes
// already there are not cleared; a negative side counts as 0.
uint8_t* FullScreen_WorkPicture(int width, int height) {
    const size_t bytes = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    if (bytes > WORK_MAX) {
        InternalERROR("Full screen %ix%i", width, height);
    }
    g_work.resize(bytes);
    return g_work.data();
}

Palette& FullScreen_Palette() {
    return g_palette;
}

int ShowFullScreen(const char* name, int fadeUp, int delay, int fadeDown) {
    const int W = Scr.width;
    const int H = Scr.height;
    int sx, sy, pw, ph;
    // Just the stored size and prefix are used here; ScalePic works out the enlargement again and
    // resamples when the screen is no whole multiple, as at 800 x 600.
    const char* prefix = SelectBestStretch(W, H, sx, sy, pw, ph);
    const size_t pictureBytes = size_t(pw) * size_t(ph);
    const size_t workBytes = size_t(W) * size_t(H);
    if (pictureBytes > PICTURE_MAX || workBytes > WORK_MAX) {
        InternalERROR("Full screen %ix%i", W, H);
    }
    g_picture.resize(pictureBytes);
    g_work.resize(workBytes);
    ReadData2FromFile(BuildFileName("%s%s.pip", prefix, name), 8, g_picture.data(), uint32_t(pictureBytes),
                      g_palette.data(), uint32_t(sizeof g_palette));
    ScalePic(g_picture.data(), pw, ph, g_work.data(), W, H);
    if (fadeUp >= 0) {
        // Black goes in first, so the picture is not seen in the old palette before the fade.
        V_SetBlackPal();
        V_PutScr(g_work.data());
        FadePalUp(g_palette, fadeUp);
    } else {
        // Without a fade the palette just read is not set; the caller finds it through
        // FullScreen_Palette.
        V_PutScr(g_work.data());
    }
    bool escape = false;
    if (delay > 0) {
        escape = FullScreen_Wait(delay);
    }
    // The fade down runs even when Escape cut the wait short.
    if (fadeDown >= 0) {
        FadePalDown(fadeDown);
    }
    return escape ? 0 : 1;
}
