// The SimulEyes VR SDK stand-in: a driver that loads only when the machine has the glasses,
// its settings record, the stereo display mode over VGA mode 13h, and two eye pictures copied
// to hidden pages and shown together.
#include "platform/vdos/simuleyes.h"

#include "platform/vdos/vdosint.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vdos {
namespace {

constexpr size_t kEyeBytes = size_t(SVR_WIDTH) * SVR_HEIGHT;
using EyePicture = std::array<uint8_t, kEyeBytes>;

struct Glasses {
    bool present = false;
    bool open = false;
    bool stereoMode = false; // display mode 20 in force
    bool stereoOn = false;
    SvrSettings settings{};
    std::array<EyePicture, 2> hidden{};
    std::array<EyePicture, 2> shown{};
};
Glasses g_svr;

} // namespace

void SimulEyesReset(bool present) {
    g_svr = Glasses{};
    g_svr.present = present;
}

bool SimulEyesEyes(Scanout* out) {
    // A BIOS mode set by anyone else ends the glasses' display.
    if (!g_svr.open || !g_svr.stereoMode || !g_svr.stereoOn || Adapter().bios != 0x13) {
        return false;
    }
    out->width = SVR_WIDTH;
    out->height = SVR_HEIGHT;
    out->pitch = SVR_WIDTH;
    out->pixels = g_svr.shown[0].data();
    out->eyeWidth = SVR_WIDTH;
    out->eyeHeight = SVR_HEIGHT;
    out->eyePitch = SVR_WIDTH;
    out->eye = {g_svr.shown[0].data(), g_svr.shown[1].data()};
    return true;
}

int Svr_Open() {
    WatchCall();
    g_svr.open = g_svr.present;
    return g_svr.open ? 1 : 0;
}

void Svr_Close() {
    WatchCall();
    g_svr.open = false;
    g_svr.stereoMode = false;
    g_svr.stereoOn = false;
}

int Svr_ReadSettings(SvrSettings* settings) {
    WatchCall();
    if (!g_svr.open || !settings) {
        return 0;
    }
    *settings = g_svr.settings;
    return 1;
}

int Svr_WriteSettings(const SvrSettings* settings) {
    WatchCall();
    if (!g_svr.open || !settings) {
        return 0;
    }
    g_svr.settings = *settings;
    return 1;
}

int Svr_SetDisplayMode(int mode) {
    WatchCall();
    if (!g_svr.open || (mode != SVR_MODE_STEREO && mode != SVR_MODE_VGA)) {
        return 0;
    }
    VgaSetMode(0x13, true);
    g_svr.stereoMode = mode == SVR_MODE_STEREO;
    g_svr.stereoOn = false;
    return 1;
}

void Svr_Setup(int) {
    WatchCall();
}

void Svr_StereoEnable(int on) {
    WatchCall();
    if (g_svr.open && g_svr.stereoMode) {
        g_svr.stereoOn = on != 0;
    }
}

int Svr_StereoState() {
    WatchCall();
    return g_svr.open && g_svr.stereoMode && g_svr.stereoOn ? 1 : 0;
}

void Svr_PageClear() {
    WatchCall();
    for (EyePicture& p : g_svr.hidden) {
        p.fill(0);
    }
}

void Svr_PageShow(int) {
    WatchCall();
    g_svr.shown = g_svr.hidden;
}

void Svr_ImageCopy(int eye, int x, int y, int width, int height, const uint8_t* buffer) {
    WatchCall();
    if (!g_svr.open || !buffer || eye < 0 || eye > 1 || width <= 0 || height <= 0) {
        return;
    }
    // Only the part that lands on the page is copied; the source rows stay width apart.
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + width, SVR_WIDTH), y1 = std::min(y + height, SVR_HEIGHT);
    for (int row = y0; row < y1 && x0 < x1; row++) {
        const uint8_t* src = buffer + size_t(row - y) * size_t(width) + size_t(x0 - x);
        std::memcpy(g_svr.hidden[size_t(eye)].data() + size_t(row) * SVR_WIDTH + size_t(x0), src,
                    size_t(x1 - x0));
    }
}

} // namespace vdos
