// The program entry: single instance, window, argument list, window size, tick timer,
// rendering context and the game thread; the window procedure; StopGL.
#include "shell/win/winmain.h"

#include "base/error.h"
#include "base/files.h"
#include "base/timerwin.h"
#include "shell/shared/cdmusic.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/inputdev.h"
#include "shell/shared/sfxclient.h"

#include "platform/sys/clock.h"
#include "platform/sys/exitguard.h"
#include "platform/sys/sysfile.h"
#include "platform/win32/msgbox.h"
#include "platform/win32/trace.h"

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {
HINSTANCE g_instance = nullptr;
HDC g_dc = nullptr;
HGLRC g_rc = nullptr;
HANDLE g_gameThread = nullptr;
std::thread::id MainWndThread;
int g_destroyed = 0;
std::atomic<int> g_gameEnded{0};
// The game has saved what its end saves (its main routine returned).
std::atomic<int> g_gameSaved{0};
const WinStartVariant* g_variant = nullptr;
ArgList g_args{0, nullptr};

constexpr const char* kClassName = "KUV_WGClass";
constexpr const char* kErrorTitle = "K.U.V. Error";
// The program's exit status when it cannot start: no sound library, no display, no window, timer,
// rendering context or game thread. A second copy refused by the lock is no failure: it ends with 0.
constexpr int kStatusStartFailed = 1;

void ReleaseForReport() {
    if (std::this_thread::get_id() == MainWndThread) {
        StopGL();
    } else if (MainWnd) {
        SendMessageA(MainWnd, WM_KUV_STOPGL, 0, 0);
    }
}

// The GL context on the window, then the size the display really granted (the viewport, or the
// window's rectangle when GL cannot tell), which the renderer lays its view out by, and the GL
// state the renderer takes for granted. 1 on success.
int StartGL() {
    g_dc = GetDC(MainWnd);
    if (!bSetupPixelFormat(g_dc)) {
        return 0;
    }
    g_rc = wglCreateContext(g_dc);
    if (!g_rc) {
        MessageBoxA(nullptr, "wglCreateContext failed", kErrorTitle, MB_OK);
        return 0;
    }
    if (!wglMakeCurrent(g_dc, g_rc)) {
        StopGL();
        MessageBoxA(nullptr, "wglMakeCurrent failed", kErrorTitle, MB_OK);
        return 0;
    }
    glGetError();
    GLfloat viewport[4] = {0, 0, 0, 0};
    glGetFloatv(GL_VIEWPORT, viewport);
    if (glGetError() == GL_NO_ERROR) {
        WindowWidth = int(viewport[2]);
        WindowHeight = int(viewport[3]);
    } else {
        RECT r;
        GetWindowRect(MainWnd, &r);
        WindowWidth = r.right - r.left;
        WindowHeight = r.bottom - r.top;
    }
    SetWindowPos(MainWnd, nullptr, 0, 0, WindowWidth, WindowHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glViewport(0, 0, WindowWidth, WindowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glu_Perspective(68.0, double(WindowWidth) / double(WindowHeight > 0 ? WindowHeight : 1), 0.25, 117.76);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (g_variant->ContextReady) {
        g_variant->ContextReady();
    }
    GLReady = 1;
    wglMakeCurrent(g_dc, nullptr);
    return 1;
}

// How long the game may take to end after its display went away before the program ends without
// it: the game's thread may have been caught waiting in a call to the window system that is gone.
constexpr std::chrono::seconds kLostDisplayEndLimit{5};

void EndWithoutTheGame() {
    std::this_thread::sleep_for(kLostDisplayEndLimit);
    std::fprintf(stderr,
                 "the game did not end within %lld seconds of the loss: its settings are saved without it\n",
                 static_cast<long long>(kLostDisplayEndLimit.count()));
    GameLoop_SaveSettings();
    Sys_Exit(1);
}

// The display went away under the game (Win32_OnDisplayLost). Found by the window thread: the game
// ends as a closed window ends it, saving what it saves, without drawing again (the system's GL
// would ask the window system), and Main_Func then ends the program with status 1; a game caught in
// a call to the window system meanwhile is ended without it. Found by another thread, inside a call
// that cannot be let fail (the system's GL showing a frame): the settings are saved there. A game
// that has saved already leaves nothing to wait for: the program ends at once, also while its end
// lets the window system go (the window's destruction waits for the server's word, and the X
// library's wait would look at the lost connection for good once this handler returned), and
// without exit()'s teardown of the libraries, which could ask the display this call holds.
void EndForLostDisplay(int windowThread) {
    if (g_gameSaved.load()) {
        Sys_GuardExit(true);
        Sys_Exit(1);
    }
    if (!windowThread) {
        GameLoop_SaveSettings();
        Sys_Exit(1);
    }
    GLReady = 0;
    CloseRequested = 1;
    Sys_Wake();
    std::thread(EndWithoutTheGame).detach();
}

// A start that cannot go on: the line that says why (null when the call that failed said it), the
// tick timer stopped if it ran, and the status of a failed start.
int StartFailed(const char* cause) {
    if (cause != nullptr) {
        std::fprintf(stderr, "%s; the game does not start\n", cause);
    }
    TimerWin_End();
    return kStatusStartFailed;
}

int RunMessageLoop() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        CD_OnWndProc(msg.message, msg.wParam, msg.lParam);
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    RestoreMouseHandler();
    return int(msg.wParam);
}
} // namespace

int bSetupPixelFormat(HDC dc) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = BYTE(ColorDepth);
    pfd.cDepthBits = 16;
    int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0) {
        MessageBoxA(nullptr, "3D hardware NOT found.", kErrorTitle, MB_OK);
        return 0;
    }
    if (pfd.dwFlags & PFD_NEED_PALETTE) {
        MessageBoxA(nullptr, "Needs palette", "Error", MB_OK);
        return 0;
    }
    if (!SetPixelFormat(dc, format, &pfd)) {
        MessageBoxA(nullptr, "SetPixelFormat failed", kErrorTitle, MB_OK);
        return 0;
    }
    if (DescribePixelFormat(dc, format, sizeof pfd, &pfd)) {
        ColorDepth = pfd.cColorBits;
    }
    return 1;
}

