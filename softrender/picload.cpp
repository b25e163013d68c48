// The DOS builds' picture loader: plain library items (header, row-packed pixels, palette) checked
// against their sizes, their colours converted once, kept until the next mission.
#include "softrender/picload.h"

#include "base/error.h"
#include "base/lbrformat.h"
#include "common/bytes.h"
#include "render/shared/mispal.h"
#include "render/shared/palette.h"
#include "softrender/palreg.h"
#include "softrender/softsvc.h"

#include <array>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

namespace {

// The colour classes of ordinary pictures: two marker colours, the camouflage and the fixed colours.
constexpr int kRed = 65, kGreen = 66;
constexpr int kScreenRed = 208, kScreenGreen = 209;
constexpr int kCamouflage = 224, kCamouflageColours = 16;
constexpr int kFixed = 248, kScreenFixed = 17;

struct Stored {
    SoftPicture picture;
    std::vector<uint8_t> packed;
};

std::deque<Stored> g_pictures;
std::unordered_map<int, int32_t> g_byIndex;

[[noreturn]] void BadPicture(const char* name, const char* what) {
    ERROR("Bad picture %s (%s)", name, what);
}

// The picture's own colours to the screen's: ordinary pictures through the nearest colour of the
// mission palette (the camouflage entries take the mission's camouflage first), the marker and
// fixed colours to their reserved screen colours. Translucent pictures keep their codes.
void ConvertColours(std::vector<uint8_t>& packed, int32_t height, const uint8_t* palette) {
    if (palette[0] == PIC_TRANSLUCENT_MARK) {
        return;
    }
    Palette source{};
    std::memcpy(source.data(), palette, PIC_PALETTE_SIZE);
    for (int i = 0; i < kCamouflageColours; i++) {
        source[size_t(kCamouflage + i)] = CamouflageColors[size_t(i)];
    }
    std::array<uint8_t, 256> table{};
    BuildConvertPalette(BasePal.main.data() + 1, 255, source.data() + 1, 255, 1, table.data() + 1);
    table[kRed] = kScreenRed;
    table[kGreen] = kScreenGreen;
    for (int i = 0; i < 8; i++) {
        table[size_t(kFixed + i)] = uint8_t(kScreenFixed + i);
    }
    // Runs may share bytes: each byte is converted once.
    std::vector<bool> done(packed.size(), false);
    for (int32_t r = 0; r < height; r++) {
        const SpriteRow row = Sprite_GetRow(packed.data(), r);
        for (uint32_t k = 0; k < row.length; k++) {
            const size_t at = size_t(row.offset) + row.left + k;
            if (!done[at]) {
                packed[at] = table[packed[at]];
                done[at] = true;
            }
        }
    }
}

// Runs lie after the row table: a run reaching into it would take the table's bytes for pixels,
// and converting them would change the rows read after it.
bool RunsAfterTheRowTable(const std::vector<uint8_t>& packed, int32_t height) {
    const size_t table = size_t(height) * SPRITE_ROW_SIZE;
    for (int32_t r = 0; r < height; r++) {
        const SpriteRow row = Sprite_GetRow(packed.data(), r);
        if (row.length != 0 && size_t(row.offset) + row.left < table) {
            return false;
        }
    }
    return true;
}

int32_t Load(const char* name, uint32_t offset, uint32_t size) {
    if (size < PIC_PLAIN_EXTRA || size - PIC_PLAIN_EXTRA > SPRITE_MAX_DATA) {
        BadPicture(name, "size");
    }
    uint8_t head[PIC_HEADER_SIZE];
    SoftSvc.libRead(offset, head, sizeof head);
    const PicHeader h = Pic_GetHeader(head);
    if (h.width < 1 || h.width > SOFT_PIC_WIDTH_MAX || h.height < 1 || h.height > SOFT_PIC_HEIGHT_MAX) {
        BadPicture(name, "picture size");
    }
    Stored s;
    s.packed.resize(size - PIC_PLAIN_EXTRA);
    SoftSvc.libReadMore(s.packed.data(), uint32_t(s.packed.size()));
    if (Sprite_Check(s.packed, h.width, h.height) != SpriteError::None ||
        !RunsAfterTheRowTable(s.packed, h.height)) {
        BadPicture(name, "packed rows");
    }
    uint8_t palette[PIC_PALETTE_SIZE];
    SoftSvc.libReadMore(palette, sizeof palette);
    ConvertColours(s.packed, h.height, palette);
    g_pictures.push_back(std::move(s));
    Stored& kept = g_pictures.back();
    kept.picture = SoftPicture{h.width, h.height, h.anchorX, h.anchorY, kept.packed};
    return int32_t(g_pictures.size());
}

} // namespace

int32_t Soft_PicLoad(uint8_t* slot) {
    if (slot[0] == 0) {
        std::memset(slot, 0, 4);
        return 0;
    }
    char name[LBR_NAME_SIZE + 1] = {};
    std::memcpy(name, slot, LBR_NAME_SIZE);
    uint32_t offset = 0, size = 0;
    const int index = SoftSvc.libFindPicture(name, &offset, &size);
    int32_t reference = 0;
    if (index >= 0) {
        if (auto it = g_byIndex.find(index); it != g_byIndex.end()) {
            reference = it->second;
        } else {
            reference = Load(name, offset, size);
            g_byIndex[index] = reference;
        }
    }
    PutI32(slot, reference);
    return reference;
}

const SoftPicture* Soft_Picture(int32_t reference) {
    if (reference < 1 || size_t(reference) > g_pictures.size()) {
        return nullptr;
    }
    return &g_pictures[size_t(reference - 1)].picture;
}

void Soft_PicturesReset() {
    g_pictures.clear();
    g_byIndex.clear();
}

int Soft_PictureCount() {
    return int(g_pictures.size());
}
