// Colour costs a mission load and a software frame pay: the mission palette and its tables,
// and the sprite span drawers in pixels per second, each beside a plain reference loop.
#include "render/shared/coders.h"
#include "render/shared/palette.h"
#include "render/shared/spans.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// A mission's worth of picture colours: eleven 256-colour pictures of clustered hues.
std::vector<std::vector<RGB>> MissionPictures() {
    std::mt19937 rng(5);
    std::vector<std::vector<RGB>> pics(11, std::vector<RGB>(256));
    for (auto& pic : pics) {
        const int hr = int(rng() % 200), hg = int(rng() % 200), hb = int(rng() % 200);
        for (RGB& c : pic) {
            c = RGB{uint8_t(hr + rng() % 56), uint8_t(hg + rng() % 56), uint8_t(hb + rng() % 56)};
        }
    }
    return pics;
}

Palette BuildMissionPalette(const std::vector<std::vector<RGB>>& pics) {
    Palette pal{};
    pal[255] = RGB{255, 255, 255};
    uint8_t* usage = GetAddrOfPalUsageTbl();
    for (int s = 0; s < 256; s++) {
        usage[s] = (s == 0 || s == 255) ? 2 : (s < 17 ? 1 : 0);
    }
    for (int s = 1; s < 17; s++) {
        pal[s] = RGB{uint8_t(s * 15), uint8_t(s * 15), uint8_t(s * 15)};
    }
    InitPaletteBuilder(pal);
    for (const auto& pic : pics) {
        AddColorsToGlobalPal(pic.data(), int(pic.size()));
    }
    BuildPalette();
    return pal;
}

void BM_MissionPalette(benchmark::State& state) {
    const auto pics = MissionPictures();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildMissionPalette(pics));
    }
}
BENCHMARK(BM_MissionPalette)->Unit(benchmark::kMillisecond);

// The per-mission tables (TrSp, TrBW, soot, light) through the colour cube.
void BM_MissionTables(benchmark::State& state) {
    const Palette pal = BuildMissionPalette(MissionPictures());
    for (auto _ : state) {
        Build_SetPalette(pal);
        Build_TranslucencySpriteCoder();
        Build_TranslucencyBWCoder();
        Build_SootCoder(0.9f, 0.3f);
        Build_LightCoder(0.2f, 1.6f);
        benchmark::DoNotOptimize(LtCoder[63][100]);
    }
}
BENCHMARK(BM_MissionTables)->Unit(benchmark::kMillisecond);

// Reference: the same number of nearest-colour searches (65536 + 26624 + 8192 + 16384) as a
// plain scan over entries 1..254.
void BM_MissionTablesPlainScan(benchmark::State& state) {
    const Palette pal = BuildMissionPalette(MissionPictures());
    std::vector<RGB> queries(65536 + 26624 + 8192 + 16384);
    std::mt19937 rng(9);
    for (RGB& q : queries) {
        const RGB& c = pal[1 + rng() % 254];
        q = RGB{uint8_t(c.R * 3 / 4), uint8_t(c.G * 3 / 4), uint8_t(c.B * 3 / 4)};
    }
    for (auto _ : state) {
        unsigned sum = 0;
        for (const RGB& q : queries) {
            int best = 0, bestD = 766;
            for (int i = 1; i <= 254; i++) {
                const int d = std::abs(pal[i].R - q.R) + std::abs(pal[i].G - q.G) + std::abs(pal[i].B - q.B);
                if (d < bestD) {
                    best = i;
                    bestD = d;
                }
            }
            sum += unsigned(best);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MissionTablesPlainScan)->Unit(benchmark::kMillisecond);

// A 640 x 480 view covered by sprite runs of 80 pixels at 0.75 source pixels a step.
struct SpanScene {
    static constexpr int W = 640, H = 480, RUN = 80;
    std::vector<uint8_t> view = std::vector<uint8_t>(2 * W * H);
    std::vector<uint8_t> sprite = std::vector<uint8_t>(128);
    std::vector<uint8_t> depthCoder = std::vector<uint8_t>(65536);
    std::vector<SpanRec> spans;
    explicit SpanScene(bool mirrored) {
        std::mt19937 rng(2);
        for (auto& b : sprite) {
            b = rng() % 8 == 0 ? 0 : uint8_t(1 + rng() % 103);
        }
        for (size_t i = 0; i < depthCoder.size(); i++) {
            depthCoder[i] = uint8_t(i * 7);
        }
        for (int i = 0; i < W * H; i++) {
            view[2 * i] = uint8_t(rng());
            view[2 * i + 1] = uint8_t(rng() % 2 ? 30 : 90);
        }
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x += RUN) {
                // A mirrored run starts at its rightmost pixel.
                spans.push_back(
                    SpanRec{RUN, sprite.data(), 0, &view[2 * (y * W + x + (mirrored ? RUN - 1 : 0))]});
            }
        }
        SoftDepthCoder = depthCoder.data();
        SoftSpriteDepth = 60;
    }
};

template <void (*Draw)(int, const SpanRec*, uint32_t), bool mirrored = false>
void BM_Spans(benchmark::State& state) {
    SpanScene s(mirrored);
    for (auto _ : state) {
        Draw(int(s.spans.size()), s.spans.data(), 0xC000);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SpanScene::W * SpanScene::H);
}
BENCHMARK(BM_Spans<Soft_DrawSpansOp>)->Name("BM_Spans/Op");
BENCHMARK(BM_Spans<Soft_DrawSpansOpRev, true>)->Name("BM_Spans/OpRev");
BENCHMARK(BM_Spans<Soft_DrawSpansOpFog>)->Name("BM_Spans/OpFog");
BENCHMARK(BM_Spans<Soft_DrawSpansTr>)->Name("BM_Spans/Tr");
BENCHMARK(BM_Spans<Soft_DrawSpansTrFog>)->Name("BM_Spans/TrFog");

// Reference: an opaque run written plainly, with a 64-bit position and a multiply per pixel.
void BM_SpansPlainLoop(benchmark::State& state) {
    SpanScene s(false);
    for (auto _ : state) {
        for (const SpanRec& r : s.spans) {
            for (int i = 0; i < r.count; i++) {
                uint8_t* d = r.dst + 2 * i;
                const uint8_t c = r.src[(uint64_t(i) * 0xC000) >> 16];
                if (SoftSpriteDepth <= d[1] && c != 0) {
                    d[0] = c;
                    d[1] = SoftSpriteDepth;
                }
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SpanScene::W * SpanScene::H);
}
BENCHMARK(BM_SpansPlainLoop);

} // namespace

BENCHMARK_MAIN();
