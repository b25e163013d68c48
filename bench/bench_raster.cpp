// Rasterizer throughput at 640x480: textured, fogged, blended, depth-tested triangles of three sizes.
#include "platform/directx/raster.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;

struct Scene {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(kW * kH, 0x1234);
    std::vector<uint16_t> z = std::vector<uint16_t>(kW * kH, 0xFFFF);
    std::vector<uint32_t> texels = std::vector<uint32_t>(64 * 64);
    RasterTarget target;
    RasterTexture texture;
    RasterState state;

    Scene() {
        for (int i = 0; i < 64 * 64; ++i) {
            texels[i] = 0xC0000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        }
        target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
        target.pitch = kW * 2;
        target.width = kW;
        target.height = kH;
        target.bits = 16;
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

D3DTLVERTEX V(float x, float y, float u, float v, float rhw) {
    return D3DTLVERTEX{x, y, 0.5f, rhw, 0xE0C0A080u, 0x80000000u, u, v};
}

// Draws triangles with legs of `size` pixels across the screen; screen-filling draws the two halves.
void Triangles(benchmark::State& st, float size) {
    Scene s;
    bool full = size <= 0;
    int64_t triangles = 0;
    double pixels = 0;
    float x = 0, y = 0;
    for (auto _ : st) {
        if (full) {
            Raster_Triangle(s.target, s.state, V(0, 0, 0, 0, 1), V(kW, 0, 4, 0, 0.5f), V(0, kH, 0, 4, 0.5f));
            Raster_Triangle(s.target, s.state, V(kW, 0, 4, 0, 0.5f), V(kW, kH, 4, 4, 0.25f),
                            V(0, kH, 0, 4, 0.5f));
            triangles += 2;
            pixels += kW * kH;
            continue;
        }
        Raster_Triangle(s.target, s.state, V(x, y, 0, 0, 1), V(x + size, y, 1, 0, 0.8f),
                        V(x, y + size, 0, 1, 0.8f));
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
    st.counters["pixels/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsRate);
}

void BM_RasterSmall(benchmark::State& st) {
    Triangles(st, 8);
}
void BM_RasterMedium(benchmark::State& st) {
    Triangles(st, 64);
}
void BM_RasterScreen(benchmark::State& st) {
    Triangles(st, 0);
}

BENCHMARK(BM_RasterSmall);
BENCHMARK(BM_RasterMedium);
BENCHMARK(BM_RasterScreen)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
