// The LPC-10e coder of spandsp behind the voice frames' bit order.
#include "voice/nplpc.h"

#include <spandsp/telephony.h>

#include <spandsp/lpc10.h>

#include <algorithm>
#include <array>

// Puts spandsp's LPC-10 coder behind 7-byte frames, reversing the bits of each byte on the way out
// and in. The unique pointers own the coder states and free them through NpLpcFree. Coders carry
// state between frames, so one stream must keep one state.
void NpLpcFree::operator()(lpc10_encode_state_s* s) const {
    lpc10_encode_free(s);
}

void NpLpcFree::operator()(lpc10_decode_state_s* s) const {
    lpc10_decode_free(s);
}

NpEncoder NpLpc_NewEncoder() {
    return NpEncoder(lpc10_encode_init(nullptr, 0));
}

NpDecoder NpLpc_NewDecoder() {
    return NpDecoder(lpc10_decode_init(nullptr, 0));
}

// Swaps nibbles, then pairs, then single bits: 0x12 becomes 0x21, 0x84 and 0x48. Applying it twice
// restores the byte.
uint8_t NpLpc_ReverseBits(uint8_t b) {
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void NpLpc_Encode(lpc10_encode_state_s* s, std::span<const int16_t, 180> samples,
                  std::span<uint8_t, 7> code) {
    std::array<uint8_t, 7> packed{};
    lpc10_encode(s, packed.data(), samples.data(), int(samples.size()));
    for (size_t i = 0; i < packed.size(); i++) {
        code[i] = NpLpc_ReverseBits(packed[i]);
    }
}

void NpLpc_Decode(lpc10_decode_state_s* s, std::span<const uint8_t, 7> code,
                  std::span<int16_t, 180> samples) {
    std::array<uint8_t, 7> packed{};
    for (size_t i = 0; i < packed.size(); i++) {
        packed[i] = NpLpc_ReverseBits(code[i]);
    }
    lpc10_decode(s, samples.data(), packed.data(), int(packed.size()));
    for (int16_t& v : samples) {
        v = std::max<int16_t>(v, -32767);
    }
}
