// The LPC-10e speech coder (spandsp) in the wire form of voice frames: 180 samples of 8000 Hz
// speech to 54 channel bits, bit i in byte i/8 at bit i mod 8 (least significant first).
#pragma once
#include <cstdint>
#include <memory>
#include <span>

struct lpc10_encode_state_s;
struct lpc10_decode_state_s;

struct NpLpcFree {
    void operator()(lpc10_encode_state_s* s) const;
    void operator()(lpc10_decode_state_s* s) const;
};
using NpEncoder = std::unique_ptr<lpc10_encode_state_s, NpLpcFree>;
using NpDecoder = std::unique_ptr<lpc10_decode_state_s, NpLpcFree>;

// Fresh coder states (a reset is a fresh state).
NpEncoder NpLpc_NewEncoder();
NpDecoder NpLpc_NewDecoder();
// 180 samples to the 7 bytes of a frame (bits 6 and 7 of the last byte are 0).
void NpLpc_Encode(lpc10_encode_state_s* s, std::span<const int16_t, 180> samples, std::span<uint8_t, 7> code);
// 7 bytes of a frame to 180 samples, limited to -32767..32767.
void NpLpc_Decode(lpc10_decode_state_s* s, std::span<const uint8_t, 7> code, std::span<int16_t, 180> samples);
// The coder packs its bits most significant first; the wire carries them least significant first.
uint8_t NpLpc_ReverseBits(uint8_t b);
