// Writers of the DOS sound banks: the byte layout of header, presets, sample records and sample
// data, the conversion of the synthesized sounds into a bank's format, and the sample set's banks.
#include "tools/mkdata/dosbank.h"

#include "common/bytes.h"
#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Builds a sound bank in memory and turns it into file bytes. Mk_DosBank converts each synthesized
// sound through Mk_BankPcm and adds presets that refer to samples by index; a caller may append
// more presets before Mk_SoundBank serialises the result. The sizes below fix where every section
// starts, so they must agree with the field offsets the writers use.
constexpr uint32_t kHeader = 160;
constexpr uint32_t kPreset = 38;
constexpr uint32_t kSample = 64;
constexpr char kSignature[] = "K.U.V. DOS sound bank\r\n\x1a";

// Both the buffer size and the running data offset come from this sum, so it must match what
// Mk_SoundBank writes per sample. An engine with two block words and one order word takes 12 bytes
// beyond its data.
uint32_t SampleBytes(const MkBankSample& s) {
    return uint32_t(s.data.size() + 4 * (s.loopBlock.size() + s.loopOrder.size()));
}

// Expects r to point at a zeroed record: a name cut to 15 characters then keeps a zero at byte 15,
// and bytes 32 to 37 stay zero.
void PutPreset(uint8_t* r, const MkBankPreset& p) {
    std::memcpy(r, p.name.data(), std::min<size_t>(p.name.size(), 15));
    PutU16(r + 16, p.sample);
    PutU16(r + 18, p.flags);
    PutU16(r + 20, p.priority);
    PutU16(r + 22, p.instances);
    PutU16(r + 24, p.volume);
    PutU16(r + 26, p.pitch);
    PutU16(r + 28, p.speed);
    PutU16(r + 30, p.next);
}

} // namespace

std::vector<uint8_t> Mk_SoundBank(const MkBank& bank) {
    const uint32_t presets = uint32_t(bank.presets.size());
    const uint32_t samples = uint32_t(bank.samples.size());
    const uint32_t base = kHeader + kPreset * presets;
    uint32_t dataBytes = 0;
    for (const MkBankSample& s : bank.samples) {
        dataBytes += SampleBytes(s);
    }
    // Zero filling matters, since the header and records have gaps that nothing below writes.
    std::vector<uint8_t> out(size_t(base) + size_t(kSample) * samples + dataBytes, 0);
    std::memcpy(out.data(), kSignature, sizeof kSignature - 1);
    // An override, zero included, changes only the stored number; the real presets and samples are
    // still laid out in full.
    PutI32(&out[32], int32_t(bank.presetCountOverride >= 0 ? bank.presetCountOverride : presets));
    PutI32(&out[36], int32_t(bank.sampleCountOverride >= 0 ? bank.sampleCountOverride : samples));
    for (uint32_t i = 0; i < presets; i++) {
        PutPreset(&out[kHeader + kPreset * i], bank.presets[i]);
    }
    // The sample records count towards it: with 6 samples the first data starts at 6 * 64 = 384.
    uint32_t offset = kSample * samples; // from the sample base
    for (uint32_t i = 0; i < samples; i++) {
        const MkBankSample& s = bank.samples[i];
        uint8_t* r = &out[base + kSample * i];
        PutU16(r + 18, s.format);
        PutU32(r + 20, s.rate);
        // The length covers the sound data alone, not the loop tables that follow it without
        // padding.
        PutU32(r + 24, s.lengthOverride >= 0 ? uint32_t(s.lengthOverride) : uint32_t(s.data.size()));
        PutU16(r + 28, uint16_t(s.loopBlock.size()));
        PutU16(r + 30, uint16_t(s.loopOrder.size()));
        PutU32(r + 44, s.offsetOverride >= 0 ? uint32_t(s.offsetOverride) : offset);
        uint8_t* d = &out[base + offset];
        std::copy(s.data.begin(), s.data.end(), d);
        d += s.data.size();
        for (uint32_t w : s.loopBlock) {
            PutU32(d, w);
            d += 4;
        }
        for (uint32_t w : s.loopOrder) {
            PutU32(d, w);
            d += 4;
        }
        offset += SampleBytes(s);
    }
    return out;
}

