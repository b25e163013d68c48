// Test aid: finds a network player's colour in a window grab (binary PPM) and tells what it forms.
//   markpixels IMAGE.ppm R G B
// prints "name N marker M shape S": N the pixels of that colour (each channel within 8) in the top sixth of the image
// (the message log's lines), M those below it in the middle half of the columns (where a player ahead
// is marked), and S the figure these form: "none", "arrow" (a full top row narrowing to a tip),
// "strip" (full rows only), "frame" (full top and bottom rows, only the two sides between) or "other".
// Exit 0, or 2 on bad use or an unreadable image.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A colour shown through a 16-bit surface (KuvWinD3's) comes back rounded to 5 or 6 bits a channel,
// its top bits copied into the bottom ones: 252 as 255, 192 as 197.
constexpr int kNear = 8;

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool ReadPpm(const char* path, Image* image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> image->width >> image->height >> maxValue) || magic != "P6" || maxValue != 255 ||
        image->width <= 0 || image->height <= 0 || image->width > 8192 || image->height > 8192) {
        return false;
    }
    in.get();
    image->rgb.resize(size_t(image->width) * size_t(image->height) * 3);
    return bool(in.read(reinterpret_cast<char*>(image->rgb.data()), std::streamsize(image->rgb.size())));
}

struct Box {
    int left, top, right, bottom; // inclusive
};

// The figure of the marked pixels inside their bounding box, by the pixel count of each row.
const char* Shape(const std::vector<int>& rows, const Box& b, const std::vector<int>& firstInRow,
                  const std::vector<int>& lastInRow) {
    const int width = b.right - b.left + 1;
    const int height = b.bottom - b.top + 1;
    if (rows.empty()) {
        return "none";
    }
    if (std::all_of(rows.begin(), rows.end(), [&](int n) { return n == width; })) {
        return "strip";
    }
    if (height < 3 || rows.front() != width) {
        return "other";
    }
    bool sides = true;
    for (size_t r = 1; r + 1 < rows.size(); r++) {
        sides = sides && rows[r] == 2 && firstInRow[r] == b.left && lastInRow[r] == b.right;
    }
    if (sides && rows.back() == width) {
        return "frame";
    }
    // the two sides of an arrow meet at its tip, each row narrower than the one above
    bool narrowing = rows.back() <= 2;
    for (size_t r = 1; r < rows.size(); r++) {
        narrowing = narrowing && lastInRow[r] - firstInRow[r] <= lastInRow[r - 1] - firstInRow[r - 1];
    }
    return narrowing ? "arrow" : "other";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: markpixels IMAGE.ppm R G B\n");
        return 2;
    }
    Image image;
    if (!ReadPpm(argv[1], &image)) {
        std::fprintf(stderr, "%s: not a binary PPM image\n", argv[1]);
        return 2;
    }
    const uint8_t want[3] = {uint8_t(std::atoi(argv[2])), uint8_t(std::atoi(argv[3])),
                             uint8_t(std::atoi(argv[4]))};
    auto is = [&](int x, int y) {
        const uint8_t* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
        return std::abs(p[0] - want[0]) <= kNear && std::abs(p[1] - want[1]) <= kNear &&
               std::abs(p[2] - want[2]) <= kNear;
    };
    const int nameRows = image.height / 6;
    int named = 0;
    for (int y = 0; y < nameRows; y++) {
        for (int x = 0; x < image.width; x++) {
            named += is(x, y) ? 1 : 0;
        }
    }
    Box box{image.width, image.height, -1, -1};
    int marked = 0;
    const int x0 = image.width / 4, x1 = image.width - image.width / 4;
    for (int y = nameRows; y < image.height; y++) {
        for (int x = x0; x < x1; x++) {
            if (is(x, y)) {
                marked++;
                box = Box{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                          std::max(box.bottom, y)};
            }
        }
    }
    std::vector<int> rows, first, last;
    for (int y = box.top; marked > 0 && y <= box.bottom; y++) {
        int n = 0, f = box.right, l = box.left;
        for (int x = box.left; x <= box.right; x++) {
            if (is(x, y)) {
                n++;
                f = std::min(f, x);
                l = std::max(l, x);
            }
        }
        rows.push_back(n);
        first.push_back(f);
        last.push_back(l);
    }
    std::printf("name %d marker %d shape %s\n", named, marked, Shape(rows, box, first, last));
    return 0;
}
