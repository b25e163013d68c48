// The 2D layer's pictures kept for the whole run.
#pragma once
#include <array>
#include <cstdint>

// The 64 x 64 'soul' image, read at start from "Soul.pip".
extern std::array<uint8_t, 4096> SoulImage;
