// Test aid: checks a screenshot the game wrote (an uncompressed 24-bit TGA, rows from the bottom up,
// or the DOS builds' 256-colour PCX) and compares two of them.
//   tgacmp A.TGA                 the header, and a frame that is not black and shows more than one colour
//   tgacmp A.TGA B.TGA LIMIT     both as above, the same size, mean difference per channel <= LIMIT
//   tgacmp A.TGA B.TGA LIMIT TOP the same over the rows from TOP (0: the top row) to the bottom
#include "tests/softrender/pcx_read.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels; // B, G, R
    bool bottomUp = false;             // the rows from the bottom up (TGA)
};

bool Load(const char* path, Picture& p) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 18) {
        std::fprintf(stderr, "%s: no header\n", path);
        return false;
    }
    if (b[0] == 10) {
        PcxPicture pcx;
        if (!Pcx_Read(b, pcx)) {
            std::fprintf(stderr, "%s: not a 256-colour PCX the game writes\n", path);
            return false;
        }
        p.width = pcx.width;
        p.height = pcx.height;
        p.pixels.clear();
        for (int y = 0; y < pcx.height; y++) {
            for (int x = 0; x < pcx.width; x++) {
                const uint8_t* c =
                    &pcx.palette[size_t(pcx.rows[size_t(y) * size_t(pcx.bytesPerLine) + size_t(x)]) * 3];
                p.pixels.insert(p.pixels.end(), {c[2], c[1], c[0]});
            }
        }
        return true;
    }
    p.width = b[12] | b[13] << 8;
    p.height = b[14] | b[15] << 8;
    if (b[0] != 0 || b[1] != 0 || b[2] != 2 || b[16] != 24 || b[17] != 0 || b[8] || b[9] || b[10] || b[11]) {
        std::fprintf(stderr, "%s: not the game's 24-bit TGA header\n", path);
        return false;
    }
    if (b.size() != 18 + size_t(p.width) * size_t(p.height) * 3 || p.width == 0 || p.height == 0) {
        std::fprintf(stderr, "%s: %zu bytes for %i x %i\n", path, b.size(), p.width, p.height);
        return false;
    }
    p.pixels.assign(b.begin() + 18, b.end());
    p.bottomUp = true;
    return true;
}

// Not black, and not one flat colour: at least 5% of the pixels differ from the commonest colour.
bool ShowsAFrame(const char* path, const Picture& p) {
    std::map<long, size_t> count;
    size_t black = 0;
    const size_t n = p.pixels.size() / 3;
    for (size_t i = 0; i < n; i++) {
        const unsigned char* c = &p.pixels[i * 3];
        black += c[0] < 8 && c[1] < 8 && c[2] < 8;
        count[long(c[0]) << 16 | long(c[1]) << 8 | c[2]]++;
    }
    size_t common = 0;
    for (const auto& [colour, k] : count) {
        common = k > common ? k : common;
    }
    std::printf("%s: %i x %i, %zu colours, %.1f%% black, %.1f%% not the commonest colour\n", path, p.width,
                p.height, count.size(), 100.0 * double(black) / double(n),
                100.0 * double(n - common) / double(n));
    return black * 2 < n && (n - common) * 20 > n;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: tgacmp A.TGA [B.TGA LIMIT [TOP]]\n");
        return 2;
    }
    Picture a, b;
    if (!Load(argv[1], a) || !ShowsAFrame(argv[1], a)) {
        return 1;
    }
    if (argc == 2) {
        return 0;
    }
    if (!Load(argv[2], b) || !ShowsAFrame(argv[2], b)) {
        return 1;
    }
    if (a.width != b.width || a.height != b.height || a.bottomUp != b.bottomUp) {
        std::fprintf(stderr, "sizes or forms differ\n");
        return 1;
    }
    const int top = argc == 5 ? std::atoi(argv[4]) : 0;
    if (top < 0 || top >= a.height) {
        std::fprintf(stderr, "row %s is not in the frame\n", argv[4]);
        return 2;
    }
    // the compared rows, top .. height - 1 counted from the top, as they lie in the pixels
    const size_t row = size_t(a.width) * 3;
    const size_t rows = size_t(a.height - top);
    const size_t first = a.bottomUp ? 0 : size_t(top) * row;
    double sum = 0;
    for (size_t i = first; i < first + rows * row; i++) {
        sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    }
    const double mean = sum / double(rows * row);
    std::printf("mean difference per channel %.3f (limit %s)%s%s\n", mean, argv[3],
                top > 0 ? " below row " : "", top > 0 ? argv[4] : "");
    return mean <= std::atof(argv[3]) ? 0 : 1;
}
