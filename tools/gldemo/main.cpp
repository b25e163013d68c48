// gldemo [frames] [output.ppm]: draws the demo scene and writes the last frame, as read back with
// glReadPixels, to a PPM image. Headless it only writes the image; with a display it draws into a
// window at about 50 frames a second, then keeps the last frame on show until the window is closed.
#include "tools/gldemo/gldemo.h"

#include "glwrap/glwindow.h"
#include "platform/winmain/winentry.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr const char* kTitle = "K.U.V. GL demo";

HWND g_window = nullptr;
std::atomic<bool> g_closing{false};

HWND DemoWindow() {
    return g_window;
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
    GLW_ShowInWindows(DemoWindow);
    std::thread drawing(DrawInWindow, job);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    g_closing = true;
    drawing.join();
    GLW_ShowInWindows(nullptr);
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
