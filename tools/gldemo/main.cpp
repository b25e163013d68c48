// gldemo [frames] [output.ppm]: draws the demo scene and writes the last frame, as read back with
// glReadPixels, to a PPM image. Headless it only writes the image; with a display it draws into a
// window at about 50 frames a second, then keeps the last frame on show until the window is closed.
#include "tools/gldemo/gldemo.h"

#include "glwrap/wgl.h"
#include "platform/directx/ddrawctl.h"
#include "platform/win32/winentry.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr const char* kTitle = "K.U.V. GL demo";

HWND g_window = nullptr;
std::atomic<bool> g_closing{false};

// The subset asks the window system for the window of a DC and its size.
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

// A flipped frame goes to the window as 0x00RRGGBB pixels (the demo asks for 32-bit colour; a 5-6-5
// frame is widened the way the game's window does it).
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
    Win32_PresentFrame(g_window, rgb.data(), int(frame.width), int(frame.height));
}

LRESULT DemoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        g_closing = true;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

struct DrawJob {
    int32_t frames = 0;
    std::string path;
    int result = 1;
};

// The drawing thread: the scene's frames go to the window through the present hook; the last one
// is also read back and written, and stays on show.
void DrawInWindow(DrawJob* job) {
    GlDemoContext context;
    if (!GlDemo_Open(GetDC(g_window), &context)) {
        std::fprintf(stderr, "gldemo: no GL context\n");
        return;
    }
    for (int32_t f = 0; f < job->frames && !g_closing.load(); ++f) {
        GlDemo_DrawFrame(context, f);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    GlDemoFrame frame = g_closing.load() ? GlDemoFrame{} : GlDemo_ReadFrame(context);
    GlDemo_Close(&context);
    if (frame.rgb.empty()) {
        std::fprintf(stderr, "gldemo: the last frame was not read back\n");
        return;
    }
    if (!GlDemo_WritePpm(job->path, frame)) {
        std::fprintf(stderr, "gldemo: cannot write %s\n", job->path.c_str());
        return;
    }
    std::printf("gldemo: %d frames, %dx%d, written to %s; close the window to end\n", job->frames,
                frame.width, frame.height, job->path.c_str());
    std::fflush(stdout);
    job->result = 0;
}

int RunInWindow(HINSTANCE instance, DrawJob* job) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DemoWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = "KUV_GLDemo";
    if (!RegisterClassA(&wc)) {
        std::fprintf(stderr, "gldemo: cannot register the window class\n");
        return 1;
    }
    g_window = CreateWindowExA(0, wc.lpszClassName, kTitle, WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                               instance, nullptr);
    if (!g_window) {
        std::fprintf(stderr, "gldemo: cannot create the window\n");
        return 1;
    }
    ShowWindow(g_window, SW_SHOW);
    GLW_SetWindowServices(&kWindowServices);
    DX_SetPresentHook(PresentToWindow);
    std::thread drawing(DrawInWindow, job);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    g_closing = true;
    drawing.join();
    DX_SetPresentHook(nullptr);
    GLW_SetWindowServices(nullptr);
    return job->result;
}

int RunHeadless(const DrawJob& job) {
    GlDemoFrame frame = GlDemo_Run(kWidth, kHeight, job.frames);
    if (frame.rgb.empty()) {
        std::fprintf(stderr, "gldemo: no GL context\n");
        return 1;
    }
    if (!GlDemo_WritePpm(job.path, frame)) {
        std::fprintf(stderr, "gldemo: cannot write %s\n", job.path.c_str());
        return 1;
    }
    std::printf("gldemo: %d frames, %dx%d, written to %s\n", job.frames, frame.width, frame.height,
                job.path.c_str());
    return 0;
}

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE, char* commandLine, int) {
    std::istringstream words(commandLine ? commandLine : "");
    std::string framesText = "30";
    DrawJob job{.frames = 0, .path = "gldemo.ppm", .result = 1};
    words >> framesText >> job.path;
    char* end = nullptr;
    long frames = std::strtol(framesText.c_str(), &end, 10);
    if (*end != '\0' || frames < 1 || frames > 100000) {
        std::fprintf(stderr, "gldemo: frames must be 1 to 100000\n");
        return 2;
    }
    job.frames = int32_t(frames);
    return Win32_HasDisplay() ? RunInWindow(instance, &job) : RunHeadless(job);
}
