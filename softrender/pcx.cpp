// PCX screenshots of the DOS builds: header, run-length rows, palette, the free name and the note
// in the message log.
#include "softrender/pcx.h"

#include "base/files.h"
#include "base/gamestate.h"
#include "common/bytes.h"
#include "common/cp866.h"
#include "dos/videomodes.h"
#include "platform/sys/sysfile.h"
#include "render/shared/view.h"
#include "softrender/softsvc.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kMaxRun = 63;

// "KUV1" and at most seven digits and ".pcx".
using ShotName = char[16];

bool NameShot(int number, ShotName& name) {
    if (number > SCREENSHOT_NUMBER_MAX) {
        return false;
    }
    if (number < 0) {
        for (number = 0; number < SCREENSHOTS_FREE - 1; number++) {
            std::snprintf(name, sizeof name, "KUV1%04i.pcx", number);
            // a name anything takes, a link too, is passed over: the shot never goes through one
            if (!Sys_NameTaken(name)) {
                return true;
            }
        }
    }
    std::snprintf(name, sizeof name, "KUV1%04i.pcx", number);
    return true;
}

} // namespace

void Pcx_PutHeader(std::span<uint8_t, PCX_HEADER_BYTES> header, int width, int height) {
    std::fill(header.begin(), header.end(), uint8_t(0));
    uint8_t* h = header.data();
    h[0] = 10; // manufacturer
    h[1] = 5;  // version
    h[2] = 1;  // run-length encoded
    h[3] = 8;  // bits per pixel
    PutU16(h + 8, uint16_t(width - 1));
    PutU16(h + 10, uint16_t(height - 1));
    PutU16(h + 12, uint16_t(width)); // kept: the size stands in the resolution fields
    PutU16(h + 14, uint16_t(height));
    h[65] = 1; // planes
    PutU16(h + 66, uint16_t(Pcx_BytesPerLine(width)));
    PutU16(h + 68, 1); // colour palette
    PutU16(h + 70, 1000);
    PutU16(h + 72, 1000);
}

int Pcx_BytesPerLine(int width) {
    return (width + 1) & ~1;
}

size_t Pcx_EncodeRow(const uint8_t* row, int width, uint8_t* out) {
    const int n = Pcx_BytesPerLine(width);
    auto at = [&](int i) { return i < width ? row[i] : uint8_t(0); };
    size_t k = 0;
    for (int i = 0; i < n;) {
        const uint8_t b = at(i);
        int run = 1;
        while (run < kMaxRun && i + run < n && at(i + run) == b) {
            run++;
        }
        if (run >= 2 || b >= 0xC0) {
            out[k++] = uint8_t(0xC0 + run);
        }
        out[k++] = b;
        i += run;
    }
    return k;
}

int Pcx_Write(const char* name, const uint8_t* pixels, int width, int height, int pitch,
              std::span<const uint8_t, PCX_PALETTE_BYTES> palette) {
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
        return 0;
    }
    const size_t rowMax = 2 * size_t(Pcx_BytesPerLine(width));
    std::vector<uint8_t> file(PCX_HEADER_BYTES + rowMax * size_t(height) + 1 + PCX_PALETTE_BYTES);
    Pcx_PutHeader(std::span<uint8_t, PCX_HEADER_BYTES>(file.data(), PCX_HEADER_BYTES), width, height);
    size_t size = PCX_HEADER_BYTES;
    for (int y = 0; y < height; y++) {
        size += Pcx_EncodeRow(pixels + size_t(y) * size_t(pitch), width, file.data() + size);
    }
    file[size++] = PCX_PALETTE_MARK;
    std::copy(palette.begin(), palette.end(), file.begin() + ptrdiff_t(size));
    size += PCX_PALETTE_BYTES;

    // saved as every file is: a picture that could not be written whole is not left behind
    return Sys_SaveWhole(name, file.data(), size) == 0 ? 1 : 0;
}

int ScreenShot(int number) {
    if (ScreenBuf == nullptr || Scr.width <= 0 || Scr.height <= 0) {
        return 0;
    }
    ShotName name;
    if (!NameShot(number, name)) {
        return 0;
    }
    if (!Pcx_Write(name, ScreenBuf, Scr.width, Scr.height, Scr.width, V_LastPalette())) {
        return 0;
    }
    if (SoftSvc.gameState() != GS_MENUS) {
        SoftSvc.showMsg(CP866("'%s' записан"), name);
    }
    return 1;
}
