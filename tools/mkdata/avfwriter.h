// Writers of the DOS builds' movies (AVF): FLC sub-chunk encoders, frames with their audio, and
// the file with its deflate-compressed blocks.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One sub-chunk of a frame: its type and its data (the 6-byte header is added).
struct MkFlcChunk {
    uint16_t type = 0;
    std::vector<uint8_t> data;
};

struct MkAvfFrame {
    std::vector<uint8_t> audio; // one byte per channel and sample
    std::vector<MkFlcChunk> chunks;
    uint16_t type = 0xF1FA; // another type makes a chunk the player skips
    // Stored instead of the real chunk size and audio length when set: damaged movies for the tests.
    int64_t sizeOverride = -1;
    int64_t audioLengthOverride = -1;
};

struct MkAvf {
    std::string magic = "AVF3";
    uint32_t channels = 1;
    uint32_t rate = 11025;
    uint32_t format = 1; // 1 signed 8-bit PCM, 2 codes of the expansion table
    uint32_t valuesPerFrame = 0;
    uint32_t totalSamples = 0;
    uint32_t forceTable = 0;
    uint16_t width = 320;
    uint16_t height = 200;
    std::vector<MkAvfFrame> frames;
    // Stored instead of the frame count when set.
    int64_t frameCountOverride = -1;
    // The stream is cut into blocks of this many bytes (at most 32768), each deflated.
    uint32_t blockBytes = 32768;
};

// Palette packets of one run of entries from first on: levels of 8 bits (COLOR_256) or of
// 6 bits (COLOR_64), three per entry.
std::vector<uint8_t> Mk_FlcPalette(uint8_t first, std::span<const uint8_t> levels);
// A run-length picture (BYTE_RUN).
std::vector<uint8_t> Mk_FlcByteRun(std::span<const uint8_t> pixels, int width, int height);
// Word deltas from the previous picture (DELTA_FLC); the width must be even.
std::vector<uint8_t> Mk_FlcDeltaWords(std::span<const uint8_t> previous, std::span<const uint8_t> pixels,
                                      int width, int height);
// Byte deltas from the previous picture (DELTA_FLI).
std::vector<uint8_t> Mk_FlcDeltaBytes(std::span<const uint8_t> previous, std::span<const uint8_t> pixels,
                                      int width, int height);

// The movie stream (each frame's audio length, audio and frame chunk) before compression.
std::vector<uint8_t> Mk_AvfStream(const MkAvf& movie);
// The whole file.
std::vector<uint8_t> Mk_Avf(const MkAvf& movie);

// The sample set's intro movie: a few seconds of moving colour and a rising chord.
MkAvf Mk_IntroMovie();
// The sample set's final movie, after the campaign's last mission: a shorter sunset and a falling chord.
MkAvf Mk_FinalMovie();
