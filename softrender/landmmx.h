// KuvMMX's landscape: the slice model of the landscape drawn in true colour into a column-major
// buffer from records where each slice crosses cell borders (far slices from the map levels), lit
// and fogged per slice, smoothed near the eye, ramped down the columns and turned into palette
// pixels at the end of the frame; its detail table, buffers, colour and light-and-fog tables, and
// the processor check of KuvMMX's start.
#pragma once
#include "render/shared/palette.h"
#include "softrender/mmxops.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Per landscape detail: screen pixels per landscape column, view rows per buffer row, far step.
struct MMXDetail {
    int32_t w, r, f;
};
inline constexpr int MMX_DETAILS = 6;
extern const std::array<MMXDetail, MMX_DETAILS> MMXDetailTable;
// The detail in force (detail 4 until one is set).
extern MMXDetail MMXLand;

inline constexpr int32_t MMX_TOP_FULL = -30000; // a column drawn up to the top row
inline constexpr int MMX_SPANS_BATCH = 64;
// Views at most this wide walk cell borders up to a third of a cell per column, wider ones a quarter.
inline constexpr int MMX_NARROW_VIEW = 400;
inline constexpr int32_t MMX_WALK_NARROW = 0x5555, MMX_WALK_WIDE = 0x3FFF;
// The slice from which the far slice step applies.
inline constexpr int MMX_FAR_SLICE = 21;
// The background the frame's end lays over the rows above the landscape: colour 16 at depth 255.
inline constexpr uint8_t MMX_BACK_COLOUR = 16, MMX_BACK_DEPTH = 255;

// The buffers, sized from the screen by Soft_AllocMMXBuffers: the column buffer (32-bit pixels,
// blue, green, red, slice; column i from pixel columnTable[i] down), the column table, and the
// per-column and per-record arrays of one frame.
struct MMXBufferSet {
    std::vector<uint32_t> pixels;
    std::vector<int32_t> columnTable;
    int32_t columnStep = 0;
    int32_t width = 0, height = 0; // the screen they were sized for
};
extern MMXBufferSet MMXBuffers;

// The palette colours 0x00RRGGBB, and the colour of every 15-bit index.
extern std::array<uint32_t, 256> MMXPaletteColours;
extern std::array<uint32_t, 32768> MMXColour15;

// Light and fog per slice, above water (0) and under water (1): the fog colour and, per light code,
// the blue, green and red multipliers in 1/128.
struct MMXFogSet {
    std::array<uint32_t, 256> fog{};
    std::array<std::array<uint32_t, 64>, 256> mult{};
};
extern std::array<MMXFogSet, 2> MMXFog;

// Set by the scene before the landscape: the first view row the sky left undrawn.
extern int32_t FirstOpenRow;

// 1 with MMX (and the tables built, the packed routines in force and KuvMMX's renderer hooks set),
// 0 without: the processor's answer through the machine's feature check.
int MMX_Init();
// KuvMMX's start: MMX_Init, and without MMX the refusal on standard output. 1 when the program
// must end (its exit code), else 0.
int MMX_CheckProcessor();
inline constexpr char MMX_REFUSAL[] = "\nPentium(R) processor with MMX(TM) technology not found\n";

void Soft_SetLandDetail(int detail);
void Soft_BuildColumnTable(int count, int step);
void Soft_ResetColumnTable();
// Sizes every buffer for a screen of width x height; a failed allocation is fatal "MMX:%i".
void Soft_AllocMMXBuffers(int width, int height);
void Soft_FreeMMXBuffers();
void MMX_BuildColourTables(const Palette& palette);
void Soft_BuildFogTablesMMX(int underWater, int slice, float amount, RGB fog);

void Soft_DrawLandMMX();

// What the column drawing does with one column: its new top, and the fill it asks for. Drawn
// pixels go to the column buffer, ramps to the span list.
void Soft_DrawLandColumn(int column, int32_t row, int32_t previousRow, uint32_t colour,
                         uint32_t previousColour);
void Soft_DrawPendingSpans();
// A slice's records in column order to per-column rows and colours: one record colours every
// column; else the end records are moved to the view's edges, a slice with few records is
// smoothed near the eye, and the columns between records are filled.
void MMX_RecordsToColumns(LandRecord* records, int n, int columns, int32_t* rows, uint32_t* colours);
// The end of a frame from the column tops and the column buffer: the background over the rows
// above the landscape, the columns converted in pairs into the view, the two-pixel columns' edges.
void Soft_FinishLandMMX();
// The per-column tops of the frame (buffer rows), and the ramps not yet drawn.
int16_t* MMX_Tops();
std::span<const GouraudSpan> MMX_PendingSpans();
