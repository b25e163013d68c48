// The sample set's weapons: an arm picture file per gun (eight 256 x 128 pictures of the gun in
// hand, drawn with the uniform's grey ramp and camouflage colours) and the weapons screen's
// information pictures.
#include "common/bytes.h"
#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr std::array<const char*, 10> kArmFiles = {"gPlasma", "gMachin", "gSpark",  "gFlame",  "gCannon",
                                                   "gGrenad", "gRocket", "gTornad", "gMegaFl", "gMine"};
constexpr std::array<const char*, 10> kInfoFiles = {"iPlasma", "iMachin", "iSpark",  "iFlame",  "iCannon",
                                                    "iGrenad", "iRocket", "iTornad", "iMegaFl", "iMine"};

// A barrel pointing up from the bottom right, longer for each gun, recoiling with the frame;
// grey ramp values 1..64 shade it, camouflage 224.. marks the gun's kind.
std::vector<uint8_t> ArmPixels(int gun, int frame, int width, int height) {
    std::vector<uint8_t> p(size_t(width) * size_t(height), 0);
    const int recoil = frame < 6 ? frame * 2 : 0;
    const int left = width / 2 + 10 - gun * 3;
    const int right = left + 40 + gun * 2;
    const int top = height - 70 - gun * 3 + recoil;
    for (int y = std::max(top, 0); y < height; y++) {
        for (int x = left; x < right && x < width; x++) {
            const int shade = 8 + (x - left) * 50 / std::max(right - left, 1);
            p[size_t(y) * size_t(width) + size_t(x)] = uint8_t(y - top < 6 ? 224 + gun : shade);
        }
    }
    return p;
}

// The weapons screen writes its footer hint in white at the bottom right, a few pixels from the edges,
// over this picture shrunk to the menus' screen: a dark band along the bottom carries it on every
// screen size (the hint's rows are the last 13 of a 200-row screen, 32 rows here).
constexpr int kInfoWidth = 640, kInfoHeight = 480, kInfoFooterRows = 40;
constexpr uint8_t kInfoFooterGrey = 2; // near black on the grey ramp 1..64

} // namespace

std::vector<uint8_t> Mk_ArmFile(const std::array<MkArmPicture, 8>& pictures) {
    std::vector<uint8_t> out(192, 0);
    uint32_t offset = 192;
    for (size_t i = 0; i < pictures.size(); i++) {
        const MkArmPicture& a = pictures[i];
        uint8_t* e = out.data() + 24 * i;
        PutI32(e, a.width);
        PutI32(e + 4, a.height);
        PutI32(e + 8, a.x);
        PutI32(e + 12, int32_t(offset));
        PutI32(e + 16, a.dataWidth);
        PutI32(e + 20, a.dataHeight);
        offset += uint32_t(a.width * a.height);
    }
    for (const MkArmPicture& a : pictures) {
        out.insert(out.end(), a.pixels.begin(), a.pixels.end());
    }
    return out;
}

std::vector<uint8_t> Mk_InfoPicture(int gun) {
    std::vector<uint8_t> out(8 + kInfoWidth * kInfoHeight, 0);
    PutI32(out.data(), kInfoWidth);
    PutI32(out.data() + 4, kInfoHeight);
    for (int y = 0; y < kInfoHeight; y++) {
        for (int x = 0; x < kInfoWidth; x++) {
            const bool footer = y >= kInfoHeight - kInfoFooterRows;
            const bool bar = y > 200 && y < 280 && x > 100 && x < 300 + gun * 30;
            out[8 + size_t(y) * kInfoWidth + size_t(x)] = uint8_t(bar      ? 65 + gun
                                                                  : footer ? kInfoFooterGrey
                                                                           : 1 + (x + y) % 32);
        }
    }
    return out;
}

std::array<MkArmPicture, 8> Mk_SampleArm(int gun) {
    std::array<MkArmPicture, 8> pictures{};
    const int used = gun == 9 ? 5 : 7; // pictures 0..6 (the mine launcher: 0..4)
    for (int i = 0; i < used; i++) {
        pictures[size_t(i)] = MkArmPicture{256, 128, 192, 200, 120, ArmPixels(gun, i, 256, 128)};
    }
    return pictures;
}

void Mk_Weapons(MkData& data) {
    for (size_t g = 0; g < kArmFiles.size(); g++) {
        char name[64];
        std::snprintf(name, sizeof name, "guns\\%s.txr", kArmFiles[g]);
        Mk_AddBytes(data, "KUV0.SFS", name, Mk_ArmFile(Mk_SampleArm(int(g))));
        // the DOS builds read the same pictures under their own extension
        std::snprintf(name, sizeof name, "guns\\%s.img", kArmFiles[g]);
        Mk_AddBytes(data, "KUV0.SFS", name, Mk_ArmFile(Mk_SampleArm(int(g))));
        std::snprintf(name, sizeof name, "guns\\%s.pip", kInfoFiles[g]);
        Mk_AddBytes(data, "KUV0.SFS", name, Mk_InfoPicture(int(g)));
    }
}
