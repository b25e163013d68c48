// The GL subset in a window of the window stand-in.
#include "glwrap/glwindow.h"

#include "platform/directx/ddrawctl.h"
#include "platform/win32/winuser.h"

#include <atomic>
#include <vector>

namespace {

std::atomic<HWND (*)()> g_windowOf{nullptr};

bool WindowSize(HWND window, int32_t* width, int32_t* height) {
    RECT r{};
    if (!GetWindowRect(window, &r)) {
        return false;
    }
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return true;
}

void SetWindowSize(HWND window, int32_t width, int32_t height) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
}

const GLWindowServices kWindowServices = {
    .windowFromDC = WindowFromDC,
    .getWindowSize = WindowSize,
    .setWindowSize = SetWindowSize,
    .setLastError = SetLastError,
};

// A flipped frame goes to the window as 0x00RRGGBB pixels; 5-6-5 channels are widened to 8 bits.
void PresentToWindow(const DXFrame& frame) {
    HWND (*windowOf)() = g_windowOf.load();
    if (!windowOf) {
        return;
    }
    static std::vector<uint32_t> rgb;
    rgb.resize(size_t(frame.width) * frame.height);
    for (uint32_t y = 0; y < frame.height; y++) {
        const uint8_t* row = frame.pixels + ptrdiff_t(y) * frame.pitch;
        uint32_t* out = &rgb[size_t(y) * frame.width];
        for (uint32_t x = 0; x < frame.width; x++) {
            if (frame.bits == 32) {
                out[x] = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
                continue;
            }
            uint16_t p = reinterpret_cast<const uint16_t*>(row)[x];
            uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            out[x] = ((r * 255 / 31) << 16) | ((g * 255 / 63) << 8) | (b * 255 / 31);
        }
    }
    Win32_PresentFrame(windowOf(), rgb.data(), int(frame.width), int(frame.height));
}

} // namespace

void GLW_ShowInWindows(HWND (*windowOf)()) {
    g_windowOf.store(windowOf);
    GLW_SetWindowServices(windowOf ? &kWindowServices : nullptr);
    DX_SetPresentHook(windowOf ? PresentToWindow : nullptr);
}
