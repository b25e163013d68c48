// landview [options] MISSION: loads a mission of the data set in the current folder and draws its
// landscape as Kuv's plain renderers draw it into the view of the DOS builds.
//   -detail N           landscape detail 0..5 (default 5: every column, every slice)
//   -size W H           the view, at most 800 x 600, W a multiple of 8 (default 640 480)
//   -cam X Y Z H P      camera in map units (Z below 0: 10 units above the ground or water),
//                       heading and pitch in 1/4096 of a turn (default 512 512 -1 0 0)
//   -frames N           frames drawn; the block skip joins from the seventh (default 1)
//   -dump FILE.png      writes the last frame's view
#include "platform/sys/sizesignal.h"
#include "softrender/softland.h"
#include "tools/landview/landview.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: landview [-detail N] [-size W H] [-cam X Y Z HEADING PITCH] [-frames N] "
                         "[-dump FILE.png] MISSION\n");
    return 2;
}

bool ToInt(const char* text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < -1000000 || v > 1000000) {
        return false;
    }
    out = int(v);
    return true;
}

bool ToReal(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out > -100000 && out < 100000;
}

} // namespace

int main(int argc, char** argv) {
    // a picture past the file-size limit fails its save with a line, as the programs' saves do
    SizeSignal_Ignore();
    int detail = 5, width = 640, height = 480, frames = 1;
    LandViewCamera cam;
    std::string dump, mission;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const int left = argc - i - 1;
        bool ok = true;
        if (a == "-detail" && left >= 1) {
            ok = ToInt(argv[++i], detail) && detail >= 0 && detail <= 5;
        } else if (a == "-size" && left >= 2) {
            ok = ToInt(argv[i + 1], width) && ToInt(argv[i + 2], height);
            i += 2;
        } else if (a == "-cam" && left >= 5) {
            ok = ToReal(argv[i + 1], cam.x) && ToReal(argv[i + 2], cam.y) && ToReal(argv[i + 3], cam.z) &&
                 ToInt(argv[i + 4], cam.heading) && ToInt(argv[i + 5], cam.pitch);
            i += 5;
        } else if (a == "-frames" && left >= 1) {
            ok = ToInt(argv[++i], frames) && frames >= 1 && frames <= 1000;
        } else if (a == "-dump" && left >= 1) {
            dump = argv[++i];
        } else if (a[0] != '-' && mission.empty()) {
            mission = a;
        } else {
            ok = false;
        }
        if (!ok) {
            return Usage();
        }
    }
    if (mission.empty()) {
        return Usage();
    }
    LandView_Load(mission);
    if (!LandView_SetView(width, height, cam)) {
        std::fprintf(stderr, "landview: a view of %d x %d cannot be used\n", width, height);
        return 2;
    }
    const double ms = LandView_Draw(detail, frames);
    std::printf("landview: %s, detail %d, %dx%d: %.2f ms; slices to %d (near from %d, far from %d), "
                "fog rows %d, block skip %s (%d columns skipped)\n",
                mission.c_str(), detail, width, height, ms, LandStats.sliceEnd, LandStats.firstNear,
                LandStats.firstFar, LandFogRows, LandSkip.on ? "on" : "off", LandStats.skipped);
    if (!dump.empty()) {
        if (!LandView_WritePng(dump)) {
            std::fprintf(stderr, "landview: cannot write %s\n", dump.c_str());
            return 1;
        }
        std::printf("landview: written to %s\n", dump.c_str());
    }
    return 0;
}
