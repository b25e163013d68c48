// Colour lookup tables (coders): translucency, light, soot, Gouraud steps, fog ranges and palette conversion.
#pragma once
#include "render/shared/palette.h"

#include <array>
#include <cstdint>

using CoderRow = std::array<uint8_t, 256>;

inline constexpr int TRBW_ROWS = 256; // 16 levels x 16 tints
inline constexpr int TRSP_ROWS = 104;
inline constexpr int LT_ROWS = 64;
inline constexpr int SOOT_ROWS = 32;

// The palette every coder is built for; the colour cube is built for it too.
extern Palette CoderPalette;
// Row (level * 16 + tint): grey seen through glass of that level and tint.
extern std::array<CoderRow, TRBW_ROWS> TrBWCoder;
// Row = a translucent sprite's code, column = the colour already on the screen.
extern std::array<CoderRow, TRSP_ROWS> TrSpCoder;
extern std::array<CoderRow, LT_ROWS> LtCoder;
extern std::array<CoderRow, SOOT_ROWS> SootCoder;
// Entry (a, b): four steps of the ramp from b to a (GCoder[a][b][0] nearest 0.2 a + 0.8 b).
extern std::array<std::array<std::array<uint8_t, 4>, 256>, 256> GCoder;
extern int GCoderPending; // the refinement still runs
extern int GCoderNextRow;
extern CoderRow ConvertPal;

void Build_SetPalette(const Palette& palette);
void Build_TranslucencyBWCoder();
void Build_TranslucencySpriteCoder();
void Build_LightCoder(float fMin, float fMax);
void Build_SootCoder(float lightest, float darkest);
// The coarse fill of the Gouraud-step coder; Compute_GuroCoderStep_MorePrecisely refines a row a frame.
void Build_GuroCoderFast();
void Compute_GuroCoderStep_MorePrecisely();

// The depth codes 0..249 of a fog from start to end (fractions of the farthest depth).
void Compute_FogRanges(int& first, int& last, float start, float end, float power);

void BuildConvertPalette(const Palette& target, const Palette& source, int n);
void GetConvertPalette(uint8_t* dst, int n);
void ConvertColors(uint8_t* pixels, int n);

void ProcessBar_Start(const char* caption, int total);
void ProcessBar_Show(int step);
void ProcessBar_AllowPrint(int flag);
