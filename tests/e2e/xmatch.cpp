// Test aid: compares what a window shows on the X screen with a binary PPM image of the same size,
// pixel for pixel, and checks that the image is a picture (not black, not one flat colour).
// Exit 0 on a match, 1 on a difference (the first differing pixel is named), 2 on bad use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One number per pixel lets the window and the file be compared with a single test; the top byte
// is zero on both sides.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, rows from the top
};

// The bytes go into a local buffer first and are packed only once all have arrived, so a file cut
// short leaves the pixels empty, though width and height may be set.
bool ReadPpm(const char* path, Image* image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> image->width >> image->height >> maxValue) || magic != "P6" || maxValue != 255 ||
        image->width <= 0 || image->height <= 0 || image->width > 8192 || image->height > 8192) {
        return false;
    }
    // Drops the single whitespace byte between the header and the pixels, which the formatted
    // reads leave in the stream.
    in.get();
    std::vector<uint8_t> rgb(size_t(image->width) * size_t(image->height) * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()))) {
        return false;
    }
    image->pixels.resize(rgb.size() / 3);
    for (size_t i = 0; i < image->pixels.size(); ++i) {
        image->pixels[i] = (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
    }
    return true;
}

// One colour channel of an X pixel as 8 bits.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // An empty mask has no lowest bit for the loop to stop at, and would make the division below
    // one by zero.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    unsigned long value = (pixel & mask) >> shift, top = mask >> shift;
    // The division rounds down: in a six-bit channel 32 becomes 32 * 255 / 63 = 129 and 63 becomes
    // 255. As the match is exact, the image file must hold values rounded the same way.
    return uint32_t(value * 255 / top);
}

// Reads from the window's top left corner and converts through the masks that the X image itself
// reports, so the result has the same layout as a loaded file. On false the output image is
// untouched.
bool GrabWindow(Display* display, Window window, int width, int height, Image* image) {
    XImage* x = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!x) {
        return false;
    }
    image->width = width;
    image->height = height;
    image->pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int px = 0; px < width; ++px) {
            unsigned long p = XGetPixel(x, px, y);
            image->pixels[size_t(y) * size_t(width) + size_t(px)] =
                (Channel(p, x->red_mask) << 16) | (Channel(p, x->green_mask) << 8) | Channel(p, x->blue_mask);
        }
    }
    XDestroyImage(x);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xmatch WINDOW-ID IMAGE.ppm\n");
        return 2;
    }
    Image expected;
    if (!ReadPpm(argv[2], &expected)) {
        std::fprintf(stderr, "xmatch: %s is not a binary PPM image\n", argv[2]);
        return 2;
    }
    size_t black = 0;
    std::set<uint32_t> colours;
    for (uint32_t p : expected.pixels) {
        black += p == 0 ? 1 : 0;
        colours.insert(p);
    }
    // Refuses the image when one pixel in a hundred or more is black: of 640 x 480 = 307200
    // pixels, 3071 black ones pass and 3072 do not. This comes before the display is opened, so a
    // bad image is reported without one.
    if (black * 100 >= expected.pixels.size() || colours.size() < 100) {
        std::printf("xmatch: %s is no picture: %zu black pixels, %zu colours\n", argv[2], black,
                    colours.size());
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xmatch: no display\n");
        return 2;
    }
    Window window = Window(std::strtoul(argv[1], nullptr, 0));
    XWindowAttributes attributes{};
    Image shown;
    // The order matters: the attributes must be filled before their size is compared, and the grab
    // runs only at equal sizes. The pixel loop below relies on that, indexing both images alike.
    bool grabbed = XGetWindowAttributes(display, window, &attributes) && attributes.width == expected.width &&
                   attributes.height == expected.height &&
                   GrabWindow(display, window, expected.width, expected.height, &shown);
    // The attributes and the grabbed pixels are local copies, so they can still be used once the
    // connection is closed.
    XCloseDisplay(display);
    if (!grabbed) {
        // The attributes start zeroed, so a window whose attributes could not be had is normally
        // shown as 0x0.
        std::printf("xmatch: window %s is %dx%d and cannot be read as a %dx%d image\n", argv[1],
                    attributes.width, attributes.height, expected.width, expected.height);
        return 1;
    }
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < shown.pixels.size(); ++i) {
        if (shown.pixels[i] != expected.pixels[i]) {
            // Only the first mismatch sets the index; later ones just raise the count.
            first = differing == 0 ? i : first;
            ++differing;
        }
    }
    if (differing != 0) {
        size_t w = size_t(expected.width);
        // The index is turned back into column and row: at width 640, index 1285 is named as 5,2.
        std::printf("xmatch: %zu pixels differ; first at %zu,%zu: window %06X, image %06X\n", differing,
                    first % w, first / w, shown.pixels[first], expected.pixels[first]);
        return 1;
    }
    std::printf("xmatch: the window shows %s exactly (%zu colours)\n", argv[2], colours.size());
    return 0;
}
