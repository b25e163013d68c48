// KuvWinD3: the game drawing through the GL subset, in a topmost pop-up window.
#include "glwrap/wgl.h"
#include "platform/directx/ddrawctl.h"
#include "platform/win32/winentry.h"
#include "shell/winmain.h"

#include <vector>

namespace {

// The subset asks the window system through these: the window of a DC and its size.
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

// A flipped frame of the Direct3D stand-in goes to the program's window as 0x00RRGGBB pixels.
void PresentToWindow(const DXFrame& frame) {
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
    Win32_PresentFrame(Main_Window(), rgb.data(), int(frame.width), int(frame.height));
}

void ConnectSubset() {
    GLW_SetWindowServices(&kWindowServices);
    DX_SetPresentHook(PresentToWindow);
}

const WinStartVariant kVariant = {
    .title = "K.U.V. D3D",
    .iniName = "KuvWinD3.INI",
    .exStyle = WS_EX_TOPMOST,
    .style = WS_POPUP,
    .screenSized = true,
    .BeforeWindow = ConnectSubset,
    .ContextReady = nullptr,
    .AfterGLSetup = nullptr,
    .StopDisplay = nullptr,
};

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE, char* commandLine, int) {
    return Win_Start(kVariant, instance, commandLine);
}
