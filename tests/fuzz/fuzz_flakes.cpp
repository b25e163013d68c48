// Arbitrary bytes as the flake pattern table of snow. An input of 12288 bytes or more is a table
// (and four more bytes a cut to draw); a shorter one edits the sample set's table, three bytes an
// edit (offset, little-endian, and the new byte). When the table is taken, snow cuts are drawn with
// it into a small software view. Each input starts from the same table, layer, view and seed.
#include "common/bytes.h"
#include "common/depthstep.h"
#include "common/random.h"
#include "tests/fuzz/fuzz_limits.h"
#include "tools/mkdata/mkstatics.h"
#include "world/shots/rain.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 96, kHeight = 72;

// A whole table and a cut: without this libFuzzer stops at 4096 bytes and never makes a table.
constexpr size_t kMaxInput = FLAKE_TABLE_SIZE + 4;

struct View {
    std::array<std::array<uint8_t, 2 * kWidth>, kHeight> rows{};
    std::array<uint8_t*, kHeight> pointers{};
    std::array<int32_t, DEPTH_STEPS> ppu{}, along{}, across{}, top{};
    std::vector<uint8_t> depthCoder = std::vector<uint8_t>(DEPTH_STEPS * 256);
    std::vector<uint8_t> trsp = std::vector<uint8_t>(RAIN_CODER_ROWS * 256);
};
View g_view;

int Source(RainView* out) {
    *out = RainView{.width = kWidth,
                    .height = kHeight,
                    .rows = g_view.pointers.data(),
                    .camX = 100 << 16,
                    .camY = 100 << 16,
                    .camZ = 10 << 16,
                    .camHeading = 0,
                    .hAngle = 1024,
                    .pixPerUnit = g_view.ppu.data(),
                    .alongEdge = g_view.along.data(),
                    .across = g_view.across.data(),
                    .rowOffset = g_view.top.data(),
                    .depthCoder = g_view.depthCoder.data(),
                    .trspCoder = g_view.trsp.data()};
    return 1;
}

void Setup() {
    for (int y = 0; y < kHeight; y++) {
        g_view.pointers[size_t(y)] = g_view.rows[size_t(y)].data();
    }
    for (int d = 0; d < DEPTH_STEPS; d++) {
        const int64_t dist = DepthStep[size_t(d)];
        const int64_t up = dist * 98304 >> 16;
        g_view.ppu[size_t(d)] = int32_t((int64_t(kHeight) << 32) / up);
        g_view.along[size_t(d)] = int32_t(dist * 92682 >> 16);
        g_view.across[size_t(d)] = int32_t(dist * 2);
        g_view.top[size_t(d)] = int32_t(up / 2);
    }
    for (size_t i = 0; i < g_view.depthCoder.size(); i++) {
        g_view.depthCoder[i] = uint8_t(i);
    }
    for (size_t i = 0; i < g_view.trsp.size(); i++) {
        g_view.trsp[i] = uint8_t(i >> 8);
    }
    Rain_SetViewSource(Source);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    static const std::vector<uint8_t> sample = Mk_FlakePatterns();
    std::vector<uint8_t> table(data, data + std::min<size_t>(size, FLAKE_TABLE_SIZE));
    if (size < FLAKE_TABLE_SIZE) {
        table = sample;
        for (size_t i = 0; i + 3 <= size; i += 3) {
            table[GetU16(data + i) % FLAKE_TABLE_SIZE] = data[i + 2];
        }
    }
    if (!Rain_SetFlakePatterns(table)) {
        return 0;
    }
    for (auto& row : g_view.rows) {
        for (size_t i = 0; i < row.size(); i += 2) {
            row[i] = 7;
            row[i + 1] = 255;
        }
    }
    InitRandom(1);
    Rain_Init(RAIN_MAP_CELLS, 200, RAIN_SNOW, 32);
    const uint8_t standard[4] = {120, 15, 60, 60};
    Rain_PrepareDraw(1234);
    Rain_DrawCut(standard);
    if (size >= FLAKE_TABLE_SIZE + 4) {
        Rain_DrawCut(data + FLAKE_TABLE_SIZE);
    }
    return 0;
}
