// The sample set's pictures of the objects of a mesh, which the DOS builds draw in place of the meshes:
// the phase items "Bld_E", "Bld_F", "Bld_G" and "FactA" of the plain picture library keep the size
// fields the world reads, and every picture they name is in the library, as high as size 0 says,
// stands on its bottom row, and its object reaches the top the size fields give (size 3 is twice the
// top in picture rows) with its main mass.
#include "base/lbrformat.h"
#include "common/bytes.h"
#include "tools/mkdata/mkdata.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct MeshPhase {
    const char* name;
    std::array<int16_t, 6> sizes; // the world's: height, shadow, base, twice the top, bottom, radius
};
constexpr std::array<MeshPhase, 4> kMeshPhases = {{
    {"Bld_E", {100, 80, 0, 120, 0, 100}},
    {"Bld_F", {100, 80, 0, 120, 0, 100}},
    {"Bld_G", {100, 80, 0, 120, 0, 100}},
    {"FactA", {40, 60, 0, 36, 0, 40}},
}};

// The library's items by name.
std::map<std::string, std::pair<const uint8_t*, uint32_t>> Items(const Bytes& lib) {
    std::map<std::string, std::pair<const uint8_t*, uint32_t>> items;
    const LibHeader h = Lbr_GetHeader(lib.data());
    for (int32_t i = 0; i < h.count; i++) {
        const LibDirEntry e = Lbr_GetDirEntry(lib.data() + h.dirOffset + size_t(i) * LBR_DIRENTRY_SIZE);
        items[Lbr_NameText(e.name)] = {lib.data() + e.offset, e.size};
    }
    return items;
}

// The pixels of a picture's row that are not transparent.
int RowPixels(const Bytes& pixels, int width, int row) {
    int n = 0;
    for (int x = 0; x < width; x++) {
        n += pixels[size_t(row) * size_t(width) + size_t(x)] != 0 ? 1 : 0;
    }
    return n;
}

TEST(MeshPictures, EachMeshObjectsPhaseNamesPicturesAsHighAsItsSizeFieldsSay) {
    const Bytes lib = Mk_PictureLibrary();
    const auto items = Items(lib);
    for (const MeshPhase& m : kMeshPhases) {
        const auto phase = items.find(m.name);
        ASSERT_NE(phase, items.end()) << m.name;
        const uint8_t* item = phase->second.first;
        ASSERT_LT(item[0], PHASE_KINDS) << m.name;
        const PhaseKind& kind = kPhaseKinds[item[0]];
        ASSERT_GE(phase->second.second, Phase_MinSize(item[0])) << m.name;
        for (size_t i = 0; i < m.sizes.size(); i++) {
            EXPECT_EQ(GetI16(item + 2 + 2 * i), m.sizes[i]) << m.name << " size " << i;
        }
        const int height = m.sizes[0], top = height - m.sizes[3] / 2;
        int pictures = 0;
        for (size_t n = 0; n < kind.names; n++) {
            LbrName name{};
            std::copy_n(item + kind.firstName + n * LBR_NAME_SIZE, LBR_NAME_SIZE, name.begin());
            const std::string text = Lbr_NameText(name);
            if (text.empty()) {
                continue;
            }
            const auto picture = items.find(text);
            ASSERT_NE(picture, items.end()) << m.name << " names " << text;
            const PicHeader pic = Pic_GetHeader(picture->second.first);
            EXPECT_EQ(pic.height, height) << text;
            Bytes pixels(size_t(pic.width) * size_t(pic.height));
            const std::span<const uint8_t> packed(picture->second.first + PIC_HEADER_SIZE,
                                                  picture->second.second - PIC_HEADER_SIZE -
                                                      PIC_PALETTE_SIZE);
            ASSERT_EQ(Sprite_Unpack(packed, pic.width, pic.height, pixels), SpriteError::None) << text;
            EXPECT_GE(RowPixels(pixels, pic.width, height - 1) * 2, pic.width)
                << text << " stands on its foot";
            EXPECT_GE(RowPixels(pixels, pic.width, top) * 4, pic.width)
                << text << " reaches its top, row " << top;
            EXPECT_LT(RowPixels(pixels, pic.width, top - 6) * 4, pic.width) << text << " ends about its top";
            pictures++;
        }
        EXPECT_GE(pictures, 1) << m.name;
    }
}

} // namespace
