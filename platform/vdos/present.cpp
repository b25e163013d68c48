// The window's form of the scan-out: DAC levels to 32-bit colours, and a stereo picture as one
// eye, the two eyes side by side, or a red/cyan anaglyph of both.
#include "platform/vdos/video.h"

#include "common/poison.h"
#include "common/untraced.h"

#include <array>
#include <cstdint>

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

void AppendRows(const uint8_t* pixels, int pitch, int width, int height, std::vector<uint8_t>* key) {
    for (int y = 0; y < height; y++) {
        const uint8_t* row = pixels + size_t(y) * size_t(pitch);
        key->insert(key->end(), row, row + width);
    }
}

} // namespace

void ScanoutKey(const Scanout& s, std::vector<uint8_t>* key) {
    const std::array<int, 7> sizes = {s.width,     s.height,   s.pitch,    s.eyeWidth,
                                      s.eyeHeight, s.eyePitch, int(s.view)};
    const auto* head = reinterpret_cast<const uint8_t*>(sizes.data());
    key->assign(head, head + sizeof sizes);
    key->push_back(uint8_t((s.pixels ? 1 : 0) | (s.eye[0] ? 2 : 0) | (s.eye[1] ? 4 : 0)));
    if (s.dac) {
        key->insert(key->end(), s.dac, s.dac + 768);
    }
    if (s.pixels && Sane(s.width, s.height, s.pitch)) {
        AppendRows(s.pixels, s.pitch, s.width, s.height, key);
    }
    for (const uint8_t* eye : s.eye) {
        if (eye && Sane(s.eyeWidth, s.eyeHeight, s.eyePitch)) {
            AppendRows(eye, s.eyePitch, s.eyeWidth, s.eyeHeight, key);
        }
    }
}

} // namespace vdos
