// The sample set's bonuses as every program draws them: the world's scale rule on the size fields of
// each bonus kind's frames, and each renderer's drawing rule on the pictures of the library it reads,
// give a pick-up the hero sees and walks into: at most half his height across, at least a quarter.
#include "base/files.h"
#include "base/lbrformat.h"
#include "shell/shared/library.h"
#include "shell/shared/services.h"
#include "tests/support/kuvtest.h"
#include "tests/support/sampleset.h"
#include "world/core/objects.h"
#include "world/core/objtypes.h"
#include "world/hero/arms.h"
#include "world/hero/hero.h"
#include "world/statics/bonus.h"
#include "world/worldsvc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The hero from his feet to the top of his head (16.16).
constexpr int64_t kHeroHeight = int64_t(HERO_TOP) - HERO_BOTTOM;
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

// A picture as its renderer draws it: the size it stands for and the pixels it is stored in.
struct StoredPicture {
    int32_t drawnW = 0, drawnH = 0, w = 0, h = 0;
    std::vector<uint8_t> pixels;
};

// The columns and the rows from the first to the last that hold an opaque pixel.
struct Extent {
    int32_t w = 0, h = 0;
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
    return right < 0 ? Extent{} : Extent{right - left + 1, bottom - top + 1};
}

// The length (16.16) that `pixels` of a side stored in `stored` pixels and standing for `drawn`
// cover when a pixel of the drawn size is `scale` long.
int64_t WorldLength(int32_t scale, int32_t pixels, int32_t drawn, int32_t stored) {
    return int64_t(scale) * pixels * drawn / stored;
}

// The picture name a simple phase item holds.
std::string PictureName(const std::vector<uint8_t>& phase) {
    const size_t at = kPhaseKinds[phase[0]].firstName;
    std::string name;
    for (size_t c = 0; c < LBR_NAME_SIZE && at + c < phase.size() && phase[at + c] != 0; c++) {
        name += char(phase[at + c]);
    }
    return name;
}

std::vector<uint8_t> ItemBytes(int index) {
    std::vector<uint8_t> item(LibEntry(index).size);
    EXPECT_EQ(LibRead(LibEntry(index).offset, item.data(), uint32_t(item.size())), 1);
    return item;
}

class PickUpSizes : public ::testing::TestWithParam<Renderer> {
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

    // The picture a simple phase names, as the renderer's library holds it.
    StoredPicture PictureOf(const std::string& phase) const {
        const int p = LibFindItem(phase.c_str(), phFirst_, phLast_);
        if (p < 0) {
            ADD_FAILURE() << "no phase " << phase;
            return {};
        }
        const std::string name = PictureName(ItemBytes(p));
        const int index = LibFindItem(name.c_str(), picFirst_, picLast_);
        if (index < 0) {
            ADD_FAILURE() << "no picture " << name << " of " << phase;
            return {};
        }
        const std::vector<uint8_t> item = ItemBytes(index);
        const uint32_t header = GetParam().headerSize;
        StoredPicture pic;
        if (header == PIC_GL_HEADER_SIZE) {
            const PicGlHeader h = Pic_GetGlHeader(item.data());
            pic = {int32_t(h.unscaledWidth), int32_t(h.unscaledHeight), h.pic.width, h.pic.height, {}};
        } else {
            const PicHeader h = Pic_GetHeader(item.data());
            pic = {h.width, h.height, h.width, h.height, {}};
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

INSTANTIATE_TEST_SUITE_P(EveryRenderer, PickUpSizes,
                         ::testing::Values(Renderer{"software", SoftwareLibrary, PIC_HEADER_SIZE},
                                           Renderer{"accelerated", AcceleratedLibrary, PIC_GL_HEADER_SIZE}),
                         [](const ::testing::TestParamInfo<Renderer>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
