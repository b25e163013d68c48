// KuvWinD3: the game drawing through the GL subset, in a topmost pop-up window.
#include "glwrap/glwindow.h"
#include "platform/directx/ddrawctl.h"
#include "platform/winmain/winentry.h"
#include "shell/win/winmain.h"

#include <array>

namespace {

// The settled drawing threads reach the device before any stand-in object exists.
void ConnectSubset() {
    DXConfig config = DX_Config();
    config.rasterThreads = uint32_t(RasterThreads);
    DX_Configure(config);
    GLW_ShowInWindows(Main_Window);
}

// The window and the drawing threads: the software rasteriser's threads are this program's alone.
constexpr std::array<const char*, 2> kOptions = {
    kWindowOptionUsage,
    "  -THREADS <n>              Number of drawing threads\n",
};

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
    .options = kOptions,
    .mostRasterThreads = int(DX_MOST_RASTER_THREADS),
};

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE, char* commandLine, int) {
    return Win_Start(kVariant, instance, commandLine);
}
