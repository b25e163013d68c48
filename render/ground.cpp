// Ground textures: the block textures of the land under its relief light, their rebuilds after
// colour and light changes, the detail textures and the ground classes of the palette colours.
#include "render/ground.h"

#include "base/files.h"
#include "common/untraced.h"
#include "render/2d/rendsvc.h"
#include "render/landscape.h"
#include "render/overmap.h"
#include "render/shared/coders.h"
#include "world/core/elemlist.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/light.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

std::array<uint32_t, 256> GroundColor{};
std::array<TexID, GROUND_BLOCKS * GROUND_BLOCKS> GroundBlockTex{};
std::array<int32_t, GROUND_BLOCKS * GROUND_BLOCKS> GroundChanged{};
int32_t GroundScanPos = 0;
std::array<TexID, GROUND_NAMES> DetailTex{};
std::array<float, GROUND_NAMES> DetailOffset{};
std::array<std::array<char, GROUND_NAME_MAX + 1>, GROUND_NAMES> GroundNames{};
std::array<uint8_t, 256> GroundClass{};
TexID MapTex = 0;

namespace {

constexpr const char* kBuiltInNames[GROUND_NAMES] = {"asfalt0", "grass0", "foam0",   "sand0",
                                                     "asfalt0", "grass1", "asfalt0", "sand1"};
constexpr int kBlockTexels = GROUND_BLOCK_CELLS * GROUND_BLOCK_CELLS;

uint32_t Average(uint32_t a, uint32_t b) {
    return (a + b) / 2;
}

void SetName(int i, const char* name) {
    std::array<char, GROUND_NAME_MAX + 1>& slot = GroundNames[size_t(i)];
    slot.fill(0);
    std::strncpy(slot.data(), name, GROUND_NAME_MAX);
}

// The mission's "Ground" element of [Maps], eight values or more: value 2i names the first set's
// texture of class i, value 2i + 1 the second set's.
bool NamesFromMission() {
    List* list = MissionList;
    if (list == nullptr) {
        return false;
    }
    Elem* maps = _FindSect(*list, "[Maps]");
    Elem* e = maps != nullptr ? _FindEl(*list, maps, "Ground") : nullptr;
    if (e == nullptr || e->n < GROUND_NAMES) {
        return false;
    }
    for (int i = 0; i < 4; i++) {
        SetName(i, GetParam(e, 2 * i));
        SetName(4 + i, GetParam(e, 2 * i + 1));
    }
    return true;
}

// The ground list's "Default" names in order, until one is too long; the built-in names fill the rest.
void NamesFromList() {
    for (int i = 0; i < GROUND_NAMES; i++) {
        SetName(i, kBuiltInNames[i]);
    }
    const char* path = "ground\\ground.txt";
    if (!FileExistsSFS(path)) {
        return;
    }
    List list;
    Fill(list, path, "ground.txt");
    Elem* section = _FindSect(list, "[Ground]");
    Elem* e = section != nullptr ? _FindEl(list, section, "Default") : nullptr;
    if (e == nullptr) {
        return;
    }
    for (int i = 0; i < GROUND_NAMES && i < e->n; i++) {
        const char* name = GetParam(e, i);
        if (std::strlen(name) > GROUND_NAME_MAX) {
            return;
        }
        SetName(i, name);
    }
}

// The same additions whatever the bytes are: nothing in them for the fuzz searches to trace. Kept
// out of line, as a copy inlined into its caller would be traced with the caller. Eight bytes a
// load, added as four 16-bit lanes, so that the sanitizer builds check one address in eight.
[[gnu::noinline]] KUV_UNTRACED int64_t ByteSum(std::span<const uint8_t, DETAIL_BYTES> bytes) {
    static_assert(DETAIL_BYTES % 8 == 0);
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    constexpr size_t kWords = DETAIL_BYTES / 8;
    constexpr size_t kWordsPerRound = 128; // 128 x 2 x 255 = 65280 fits a lane
    int64_t sum = 0;
    for (size_t w = 0; w < kWords;) {
        const size_t end = std::min(kWords, w + kWordsPerRound);
        uint64_t lanes = 0;
        for (; w < end; w++) {
            uint64_t eight;
            std::memcpy(&eight, bytes.data() + 8 * w, 8);
            lanes += (eight & kEvenBytes) + (eight >> 8 & kEvenBytes);
        }
        sum += int64_t((lanes & 0xFFFF) + (lanes >> 16 & 0xFFFF) + (lanes >> 32 & 0xFFFF) + (lanes >> 48));
    }
    return sum;
}

void LoadDetail(int i) {
    std::vector<uint8_t> bytes(DETAIL_BYTES, 255);
    const char* path = BuildFileName("ground\\%s.raw", GroundNames[size_t(i)].data());
    if (FileExistsSFS(path)) {
        ReadDataFromFile(path, bytes.data(), 0, DETAIL_BYTES);
    }
    const int64_t sum = ByteSum(std::span<const uint8_t, DETAIL_BYTES>(bytes.data(), DETAIL_BYTES));
    DetailOffset[size_t(i)] = -float(sum / DETAIL_BYTES) / 255.0f;
    KUV2_UploadTexture(DetailTex[size_t(i)], DETAIL_SIDE, DETAIL_SIDE, GL_LUMINANCE, GL_LUMINANCE, GL_REPEAT,
                       bytes.data());
}

// The blocks first .. first + count - 1 of one direction, wrapping, for cells v .. v + size + 4.
void BlockRange(int v, int size, int& first, int& count) {
    const int start = v & LAND_MASK;
    const int end = start + std::max(size, 0) + 4;
    first = start / GROUND_BLOCK_CELLS;
    count = std::min(GROUND_BLOCKS, end / GROUND_BLOCK_CELLS - first + 1);
}

} // namespace

