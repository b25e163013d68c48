// The sample set's pictures as the renderers see them: every ordinary sprite of the converted library
// is drawn in codes the accelerated sprite table colours, each family with a good share of colour, and
// the sample palettes give those codes the renderers' own colours; every explosion and visual effect
// and the spark gun's ball show, in both libraries, a translucent picture with pixels enough to be seen
// close, and every phase of a translucent picture is drawn translucent; every debris piece shows an
// opaque chunk with pixels enough to be seen close, at the height its phase gives it.
#include "base/lbrformat.h"
#include "common/bytes.h"
#include "render/shared/mispal.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/mksprites.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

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
    return data.plain.at("kuvgl.lbr");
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

std::string Upper(std::string s) {
    for (char& c : s) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// A library's phases and pictures by upper-case name, as the game finds them in their sections.
struct LibrarySections {
    std::map<std::string, std::span<const uint8_t>> phases, pictures;
};

LibrarySections SectionsOf(const Bytes& lib) {
    const LibHeader h = Lbr_GetHeader(lib.data());
    LibrarySections out;
    enum { OUTSIDE, PHASES, PICS } section = OUTSIDE;
    for (int32_t i = 0; i < h.count; i++) {
        const LibDirEntry e = Lbr_GetDirEntry(lib.data() + h.dirOffset + size_t(i) * LBR_DIRENTRY_SIZE);
        const std::string name = Upper(Lbr_NameText(e.name));
        if (name == "S_PHASES" || name == "S_PICS") {
            section = name == "S_PICS" ? PICS : PHASES;
        } else if (name == "E_PHASES" || name == "E_PICS") {
            section = OUTSIDE;
        } else if (section != OUTSIDE) {
            (section == PICS ? out.pictures : out.phases)[name] =
                std::span<const uint8_t>(lib.data() + e.offset, e.size);
        }
    }
    return out;
}

// The pictures a phase item names, the empty places left out.
std::vector<std::string> PhasePictures(std::span<const uint8_t> phase) {
    const PhaseKind& kind = kPhaseKinds[phase[0]];
    std::vector<std::string> names;
    for (size_t i = 0; i < kind.names; i++) {
        const size_t at = kind.firstName + i * LBR_NAME_SIZE;
        std::string name;
        for (size_t c = 0; c < LBR_NAME_SIZE && phase[at + c] != 0; c++) {
            name += char(phase[at + c]);
        }
        if (!name.empty()) {
            names.push_back(Upper(name));
        }
    }
    return names;
}

bool Translucent(std::span<const uint8_t> picture) {
    return picture[picture.size() - PIC_PALETTE_SIZE] == PIC_TRANSLUCENT_MARK;
}

// A picture as a library stores it: its stored size, the size it is drawn at, its pixels.
struct Stored {
    int32_t w = 0, h = 0;
    int64_t drawnW = 0, drawnH = 0;
    Bytes pixels;
};

Stored AsStored(std::span<const uint8_t> item, bool accelerated) {
    Stored s;
    PicHeader pic{};
    uint32_t header = PIC_HEADER_SIZE;
    if (accelerated) {
        const PicGlHeader gl = Pic_GetGlHeader(item.data());
        pic = gl.pic;
        s.drawnW = gl.unscaledWidth;
        s.drawnH = gl.unscaledHeight;
        header = PIC_GL_HEADER_SIZE;
    } else {
        pic = Pic_GetHeader(item.data());
        s.drawnW = pic.width;
        s.drawnH = pic.height;
    }
    s.w = pic.width;
    s.h = pic.height;
    s.pixels.resize(size_t(s.w) * size_t(s.h));
    const std::span<const uint8_t> packed = item.subspan(header, item.size() - header - PIC_PALETTE_SIZE);
    EXPECT_EQ(Sprite_Unpack(packed, s.w, s.h, s.pixels), SpriteError::None);
    return s;
}

// The phases of the explosions and visual effects, and the spark gun's balls (the first four spark
// phases; the others are the ball's end): name patterns and numbers.
struct EffectRun {
    const char* pattern;
    int from, to;
};
constexpr EffectRun kEffectRuns[] = {
    {"EXPLA%03i", 0, 18}, {"FXNAP%03i", 0, 9},  {"FXPLS%03i", 0, 10}, {"FXPUF%03i", 0, 12},
    {"SPARK%03i", 0, 3},  {"SPARK%03i", 4, 8},  {"FXBUA%03i", 0, 9},  {"FXBUB%03i", 0, 5},
    {"FXSHA%03i", 0, 12}, {"FXSHB%03i", 0, 15},
};
// The phases the world itself draws translucent: the fireballs, the napalm and flame bursts, and the
// flame and napalm shots.
constexpr EffectRun kTranslucentByTheWorld[] = {
    {"EXPLA%03i", 0, 18}, {"FXNAP%03i", 0, 9}, {"NAPAL%03i", 0, 7}};

std::vector<std::string> Names(const EffectRun& r) {
    std::vector<std::string> names;
    for (int n = r.from; n <= r.to; n++) {
        char name[16];
        std::snprintf(name, sizeof name, r.pattern, n);
        names.push_back(name);
    }
    return names;
}

// An effect is seen whole from close by when it stands as tall as the view; the tallest view of the
// DOS builds is 480 rows (the whole 640 x 480 screen, whose pixels are square). A stored pixel of
// the picture should cover at most four screen pixels across and down there.
constexpr int64_t kTallestView = 480;
constexpr int64_t kMostScreenPixels = 4;

// A stored picture standing as tall as the tallest view: each of its pixels covers at most
// kMostScreenPixels screen pixels down, and across as its drawn size says.
void ExpectSeenClose(const Stored& s, const std::string& what) {
    EXPECT_LE(kTallestView, kMostScreenPixels * s.h) << what << " " << s.h << " rows";
    EXPECT_LE(kTallestView * s.drawnW, kMostScreenPixels * s.w * s.drawnH)
        << what << " " << s.w << " columns";
}

// The plain library the DOS builds read and the one converted for the accelerated renderers, each
// checked by check(sections, accelerated) under a trace naming it.
template <typename Check> void ForBothLibraries(const ScratchDir& dir, Check check) {
    const Bytes plain = Mk_PictureLibrary();
    const Bytes converted = ConvertedLibrary(dir);
    for (const bool accelerated : {false, true}) {
        SCOPED_TRACE(accelerated ? "converted library" : "plain library");
        check(SectionsOf(accelerated ? converted : plain), accelerated);
    }
}
// The translucent-sprite codes both renderers colour: the greys, the darkening and lightening ramps
// and the fire ramp (1 .. 103); above them the DOS builds' table has no row.
constexpr uint8_t kLastTranslucentCode = 103;

bool Camouflage(uint8_t code) {
    return code >= 224 && code <= 239;
}
bool FireRamp(uint8_t code) {
    return code >= 248;
}

// The debris pieces' phases, four of each group, and the codes most of a group's pixels are drawn in:
// the armour's plates in the camouflage (the DOS builds paint it as the mission's, like the hulls they
// come from), metal in greys, tubes and earth in the fire ramp's browns.
struct DebrisRun {
    const char* pattern;
    bool (*ink)(uint8_t code);
    const char* inkName;
};
constexpr DebrisRun kDebrisRuns[] = {
    {"P_CAM1_%i", Camouflage, "camouflage"},
    {"P_CAM2_%i", Camouflage, "camouflage"},
    {"P_MET1_%i", Grey, "grey"},
    {"P_MET2_%i", Grey, "grey"},
    {"P_TUB1_%i", FireRamp, "fire ramp"},
    {"P_TUB2_%i", FireRamp, "fire ramp"},
    {"P_GRN1_%i", FireRamp, "fire ramp"},
    {"P_GRN2_%i", FireRamp, "fire ramp"},
};
constexpr int kDebrisPhases = 4;
// A piece's phase: its height (the world draws the piece twice its size tall over it) and its box
// sizes 3 to 5, which a piece has none of.
constexpr size_t kPhaseHeight = 2, kFirstBoxSize = 2 + 2 * 3, kBoxSizes = 3;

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

// Every explosion and visual effect and the spark gun's ball, in the plain library the DOS builds read
// and in the converted one of the accelerated renderers, show translucent pictures in the translucent codes
// from phases marked translucent; and each stored pixel of them covers at most four screen pixels across and
// down when the effect stands as tall as the tallest view.
TEST(SamplePictures, EveryEffectShowsATranslucentGlowWithPixelsToBeSeenClose) {
    ScratchDir dir;
    ForBothLibraries(dir, [](const LibrarySections& lib, bool accelerated) {
        for (const EffectRun& run : kEffectRuns) {
            for (const std::string& phase : Names(run)) {
                ASSERT_TRUE(lib.phases.contains(phase)) << phase;
                const std::span<const uint8_t> item = lib.phases.at(phase);
                EXPECT_EQ(item[1], 1) << phase << " is not marked translucent";
                for (const std::string& name : PhasePictures(item)) {
                    ASSERT_TRUE(lib.pictures.contains(name)) << phase << ": " << name;
                    const std::span<const uint8_t> picture = lib.pictures.at(name);
                    EXPECT_TRUE(Translucent(picture)) << phase << ": " << name;
                    const Stored s = AsStored(picture, accelerated);
                    ExpectSeenClose(s, phase + ": " + name);
                    EXPECT_LE(*std::max_element(s.pixels.begin(), s.pixels.end()), kLastTranslucentCode)
                        << phase << ": " << name;
                }
            }
        }
    });
}

// The DOS builds draw a phase through their translucency table only when it is marked translucent, by
// the library or by the world, and take a translucent picture's codes as they are: every phase of the
// plain library that shows a translucent picture is marked, and every phase the world marks shows
// translucent pictures.
TEST(SamplePictures, TranslucentPicturesAndTranslucentPhasesGoTogether) {
    const Bytes plain = Mk_PictureLibrary();
    const LibrarySections lib = SectionsOf(plain);
    std::set<std::string> markedByTheWorld;
    for (const EffectRun& run : kTranslucentByTheWorld) {
        for (const std::string& phase : Names(run)) {
            markedByTheWorld.insert(phase);
        }
    }
    int translucentPhases = 0;
    for (const auto& [phase, item] : lib.phases) {
        const bool marked = item[1] != 0 || markedByTheWorld.contains(phase);
        for (const std::string& name : PhasePictures(item)) {
            ASSERT_TRUE(lib.pictures.contains(name)) << phase << ": " << name;
            const bool translucent = Translucent(lib.pictures.at(name));
            EXPECT_EQ(translucent, marked) << phase << " shows " << name;
            translucentPhases += translucent ? 1 : 0;
        }
    }
    EXPECT_GE(translucentPhases, int(markedByTheWorld.size()));
}

// Every debris piece, in both libraries, shows an opaque chunk with pixels enough to be seen close: a
// stored pixel covers at most four screen pixels across and down when the piece stands as tall as the
// tallest view, and the chunk fills a good part of its picture, most of it in its group's codes. A
// phase's height is the height its picture is drawn at (the world draws the piece twice its size tall
// over it), and the phases give the piece no box.
TEST(SamplePictures, EveryDebrisPieceShowsAnOpaqueChunkWithPixelsToBeSeenClose) {
    constexpr int64_t kLeastFilled = 4; // the chunk covers at least a quarter of its picture
    ScratchDir dir;
    ForBothLibraries(dir, [](const LibrarySections& lib, bool accelerated) {
        for (const DebrisRun& run : kDebrisRuns) {
            for (const std::string& phase : Names(EffectRun{run.pattern, 0, kDebrisPhases - 1})) {
                ASSERT_TRUE(lib.phases.contains(phase)) << phase;
                const std::span<const uint8_t> item = lib.phases.at(phase);
                EXPECT_EQ(item[1], 0) << phase << " is drawn among the translucent sprites";
                const std::vector<std::string> names = PhasePictures(item);
                ASSERT_EQ(names.size(), 1u) << phase;
                ASSERT_TRUE(lib.pictures.contains(names[0])) << phase << ": " << names[0];
                const std::span<const uint8_t> picture = lib.pictures.at(names[0]);
                EXPECT_FALSE(Translucent(picture)) << phase << ": " << names[0];
                const Stored s = AsStored(picture, accelerated);
                ExpectSeenClose(s, phase);
                EXPECT_EQ(GetI16(item.data() + kPhaseHeight), s.drawnH)
                    << phase << ": drawn at another height";
                for (size_t k = 0; k < kBoxSizes; k++) {
                    EXPECT_EQ(GetI16(item.data() + kFirstBoxSize + 2 * k), 0)
                        << phase << ": box size " << 3 + k;
                }
                int64_t filled = 0, inked = 0;
                for (const uint8_t code : s.pixels) {
                    filled += code != 0 ? 1 : 0;
                    inked += run.ink(code) ? 1 : 0;
                }
                EXPECT_GE(filled * kLeastFilled, int64_t(s.pixels.size()))
                    << phase << ": " << filled << " pixels";
                EXPECT_GT(2 * inked, filled)
                    << phase << ": " << inked << " of " << filled << " in " << run.inkName;
            }
        }
    });
}
