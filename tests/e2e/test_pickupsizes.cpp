// The sample set's bonuses and network heroes as every program draws them: the world's scale rule on
// the size fields of their frames, and each renderer's drawing rule on the pictures of the library it
// reads, give a pick-up the hero sees and walks into, at most half his height across and at least a
// quarter, and another player's hero of his own size, his feet on the ground under his eye.
#include "base/files.h"
#include "base/gamestate.h"
#include "base/lbrformat.h"
#include "shell/shared/library.h"
#include "shell/shared/services.h"
#include "tests/support/kuvtest.h"
#include "tests/support/sampleset.h"
#include "world/core/objects.h"
#include "world/core/objtypes.h"
#include "world/hero/arms.h"
#include "world/hero/hero.h"
#include "world/hero/player.h"
#include "world/statics/bonus.h"
#include "world/worldsvc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The hero from his feet to the top of his head (16.16).
constexpr int64_t kHeroHeight = int64_t(HERO_TOP) - HERO_BOTTOM;
// How far another player's hero may stand off his own box: a twentieth of his height.
constexpr int64_t kHeroSlack = kHeroHeight / 20;
// The frames of a network hero the world asks for: standing, then walking.
constexpr char kFirstHeroFrame = 'A', kLastHeroFrame = 'I';
// The mine launcher has no gun bonus: a mission that places one stops loading.
constexpr int kMineGunType = ST_FIRST_BONUS + BONUS_FIRST_GUN + GUN_MINE;

const char* SoftwareLibrary() {
    return "KUV.LBR";
}
const char* AcceleratedLibrary() {
    return "KUVGL.LBR";
}

// A renderer by the library its programs read.
struct Renderer {
    const char* name;
    const char* (*library)();
    uint32_t headerSize; // of its pictures
};
void PrintTo(const Renderer& r, std::ostream* os) {
    *os << r.name;
}

int32_t NoSound(const char*) {
    return 0;
}

// A picture as its renderer draws it: the size it stands for, the pixels it is stored in, and the
// hot spot's depth (16.16 of its height from the top) that the object's point is drawn at.
struct StoredPicture {
    int32_t drawnW = 0, drawnH = 0, w = 0, h = 0;
    int32_t anchorY = 0;
    std::vector<uint8_t> pixels;
};

// The columns and the rows from the first to the last that hold an opaque pixel.
struct Extent {
    int32_t w = 0, h = 0;
    int32_t top = 0; // the first row
};

