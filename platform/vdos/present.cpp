// The window's form of the scan-out: DAC levels to 32-bit colours, and a stereo picture as one
// eye, the two eyes side by side, or a red/cyan anaglyph of both.
#include "platform/vdos/video.h"

#include "common/poison.h"
#include "common/untraced.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vdos {
namespace {

// A six-bit DAC level as eight bits (63 becomes 255).
KUV_UNTRACED uint32_t Level(uint8_t v) {
    v &= 0x3F;
    return uint32_t((v << 2) | (v >> 4));
}

KUV_UNTRACED uint32_t Colour(const uint8_t* dac, uint8_t index) {
    const uint8_t* c = dac + size_t(index) * 3;
    return 0xFF000000u | Level(c[0]) << 16 | Level(c[1]) << 8 | Level(c[2]);
}

// The colour of every index once per picture: a picture has far more pixels than the DAC has
// entries.
using Colours = std::array<uint32_t, 256>;

KUV_UNTRACED void MakeColours(const uint8_t* dac, Colours& colours) {
    for (size_t i = 0; i < colours.size(); i++) {
        colours[i] = Colour(dac, uint8_t(i));
    }
}

// One row of width indices into dst; only the bits of mask are written, the others stay as they
// are. Every index is in the colour table.
template <bool kMasked>
KUV_UNTRACED void ConvertRow(const uint32_t* colour, const uint8_t* row, uint32_t* dst, int width,
                             uint32_t mask) {
    for (int x = 0; x < width; x++) {
        dst[x] = kMasked ? (dst[x] & ~mask) | (colour[row[x]] & mask) : colour[row[x]];
    }
}

// The same for a row whose source and destination were found addressable whole: a check of each
// pixel would find nothing more, and costs most of a picture under the sanitizer.
template <bool kMasked>
KUV_UNTRACED KUV_RANGE_CHECKED void ConvertCheckedRow(const uint32_t* colour, const uint8_t* row,
                                                      uint32_t* dst, int width, uint32_t mask) {
    for (int x = 0; x < width; x++) {
        dst[x] = kMasked ? (dst[x] & ~mask) | (colour[row[x]] & mask) : colour[row[x]];
    }
}

template <bool kMasked>
KUV_UNTRACED void ConvertRows(const Colours& colours, const uint8_t* pixels, int pitch, int width, int height,
                              uint32_t* out, int outWidth, uint32_t mask) {
    for (int y = 0; y < height; y++) {
        const uint8_t* row = pixels + size_t(y) * size_t(pitch);
        uint32_t* dst = out + size_t(y) * size_t(outWidth);
        if (Mem_Addressable(row, size_t(width)) && Mem_Addressable(dst, size_t(width) * sizeof *dst) &&
            reinterpret_cast<uintptr_t>(dst) % alignof(uint32_t) == 0) {
            ConvertCheckedRow<kMasked>(colours.data(), row, dst, width, mask);
        } else {
            ConvertRow<kMasked>(colours.data(), row, dst, width, mask);
        }
    }
}

// width x height indices at pitch into out (row length outWidth); only the bits of mask are
// written, the others stay as they are.
void Convert(const Colours& colours, const uint8_t* pixels, int pitch, int width, int height, uint32_t* out,
             int outWidth, uint32_t mask = 0xFFFFFFFFu) {
    if (mask == 0xFFFFFFFFu) {
        ConvertRows<false>(colours, pixels, pitch, width, height, out, outWidth, mask);
    } else {
        ConvertRows<true>(colours, pixels, pitch, width, height, out, outWidth, mask);
    }
}

bool Sane(int width, int height, int pitch) {
    return width > 0 && height > 0 && width <= 4096 && height <= 4096 && pitch >= width;
}

} // namespace

bool ComposePicture(const Scanout& s, RgbPicture* out) {
    if (!out || !s.dac || !s.pixels || !Sane(s.width, s.height, s.pitch)) {
        return false;
    }
    Colours colours;
    MakeColours(s.dac, colours);
    bool stereo = s.eye[0] && s.eye[1] && Sane(s.eyeWidth, s.eyeHeight, s.eyePitch);
    out->sideBySide = false;
    if (!stereo) {
        out->width = s.width;
        out->height = s.height;
        out->pixels.resize(size_t(s.width) * size_t(s.height));
        Convert(colours, s.pixels, s.pitch, s.width, s.height, out->pixels.data(), s.width);
        return true;
    }
    int w = s.eyeWidth, h = s.eyeHeight;
    out->height = h;
    switch (s.view) {
    case StereoView::LeftEye:
        out->width = w;
        out->pixels.resize(size_t(w) * size_t(h));
        Convert(colours, s.eye[0], s.eyePitch, w, h, out->pixels.data(), w);
        return true;
    case StereoView::SideBySide:
        out->width = 2 * w;
        out->sideBySide = true;
        out->pixels.resize(size_t(2 * w) * size_t(h));
        Convert(colours, s.eye[0], s.eyePitch, w, h, out->pixels.data(), 2 * w);
        Convert(colours, s.eye[1], s.eyePitch, w, h, out->pixels.data() + w, 2 * w);
        return true;
    case StereoView::Anaglyph:
        // Red from the left eye, green and blue from the right one.
        out->width = w;
        out->pixels.resize(size_t(w) * size_t(h));
        Convert(colours, s.eye[0], s.eyePitch, w, h, out->pixels.data(), w);
        Convert(colours, s.eye[1], s.eyePitch, w, h, out->pixels.data(), w, 0x0000FFFFu);
        return true;
    }
    return false;
}

