// The video-mode registry of the DOS builds: the list of headings, notes and selectable modes
// built from what the machine offers, the current mode, and the drawing requests passed to the
// current mode's driver routines.
#pragma once
#include <array>
#include <cstdint>
#include <span>

inline constexpr int VIDEO_MODES_MAX = 80;
inline constexpr int VIDEO_ID_BYTES = 16;
inline constexpr int VIDEO_NAME_BYTES = 40;
inline constexpr int PALETTE_BYTES = 768;

// The kinds of list line (V_GetModeType).
enum : int {
    VMODE_HEADING = 0,
    VMODE_NOTE = 1,
    VMODE_SELECTABLE = 2,
};

// The camera the game draws with: its first member is the screen buffer, which the stereo
// camera shows point at each eye's picture in turn.
struct VideoCamera {
    uint8_t* screen;
};

using VideoPalette = std::span<const uint8_t, PALETTE_BYTES>;

// A mode's driver routines; they work on the current record.
struct VideoModeOps {
    // 1 when the mode is set, 0 when not.
    int (*Set)();
    // Before another mode is set (may be absent).
    void (*Close)();
    // 256 entries of R, G, B levels 0..255.
    void (*Palette)(VideoPalette palette);
    void (*Clear)();
    // The whole screen buffer (a 2D put of a stereo mode may copy its first picture over the second).
    void (*Put)(uint8_t* buffer);
    // count bytes of source to x, row of the screen (may be absent).
    void (*PutRows)(int x, int row, int count, const uint8_t* source);
    // Draws the game's view through the camera and puts it on the screen.
    void (*CameraShow)(VideoCamera* camera);
};

// A VGA register table of the unchained modes: Miscellaneous Output bits, then CRTC writes
// (index in the low byte, value in the high byte) ended by a zero word.
struct VgaRegTable {
    uint8_t misc;
    const uint16_t* crtc;
};

// One line of the list.
struct VideoMode {
    char ID[VIDEO_ID_BYTES];     // "" heading, "!" note, else the mode's ID
    char name[VIDEO_NAME_BYTES]; // the menu text
    const char* help;            // the line's help text (the video text file keeps it), or null
    int configScreen;            // menu screen of the mode's settings, 0 none
    int width, height;           // the picture in pixels
    int bufferRows;              // rows of the screen buffer (two pictures for line-interleaved stereo)
    int bufferBytes;             // width x buffer rows, rounded up to 16
    int lineWidth;               // unchained: screen line in pixels; VESA 2: bytes per scan line
    // VESA: the mode number; unchained: the scan-line repeat; VR helmet stereo: the list index
    // of the 640 x 480 mode it draws through; VR helmet mono: -1.
    int modeWord;
    const VgaRegTable* hTable; // unchained: the horizontal and vertical register tables
    const VgaRegTable* vTable;
    uint32_t windowBase; // VESA 1: the window's linear base, number, size and granularity
    int windowNumber;
    int windowSize;
    int granularity;
    int stereo; // 1 for the stereo form of a device mode
    VideoModeOps ops;
};

// Builds the list from the machine and the video text file; no mode current.
void V_Init();
// Forgets the list, the current mode and the driver state (the end; tests).
void V_Done();
// Appends a cleared record; the 81st is fatal.
VideoMode* AddAVideoMode();
int V_GetNVideoModes();
int V_GetModeType(int index);
const char* V_GetVideoModeName(int index, int* kind);
const char* V_GetVideoModeID(int index);
const char* V_GetVideoModeHelp(int index);
int V_MenuToConfigureMode(int index);
void V_GetVideoModeInfo(int index, int* width, int* height, int* bufferBytes);
// The first selectable mode whose ID equals the text ignoring case; -1 for none or "".
int V_FindModeByID(const char* id);
// 1 when the mode is (or already was) current; 0 when its set routine failed, and then the
// mode that was current before is set again when it can be.
int V_SetVideoMode(int index);
int V_GetCurrentMode();
void V_CloseMode();
void V_TextMode();
// The palette as the mode's driver takes it, 768 bytes (the game's palette records go through the
// shared V_SetPal, render/2d/modetable.h, which the DOS program gives in its own form).
void V_SetPalBytes(VideoPalette palette);
void V_ReSetPal();
void V_SetBlackPal();
void V_ClearScrBlack();
void V_PutScr(uint8_t* buffer);
void V_CameraShow(VideoCamera* camera);
// Runs routine(argument) in plain VGA mode 13h and sets the game's mode again: 1 when it could.
int V_RunInVGAMode(const char* argument, int (*routine)(const char* argument));

// For the drivers: the records, the current one, the mode-is-set flag and the last palette.
VideoMode& V_Record(int index);
VideoMode& V_CurrentRecord();
void V_MakeCurrent(int index); // -1: none
int V_ModeIsSet();
void V_MarkModeSet();
std::array<uint8_t, PALETTE_BYTES>& V_LastPalette();
