// Test aid: compares the figures of the status display in two window grabs (binary PPM images), and
// finds the marker and name of a network player in a grab.
// A figure pixel is a light one, every channel at least 150: the display's white digits over the view
// stay above it whatever the ground behind them, the ground and the digits' dark rims stay below.
//   xregion A.ppm AX AY B.ppm BX BY W H
//     the light pixels of A's W x H rectangle at (AX, AY) and of B's at (BX, BY), each cut to its
//     light pixels' bounding box: exit 0 when A's rectangle has light pixels and both cuts are the
//     same size with the same light pixels, 1 otherwise;
//   xregion -count A.ppm X Y W H
//     prints the number of light pixels in the rectangle, exit 0;
//   xregion -mark A.ppm R G B
//     a network player's colour in the grab: prints "name N from X marker M shape S", N the pixels of
//     that colour in the top sixth of the image (the message log's lines), X the leftmost column
//     among them (-1 for none), M those below it in the middle
//     half of the columns (where a player ahead is marked), and S the figure these form: "none",
//     "arrow" (a full top row narrowing to a tip), "strip" (full rows only), "frame" (full top and
//     bottom rows, only the two sides between) or "other"; exit 0.
// Exit 2 on bad use or an unreadable image.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kLight = 150;
// A colour shown through a 16-bit surface (KuvWinD3's) comes back rounded to 5 or 6 bits a channel,
// its top bits copied into the bottom ones (252 as 255, 192 as 197): a player's colour is matched
// within this much on each channel.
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

// The light pixels of a rectangle, cut to their bounding box (empty when there are none).
struct Mask {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;
    int count = 0;
};

bool Light(const Image& image, int x, int y) {
    const uint8_t* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
    return p[0] >= kLight && p[1] >= kLight && p[2] >= kLight;
}

bool Inside(const Image& image, int x, int y, int w, int h) {
    return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= image.width && y + h <= image.height;
}

Mask Cut(const Image& image, int x0, int y0, int w, int h) {
    int left = w, top = h, right = -1, bottom = -1, count = 0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            if (Light(image, x0 + x, y0 + y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                count++;
            }
        }
    }
    Mask m;
    m.count = count;
    if (count == 0) {
        return m;
    }
    m.width = right - left + 1;
    m.height = bottom - top + 1;
    m.bits.resize(size_t(m.width) * size_t(m.height));
    for (int y = 0; y < m.height; y++) {
        for (int x = 0; x < m.width; x++) {
            m.bits[size_t(y) * size_t(m.width) + size_t(x)] =
                Light(image, x0 + left + x, y0 + top + y) ? 1 : 0;
        }
    }
    return m;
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

// The pixels of a player's colour: how many are among the message lines and over the view, and
// the figure those over the view form.
int Mark(const Image& image, const uint8_t want[3]) {
    auto is = [&](int x, int y) {
        const uint8_t* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
        return std::abs(p[0] - want[0]) <= kNear && std::abs(p[1] - want[1]) <= kNear &&
               std::abs(p[2] - want[2]) <= kNear;
    };
    const int nameRows = image.height / 6;
    int named = 0, from = image.width;
    for (int y = 0; y < nameRows; y++) {
        for (int x = 0; x < image.width; x++) {
            if (is(x, y)) {
                named++;
                from = std::min(from, x);
            }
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
    std::printf("name %d from %d marker %d shape %s\n", named, named > 0 ? from : -1, marked,
                Shape(rows, box, first, last));
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: xregion A.ppm AX AY B.ppm BX BY W H | xregion -count A.ppm X Y W H | "
                         "xregion -mark A.ppm R G B\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::string(argv[1]) == "-count") {
        Image a;
        const int x = std::atoi(argv[3]), y = std::atoi(argv[4]), w = std::atoi(argv[5]),
                  h = std::atoi(argv[6]);
        if (!ReadPpm(argv[2], &a) || !Inside(a, x, y, w, h)) {
            return Usage();
        }
        std::printf("%d\n", Cut(a, x, y, w, h).count);
        return 0;
    }
    if (argc == 6 && std::string(argv[1]) == "-mark") {
        Image a;
        if (!ReadPpm(argv[2], &a)) {
            return Usage();
        }
        const uint8_t want[3] = {uint8_t(std::atoi(argv[3])), uint8_t(std::atoi(argv[4])),
                                 uint8_t(std::atoi(argv[5]))};
        return Mark(a, want);
    }
    if (argc != 9) {
        return Usage();
    }
    Image a, b;
    const int ax = std::atoi(argv[2]), ay = std::atoi(argv[3]);
    const int bx = std::atoi(argv[5]), by = std::atoi(argv[6]);
    const int w = std::atoi(argv[7]), h = std::atoi(argv[8]);
    if (!ReadPpm(argv[1], &a) || !ReadPpm(argv[4], &b) || !Inside(a, ax, ay, w, h) ||
        !Inside(b, bx, by, w, h)) {
        return Usage();
    }
    const Mask ma = Cut(a, ax, ay, w, h);
    const Mask mb = Cut(b, bx, by, w, h);
    int differing = -1;
    if (ma.width == mb.width && ma.height == mb.height) {
        differing = 0;
        for (size_t i = 0; i < ma.bits.size(); i++) {
            differing += ma.bits[i] != mb.bits[i] ? 1 : 0;
        }
    }
    std::printf("light pixels %d (%dx%d) and %d (%dx%d), differing %d\n", ma.count, ma.width, ma.height,
                mb.count, mb.width, mb.height, differing);
    return ma.count > 0 && differing == 0 ? 0 : 1;
}
