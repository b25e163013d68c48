// The five bitmap fonts: the current font and pen, text measuring, the text front ends with their
// software and accelerated back ends, and the two layout engines (text blocks and the scroller).
#pragma once
#include <cstdint>
#include <span>

inline constexpr int FONT_COUNT = 5;
// Size of a software font record's fixed header: count, first, height, default width, the
// u32 offset-table location, baseline, spacing.
inline constexpr int FONT_HEADER = 10;

// The archive names of each font's software record and accelerated record.
const char* FontFileName(int n);
const char* GLFontFileName(int n);

// Installs font n from its two records after checking that every glyph's runs stay inside the
// record and inside the glyph's width; a bad record is fatal, naming the font.
void Fonts_Set(int n, std::span<const uint8_t> soft, std::span<const uint8_t> gl);
// Reads the five fonts from the archives.
void Fonts_Load();

void SelectFont(int n);
int CurrentFontNumber();
// Extra pixels after each glyph of the current font (reset by SelectFont).
void SetFontSpacing(int spacing);
int FontSpacing();
int WidthC(int code);
int WidthS(const char* text, int n = -1);
// The most of the first n characters whose WidthS is at most room (0 when not even one fits).
int WidthFitS(const char* text, int n, int room);
int WidthNSC(int code, int n);
int GetPosX();

// Front ends (the 2D layer's text slots).
void ShowText(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2);
void ShowNSameChars(uint8_t* buf, int x, int y, int code, int n, int level, int c1, int c2);
void ShowTextGrid(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2);
void ShowTextTransluSpec(uint8_t* buf, int x, int y, const char* text, const int32_t* spec);

// Software back end.
void Soft_ShowText(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2);
void Soft_ShowNSameChars(uint8_t* buf, int x, int y, int code, int n, int level, int c1, int c2);
void Soft_ShowTextGrid(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2);
void Soft_ShowTextTransluSpec(uint8_t* buf, int x, int y, const char* text, const int32_t* spec);
void Soft_FontSetColorsOpaque(int c1, int c2);
void Soft_FontSetColorsTranslu(int level, int c1, int c2);
void Soft_ShowC_Opaque(int g, int x, int y);
void Soft_ShowC_Translu(int g, int x, int y);
void Soft_ShowC_TransluGrid(int g, int x, int y);

// Accelerated back end.
void GL_InitFonts();
void GL_AckSelectFont();
void GL_ShowText(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2);
void GL_ShowNSameChars(uint8_t* buf, int x, int y, int code, int n, int level, int c1, int c2);
void GL_ShowTextGrid(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2);
void GL_ShowTextTransluSpec(uint8_t* buf, int x, int y, const char* text, const int32_t* spec);
void GL_FontSetColorsOpaque(int c1);
void GL_FontSetColorsTranslu(int level, int tint);
void GL_ShowC(int g, int x, int y);

// Layout: rows count in half lines. wordFn draws one word; pictureFn places one picture.
using TxtWordFn = void (*)(int x, int row, const char* word, int length, int highlight);
using TxtPictureFn = void (*)(int row, const char* name);
int TxtGab_Process(const char* text, int width, TxtWordFn wordFn);
int TxtGab_ComputeNRows(const char* text, int width);
void TxtGab_Put(const char* text, int width, TxtWordFn wordFn);
void Scroll_Process(const char* text, int width, TxtWordFn wordFn, TxtPictureFn pictureFn);
