// Writers of the DOS builds' sound files: sound banks (presets, sample records, sample data with
// loop tables) and the conversion of a synthesized sound into a bank's sample format.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MkBankPreset {
    std::string name; // up to 15 characters are stored
    uint16_t sample = 0;
    uint16_t flags = 0; // environment mask in bits 8..11, delay 4, Doppler 8
    uint16_t priority = 8;
    uint16_t instances = 1;
    uint16_t volume = 100;
    uint16_t pitch = 1024;
    uint16_t speed = 0;
    uint16_t next = 0;
};

struct MkBankSample {
    uint16_t format = 0; // bit 0 16-bit signed (else 8-bit unsigned), bit 1 stereo
    uint32_t rate = 22050;
    std::vector<uint8_t> data;
    std::vector<uint32_t> loopBlock;
    std::vector<uint32_t> loopOrder;
    // Stored instead of the real values when set: damaged banks for the tests.
    int64_t lengthOverride = -1;
    int64_t offsetOverride = -1;
};

struct MkBank {
    std::vector<MkBankPreset> presets;
    std::vector<MkBankSample> samples;
    // Stored instead of the real counts when set.
    int64_t presetCountOverride = -1;
    int64_t sampleCountOverride = -1;
};

// A bank: the 160-byte header, the 38-byte presets, the 64-byte sample records, then each
// sample's data, loop-block table and loop-order table.
std::vector<uint8_t> Mk_SoundBank(const MkBank& bank);

// A sound (16-bit, channels interleaved) resampled linearly to a rate and stored in 8 bits
// (unsigned) or 16 bits (little-endian, signed).
std::vector<uint8_t> Mk_BankPcm(const std::vector<int16_t>& samples, int channels, uint32_t fromRate,
                                uint32_t toRate, int bits);

// The sample set's bank for a format (bits 8 or 16, rate 11025, 22050 or 44100): every bank holds
// the same presets.
MkBank Mk_DosBank(int bits, uint32_t rate);
