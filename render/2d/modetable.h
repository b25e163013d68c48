// The video-mode table: title, comment and mode lines, the current mode and its operations, the
// palette last handed to it, and the one window-sized mode that gives pictures to the renderer.
#pragma once
#include "render/shared/palette.h"

#include <array>
#include <cstdint>

// The Windows builds' mode records, their operations and count, and the routines whose DOS forms
// differ carry the build's name: the DOS builds, which compile these declarations too, have records
// and routines of their own (dos/videomodes.h). The routines that both builds call alike keep one
// name and one signature.
inline constexpr int WIN_VIDEO_MODES_MAX = 80;

// The operations of a mode; the rest of the program draws through the current mode's.
struct WinVideoModeOps {
    int (*SetMode)();                       // non-zero on success
    void (*CloseMode)();                    // before another mode is set
    void (*SetPal)(const Palette& palette); // the 768-byte palette
    void (*ClearBlack)();                   // the screen to black
    void (*PutScr)(const uint8_t* picture); // an 8-bit picture of width x height, may be null
    void (*CameraShow)(int eye);            // one frame of the game's view
};

struct WinVideoMode {
    char ID[16];           // "" title line, "!..." comment line, else the mode's identifier
    char name[32];         // the menu text
    const char* help;      // the help text shown with the mode (the mode texts file keeps it)
    int32_t configMenu;    // the menu that configures the mode, 0 none
    int32_t width, height; // pixels
    int32_t bufferSize;    // bytes of the 8-bit screen buffer
    WinVideoModeOps ops;
};

// The window the mode fills: width, height and colour depth as the window set-up reports them.
struct VideoWindow {
    int32_t width = 640;
    int32_t height = 480;
    int32_t depth = 16;
};
extern VideoWindow V_Window;

// The palette last given to the current mode (the black palette included).
extern Palette V_LastPal;

WinVideoMode* AddAWinVideoMode();
int V_GetNVideoModes();
// 0 title line, 1 comment line, 2 mode.
int V_GetModeType(int m);
int V_MenuToConfigureMode(int m);
// The outputs may be null.
void V_GetVideoModeInfo(int m, int* width, int* height, int* bufferSize);
const char* V_GetVideoModeName(int m, int* type);
const char* V_GetVideoModeID(int m);
const char* V_GetVideoModeHelp(int m);
// The first mode whose identifier equals id (case of A..Z ignored), -1 for none.
int V_FindModeByID(const char* id);
// 1 set (or already current), 0 the mode's set operation failed.
int V_SetVideoMode(int m);
int V_GetCurrentMode();
void V_SetPal(const Palette& palette);
// All black but entry 255, which is white.
void V_SetBlackPal();
void V_ClearScrBlack();
// The whole screen buffer (the DOS builds' stereo modes may write into it).
void V_PutScr(uint8_t* picture);
void V_WinCameraShow(int eye);
void V_Init();
// The title line "Direct3D" and the mode of the window's size (V_Init, once the texts are read).
void V_AddWindowMode(const char* help);
// Forgets every mode and the current one (program end, tests).
void V_Done();
void V_TextMode();

// The window mode's bitmap header: 40 bytes of header, then 256 colour entries (B, G, R, 0).
inline constexpr int DIB_HEADER_BYTES = 40;
extern std::array<uint8_t, DIB_HEADER_BYTES + 256 * 4> V_DibHeader;
