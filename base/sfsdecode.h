// Decoders of packed archive blocks; each writes at most 32768 bytes.
#pragma once
#include <cstdint>

// LZSS with a 4096-byte ring, 18-byte matches. Returns the number of bytes produced
// (at most 32768; a block that would produce more is cut there).
int32_t SFSLZSS_Decode(const uint8_t* source, uint32_t length, uint8_t* destination);

// A u16 method, then the data as it is (method 0) or a raw deflate stream (method 8).
// Returns the bytes produced (0 .. 32768), -1 when the inflater runs out of memory,
// -2 when the data is not a valid method-0 or method-8 block.
int32_t SFSZip_Decode(const uint8_t* source, uint32_t length, uint8_t* destination);
