// Windows, message queues, threads, locks, the module path, .INI values and the
// single-instance lock: the window-system calls the game's entry and input code make.
#pragma once
#include "platform/win32/wintypes.h"

#include <cstddef>
#include <vector>

struct InstanceRecord;
struct DeviceContextRecord;
struct ThreadRecord;
using HINSTANCE = InstanceRecord*;
using HDC = DeviceContextRecord*;
using HANDLE = void*;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HMENU = void*;
using ATOM = WORD;

struct POINT {
    LONG x;
    LONG y;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

// Messages.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_USER = 0x0400;

// Styles and flags.
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000u;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008u;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;

// Window classes and windows. A window belongs to the thread that created it: its
// messages are dispatched by that thread's GetMessageA loop.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND window, RECT* rect);
HWND GetActiveWindow();
BOOL IsIconic(HWND window);
int GetSystemMetrics(int index);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// The window a device context belongs to; null for an unknown one.
HWND WindowFromDC(HDC dc);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HICON LoadIconA(HINSTANCE instance, const char* name);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);
// The cursor in window coordinates (the window lies at the screen's origin).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// Messages.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the window procedure on the window's thread and waits for its result; 0 when the
// window is gone or its thread no longer reads messages.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Waits for the next message of this thread (the window thread also reads the window
// system's events meanwhile); 0 on WM_QUIT, else 1.
BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG* msg);
// Runs the window procedure, then wakes the sleepers of Sys_SleepUntilWoken: the game thread sees
// the message's effect (a key marked, a close asked for) without waiting for its next tick.
LRESULT DispatchMessageA(const MSG* msg);
// WM_CLOSE destroys the window; everything else gives 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Threads and locks.
using LPTHREAD_START_ROUTINE = DWORD (*)(void* param);
HANDLE CreateThread(void* attributes, std::size_t stackSize, LPTHREAD_START_ROUTINE start, void* param,
                    DWORD flags, DWORD* threadId);
// Waits for the thread to end and forgets it.
BOOL CloseHandle(HANDLE handle);
HANDLE GetCurrentThread();
BOOL SetThreadPriority(HANDLE thread, int priority);
struct CRITICAL_SECTION {
    void* lock; // the stand-in's re-entrant lock
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

// The program: its file name with '\' separators, the current folder, .INI values.
// The file name is the path the program was started by (set from main's argv[0]; a name
// without a folder is looked up in PATH), with symbolic links kept, so that a link beside the
// data makes that folder the program's; without it, the executable's own path.
void Win32_SetModulePath(const char* startedAs);
DWORD GetModuleFileNameA(HINSTANCE instance, char* buffer, DWORD size);
BOOL SetCurrentDirectoryA(const char* path);
UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName);
// The value as written, without the blanks around it (the default when the key is not there), cut
// to size - 1 characters; the number of characters copied.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName);
// A named mutex as a lock file in the current folder: the second holder of a name gets a
// handle too, and GetLastError reports ERROR_ALREADY_EXISTS.
HANDLE CreateMutexA(void* attributes, BOOL initialOwner, const char* name);
DWORD GetLastError();
void SetLastError(DWORD code);

// The stand-in's own services.
// 1 when windows appear on a display, 0 when the program runs headless or its display went away.
int Win32_HasDisplay();
// Why the program has no display although it did not ask to run without one (KUV_HEADLESS=1): the
// line that names the display tried; null when it has one or asked for none.
const char* Win32_NoDisplay();
// What the program does when its display goes away under it (an X display's server ended). From
// the loss on, the window system is not asked anything; the handler runs on the thread whose call
// found the loss. On the window thread (windowThread 1) it asks the program to end and returns: the
// window thread reads its messages on without the window system, and a call to it by any other
// thread waits for good. On another thread (0) that thread's call cannot be let fail: the handler
// ends the program (Sys_Exit), or the program ends with status 1 when it returns. Without a handler
// the program ends at once with status 1.
void Win32_OnDisplayLost(void (*handler)(int windowThread));
// 1 once the display went away.
int Win32_DisplayLost();
// Windows created from now on can carry an OpenGL context (the system's OpenGL build).
void Win32_UseOpenGLWindows(int on);
// A frame of 0x00RRGGBB pixels for the window; the window thread shows it on its next turn. A frame
// equal to the one before is not shown again (the window still shows it); FramesChanged counts the
// frames that were not.
void Win32_PresentFrame(HWND window, const uint32_t* pixels, int width, int height);
uint32_t Win32_FramesChanged(HWND window);
// For tests without a display: puts the rows of the window's frame that the window does not show yet
// on `shown` (a picture of the frame's size the caller keeps), as the window thread puts them on the
// window's surface, and counts them shown; 0 when the window had no new frame.
int Win32_TakeNewRows(HWND window, std::vector<uint32_t>& shown);
// 1 once after the window system lost what an OpenGL window showed (its frame must be drawn again
// even when nothing in it changed), else 0.
int Win32_FrameLost();