namespace {

// The screen a window shows: 640 x 480, scaled whole to fit the window at its 4:3 shape, centred.
constexpr int kLogicalWidth = 640;
constexpr int kLogicalHeight = 480;
constexpr uint32_t kBlack = 0xFF000000u;

// Which picture pixel each window column and row shows, made again for each showing.
std::vector<int> g_columns;
std::vector<int> g_rows;

// Where the logical screen lies in a window of width x height: its corner and its scale.
struct Fit {
    int x = 0;
    int y = 0;
    double scale = 1.0;
};

Fit FitLogical(int width, int height) {
    const float want = float(kLogicalWidth) / float(kLogicalHeight);
    const float real = float(width) / float(height);
    Fit fit;
    if (std::fabs(want - real) < 0.0001f) {
        fit.scale = double(float(width) / float(kLogicalWidth));
        return fit;
    }
    if (want > real) {
        // as wide as the window, the rows left over shared above and below
        const float scale = float(width) / float(kLogicalWidth);
        fit.scale = double(scale);
        fit.y = (height - int(std::floor(kLogicalHeight * scale))) / 2;
        return fit;
    }
    const float scale = float(height) / float(kLogicalHeight);
    fit.scale = double(scale);
    fit.x = (width - int(std::floor(kLogicalWidth * scale))) / 2;
    return fit;
}

// For each of n window pixels along one axis, the picture pixel under its centre when the picture's
// size pixels cover [start, start + length) of the window; -1 where the picture is not.
void MapAxis(double start, double length, int size, int n, std::vector<int>* map) {
    map->assign(size_t(n), -1);
    for (int i = 0; i < n; i++) {
        const double at = (i + 0.5 - start) / length;
        if (at >= 0.0 && at < 1.0) {
            (*map)[size_t(i)] = std::min(int(at * size), size - 1);
        }
    }
}

// The bytes of a picture's rows in a key: none for a picture that is not there or not sane.
size_t RowBytes(const uint8_t* pixels, int width, int height, int pitch) {
    return pixels && Sane(width, height, pitch) ? size_t(width) * size_t(height) : 0;
}

// Rows of width bytes at pitch, one after another from to; gives the end. Its branches follow only
// the picture's size: the window makes a key 70 times a second, and a fuzz search learns nothing
// from its steps.
KUV_UNTRACED uint8_t* CopyRows(const uint8_t* pixels, int pitch, int width, int height, uint8_t* to) {
    for (int y = 0; y < height; y++) {
        std::memcpy(to, pixels + size_t(y) * size_t(pitch), size_t(width));
        to += width;
    }
    return to;
}

} // namespace

void ScanoutKey(const Scanout& s, std::vector<uint8_t>* key) {
    const std::array<int, 7> sizes = {s.width,     s.height,   s.pitch,    s.eyeWidth,
                                      s.eyeHeight, s.eyePitch, int(s.view)};
    const size_t shown = RowBytes(s.pixels, s.width, s.height, s.pitch);
    const std::array<size_t, 2> eyes = {RowBytes(s.eye[0], s.eyeWidth, s.eyeHeight, s.eyePitch),
                                        RowBytes(s.eye[1], s.eyeWidth, s.eyeHeight, s.eyePitch)};
    // Sized once and filled in place: while the window shows one mode the key keeps its size, and
    // a key made again costs no growth and no clear of a picture's worth of bytes.
    key->resize(sizeof sizes + 1 + (s.dac ? 768 : 0) + shown + eyes[0] + eyes[1]);
    uint8_t* at = key->data();
    std::memcpy(at, sizes.data(), sizeof sizes);
    at += sizeof sizes;
    *at++ = uint8_t((s.pixels ? 1 : 0) | (s.eye[0] ? 2 : 0) | (s.eye[1] ? 4 : 0));
    if (s.dac) {
        std::memcpy(at, s.dac, 768);
        at += 768;
    }
    if (shown != 0) {
        at = CopyRows(s.pixels, s.pitch, s.width, s.height, at);
    }
    for (size_t e = 0; e < eyes.size(); e++) {
        if (eyes[e] != 0) {
            at = CopyRows(s.eye[e], s.eyePitch, s.eyeWidth, s.eyeHeight, at);
        }
    }
}

void ScalePicture(const RgbPicture& p, int width, int height, uint32_t* out, int pitch) {
    std::vector<int>& columns = g_columns;
    std::vector<int>& rows = g_rows;
    const Fit fit = FitLogical(width, height);
    // two eyes side by side fill the middle half of the screen's height, each eye 4:3
    const int top = p.sideBySide ? kLogicalHeight / 4 : 0;
    const int tall = p.sideBySide ? kLogicalHeight / 2 : kLogicalHeight;
    const bool shown = p.width > 0 && p.height > 0 && p.pixels.size() >= size_t(p.width) * size_t(p.height);
    MapAxis(fit.x, kLogicalWidth * fit.scale, shown ? p.width : 1, width, &columns);
    MapAxis(fit.y + top * fit.scale, tall * fit.scale, shown ? p.height : 1, height, &rows);
    for (int y = 0; y < height; y++) {
        uint32_t* dst = out + size_t(y) * size_t(pitch);
        const int sy = rows[size_t(y)];
        if (y > 0 && sy == rows[size_t(y - 1)]) {
            std::copy_n(dst - pitch, width, dst);
            continue;
        }
        if (!shown || sy < 0) {
            std::fill_n(dst, width, kBlack);
            continue;
        }
        const uint32_t* src = p.pixels.data() + size_t(sy) * size_t(p.width);
        for (int x = 0; x < width; x++) {
            const int sx = columns[size_t(x)];
            dst[x] = sx < 0 ? kBlack : src[sx];
        }
    }
}

} // namespace vdos
