// Rasterizer throughput at 640x480: textured (bilinear), modulated, fogged, blended, depth-tested
// triangles of three sizes into a 16- and a 32-bit target, by each way of filling them: the general
// per-pixel pipeline, four-pixel (SSE2) and eight-pixel (AVX2, where the processor has it) spans.
#include "platform/directx/raster.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;

struct Scene {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kW * kH, 0x12345678);
    std::vector<uint16_t> z = std::vector<uint16_t>(kW * kH, 0xFFFF);
    std::vector<uint32_t> texels = std::vector<uint32_t>(64 * 64);
    RasterTarget target;
    RasterTexture texture;
    RasterState state;

    explicit Scene(int bits) {
        for (int i = 0; i < 64 * 64; ++i) {
            texels[static_cast<size_t>(i)] = 0xC0000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        }
        target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
        target.pitch = kW * bits / 8;
        target.width = kW;
        target.height = kH;
        target.bits = bits;
        target.z = reinterpret_cast<uint8_t*>(z.data());
        target.zPitch = kW * 2;
        target.zBits = 16;
        texture = RasterTexture{texels.data(), 64, 64, true};
        state.texture = &texture;
        state.textureBlend = D3DTBLEND_MODULATEALPHA;
        state.minFilter = state.magFilter = D3DFILTER_LINEAR;
        state.fog = true;
        state.fogColor = 0x8090A0;
        state.blend = true;
        state.srcBlend = D3DBLEND_SRCALPHA;
        state.dstBlend = D3DBLEND_INVSRCALPHA;
        state.zEnable = true;
        state.zFunc = D3DCMP_ALWAYS; // every pixel is shaded and written
        state.zWrite = true;
    }
};

// Gouraud colours and fog that change across the triangle.
D3DTLVERTEX V(float x, float y, float u, float v, float rhw, uint32_t fog) {
    return D3DTLVERTEX{x, y, 0.5f, rhw, 0xE0C0A080u + (fog >> 26), fog << 24, u, v};
}

// Triangles with legs of `size` pixels across the screen; size 0 draws the screen's two halves.
void Triangles(benchmark::State& st) {
    const float size = static_cast<float>(st.range(0));
    const auto path = static_cast<RasterPath>(st.range(1));
    const int bits = static_cast<int>(st.range(2));
    Scene s(bits);
    RasterPipeline p;
    Raster_Prepare(p, s.target, s.state, path);
    bool full = size <= 0;
    int64_t triangles = 0;
    double pixels = 0;
    float x = 0, y = 0;
    for (auto _ : st) {
        if (full) {
            Raster_DrawTriangle(p, V(0, 0, 0, 0, 1, 250), V(kW, 0, 4, 0, 0.5f, 120),
                                V(0, kH, 0, 4, 0.5f, 180));
            Raster_DrawTriangle(p, V(kW, 0, 4, 0, 0.5f, 120), V(kW, kH, 4, 4, 0.25f, 40),
                                V(0, kH, 0, 4, 0.5f, 180));
            triangles += 2;
            pixels += kW * kH;
            continue;
        }
        Raster_DrawTriangle(p, V(x, y, 0, 0, 1, 200), V(x + size, y, 1, 0, 0.8f, 150),
                            V(x, y + size, 0, 1, 0.8f, 100));
        ++triangles;
        pixels += size * size / 2;
        x += size;
        if (x + size > kW) {
            x = 0;
            y = y + size + size > kH ? 0 : y + size;
        }
    }
    st.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
    st.counters["Mpx/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    st.SetLabel(path == RasterPath::General ? "general" : path == RasterPath::Narrow ? "narrow" : "wide");
}

void Args(benchmark::internal::Benchmark* b) {
    for (int bits : {16, 32}) {
        for (int size : {8, 64, 0}) {
            for (int path = 0; path < 3; ++path) {
                b->Args({size, path, bits});
            }
        }
    }
    b->ArgNames({"size", "path", "bits"});
}

BENCHMARK(Triangles)->Apply(Args)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