std::vector<uint8_t> Mk_BankPcm(const std::vector<int16_t>& samples, int channels, uint32_t fromRate,
                                uint32_t toRate, int bits) {
    const size_t frames = samples.size() / size_t(channels);
    // Multiplying before dividing keeps the integer ratio: 1000 frames from 22050 to 11025 give
    // 500. Empty input gives 0, so the loop never reaches frames - 1.
    const size_t outFrames = frames * toRate / fromRate;
    std::vector<uint8_t> out;
    out.reserve(outFrames * size_t(channels) * size_t(bits / 8));
    for (size_t f = 0; f < outFrames; f++) {
        double at = double(f) * fromRate / toRate;
        // Upsampling can land past the last frame: doubling 1000 frames puts output 1999 at 999.5,
        // where both indices become 999 and the last frame repeats.
        size_t i0 = std::min(size_t(at), frames - 1);
        size_t i1 = std::min(i0 + 1, frames - 1);
        double t = at - double(i0);
        for (int c = 0; c < channels; c++) {
            double v = samples[i0 * size_t(channels) + size_t(c)] * (1 - t) +
                       samples[i1 * size_t(channels) + size_t(c)] * t;
            int32_t s = int32_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
            if (bits == 16) {
                out.push_back(uint8_t(s & 0xFF));
                out.push_back(uint8_t((s >> 8) & 0xFF));
            } else {
                // Moves the signed high byte to unsigned: -32768 becomes 0, silence 128 and 32767
                // becomes 255.
                out.push_back(uint8_t((s >> 8) + 128));
            }
        }
    }
    return out;
}

MkBank Mk_DosBank(int bits, uint32_t rate) {
    MkBank bank;
    // Samples in the order of the synthesized sounds: shot, engine, wind, bubbles, rain, birds.
    enum : uint16_t { Shot, Engine, Wind, Bubbles, Rain, Birds };
    // Each sound's position here becomes its sample index, so the enum must follow the same order.
    for (const MkSound& sound : Mk_SoundSignals()) {
        MkBankSample s;
        s.format = uint16_t((bits == 16 ? 1 : 0) | (sound.channels == 2 ? 2 : 0));
        s.rate = rate;
        s.data = Mk_BankPcm(sound.samples, sound.channels, sound.rate, rate, bits);
        bank.samples.push_back(std::move(s));
    }
    // The engine loops over its whole sample: one block, played in order.
    MkBankSample& engine = bank.samples[Engine];
    // The block's end is in bytes of the converted data, so it is taken after conversion and
    // differs between formats.
    engine.loopBlock = {0, uint32_t(engine.data.size())};
    engine.loopOrder = {0};
    const uint16_t delay = 0x0004;
    const uint16_t doppler = 0x0008;
    const uint16_t air = 0x0100;
    const uint16_t water = 0x0200;
    // Fields left out take the MkBankPreset defaults. The two "shot" entries share a name and
    // differ in sample and environment flag.
    bank.presets = {
        {.name = "shot",
         .sample = Shot,
         .flags = uint16_t(delay | air),
         .priority = 20,
         .instances = 3,
         .volume = 100},
        {.name = "shot",
         .sample = Bubbles,
         .flags = uint16_t(delay | water),
         .priority = 20,
         .instances = 3,
         .volume = 90},
        {.name = "explosion",
         .sample = Shot,
         .flags = delay,
         .priority = 30,
         .instances = 2,
         .volume = 120,
         .pitch = 717},
        {.name = "engine",
         .sample = Engine,
         .flags = doppler,
         .priority = 10,
         .instances = 1,
         .volume = 90,
         .speed = 8},
        {.name = "wind", .sample = Wind, .priority = 5, .volume = 80},
        {.name = "rain", .sample = Rain, .priority = 5, .volume = 70},
        {.name = "birds", .sample = Birds, .priority = 5, .volume = 60},
        {.name = "bubbles", .sample = Bubbles, .priority = 8, .instances = 2, .volume = 90},
    };
    return bank;
}
