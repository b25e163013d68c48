// The briefing screens shown before a campaign mission: a framed text with inline pictures, drawn in
// software into a picture of a stored screen size, scrolled by the keys and enlarged to the screen.
#pragma once
#include "render/shared/palette.h"

#include <array>
#include <cstdint>

// One screen part: its place on the stored screen and its pixels in the pool.
struct BriefPart {
    int32_t x, y, width, height;
    const uint8_t* pixels;
};

// The parts, in the order of their files.
enum : int {
    BR_FRAME,
    BR_UP_ON,
    BR_UP_OFF,
    BR_UP_NO,
    BR_DOWN_ON,
    BR_DOWN_OFF,
    BR_DOWN_NO,
    BR_HELP,
    BR_PARTS,
};

inline constexpr int BRIEF_POOL = 524288;
inline constexpr int BRIEF_CANVAS = 524288;
inline constexpr int BRIEF_TEXT_MAX = 102400;

struct BriefState {
    int32_t pw, ph, sx, sy;               // stored screen size and whole enlargement factors
    std::array<BriefPart, BR_PARTS> part; // the frame's record covers the whole stored screen
    int32_t winX, winY, winWidth, winHeight;
    int32_t canvasRows;
    int32_t margin, nextPictureRow, lineHeight, lastRow;
    int32_t contentHeight;
    int32_t position; // first canvas row shown
    int32_t keyState; // scroll key of the last frame, -1 none
    uint32_t keyTick;
    Palette palette;
};
extern BriefState Brief;
// The stored screen image, the canvas and the darkening tables.
uint8_t* Brief_Image();
uint8_t* Brief_Canvas();
const uint8_t* Brief_DarkTable(int k);

// Shows the mission's briefing: 1 to play the mission, 0 when the player leaves with Escape.
int Brief_Main(const char* mission);
// The briefing up to its first frame (parts, text, palette, tables), the 2D functions switched to
// software; Brief_Finish puts them back.
void Brief_Prepare(const char* mission);
void Brief_Finish();

void Brief_AddSpecPict(const char* name, int isFrame, BriefPart* record, int* poolPosition, int* poolLeft);
void Scrl_PutWord(int x, int row, const char* word, int length, int highlight);
void Scrl_PutPict(int row, const char* name);
// 0 go on, 1 Enter, 2 Escape.
int Brief_ProcessKeys();
// 1 when the position changed.
int Brief_Scroll(int delta);
void Brief_Show();
void Brief_SetSPic(const BriefPart* record);
void Brief_DarkenRow(uint8_t* pixels, int count, int level);
void Brief_DarkenData(uint8_t* pixels, int count, int level, int step);
