// Writers of sound files: RIFF/WAVE samples (PCM 8/16 bits, IMA ADPCM) and .prs presets.
// The sample data set and the sound library's test fixtures both use these.
#pragma once
#include "common/ima.h"
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// PCM WAV of interleaved 16-bit samples; bits 8 stores (v >> 8) + 128.
std::vector<uint8_t> Wav_Pcm(int channels, uint32_t rate, int bits, const std::vector<int16_t>& samples);

// IMA ADPCM state of one channel.
using ImaEncoder = ImaChannel;
// The 4-bit code for a sample; the encoder state follows the decoder exactly.
uint8_t Ima_EncodeSample(ImaEncoder& e, int16_t sample);

// IMA ADPCM blocks of blockAlign bytes. Mono: a 4-byte header (predictor, index, 0), then two
// samples per byte, low nibble first. Stereo: left and right headers, then one frame per byte
// (low nibble left, high nibble right). The last block is cut short where the samples end.
std::vector<uint8_t> Ima_EncodeBlocks(int channels, uint32_t blockAlign, const std::vector<int16_t>& samples);
// Samples per block of a mono or stereo block of that size.
uint16_t Ima_SamplesPerBlock(int channels, uint32_t blockAlign);
std::vector<uint8_t> Wav_ImaAdpcm(int channels, uint32_t rate, uint32_t blockAlign,
                                  const std::vector<int16_t>& samples);

// RIFF/WAVE assembly from a format chunk body and further chunks, as they are given.
struct WavChunk {
    std::string id; // four characters
    std::vector<uint8_t> data;
    std::optional<uint32_t> size; // stored size when it must differ from data.size()
};
std::vector<uint8_t> Wav_Riff(const std::vector<WavChunk>& chunks);

// A preset file.
struct PrsSample {
    uint32_t classMask = 65535;
    std::optional<std::string> name;
};
struct PrsPreset {
    float level = 1.0f;
    float pitch = 1.0f;
    uint32_t lifetime = 128;
    int32_t priority = 8;
    uint32_t flags = 0;
    uint32_t reserved = 0;
    float x = 0, y = 0, z = 0;
    std::vector<PrsSample> samples;
};
std::vector<uint8_t> Prs_Build(const PrsPreset& preset);
