// sceneframe [options] MISSION: loads a mission of the data set in the current folder and draws one
// whole frame of it as the DOS builds draw it, written as a PNG picture of the screen.
//   -plain              Kuv's renderer (default: KuvMMX's)
//   -screen W H         the screen, 320 x 200 up to 640 x 480 (default 640 x 480)
//   -scale N            the view window, 0..6: (4 + N) tenths of the screen (default 5)
//   -detail N           landscape detail 0..5 (default 4)
//   -cam X Y Z H P      camera in map units (Z below 0: 3 units above the ground or water),
//                       heading and pitch in 1/4096 of a turn (default 512 512 -1 0 0)
//   -steps N            simulation steps of the frame: cloud drift, waves, rain fall (default 100)
//   -dump FILE.png      the picture (default frame.png)
#include "platform/sys/sizesignal.h"
#include "tools/sceneframe/sceneframe.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: sceneframe [-plain] [-screen W H] [-scale N] [-detail N] [-cam X Y Z HEADING PITCH] "
                 "[-steps N] [-dump FILE.png] MISSION\n");
    return 2;
}

bool ToInt(const char* text, int& out, long low, long high) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) {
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
    bool plain = false;
    int scale = 5, detail = 4, steps = 100;
    int width = SCENE_SCREEN_WIDTH, height = SCENE_SCREEN_HEIGHT;
    SceneFrameCamera cam;
    std::string dump = "frame.png", mission;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const int left = argc - i - 1;
        bool ok = true;
        if (a == "-plain") {
            plain = true;
        } else if (a == "-screen" && left >= 2) {
            ok = ToInt(argv[i + 1], width, SCENE_SCREEN_MIN_WIDTH, SCENE_SCREEN_WIDTH) &&
                 ToInt(argv[i + 2], height, SCENE_SCREEN_MIN_HEIGHT, SCENE_SCREEN_HEIGHT) && width % 8 == 0 &&
                 height % 2 == 0;
            i += 2;
        } else if (a == "-scale" && left >= 1) {
            ok = ToInt(argv[++i], scale, 0, 6);
        } else if (a == "-detail" && left >= 1) {
            ok = ToInt(argv[++i], detail, 0, 5);
        } else if (a == "-steps" && left >= 1) {
            ok = ToInt(argv[++i], steps, 0, 1000000);
        } else if (a == "-cam" && left >= 5) {
            ok = ToReal(argv[i + 1], cam.x) && ToReal(argv[i + 2], cam.y) && ToReal(argv[i + 3], cam.z) &&
                 ToInt(argv[i + 4], cam.heading, -1000000, 1000000) &&
                 ToInt(argv[i + 5], cam.pitch, -1023, 1023);
            i += 5;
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
    SceneFrame_Load(plain, mission);
    SceneFrame_SetScreen(width, height, scale, detail, cam);
    SceneFrame_Draw(steps);
    if (!SceneFrame_WritePng(dump, SceneFrame_Rgb(), width, height)) {
        std::fprintf(stderr, "sceneframe: cannot write %s\n", dump.c_str());
        return 1;
    }
    SceneFrame_Done();
    return 0;
}