void UpdateGroundPal() {
    const Palette& pal = RenderSvc.missionPalette();
    for (int i = 0; i < 256; i++) {
        const RGB& c = pal[size_t(i)];
        GroundColor[size_t(i)] = uint32_t(c.R & 254) | uint32_t(c.G & 254) << 8 | uint32_t(c.B & 254) << 16;
    }
}

uint32_t GroundTexel(int x, int y) {
    const int light = std::min<int>(LightMap[size_t((y & LAND_MASK) << 10 | (x & LAND_MASK))], LT_ROWS - 1);
    return GroundColor[LtCoder[size_t(light)][LandCellColor(x, y)]];
}

void KUV2_BuildQuadTexels(int bx, int by, std::span<uint32_t, kBlockTexels> out) {
    const int x0 = bx * GROUND_BLOCK_CELLS;
    const int y0 = by * GROUND_BLOCK_CELLS;
    constexpr int last = GROUND_BLOCK_CELLS - 1;
    for (int i = 0; i < GROUND_BLOCK_CELLS; i++) {
        out[size_t(i)] = Average(GroundTexel(x0 + i, y0), GroundTexel(x0 + i, y0 - 1));
        out[size_t(last * GROUND_BLOCK_CELLS + i)] =
            Average(GroundTexel(x0 + i, y0 + last), GroundTexel(x0 + i, y0 + 64));
    }
    for (int r = 1; r < last; r++) {
        uint32_t* row = out.data() + size_t(r) * GROUND_BLOCK_CELLS;
        const int y = y0 + r;
        row[0] = Average(GroundTexel(x0, y), GroundTexel(x0 - 1, y));
        for (int c = 1; c < last; c++) {
            row[c] = GroundTexel(x0 + c, y);
        }
        row[last] = Average(GroundTexel(x0 + last, y), GroundTexel(x0 + 64, y));
    }
}

void KUV2_UpdateQuad(int bx, int by) {
    UpdateGroundPal();
    static std::array<uint32_t, kBlockTexels> texels;
    KUV2_BuildQuadTexels(bx, by, texels);
    KUV2_UploadTexture(GroundBlockTex[size_t(by * GROUND_BLOCKS + bx)], GROUND_BLOCK_CELLS,
                       GROUND_BLOCK_CELLS, GL_RGB8, GL_RGBA, GL_CLAMP, texels.data());
}

void KUV2_InitGND() {
    for (int by = 0; by < GROUND_BLOCKS; by++) {
        for (int bx = 0; bx < GROUND_BLOCKS; bx++) {
            KUV2_UpdateQuad(bx, by);
        }
    }
    GroundChanged.fill(0);
    KUV2_LandBuilt = 1;
    NextID(MapTex);
    KUV2_InitMAP();
}

void KUV2_MapChanges_Color(int x, int y, int width, int height) {
    // A change as wide as the map marks every column: a literal wrap of the last column would
    // land back on the first and leave the rest stale.
    int firstColumn = 0, columns = 0, firstRow = 0, rows = 0;
    BlockRange(x, width, firstColumn, columns);
    BlockRange(y, height, firstRow, rows);
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < columns; c++) {
            const int bx = (firstColumn + c) % GROUND_BLOCKS;
            const int by = (firstRow + r) % GROUND_BLOCKS;
            GroundChanged[size_t(by * GROUND_BLOCKS + bx)] = 1;
        }
    }
}

void LoadGround() {
    if (!NamesFromMission()) {
        NamesFromList();
    }
    for (int i = 0; i < GROUND_NAMES; i++) {
        LoadDetail(i);
    }
}

void ColorWithMaxSaturation(int e, RGB& out) {
    out = RGB{};
    const int g = int(double(e) * 1.694915254);
    if (g <= 255) {
        out.G = uint8_t(std::max(g, 0));
        return;
    }
    out.G = 255;
    const int h = std::max(0, int(double(g) - 255 * 0.59));
    const int l = int(double(h) * 3.225806452);
    if (l <= 255) {
        out.R = uint8_t(l);
        return;
    }
    out.R = 255;
    const int m = std::max(0, int(double(l) - 255 * 0.31));
    out.B = uint8_t(std::min(m * 10, 255));
}

int ColorDistance(const RGB& a, const RGB& b) {
    const double dr = double(a.R) - double(b.R);
    const double dg = double(a.G) - double(b.G);
    const double db = double(a.B) - double(b.B);
    return int(std::sqrt(dr * dr + dg * dg + db * db));
}

void BuildGroundCoder(const Palette& palette, std::span<uint8_t, 256> classes) {
    for (int i = 0; i < 256; i++) {
        const RGB& c = palette[size_t(i)];
        const int e = (79 * c.R + 151 * c.G + 26 * c.B + 128) / 256;
        const RGB grey{uint8_t(e), uint8_t(e), uint8_t(e)};
        RGB reference;
        ColorWithMaxSaturation(e, reference);
        const int dRef = ColorDistance(grey, reference);
        const int dCol = ColorDistance(grey, c);
        const int saturation = dRef > 4 ? std::min(dRef, dCol) * 255 / dRef : 0;
        uint8_t cls = 3;
        if (saturation < 48) {
            cls = 0;
        } else if (c.G > c.R && c.G > c.B && (c.R + c.B) / 2 < 3 * c.G / 4) {
            cls = 1;
        } else if (saturation > 127) {
            cls = 2;
        }
        classes[size_t(i)] = cls;
    }
}