Extent OpaqueExtent(const StoredPicture& p) {
    int32_t left = p.w, right = -1, top = p.h, bottom = -1;
    for (int32_t y = 0; y < p.h; y++) {
        for (int32_t x = 0; x < p.w; x++) {
            if (p.pixels[size_t(y) * size_t(p.w) + size_t(x)] == 0) {
                continue;
            }
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? Extent{} : Extent{right - left + 1, bottom - top + 1, top};
}

// The length (16.16) that `pixels` of a side stored in `stored` pixels and standing for `drawn`
// cover when a pixel of the drawn size is `scale` long.
int64_t WorldLength(int32_t scale, int32_t pixels, int32_t drawn, int32_t stored) {
    return int64_t(scale) * pixels * drawn / stored;
}

// The picture names a phase item holds, the empty places left out.
std::vector<std::string> PictureNames(const std::vector<uint8_t>& phase) {
    const PhaseKind& kind = kPhaseKinds[phase[0]];
    std::vector<std::string> names;
    for (size_t i = 0; i < kind.names; i++) {
        const size_t at = kind.firstName + i * LBR_NAME_SIZE;
        std::string name;
        for (size_t c = 0; c < LBR_NAME_SIZE && at + c < phase.size() && phase[at + c] != 0; c++) {
            name += char(phase[at + c]);
        }
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<uint8_t> ItemBytes(int index) {
    std::vector<uint8_t> item(LibEntry(index).size);
    EXPECT_EQ(LibRead(LibEntry(index).offset, item.data(), uint32_t(item.size())), 1);
    return item;
}

int NetworkGameState() {
    return int(GS_NETGAME);
}

// The sample set's library that the renderer reads, open as the world reads it when a mission loads.
class SampleSprites : public ::testing::TestWithParam<Renderer> {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        library_ = LibFileName;
        fs::current_path(SampleSet_Shared());
        FS_Init();
        LibFileName = GetParam().library;
        ASSERT_EQ(LibPrepareToWork(), 1);
        Services_Start();
        WorldSvc.loadSoundByName = NoSound;
        LibPhasesRange(&phFirst_, &phLast_);
        LibPicsRange(&picFirst_, &picLast_);
    }
    void TearDown() override {
        LibDoneWork();
        LibFileName = library_;
        FS_Done();
        fs::current_path(previous_);
    }

    // The frames the bonus type asks for while a mission loads, in the library's order.
    std::vector<std::string> FramesOf(int type) const {
        PhasesEmptyUsedList();
        BonusInitPhases(type);
        std::vector<std::string> frames;
        for (int i = phFirst_; i <= phLast_; i++) {
            if (LibEntry(i).used) {
                frames.push_back(Lbr_NameText(LibEntry(i).name));
            }
        }
        PhasesEmptyUsedList();
        return frames;
    }

    // The length of a pixel of the type's bonuses, as the world gives it to them.
    static int32_t ScaleOf(int type) {
        BonusInitPhases2(type);
        SoulObject soul{};
        Bonus_SetLook(&soul, type - ST_FIRST_BONUS);
        return soul.scale;
    }

    // The pictures a phase names.
    std::vector<std::string> PicturesOf(const std::string& phase) const {
        const int p = LibFindItem(phase.c_str(), phFirst_, phLast_);
        if (p < 0) {
            ADD_FAILURE() << "no phase " << phase;
            return {};
        }
        return PictureNames(ItemBytes(p));
    }

    // The length of a pixel of the network heroes, as the world gives it to them in a network game.
    static int32_t HeroScaleOfNetworkGame() {
        WorldSvc.gameState = NetworkGameState;
        PlayerInitPhases(OT_PLAYER);
        PlayerInitPhases2(OT_PLAYER);
        PhasesEmptyUsedList();
        return HeroScale;
    }

    // The picture a simple phase names, as the renderer's library holds it.
    StoredPicture PictureOf(const std::string& phase) const {
        const std::vector<std::string> names = PicturesOf(phase);
        if (names.empty()) {
            ADD_FAILURE() << "no picture in " << phase;
            return {};
        }
        return PictureNamed(names.front());
    }

    // A picture as the renderer's library holds it.
    StoredPicture PictureNamed(const std::string& name) const {
        const int index = LibFindItem(name.c_str(), picFirst_, picLast_);
        if (index < 0) {
            ADD_FAILURE() << "no picture " << name;
            return {};
        }
        const std::vector<uint8_t> item = ItemBytes(index);
        const uint32_t header = GetParam().headerSize;
        StoredPicture pic;
        if (header == PIC_GL_HEADER_SIZE) {
            const PicGlHeader h = Pic_GetGlHeader(item.data());
            pic = {int32_t(h.unscaledWidth),
                   int32_t(h.unscaledHeight),
                   h.pic.width,
                   h.pic.height,
                   h.pic.anchorY,
                   {}};
        } else {
            const PicHeader h = Pic_GetHeader(item.data());
            pic = {h.width, h.height, h.width, h.height, h.anchorY, {}};
        }
        pic.pixels.resize(size_t(pic.w) * size_t(pic.h));
        const std::span<const uint8_t> packed(item.data() + header, item.size() - header - PIC_PALETTE_SIZE);
        EXPECT_EQ(Sprite_Unpack(packed, pic.w, pic.h, pic.pixels), SpriteError::None) << name;
        return pic;
    }

    fs::path previous_;
    const char* (*library_)() = nullptr;
    int phFirst_ = 0, phLast_ = 0, picFirst_ = 0, picLast_ = 0;
};

class PickUpSizes : public SampleSprites {};

// Every frame of every bonus kind (the energy ball as it vanishes too) is at most half the hero's
// height across and high; the fullest frame of a kind at least a quarter of it.
TEST_P(PickUpSizes, EveryBonusIsAPickUpBesideTheHero) {
    for (int type = ST_FIRST_BONUS; type <= ST_LAST_BONUS; type++) {
        if (type == kMineGunType) {
            continue;
        }
        const std::vector<std::string> frames = FramesOf(type);
        ASSERT_FALSE(frames.empty()) << "bonus type " << type;
        const int32_t scale = ScaleOf(type);
        int64_t fullest = 0;
        for (const std::string& frame : frames) {
            const StoredPicture pic = PictureOf(frame);
            const Extent e = OpaqueExtent(pic);
            const int64_t across = WorldLength(scale, e.w, pic.drawnW, std::max(pic.w, 1));
            const int64_t high = WorldLength(scale, e.h, pic.drawnH, std::max(pic.h, 1));
            const int64_t largest = std::max(across, high);
            const std::string what = frame + " in " + GetParam().name + ": " +
                                     std::to_string(across / double(U)) + " x " +
                                     std::to_string(high / double(U)) + " units, the hero " +
                                     std::to_string(kHeroHeight / double(U)) + " tall";
            EXPECT_GT(largest, 0) << what << ": nothing drawn";
            EXPECT_LE(largest * 2, kHeroHeight) << what;
            fullest = std::max(fullest, largest);
        }
        EXPECT_GE(fullest * 4, kHeroHeight) << frames.front() << " in " << GetParam().name << ": "
                                            << fullest / double(U) << " units at the most";
    }
}

class NetworkHeroSizes : public SampleSprites {};

// Every picture of every frame of another player's hero stands in the hero's own box, drawn at his
// eye by its hot spot: his head at the box's top, his feet on the ground, no wider than the box.
TEST_P(NetworkHeroSizes, EveryFrameIsTheHerosSize) {
    const int32_t scale = HeroScaleOfNetworkGame();
    ASSERT_GT(scale, 0);
    for (char c = kFirstHeroFrame; c <= kLastHeroFrame; c++) {
        const std::string frame = std::string("Hero_") + c;
        const std::vector<std::string> names = PicturesOf(frame);
        ASSERT_FALSE(names.empty()) << frame;
        for (const std::string& name : std::set<std::string>(names.begin(), names.end())) {
            const StoredPicture pic = PictureNamed(name);
            const Extent e = OpaqueExtent(pic);
            ASSERT_GT(e.h, 0) << name << " of " << frame << " in " << GetParam().name << ": nothing drawn";
            // Heights over the eye: the picture's top edge stands the hot spot's depth over it.
            const int64_t top = WorldLength(scale, pic.h, pic.drawnH, pic.h) * pic.anchorY / 65536;
            const int64_t head = top - WorldLength(scale, e.top, pic.drawnH, pic.h);
            const int64_t feet = top - WorldLength(scale, e.top + e.h, pic.drawnH, pic.h);
            const int64_t across = WorldLength(scale, e.w, pic.drawnW, std::max(pic.w, 1));
            const std::string what = name + " of " + frame + " in " + GetParam().name + ": from " +
                                     std::to_string(feet / double(U)) + " to " +
                                     std::to_string(head / double(U)) + " units about the eye, " +
                                     std::to_string(across / double(U)) + " across";
            EXPECT_NEAR(double(head), double(HERO_TOP), double(kHeroSlack)) << what;
            EXPECT_NEAR(double(feet), double(HERO_BOTTOM), double(kHeroSlack)) << what;
            EXPECT_LE(across, 2 * int64_t(HERO_RADIUS)) << what;
        }
    }
}

const auto kEveryRenderer =
    ::testing::Values(Renderer{"software", SoftwareLibrary, PIC_HEADER_SIZE},
                      Renderer{"accelerated", AcceleratedLibrary, PIC_GL_HEADER_SIZE});
std::string RendererName(const ::testing::TestParamInfo<Renderer>& p) {
    return p.param.name;
}
INSTANTIATE_TEST_SUITE_P(EveryRenderer, PickUpSizes, kEveryRenderer, RendererName);
INSTANTIATE_TEST_SUITE_P(EveryRenderer, NetworkHeroSizes, kEveryRenderer, RendererName);

} // namespace
