// Screenshots of the DOS builds: the screen buffer as a 256-colour run-length encoded PCX picture
// (version 5, 8 bits, one plane, the palette appended) named "KUV1%04i.pcx" in the current folder.
// ScreenShot is this renderer's form of the shared routine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr int PCX_HEADER_BYTES = 128;
inline constexpr int PCX_PALETTE_BYTES = 768;
inline constexpr int PCX_PALETTE_MARK = 12;  // the byte before the appended palette
inline constexpr int SCREENSHOTS_FREE = 200; // names 0..199 are searched for a free one
inline constexpr int SCREENSHOT_NUMBER_MAX = 9999999;

void Pcx_PutHeader(std::span<uint8_t, PCX_HEADER_BYTES> header, int width, int height);
// Bytes of a row in the file before encoding: the width rounded up to even (a 0 pads it).
int Pcx_BytesPerLine(int width);
// One row of width pixels (padded to the bytes per line) encoded into out, which holds at least
// 2 x bytes per line; returns the bytes written. Runs of 2..63 equal bytes are (0xC0 + count, byte),
// a single byte of 192 or more is (0xC1, byte), any other single byte itself.
size_t Pcx_EncodeRow(const uint8_t* row, int width, uint8_t* out);
// Writes a picture of width x height (rows pitch bytes apart) with its palette (R, G, B bytes);
// 1 written, 0 when the file could not be made or written (nothing is left of it then).
int Pcx_Write(const char* name, const uint8_t* pixels, int width, int height, int pitch,
              std::span<const uint8_t, PCX_PALETTE_BYTES> palette);

// -1 (or below): the first free name of numbers 0..199 (199 is replaced when all are taken);
// 0..9999999: that number; a larger one writes nothing. 1 written, 0 not (no screen, no name, or
// the file could not be made), as the accelerated renderer's form answers.
int ScreenShot(int number);
