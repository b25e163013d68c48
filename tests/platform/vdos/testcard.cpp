// A test card in the virtual DOS machine's window: the video-mode list is built from the data
// set in the current folder, the named mode is set with a colour ramp, the card is put on the
// screen (drawn per eye for a stereo mode) and shown until the window is closed.
// usage: testcard [MODE-ID [OUT.ppm [left|pair|anaglyph]]]; OUT.ppm receives the window's picture.
#include "base/error.h"
#include "base/files.h"
#include "dos/videomodes.h"
#include "dos/videosvc.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/video.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

VideoCamera g_camera{nullptr};
int g_width = 0, g_height = 0;

// Colour bars over a diagonal ramp, a white frame and a grid; the eye (-1, 1) shifts the bars.
void DrawCard(uint8_t* screen, int width, int height, int eye) {
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            int bar = ((x + eye * 8) * 8 / width + 8) % 8;
            uint8_t c =
                y < height / 2 ? uint8_t(1 + bar * 30 + (y * 29 / height)) : uint8_t(1 + (x + y) % 253);
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1 || (x % 40 == 20 && y % 40 == 20)) {
                c = 255;
            }
            screen[size_t(y) * size_t(width) + size_t(x)] = c;
        }
    }
}

int CamShow(int eye) {
    DrawCard(g_camera.screen, g_width, g_height, eye);
    return 1;
}

DosVideoServices Services() {
    DosVideoServices s = DosVideo_Services();
    s.CamShow = CamShow;
    return s;
}

bool WritePpm(const char* path) {
    vdos::Scanout scanout;
    vdos::RgbPicture picture;
    if (!vdos::GetScanout(&scanout) || !vdos::ComposePicture(scanout, &picture)) {
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    for (uint32_t p : picture.pixels) {
        const char rgb[3] = {char((p >> 16) & 0xFF), char((p >> 8) & 0xFF), char(p & 0xFF)};
        out.write(rgb, 3);
    }
    return bool(out);
}

vdos::StereoView ViewOf(const char* name) {
    if (name && std::strcmp(name, "pair") == 0) {
        return vdos::StereoView::SideBySide;
    }
    if (name && std::strcmp(name, "anaglyph") == 0) {
        return vdos::StereoView::Anaglyph;
    }
    return vdos::StereoView::LeftEye;
}

} // namespace

int main(int argc, char** argv) {
    const char* id = argc > 1 ? argv[1] : "VESA2_640x480";
    vdos::Config config;
    config.title = "K.U.V. test card";
    config.video.stereoBios = true;
    config.video.simulEyes = true;
    config.video.lineGlasses = true;
    config.video.stereoView = ViewOf(argc > 3 ? argv[3] : nullptr);
    vdos::Boot(config);
    if (vdos::Headless()) {
        std::printf("testcard: no display\n");
        return 1;
    }
    static const DosVideoServices services = Services();
    DosVideo_SetServices(&services);
    FS_Init();
    V_Init();
    int mode = V_FindModeByID(id);
    if (mode < 0 || !V_SetVideoMode(mode)) {
        std::printf("testcard: mode %s cannot be set\n", id);
        return 1;
    }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; i++) {
        palette[size_t(i) * 3] = uint8_t(i);
        palette[size_t(i) * 3 + 1] = uint8_t((i * 3) & 0xFF);
        palette[size_t(i) * 3 + 2] = uint8_t(255 - i);
    }
    V_SetPalBytes(std::span<const uint8_t, 768>(palette.data(), 768));
    int bytes = 0;
    V_GetVideoModeInfo(mode, &g_width, &g_height, &bytes);
    std::vector<uint8_t> screen(static_cast<size_t>(bytes));
    g_camera.screen = screen.data();
    if (V_Record(mode).stereo) {
        V_CameraShow(&g_camera);
    } else {
        DrawCard(screen.data(), g_width, g_height, 0);
        V_PutScr(screen.data());
    }
    if (argc > 2 && !WritePpm(argv[2])) {
        std::printf("testcard: %s not written\n", argv[2]);
        return 1;
    }
    std::printf("testcard: %s %dx%d ready\n", id, g_width, g_height);
    std::fflush(stdout);
    uint32_t start = vdos::MsCount();
    while (!vdos::QuitRequested() && vdos::MsCount() - start < 60000) {
        vdos::Idle();
    }
    bool closed = vdos::QuitRequested();
    std::printf("testcard: %s\n", closed ? "closed" : "timed out");
    V_TextMode();
    V_Done();
    FS_Done();
    vdos::Shutdown();
    return closed ? 0 : 1;
}
