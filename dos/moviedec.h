// The movie player's picture decoder: one FLC frame chunk and its sub-chunks (palettes, deltas,
// runs, copies) into an 8-bit frame buffer and the movie's palette, every write kept in bounds.
#pragma once
#include <cstdint>
#include <span>

// Frame chunk and sub-chunk types.
enum MovieChunk : uint16_t {
    MovieFrameChunk = 0xF1FA,
    MovieColor256 = 4,
    MovieDeltaFlc = 7,
    MovieColor64 = 11,
    MovieDeltaFli = 12,
    MovieBlack = 13,
    MovieByteRun = 15,
    MovieCopy = 16,
};
inline constexpr uint32_t MOVIE_FRAME_HEADER = 16;
inline constexpr uint32_t MOVIE_SUBCHUNK_HEADER = 6;

// What a frame is decoded into.
struct MovieFrame {
    uint8_t* pixels = nullptr; // width x height, row stride = width
    int width = 0;
    int height = 0;
    uint8_t* palette = nullptr; // 768 six-bit levels: the movie's palette
    uint8_t* upload = nullptr;  // 768: the levels waiting for the DAC
    uint8_t* dirty = nullptr;   // 256: entries to upload
    // Set when a palette sub-chunk was decoded.
    bool paletteChanged = false;
    // Called before a palette sub-chunk is stored (the wait for the retrace); may be null.
    void (*BeforePalette)() = nullptr;
};

// Decodes a frame chunk (its 16-byte header included) of type 0xF1FA: false when it is damaged,
// and then the frame may be partly drawn.
bool Movie_DecodeFrame(std::span<const uint8_t> chunk, MovieFrame& frame);
// One sub-chunk's data: false when it is damaged. Unknown types are skipped.
bool Movie_DecodeSubChunk(uint16_t type, std::span<const uint8_t> data, MovieFrame& frame);