void glu_Perspective(double fovy, double aspect, double zNear, double zFar) {
    double h = zNear * std::tan(fovy * 3.1415926535 / 360);
    double w = h * aspect;
    glFrustum(-w, w, -h, h, zNear, zFar);
}

void StopGL() {
    GLReady = 0;
    if (g_variant && g_variant->StopDisplay) {
        g_variant->StopDisplay();
    }
    if (g_dc) {
        ReleaseDC(MainWnd, g_dc);
    }
    wglMakeCurrent(nullptr, nullptr);
    if (g_rc) {
        wglDeleteContext(g_rc);
    }
    g_dc = nullptr;
    g_rc = nullptr;
}

DWORD Main_Func(void*) {
    wglMakeCurrent(GetDC(MainWnd), g_rc);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    main_win(g_args.argc, g_args.argv);
    g_gameSaved = 1;
    if (Win32_DisplayLost()) {
        // the window system went away: nothing is left to stop there, and the status says why
        Sys_Exit(1);
    }
    // the game has ended in order: the window thread stops the rest and returns from main
    Sys_GuardExit(false);
    // the context is let go here so that the window thread can delete it safely
    wglMakeCurrent(nullptr, nullptr);
    g_gameEnded = 1;
    PostMessageA(MainWnd, WM_CLOSE, 0, 0);
    return 0;
}

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // a close from the window system while the game runs: the game quits in order
        if (g_gameThread && !g_gameEnded.load()) {
            CloseRequested = 1;
            return 0;
        }
        break;
    case WM_DESTROY:
        if (!g_destroyed) {
            g_destroyed = 1;
            TimerWin_End();
            if (g_gameThread) {
                CloseHandle(g_gameThread);
                g_gameThread = nullptr;
            }
            StopGL();
            PostQuitMessage(0);
        }
        break;
    case WM_ACTIVATE:
        WindowActive = wParam != 0;
        MouseWin_SyncAcquire();
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        break;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        SetCursor(nullptr);
        return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
        KeybWin_Msg(lParam, message == WM_KEYDOWN);
        return 1;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        KeybWin_Msg(lParam, message == WM_SYSKEYDOWN);
        break;
    case WM_SYSCOMMAND: {
        LRESULT r = DefWindowProcA(window, message, wParam, lParam);
        if (IsWindow(window)) {
            MouseWin_SyncAcquire();
        }
        return r;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        if (WindowActive.load()) {
            MouseWin_Msg(message);
        }
        return 1;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        WindowActive = 0;
        MouseWin_SyncAcquire();
        break;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
        WindowActive = GetActiveWindow() == window && !IsIconic(window);
        PostMessageA(window, WM_KUV_SYNCMOUSE, 0, 0);
        break;
    case WM_KUV_STOPGL:
        StopGL();
        return 0;
    case WM_KUV_SYNCMOUSE:
        MouseWin_SyncAcquire();
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int Win_Start(const WinStartVariant& variant, HINSTANCE instance, char* commandLine) {
    g_variant = &variant;
    g_instance = instance;
    MainWndThread = std::this_thread::get_id();
    // The sound library is bound before anything else starts, as the system binds a linked library:
    // without it the program does not start.
    if (!Sound_LinkSfx()) {
        return kStatusStartFailed;
    }
    g_args = BuildArgList(commandLine);
    CommandLine_SetOwnOptions(variant.options);
    if (!GameLoop_Announce(g_args.argc, g_args.argv)) {
        return CommandLine_ExitStatus();
    }
    // Without a display the game does not start, unless it was asked to run without a window: nobody
    // could see it or give it a key. Before the lock, so that such a start leaves nothing in the folder.
    if (const char* why = Win32_NoDisplay()) {
        return StartFailed(why);
    }
    // The folder is made current before the single-instance lock, which lies in it beside the data.
    char folder[256];
    GetModuleFileNameA(instance, folder, sizeof folder);
    const char* startedFrom = ".";
    if (char* slash = std::strrchr(folder, '\\'); slash && slash != folder) {
        *slash = 0;
        startedFrom = folder;
    }
    const std::string programFolder = FS_ChooseProgramFolder(startedFrom, Sys_ProgramFolder().c_str());
    SetCurrentDirectoryA(programFolder.c_str());
    if (!FS_LockProgramFolder()) {
        return 0;
    }
    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "101");
    wc.lpszClassName = kClassName;
    if (!RegisterClassA(&wc)) {
        return StartFailed("the window class cannot be registered");
    }
    std::string ini = programFolder + "\\" + variant.iniName;
    const WindowAsk asked = AskWindowSize(g_args.argc, g_args.argv, ini.c_str(), variant.iniName);
    std::fputs(asked.notes.c_str(), stderr);
    SettleWindowSize(asked, &WindowWidth, &WindowHeight, &ColorDepth);
    if (variant.mostRasterThreads > 0) {
        const RasterThreadsAsk threads = SettleRasterThreads(g_args.argc, g_args.argv, ini.c_str(),
                                                             variant.iniName, variant.mostRasterThreads);
        std::fputs(threads.notes.c_str(), stderr);
        RasterThreads = threads.threads;
    }
    if (variant.BeforeWindow) {
        variant.BeforeWindow();
    }
    int w = variant.screenSized ? GetSystemMetrics(SM_CXSCREEN) : WindowWidth;
    int h = variant.screenSized ? GetSystemMetrics(SM_CYSCREEN) : WindowHeight;
    MainWnd = CreateWindowExA(variant.exStyle, kClassName, variant.title, variant.style, 0, 0, w, h, nullptr,
                              nullptr, instance, nullptr);
    if (!MainWnd) {
        // the window system said why
        return StartFailed(nullptr);
    }
    if (variant.screenSized) {
        SetWindowPos(MainWnd, nullptr, 0, 0, WindowWidth, WindowHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    }
    WindowActive = 1;
    ShowWindow(MainWnd, SW_SHOW);
    UpdateWindow(MainWnd);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    ControlWin_InitLock();
    if (!TimerWin_Begin()) {
        return StartFailed("the tick timer cannot start");
    }
    Error_SetReleaseHook(ReleaseForReport);
    if (!StartGL()) {
        // its message said why
        return StartFailed(nullptr);
    }
    // the size granted may not be the one asked for: the player hears of it
    if (const std::string note = WindowSizeNote(asked, WindowWidth, WindowHeight, ColorDepth);
        !note.empty()) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    Win32_Trace("window: %dx%d at %d bits", WindowWidth, WindowHeight, ColorDepth);
    if (variant.AfterGLSetup) {
        variant.AfterGLSetup();
    }
    DWORD id = 0;
    // from here a library's exit() (the X library's when the display goes away) must not tear the
    // statics down under the game thread
    Sys_GuardExit(true);
    // a display that goes away from now on ends the game in order
    Win32_OnDisplayLost(EndForLostDisplay);
    g_gameThread = CreateThread(nullptr, 0, Main_Func, nullptr, 0, &id);
    if (!g_gameThread) {
        Sys_GuardExit(false);
        return StartFailed("the game's thread cannot start");
    }
    return RunMessageLoop();
}
