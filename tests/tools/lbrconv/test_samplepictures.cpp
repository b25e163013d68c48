// The sample set's pictures as the accelerated renderers see them: every ordinary sprite of the
// converted library is drawn in codes the accelerated sprite table colours, each family with a good
// share of colour, and the sample palettes give those codes the renderers' own colours.
#include "base/lbrformat.h"
#include "render/shared/mispal.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/mksprites.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

namespace {

using Bytes = std::vector<uint8_t>;

// The accelerated opaque-sprite table: greys 1..64, red 65, green 66, the menus' camouflage
// 224..239 and the fire ramp 248..255; every other code stays transparent.
bool TableColours(uint8_t code) {
    return (code >= 1 && code <= 66) || (code >= 224 && code <= 239) || code >= 248;
}
bool Grey(uint8_t code) {
    return code >= 1 && code <= 64;
}

// A family: the pictures whose names differ only in a trailing number ("TRA_05", "EN_TA_3").
std::string Family(const std::string& name) {
    return name.substr(0, name.find_last_not_of("0123456789_") + 1);
}

struct Share {
    int pixels = 0, outside = 0, coloured = 0;
};

Bytes ConvertedLibrary(const ScratchDir& dir) {
    MkData data;
    data.dir = dir.Path().string();
    Mk_Pictures(data);
    std::ifstream f(dir.Path() / "kuvgl.lbr", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The opaque pictures of the library's PICS section, counted by family.
std::map<std::string, Share> OpaqueShares(const Bytes& lib) {
    const LibHeader h = Lbr_GetHeader(lib.data());
    std::map<std::string, Share> shares;
    bool inPics = false;
    for (int32_t i = 0; i < h.count; i++) {
        const LibDirEntry e = Lbr_GetDirEntry(lib.data() + h.dirOffset + size_t(i) * LBR_DIRENTRY_SIZE);
        const std::string name = Lbr_NameText(e.name);
        if (name == "S_PICS" || name == "E_PICS") {
            inPics = name == "S_PICS";
            continue;
        }
        const uint8_t* item = lib.data() + e.offset;
        if (!inPics || item[e.size - PIC_PALETTE_SIZE] == PIC_TRANSLUCENT_MARK) {
            continue;
        }
        const PicHeader pic = Pic_GetGlHeader(item).pic;
        Bytes pixels(size_t(pic.width) * size_t(pic.height));
        const std::span<const uint8_t> packed(item + PIC_GL_HEADER_SIZE,
                                              e.size - PIC_GL_HEADER_SIZE - PIC_PALETTE_SIZE);
        EXPECT_EQ(Sprite_Unpack(packed, pic.width, pic.height, pixels), SpriteError::None) << name;
        Share& s = shares[Family(name)];
        for (uint8_t code : pixels) {
            if (code == 0) {
                continue;
            }
            s.pixels++;
            s.outside += TableColours(code) ? 0 : 1;
            s.coloured += Grey(code) ? 0 : 1;
        }
    }
    return shares;
}

} // namespace

TEST(SamplePictures, EveryOpaqueSpriteIsColouredByTheAcceleratedTable) {
    ScratchDir dir;
    const std::map<std::string, Share> shares = OpaqueShares(ConvertedLibrary(dir));
    // trees, cacti, flowers, fans, lamps, buildings, boats, tanks, fliers, walkers, bonuses ...
    for (const char* family :
         {"TRA", "CTA", "FLA", "FLB", "FANA", "LAMP", "BLDS_A", "BLDS_D", "EN_TA", "EN_BA", "FL_AA", "FL_BE",
          "FL_MU", "WKAA", "RD_BAL", "RD_SUL", "ENRGY", "BA", "WALK_A"}) {
        EXPECT_TRUE(shares.contains(family)) << family;
    }
    for (const auto& [family, s] : shares) {
        EXPECT_EQ(s.outside, 0) << family << ": pixels the accelerated renderers draw transparent";
        if (s.pixels > 1) {
            EXPECT_GE(s.coloured * 4, s.pixels)
                << family << ": " << s.coloured << " of " << s.pixels << " pixels coloured, the rest grey";
        }
    }
}

// The DOS builds colour a picture through its own palette: the sample's gives the codes the colours
// the accelerated table gives them, so that a sprite looks alike in every program.
TEST(SamplePictures, SpritePaletteHoldsTheAcceleratedColours) {
    const std::array<uint8_t, PIC_PALETTE_SIZE> p = Mk_SpritePalette();
    auto rgb = [&](int i) {
        return std::array<int, 3>{p[size_t(i) * 3], p[size_t(i) * 3 + 1], p[size_t(i) * 3 + 2]};
    };
    for (int k = 1; k <= 64; k++) {
        const int g = std::min(255, (31 + 255 * (k - 1)) / 63);
        EXPECT_EQ(rgb(k), (std::array<int, 3>{g, g, g})) << "grey " << k;
    }
    EXPECT_EQ(rgb(65), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(66), (std::array<int, 3>{0, 255, 0}));
    for (int k = 0; k < 8; k++) {
        const RGB c = FireRampColors[size_t(k)];
        EXPECT_EQ(rgb(248 + k), (std::array<int, 3>{c.R, c.G, c.B})) << "fixed colour " << k;
    }
    const std::vector<uint8_t> menus = Mk_StaticPalette();
    for (int k = 0; k < 16; k++) {
        EXPECT_EQ(rgb(224 + k), (std::array<int, 3>{menus[size_t(32 + k) * 3], menus[size_t(32 + k) * 3 + 1],
                                                    menus[size_t(32 + k) * 3 + 2]}))
            << "camouflage " << k << " is the static screen's colour " << 32 + k;
    }
}

// The static screen's palette: the network screen's colour chooser draws entries 208..223, so they hold
// the sixteen player colours; 32..47, the menus' camouflage, run from dark to light.
TEST(SamplePictures, StaticScreenHoldsPlayerColoursAndCamouflage) {
    const std::vector<uint8_t> pal = Mk_StaticPalette();
    for (int k = 0; k < 16; k++) {
        const RGB c = NetPlayerColors[size_t(k)];
        EXPECT_EQ(pal[size_t(208 + k) * 3], c.R) << "player " << k;
        EXPECT_EQ(pal[size_t(208 + k) * 3 + 1], c.G) << "player " << k;
        EXPECT_EQ(pal[size_t(208 + k) * 3 + 2], c.B) << "player " << k;
    }
    auto light = [&](int i) { return pal[size_t(i) * 3] + pal[size_t(i) * 3 + 1] + pal[size_t(i) * 3 + 2]; };
    for (int i = 33; i <= 47; i++) {
        EXPECT_GT(light(i), light(i - 1)) << "camouflage step " << i;
        EXPECT_GT(pal[size_t(i) * 3 + 1], pal[size_t(i) * 3 + 2])
            << "camouflage " << i << " is no grey or blue";
    }
}
