// Writers of sound files: RIFF/WAVE (PCM, IMA ADPCM) and .prs presets, little-endian throughout.
#include "tools/mkdata/wavwriter.h"

#include "common/bytes.h"
#include "common/ima.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}

// Gives the 16 bytes both formats share. Wav_Pcm stores them as they are; Wav_ImaAdpcm appends its
// extension to them.
std::vector<uint8_t> FormatBody(uint16_t tag, int channels, uint32_t rate, uint32_t avg, uint16_t align,
                                uint16_t bits) {
    std::vector<uint8_t> f;
    Put16(f, tag);
    Put16(f, uint16_t(channels));
    Put32(f, rate);
    Put32(f, avg);
    Put16(f, align);
    Put16(f, bits);
    return f;
}

// Stores the state a decoder starts the block from, so it must run before the block's codes are
// made, as each code moves that state.
void PutHeader(std::vector<uint8_t>& out, const ImaEncoder& e) {
    Put16(out, uint16_t(int16_t(e.predictor)));
    out.push_back(uint8_t(e.index));
    out.push_back(0);
}

} // namespace

std::vector<uint8_t> Wav_Riff(const std::vector<WavChunk>& chunks) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const WavChunk& c : chunks) {
        // An id shorter than four characters would be read past its end.
        out.insert(out.end(), c.id.begin(), c.id.begin() + 4);
        // A given size changes only the stored number; the data is still written in full.
        Put32(out, c.size.value_or(uint32_t(c.data.size())));
        out.insert(out.end(), c.data.begin(), c.data.end());
    }
    // The total is known only now, so it replaces the zeros at offset 4. It leaves out the first 8
    // bytes: with no chunks it is 4.
    PutU32(out.data() + 4, uint32_t(out.size() - 8));
    return out;
}

std::vector<uint8_t> Wav_Pcm(int channels, uint32_t rate, int bits, const std::vector<int16_t>& samples) {
    uint16_t align = uint16_t(channels * bits / 8);
    std::vector<uint8_t> data;
    for (int16_t s : samples) {
        if (bits == 8) {
            // Moves the signed range to unsigned bytes: -32768 gives 0, 0 gives 128 and 32767
            // gives 255.
            data.push_back(uint8_t((s >> 8) + 128));
        } else {
            Put16(data, uint16_t(s));
        }
    }
    return Wav_Riff({{"fmt ", FormatBody(1, channels, rate, rate * align, align, uint16_t(bits)), {}},
                     {"data", data, {}}});
}

// Bit 8 holds the sign, and bits 4, 2 and 1 take off a whole, a half and a quarter step where they
// fit. With step 16 and difference -13 the code is 8 + 2 + 1 = 11: 13 is below 16, 13 - 8 leaves
// 5, and 5 reaches 4. A difference too large for the step just sets all three bits.
uint8_t Ima_EncodeSample(ImaEncoder& e, int16_t sample) {
    int32_t step = ImaStepTable[size_t(e.index)];
    int32_t diff = int32_t(sample) - e.predictor;
    uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    if (diff >= step) {
        code |= 4;
        diff -= step;
    }
    if (diff >= (step >> 1)) {
        code |= 2;
        diff -= step >> 1;
    }
    if (diff >= (step >> 2)) {
        code |= 1;
    }
    // The encoder follows the decoder's own step, so its state never drifts from it.
    Ima_Step(e, code);
    return code;
}

uint16_t Ima_SamplesPerBlock(int channels, uint32_t blockAlign) {
    // The extra 1 is the sample the header itself carries. A mono block of 256 bytes holds 252 * 2
    // + 1 = 505 samples, a stereo one 249 frames. blockAlign must not be below the header size, or
    // the unsigned subtraction wraps.
    return channels == 2 ? uint16_t(blockAlign - 8 + 1) : uint16_t((blockAlign - 4) * 2 + 1);
}

std::vector<uint8_t> Ima_EncodeBlocks(int channels, uint32_t blockAlign,
                                      const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    size_t frames = samples.size() / size_t(channels);
    size_t perBlock = Ima_SamplesPerBlock(channels, blockAlign);
    // Kept across blocks: each block restarts the predictor at an exact sample, but the step index
    // carries on from the block before.
    std::array<ImaEncoder, 2> enc{};
    for (size_t start = 0; start < frames; start += perBlock) {
        size_t end = std::min(frames, start + perBlock);
        for (int c = 0; c < channels; c++) {
            enc[size_t(c)].predictor = samples[start * size_t(channels) + size_t(c)];
            PutHeader(out, enc[size_t(c)]);
        }
        if (channels == 2) {
            for (size_t f = start + 1; f < end; f++) {
                uint8_t l = Ima_EncodeSample(enc[0], samples[2 * f]);
                uint8_t r = Ima_EncodeSample(enc[1], samples[2 * f + 1]);
                out.push_back(uint8_t(l | (r << 4)));
            }
            continue;
        }
        for (size_t f = start + 1; f < end; f += 2) {
            uint8_t lo = Ima_EncodeSample(enc[0], samples[f]);
            // A full block has an even number of codes, so only the last block can lack a partner
            // here; its high nibble is then 0 and the encoder is not stepped.
            uint8_t hi = f + 1 < end ? Ima_EncodeSample(enc[0], samples[f + 1]) : 0;
            out.push_back(uint8_t(lo | (hi << 4)));
        }
    }
    return out;
}

std::vector<uint8_t> Wav_ImaAdpcm(int channels, uint32_t rate, uint32_t blockAlign,
                                  const std::vector<int16_t>& samples) {
    uint16_t perBlock = Ima_SamplesPerBlock(channels, blockAlign);
    // Average bytes per second, multiplied in 64 bits so that the product is not cut: 22050 * 256
    // / 505 gives 11177.
    std::vector<uint8_t> fmt = FormatBody(
        0x11, channels, rate, uint32_t(uint64_t(rate) * blockAlign / perBlock), uint16_t(blockAlign), 4);
    // The extension's length in bytes, which is just the samples-per-block field after it.
    Put16(fmt, 2);
    Put16(fmt, perBlock);
    std::vector<uint8_t> fact;
    // Counts frames, not single samples, so a reader can tell a padding nibble from sound.
    Put32(fact, uint32_t(samples.size() / size_t(channels)));
    return Wav_Riff({{"fmt ", fmt, {}},
                     {"fact", fact, {}},
                     {"data", Ima_EncodeBlocks(channels, blockAlign, samples), {}}});
}

std::vector<uint8_t> Prs_Build(const PrsPreset& p) {
    // Copies the float's bit pattern; a plain conversion would store 1.0 as the integer 1.
    auto bits = [](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return v;
    };
    std::vector<uint8_t> out;
    for (uint32_t v : {0u, bits(p.level), bits(p.pitch), p.lifetime, uint32_t(p.priority), p.flags,
                       p.reserved, bits(p.x), bits(p.y), bits(p.z), uint32_t(p.samples.size())}) {
        Put32(out, v);
    }
    for (const PrsSample& s : p.samples) {
        Put32(out, s.classMask);
        // The name follows without a terminator, so this length alone marks its end. A missing
        // name and an empty one are stored alike.
        Put32(out, s.name ? uint32_t(s.name->size()) : 0);
        if (s.name) {
            out.insert(out.end(), s.name->begin(), s.name->end());
        }
    }
    return out;
}
