// The landscape renderer's pictures of the sample set: sun discs, glares, light and shadow spots,
// ground detail textures with their list, and raw forms of a sky and a water picture.
#include "tools/mkdata/mklandscape.h"

#include "common/bytes.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Distances are measured from texel centres to the picture's middle, which lies on a corner
// between four texels. With side 128 and radius 64 the nearest centre is about 0.71 away, giving
// about 0.978, so a peak of 255 is stored as 249.
double Falloff(int x, int y, int side, double radius) {
    const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
    const double r = std::sqrt(dx * dx + dy * dy) / radius;
    return r >= 1 ? 0.0 : (1 - r) * (1 - r);
}

// Unsigned arithmetic wraps by definition, so the same x, y and seed give the same value on every
// run and the pictures stay reproducible.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Value noise of a lattice of cells over 128 samples, wrapping, in -1..1.
double Noise(int x, int y, int cells, uint32_t seed) {
    // The 128 samples span the lattice exactly: with 8 cells a cell is 16 samples wide, so x = 20
    // gives fx = 1.25, cell 1 and a quarter of the way to cell 2.
    const double fx = x * cells / 128.0, fy = y * cells / 128.0;
    const int ix = int(fx), iy = int(fy);
    const double tx = fx - ix, ty = fy - iy;
    auto v = [&](int cx, int cy) {
        // The modulo turns the corner after the last cell back into corner 0, which makes opposite
        // edges join when the texture repeats. The low 16 bits, 0..65535, map onto -1..1 with both
        // ends included.
        return double(Hash(uint32_t(cx % cells), uint32_t(cy % cells), seed) & 0xFFFF) / 32767.5 - 1;
    };
    const double a = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
    const double b = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

} // namespace

std::vector<uint8_t> Mk_SunPicture(std::array<uint8_t, 3> colour, double radius) {
    std::vector<uint8_t> out(64 * 64 * 4);
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            uint8_t* t = out.data() + 4 * (y * 64 + x);
            std::copy(colour.begin(), colour.end(), t);
            // The root undoes the square in Falloff, so alpha drops linearly: halfway to the
            // radius it is about 128, where the squared curve would give 64. Texels outside the
            // disc keep the colour with alpha 0.
            t[3] = uint8_t(std::lround(255 * std::sqrt(Falloff(x, y, 64, radius))));
        }
    }
    return out;
}

std::vector<uint8_t> Mk_ShinePicture(uint8_t peak, double radius) {
    std::vector<uint8_t> out(128 * 128);
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            out[size_t(y * 128 + x)] = uint8_t(std::lround(peak * Falloff(x, y, 128, radius)));
        }
    }
    return out;
}

std::vector<uint8_t> Mk_DetailTexture(uint32_t seed, int mean, int spread) {
    std::vector<uint8_t> out(128 * 128);
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            // The weights add up to 1, so n stays within -1..1 and spread is the largest deviation
            // from mean. The second seed gives the fine layer lattice values of its own.
            const double n = Noise(x, y, 8, seed) * 0.6 + Noise(x, y, 32, seed + 1) * 0.4;
            // Clamping comes before the narrowing, since a sum such as 270 would otherwise wrap to
            // 14.
            out[size_t(y * 128 + x)] = uint8_t(std::clamp<long>(std::lround(mean + n * spread), 0, 255));
        }
    }
    return out;
}

std::string Mk_GroundList(const std::vector<std::string>& names) {
    std::string line = "Default";
    for (const std::string& n : names) {
        // Order and repeats are kept, so a name may fill several places of the element.
        line += " " + n;
    }
    return Mk_ElementList({{"[Ground]", {line}}}, "ground detail textures");
}

std::vector<uint8_t> Mk_RawFromPip(std::span<const uint8_t> pip) {
    // The width and height are read from bytes 4..7, so the header's length is checked first.
    if (pip.size() < 8) {
        throw std::runtime_error("Mk_RawFromPip: not a picture");
    }
    const int w = GetU16(pip.data() + 4), h = GetU16(pip.data() + 6);
    const int step = w / 128;
    if ((w != 128 && w != 256) || h != w || pip.size() < size_t(8 + w * h + 768)) {
        throw std::runtime_error("Mk_RawFromPip: a 128 x 128 or 256 x 256 picture is needed");
    }
    const uint8_t* pixels = pip.data() + 8;
    // The palette follows the pixels directly; its 768 bytes hold 256 colours of three bytes, so
    // no index byte can reach past it.
    const uint8_t* pal = pixels + w * h;
    std::vector<uint8_t> out(128 * 128 * 4);
    for (int i = 0; i < 128; i++) {
        for (int j = 0; j < 128; j++) {
            // For a 256-wide picture step is 2, so i = 3, j = 5 reads row 6, column 10, which is
            // pixel 1546.
            const uint8_t index = pixels[step * i * w + step * j];
            // Three bytes are copied into each four-byte texel; the fourth keeps the zero the
            // vector was filled with.
            std::copy_n(pal + 3 * index, 3, out.data() + 4 * (i * 128 + j));
        }
    }
    return out;
}

void Mk_Landscape(MkData& data) {
    const char* A = "KUV2.SFS";
    Mk_AddBytes(data, A, "sun\\sun.raw", Mk_SunPicture({255, 244, 210}, 30));
    // the night sky's own sun (a pale moon) makes its glare the night one
    Mk_AddBytes(data, A, "sun\\Night.raw", Mk_SunPicture({190, 200, 230}, 20));
    Mk_AddBytes(data, A, "sun\\shineday.raw", Mk_ShinePicture(230, 64));
    Mk_AddBytes(data, A, "sun\\shinewat.raw", Mk_ShinePicture(200, 56));
    Mk_AddBytes(data, A, "sun\\shinengt.raw", Mk_ShinePicture(110, 40));
    Mk_AddBytes(data, A, "sun\\shinenwt.raw", Mk_ShinePicture(90, 36));
    Mk_AddBytes(data, A, "sun\\spotlght.raw", Mk_ShinePicture(255, 64));
    Mk_AddBytes(data, A, "sun\\spotshad.raw", Mk_ShinePicture(255, 60));
    const std::vector<std::string> names = {"asfalt0", "grass0", "foam0",   "sand0",
                                            "asfalt0", "grass1", "asfalt0", "sand1"};
    Mk_AddText(data, A, "ground\\ground.txt", Mk_GroundList(names));
    const struct {
        const char* name;
        uint32_t seed;
        int mean, spread;
    } details[] = {{"asfalt0", 61, 190, 40}, {"grass0", 62, 200, 50}, {"foam0", 63, 220, 30},
                   {"sand0", 64, 210, 25},   {"grass1", 65, 180, 70}, {"sand1", 66, 200, 45}};
    // Each distinct name in the list needs one entry here; asfalt0 is listed three times but
    // written once.
    for (const auto& d : details) {
        Mk_AddBytes(data, A, std::string("ground\\") + d.name + ".raw",
                    Mk_DetailTexture(d.seed, d.mean, d.spread));
    }
    // one sky and one water picture also in the raw form, which the renderer prefers
    Mk_AddBytes(data, A, "sky\\Dusk.raw", Mk_RawFromPip(Mk_SkyPicture(2, {60, 40, 110}, {240, 140, 80})));
    Mk_AddBytes(data, A, "water\\Lava.raw",
                Mk_RawFromPip(Mk_WaterPicture(6, {150, 20, 0}, {255, 200, 40}, 24)));
}
