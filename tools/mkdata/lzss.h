// LZSS encoder matching the archive's block decoder (4096-byte ring starting at 4078, 3..18-byte matches).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

// Encodes one block (at most 32768 bytes). Matches reach only into bytes of the same
// block, never into the part of the decoder's ring that a previous block left behind.
std::vector<uint8_t> Lzss_Encode(std::span<const uint8_t> data);
