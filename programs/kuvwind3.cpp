// KuvWinD3: the game drawing through the GL subset, in a topmost pop-up window.
#include "glwrap/glwindow.h"
#include "platform/directx/ddrawctl.h"
#include "platform/winmain/winentry.h"
#include "shell/win/winmain.h"

namespace {

// The settled drawing threads reach the device before any stand-in object exists.
void ConnectSubset() {
    DXConfig config = DX_Config();
    config.rasterThreads = uint32_t(RasterThreads);
    DX_Configure(config);
    GLW_ShowInWindows(Main_Window);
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
