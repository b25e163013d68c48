// What the golden-frame tests share: the stored golden pictures ("KGLD", width and height as u16,
// then the deflated R, G, B rows).
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

// Writes rgb (width × height × 3 bytes) as a golden picture; false when it cannot be written.
bool Golden_Write(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgb);
// Reads a golden picture of exactly width × height into rgb; false when it is missing, of another
// size or damaged.
bool Golden_Read(const std::filesystem::path& path, int width, int height, std::vector<uint8_t>& rgb);
