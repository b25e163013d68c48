// PNG pictures for the tools that show what a renderer drew: 8-bit RGB, one deflated image block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes rgb (width × height × 3 bytes, rows top down) to path: 1, or 0 when the sizes do not fit
// or the file cannot be written whole (a partial file is removed).
int Png_WriteRgb(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);
