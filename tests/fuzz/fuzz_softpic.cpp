// Arbitrary bytes as one picture item of the plain library, loaded by the DOS builds' picture
// loader (header, packed rows, palette, colour conversion); the picture, when loaded, is drawn as a
// sprite into a small view. Fatal reports are the expected way out of bad input.
#include "base/error.h"
#include "render/shared/spans.h"
#include "softrender/palreg.h"
#include "softrender/picload.h"
#include "softrender/softsprites.h"
#include "softrender/softsvc.h"
#include "tests/fuzz/fuzz_limits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// A picture item holds at most 65536 packed bytes and its 800 bytes of header and palette.
constexpr size_t kMaxInput = 66400;

struct Reported {};

void Throw(FatalKind, const char*) {
    throw Reported{};
}

const uint8_t* g_data = nullptr;
size_t g_size = 0, g_at = 0;

void Copy(void* buffer, uint32_t size) {
    if (g_at > g_size || size > g_size - g_at) {
        ERROR("Library reading (read)");
    }
    if (size != 0) {
        std::memcpy(buffer, g_data + g_at, size);
    }
    g_at += size;
}

constexpr int kW = 64, kH = 48;
std::array<uint8_t, 2 * kW * kH> g_view;
std::array<uint8_t*, kH> g_rows;
std::array<uint8_t, 256 * 256> g_coder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(Throw);
    SoftRenderServices svc{};
    svc.libFindPicture = [](const char*, uint32_t* offset, uint32_t* size) {
        *offset = 0;
        *size = uint32_t(g_size);
        return 0;
    };
    svc.libRead = [](uint32_t offset, void* buffer, uint32_t size) {
        g_at = offset;
        Copy(buffer, size);
        return 1;
    };
    svc.libReadMore = [](void* buffer, uint32_t size) {
        Copy(buffer, size);
        return 1;
    };
    SoftRender_SetServices(&svc);
    for (size_t i = 0; i < BasePal.main.size(); i++) {
        BasePal.main[i] = RGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    }
    for (int r = 0; r < kH; r++) {
        g_rows[size_t(r)] = g_view.data() + 2 * kW * r;
    }
    SoftDepthCoder = g_coder.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    g_data = data;
    g_size = size;
    g_at = 0;
    Soft_PicturesReset();
    g_view.fill(255);
    uint8_t slot[8] = {'F', 'U', 'Z', 'Z', 0, 0, 0, 0};
    try {
        const SoftPicture* p = Soft_Picture(Soft_PicLoad(slot));
        if (p != nullptr) {
            SoftSprView = SoftSpriteView{kW, kH, g_rows.data(), 2 * 65536, 3 * 65536 / 2, 0, 250};
            SoftSprObject = SoftSpriteObject{p, 65536 / 4, 20 * 65536, 0, 0, int32_t(size & 1)};
            Soft_DrawSprite(0);
        }
    } catch (const Reported&) {
    }
    return 0;
}
