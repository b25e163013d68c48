// gldemo [frames] [output.ppm]: draws the demo scene headless and writes the last frame.
#include "tools/gldemo/gldemo.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 30;
    const char* path = argc > 2 ? argv[2] : "gldemo.ppm";
    if (frames < 1 || frames > 100000) {
        std::fprintf(stderr, "gldemo: frames must be 1 to 100000\n");
        return 2;
    }
    GlDemoFrame frame = GlDemo_Run(640, 480, frames);
    if (frame.rgb.empty()) {
        std::fprintf(stderr, "gldemo: no GL context\n");
        return 1;
    }
    if (!GlDemo_WritePpm(path, frame)) {
        std::fprintf(stderr, "gldemo: cannot write %s\n", path);
        return 1;
    }
    std::printf("gldemo: %d frames, %dx%d, written to %s\n", frames, frame.width, frame.height, path);
    return 0;
}
