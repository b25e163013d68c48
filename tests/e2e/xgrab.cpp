// Test aid: saves what a window shows on the X screen as a binary PPM image (xgrab WINDOW-ID
// OUT.ppm), or compares two images of one size (xgrab -compare A.ppm B.ppm MAX-MEAN-DIFFERENCE
// [X Y W H]): exit 0 when the mean difference per channel, outside the optional rectangle (a
// pulsing cursor), is at most the limit and both show more than a flat colour, 1 otherwise, 2 on
// bad use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Three bytes a pixel in the order red, green, blue, rows from the top with no padding between
// them: the pixel at (x, y) starts at byte (y * width + x) * 3.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// On false the image may already hold a width and height from the header, so callers must not use
// it. The 8192 limit on each side bounds the buffer at 201326592 bytes and keeps pixel numbers
// within an int.
bool ReadPpm(const char* path, Image* image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> image->width >> image->height >> maxValue) || magic != "P6" || maxValue != 255 ||
        image->width <= 0 || image->height <= 0 || image->width > 8192 || image->height > 8192) {
        return false;
    }
    // The formatted reads stop right after the maximum value; the one whitespace byte that ends
    // the header must go too, or every channel would be read one byte late.
    in.get();
    image->rgb.resize(size_t(image->width) * size_t(image->height) * 3);
    // A file with fewer bytes than its header promises fails here; bytes beyond the last pixel are
    // ignored.
    return bool(in.read(reinterpret_cast<char*>(image->rgb.data()), std::streamsize(image->rgb.size())));
}

bool WritePpm(const char* path, const Image& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
    return bool(out);
}

// Moves the masked bits down to bit 0 and scales them so that the channel's highest value gives
// 255. With mask 0xF800 the shift is 11 and top is 31, so a value of 16 becomes 16 * 255 / 31 =
// 131.
uint8_t Channel(unsigned long pixel, unsigned long mask) {
    // Without a set bit the search below would find no end, and top would be a zero divisor.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    unsigned long value = (pixel & mask) >> shift, top = mask >> shift;
    return uint8_t(value * 255 / top);
}

int Grab(const char* id, const char* path) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xgrab: no display\n");
        return 2;
    }
    // Base 0 takes the id in decimal or, with 0x in front, in hexadecimal.
    Window window = Window(std::strtoul(id, nullptr, 0));
    XWindowAttributes a{};
    XImage* x = nullptr;
    // The window's own size is asked first, as the grab must cover all of it. The image pointer
    // stays null if either call fails, so one test below handles both.
    if (XGetWindowAttributes(display, window, &a)) {
        x = XGetImage(display, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    }
    if (!x) {
        XCloseDisplay(display);
        std::fprintf(stderr, "xgrab: window %s cannot be read\n", id);
        return 1;
    }
    Image image{a.width, a.height, {}};
    image.rgb.reserve(size_t(a.width) * size_t(a.height) * 3);
    for (int y = 0; y < a.height; ++y) {
        for (int px = 0; px < a.width; ++px) {
            unsigned long p = XGetPixel(x, px, y);
            image.rgb.push_back(Channel(p, x->red_mask));
            image.rgb.push_back(Channel(p, x->green_mask));
            image.rgb.push_back(Channel(p, x->blue_mask));
        }
    }
    XDestroyImage(x);
    XCloseDisplay(display);
    return WritePpm(path, image) ? 0 : 1;
}

// Packs each pixel into one number so that the set keeps every colour once; an image without
// pixels gives 0.
size_t Colours(const Image& image) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        colours.insert(uint32_t(image.rgb[i]) << 16 | uint32_t(image.rgb[i + 1]) << 8 | image.rgb[i + 2]);
    }
    return colours.size();
}

// The right and bottom edges are exclusive, so the default rectangle of zero size contains no
// pixel and nothing is skipped.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Has(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

int Compare(const char* pathA, const char* pathB, double limit, Rect skip) {
    Image a, b;
    if (!ReadPpm(pathA, &a) || !ReadPpm(pathB, &b)) {
        std::fprintf(stderr, "xgrab: not binary PPM images\n");
        return 2;
    }
    // The loop below uses A's index and width for both images, which holds only when the sizes are
    // equal.
    if (a.width != b.width || a.height != b.height) {
        std::printf("xgrab: sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        // Three channels in a row belong to one pixel: at width 4, channel 17 is in pixel 5, which
        // is column 1 of row 1.
        const int pixel = int(i / 3);
        if (!skip.Has(pixel % a.width, pixel / a.width)) {
            sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
        }
    }
    const double mean = sum / double(a.rgb.size());
    const size_t ca = Colours(a), cb = Colours(b);
    std::printf("xgrab: mean difference %.3f per channel; %zu and %zu colours\n", mean, ca, cb);
    // Two blank grabs would have a mean difference of 0, so each image must also hold at least
    // three colours to pass.
    return mean <= limit && ca > 2 && cb > 2 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 5 || argc == 9) && std::strcmp(argv[1], "-compare") == 0) {
        Rect skip;
        if (argc == 9) {
            skip = Rect{std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8])};
        }
        return Compare(argv[2], argv[3], std::atof(argv[4]), skip);
    }
    if (argc == 3) {
        return Grab(argv[1], argv[2]);
    }
    std::fprintf(stderr, "usage: xgrab WINDOW-ID OUT.ppm | xgrab -compare A.ppm B.ppm MAX-MEAN [X Y W H]\n");
    return 2;
}
