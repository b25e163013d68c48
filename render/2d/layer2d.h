// The 2D layer: the table of drawing operations with its accelerated and software back ends, the
// 2D screen size, the front ends that menus and overlays call, and the soul image.
#pragma once
#include <array>
#include <cstdint>

// The 64 x 64 soul image, read at start from "Soul.pip": translucent-sprite codes, 0 transparent.
extern std::array<uint8_t, 4096> SoulImage;

// The nine operations. buf is the destination picture (width x height palette indices, rows top
// first); the accelerated back end draws onto the frame and ignores it.
struct _2D_FuncTable {
    void (*DrawLineOp)(uint8_t* buf, int x1, int y1, int x2, int y2, int colour);
    void (*DrawLineTr)(uint8_t* buf, int x1, int y1, int x2, int y2, int level, int tint);
    void (*DrawBarOp)(uint8_t* buf, int x, int y, int w, int h, int colour);
    void (*DrawBarTr)(uint8_t* buf, int x, int y, int w, int h, int level, int fillTint, int topLeftTint,
                      int bottomRightTint);
    void (*DrawImageOfSoul)(uint8_t* buf);
    // The text operations belong to the fonts, which install them with their back ends.
    void (*ShowText)(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2);
    void (*ShowNSameChars)(uint8_t* buf, int x, int y, int code, int n, int level, int c1, int c2);
    void (*ShowTextGrid)(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2);
    void (*ShowTextTransluSpec)(uint8_t* buf, int x, int y, const char* text, const int32_t* spec);
};
static_assert(sizeof(_2D_FuncTable) == 9 * sizeof(void*), "nine operation slots");

void _2D_SetFuncs(const _2D_FuncTable& table);
void _2D_GetFuncs(_2D_FuncTable& dst);
void _2D_SetFuncs_GL();
void _2D_SetFuncs_Soft();
void _2D_SetScrSize(int w, int h);
void _2D_GetScrSize(int& w, int& h);
// The soul image's size on the 2D screen.
int _2D_SoulHeight();
int _2D_SoulWidth();

// Front ends.
void DrawLineOp(uint8_t* buf, int x1, int y1, int x2, int y2, int colour);
void DrawLineHOp(uint8_t* buf, int x, int y, int len, int colour);
void DrawLineVOp(uint8_t* buf, int x, int y, int len, int colour);
void DrawLineTr(uint8_t* buf, int x1, int y1, int x2, int y2, int level, int tint);
void DrawLineHTr(uint8_t* buf, int x, int y, int len, int level, int tint);
void DrawLineVTr(uint8_t* buf, int x, int y, int len, int level, int tint);
void DrawBar(uint8_t* buf, int x, int y, int w, int h, int colour);
void DrawTranslBar(uint8_t* buf, int x, int y, int w, int h, int level, int fillTint, int topLeftTint,
                   int bottomRightTint);
void DrawBox(uint8_t* buf, int x, int y, int w, int h, int colour);
void DrawTranslBorder(uint8_t* buf, int x, int y, int w, int h, int level, int tintA, int tintB);
void DrawImageOfSoul(uint8_t* buf);

// Back ends, open for the fonts and for tests that compare them.
void Soft_DrawLineOp(uint8_t* buf, int x1, int y1, int x2, int y2, int colour);
void Soft_DrawLineTr(uint8_t* buf, int x1, int y1, int x2, int y2, int level, int tint);
void Soft_DrawBarOp(uint8_t* buf, int x, int y, int w, int h, int colour);
void Soft_DrawBarTr(uint8_t* buf, int x, int y, int w, int h, int level, int fillTint, int topLeftTint,
                    int bottomRightTint);
void Soft_DrawImageOfSoul(uint8_t* buf);
void GL_DrawLineOp(uint8_t* buf, int x1, int y1, int x2, int y2, int colour);
void GL_DrawLineTr(uint8_t* buf, int x1, int y1, int x2, int y2, int level, int tint);
void GL_DrawBarOp(uint8_t* buf, int x, int y, int w, int h, int colour);
void GL_DrawBarTr(uint8_t* buf, int x, int y, int w, int h, int level, int fillTint, int topLeftTint,
                  int bottomRightTint);
void GL_DrawImageOfSoul(uint8_t* buf);
