// IMA ADPCM: the step and index tables and one decoding step, shared by the sound library's
// decoder and the sample set's encoder, so that what the encoder writes decodes exactly.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

inline constexpr std::array<int16_t, 89> ImaStepTable = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
inline constexpr std::array<int8_t, 16> ImaIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8,
                                                         -1, -1, -1, -1, 2, 4, 6, 8};

// One channel's predictor and step index (0..88).
struct ImaChannel {
    int32_t predictor = 0;
    int32_t index = 0;
};

// Applies one 4-bit code to the channel and returns the new sample.
inline int16_t Ima_Step(ImaChannel& c, uint32_t code) {
    int32_t step = ImaStepTable[size_t(c.index)];
    int32_t d = step >> 3;
    if (code & 4) {
        d += step;
    }
    if (code & 2) {
        d += step >> 1;
    }
    if (code & 1) {
        d += step >> 2;
    }
    if (code & 8) {
        d = -d;
    }
    c.predictor = std::clamp(c.predictor + d, -32768, 32767);
    c.index = std::clamp(c.index + ImaIndexTable[code & 15], 0, 88);
    return int16_t(c.predictor);
}
