// WAV parsing failures, IMA ADPCM decoding worked out by hand, conversion to the playback
// format, and the sample cache.
#include "tests/sfx/sfx_fixture.h"
#include "tools/mkdata/wavwriter.h"

#include "common/bytes.h"

#include <cmath>

namespace {

// Builds the 16-byte body of a format chunk, little-endian, with the byte rate derived as rate *
// align: 22050 with align 2 gives 44100. Nothing is checked, so the tests can pass impossible
// values such as an align of 0.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits) {
    std::vector<uint8_t> f(16);
    PutU16(f.data(), tag);
    PutU16(f.data() + 2, channels);
    PutU32(f.data() + 4, rate);
    PutU32(f.data() + 8, rate * align);
    PutU16(f.data() + 12, align);
    PutU16(f.data() + 14, bits);
    return f;
}

// The extension size goes out as a low byte and a fixed zero high byte, so ext has to stay below
// 256. The extension itself is all zeros: ext 2 gives 16 + 2 + 2 = 20 bytes.
std::vector<uint8_t> ImaFmt(uint16_t align, uint16_t ext) {
    std::vector<uint8_t> f = Fmt(0x11, 1, 22050, align, 4);
    f.push_back(uint8_t(ext));
    f.push_back(0);
    f.resize(f.size() + ext, 0);
    return f;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Fields run tag, channels, rate, bytes per second, block align, bits, extra size. Block align is
// channels * bits / 8 and the byte rate is rate * align, here 44100 * 4 = 176400, so a change to
// one field has to be carried into the others.
const WAVEFORMATEX kStereo44{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
const WAVEFORMATEX kMono22{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};

class WaveTest : public SfxTest {};

TEST_F(WaveTest, BadHeadersFailWithTheirReasons) {
    std::vector<uint8_t> pcm = Fmt(1, 1, 22050, 2, 16);
    std::vector<uint8_t> twoSamples = {1, 0, 2, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        // Only the start of the message; the loop appends the part naming the file.
        const char* reason;
    };
    std::vector<uint8_t> notWave = Wav_Riff({{"fmt ", pcm, {}}});
    // Bytes 8 to 11 hold the form type WAVE, so this changes its last letter and leaves the RIFF
    // identifier and size valid.
    notWave[11] = 'X';
    std::vector<uint8_t> truncated = Wav_Riff({{"fmt ", pcm, {}}, {"data", twoSamples, {}}});
    // Twelve bytes of RIFF header plus the 8-byte chunk header: the format chunk is announced but
    // none of its body is left.
    truncated.resize(20);
    // The third member is the size the chunk header claims, whatever the body holds. The LIST body
    // starts at offset 44, and 44 + 0xFFFFFFF0 wraps to 28 in 32 bits, which is back inside the
    // file; the parser must still end with no data found.
    std::vector<uint8_t> hugeChunk = Wav_Riff({{"fmt ", pcm, {}}, {"LIST", {1, 2, 3, 4}, 0xFFFFFFF0u}});
    // All of these must fail in Wave_Create itself. An IMA extension of 40 bytes is refused here,
    // while one of 4 bytes gets through and fails only in Wave_Convert, as a later test shows.
    const Case cases[] = {
        {"empty file", {}, "Error reading"},
        {"short identifier", Bytes("RIF"), "Error reading"},
        {"not RIFF", Bytes("RIFX\x10\0\0\0WAVE"), "Not RIFF"},
        {"no RIFF size", Bytes("RIFF\x10\0"), "Error reading"},
        {"not WAVE", notWave, "Cannot found header in"},
        {"list before format", Wav_Riff({{"LIST", pcm, {}}, {"data", twoSamples, {}}}),
         "Bad header format in"},
        {"format chunk too small",
         Wav_Riff({{"fmt ", std::vector<uint8_t>(pcm.begin(), pcm.begin() + 12), {}}}),
         "Bad header format in"},
        {"float format", Wav_Riff({{"fmt ", Fmt(3, 1, 22050, 4, 32), {}}, {"data", twoSamples, {}}}),
         "Bad header format in"},
        {"PCM block align 0", Wav_Riff({{"fmt ", Fmt(1, 1, 22050, 0, 16), {}}, {"data", twoSamples, {}}}),
         "Bad header format in"},
        {"IMA extension of 40", Wav_Riff({{"fmt ", ImaFmt(256, 40), {}}, {"data", twoSamples, {}}}),
         "Bad header format in"},
        {"IMA block align 0", Wav_Riff({{"fmt ", ImaFmt(0, 2), {}}, {"data", twoSamples, {}}}),
         "Bad header format in"},
        {"IMA block align oversized", Wav_Riff({{"fmt ", ImaFmt(8192, 2), {}}, {"data", twoSamples, {}}}),
         "Bad header format in"},
        {"truncated format", truncated, "Bad header format in"},
        {"no data chunk", Wav_Riff({{"fmt ", pcm, {}}}), "No wave data found in"},
        {"empty data chunk", Wav_Riff({{"fmt ", pcm, {}}, {"data", {}, {}}}), "No wave data found in"},
        {"chunk past the end", hugeChunk, "No wave data found in"},
    };
    for (const Case& c : cases) {
        dir.Write("t.wav", c.file);
        // Each case reuses t.wav and the same error list, so without the clear the check for
        // exactly one message would fail from the second case on.
        SfxErrors().clear();
        EXPECT_EQ(Wave_Create("t.wav"), nullptr) << c.what;
        ASSERT_EQ(SfxErrors().size(), 1u) << c.what;
        EXPECT_EQ(SfxErrors()[0], std::string(c.reason) + " wave file t.wav") << c.what;
    }
}

TEST_F(WaveTest, MissingFilesAndOverlongNames) {
    EXPECT_EQ(Wave_Create("missing.wav"), nullptr);
    std::string longName(250, 'n');
    // A name of 250 characters is reported as unnamed rather than quoted, unlike the short missing
    // name before it.
    EXPECT_EQ(Wave_Create(longName.c_str()), nullptr);
    ASSERT_EQ(SfxErrors().size(), 2u);
    EXPECT_EQ(SfxErrors()[0], "Error opening wave file missing.wav");
    EXPECT_EQ(SfxErrors()[1], "Error opening unnamed wave file");
}

TEST_F(WaveTest, DataLongerThanTheFileFailsToConvertWithoutAllocating) {
    dir.Write("t.wav",
              Wav_Riff({{"fmt ", Fmt(1, 1, 22050, 2, 16), {}}, {"data", {1, 2, 3, 4}, 0x7FFFFFF0u}}));
    auto s = Wave_Create("t.wav");
    ASSERT_NE(s, nullptr);
    // Wave_Create accepts the claimed size of 0x7FFFFFF0 although only 4 bytes follow. The failure
    // comes here, where the samples are needed, and data must still be null afterwards.
    EXPECT_EQ(Wave_Convert(*s, kMono22), 0);
    ASSERT_EQ(SfxErrors().size(), 1u);
    EXPECT_EQ(SfxErrors()[0], "Error reading wave file t.wav");
    EXPECT_EQ(s->data, nullptr);
}

// Expected values from the step table (7, 8, 9, ... table[10] = 19, table[18] = 41, table[88] = 32767)
// and the index steps (-1 for codes 0..3, +2 / +4 / +6 / +8 for 4..7, the same with the sign bit).
TEST_F(WaveTest, ImaBlocksDecodeExactly) {
    struct Case {
        const char* what;
        int channels;
        std::vector<uint8_t> block;
        // Passed to the mono decoder only; the stereo call takes no such argument.
        uint32_t samplesPerBlock;
        int bits;
        // Holds raw output values for both widths. 8-bit output is unsigned around 128 and keeps
        // the high byte, so 23 becomes 128 and -11 becomes 127.
        std::vector<int16_t> expected;
    };
    // A mono block is a 16-bit predictor, a step index and a zero byte, then codes with the low
    // nibble first: 0x74 is code 4, then 7. The predictor is itself the first sample, so two code
    // bytes give up to 5 samples; with 4 per block the last nibble is dropped. Stereo has one such
    // header per channel, and the low nibble of 0x4C belongs to the left channel.
    const Case cases[] = {
        // codes 4, 7, 15, 8: +7 (i 2), +16 (i 10), -34 (i 18), -5
        {"mono, odd samples per block", 1, {0, 0, 0, 0, 0x74, 0x8F}, 5, 16, {0, 7, 23, -11, -16}},
        {"mono, even samples per block", 1, {0, 0, 0, 0, 0x74, 0x8F}, 4, 16, {0, 7, 23, -11}},
        // 32760 + 61436 clips to 32767; code 0 then adds 4095 and clips again
        {"mono, clipped", 1, {0xF8, 0x7F, 88, 0, 0x07}, 3, 16, {32760, 32767, 32767}},
        {"mono, 8-bit output", 1, {0, 0, 0, 0, 0x74, 0x8F}, 5, 8, {128, 128, 128, 127, 127}},
        // left 100 with code 12: -7; right -100 with code 4: +7
        {"stereo", 2, {100, 0, 0, 0, 0x9C, 0xFF, 0, 0, 0x4C}, 2, 16, {100, -100, 93, -93}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(64);
        // In and out: bytes available before the call, bytes not consumed after it. Its starting
        // value also serves as the block size, so each case is exactly one block.
        uint32_t count = uint32_t(c.block.size());
        int32_t n = c.channels == 1
                        ? Ima_DecodeMono(c.block.data(), &count, out.data(), count, c.samplesPerBlock, c.bits)
                        : Ima_DecodeStereo(c.block.data(), &count, out.data(), count, c.bits);
        // The decoders return bytes written, not samples: 5 samples at 16 bits are 10.
        ASSERT_EQ(n, int32_t(c.expected.size() * size_t(c.bits / 8))) << c.what;
        EXPECT_EQ(count, 0u) << c.what;
        for (size_t i = 0; i < c.expected.size(); i++) {
            int v = c.bits == 16 ? GetI16(out.data() + 2 * i) : out[i];
            EXPECT_EQ(v, c.expected[i]) << c.what << ", sample " << i;
        }
    }
}

TEST_F(WaveTest, ImaDecoderTakesWholeBlocksAndRefusesBadIndices) {
    // Two 6-byte blocks and 3 stray bytes. Each block yields 5 samples of 2 bytes, hence the 20
    // below, and 15 - 12 leaves a count of 3.
    std::vector<uint8_t> two = {0, 0, 0, 0, 0x74, 0x8F, 0, 0, 0, 0, 0x74, 0x8F, 1, 2, 3};
    std::vector<uint8_t> out(64);
    uint32_t count = uint32_t(two.size());
    EXPECT_EQ(Ima_DecodeMono(two.data(), &count, out.data(), 6, 5, 16), 20);
    EXPECT_EQ(count, 3u) << "the partial block is left for the next portion";
    count = 3;
    EXPECT_EQ(Ima_DecodeMono(two.data() + 12, &count, out.data(), 6, 5, 16), 0) << "below the 4-byte minimum";
    // The step table ends at index 88, so a header index of 89 has no step; the decoder must
    // return -1 rather than a byte count.
    std::vector<uint8_t> bad = {0, 0, 89, 0, 0x11};
    count = 5;
    EXPECT_EQ(Ima_DecodeMono(bad.data(), &count, out.data(), 5, 3, 16), -1);
}

TEST_F(WaveTest, ImaFilesConvertToTheEncodersOwnReconstruction) {
    for (int channels : {1, 2}) {
        std::vector<int16_t> pcm(3000 * size_t(channels));
        for (size_t i = 0; i < pcm.size(); i++) {
            pcm[i] = int16_t(9000.0 * std::sin(double(i / size_t(channels)) * (0.07 + 0.05 * double(i % 2))));
        }
        dir.Write("ima.wav", Wav_ImaAdpcm(channels, 22050, 256, pcm));
        // What the decoder must give: each block's first frame exact, then the encoder's predictors.
        std::vector<int16_t> expected;
        uint16_t perBlock = Ima_SamplesPerBlock(channels, 256);
        // One encoder per channel, picked by i % channels because the samples are interleaved.
        // Declared inside the loop so that mono state does not leak into the stereo pass.
        ImaEncoder e[2];
        for (size_t i = 0; i < pcm.size(); i++) {
            size_t frame = i / size_t(channels);
            ImaEncoder& c = e[i % size_t(channels)];
            // A block header stores its first sample whole, so the predictor is set to it without
            // coding error. The step index is not reset here and carries over from the previous
            // block.
            if (frame % perBlock == 0) {
                c.predictor = pcm[i];
            } else {
                Ima_EncodeSample(c, pcm[i]);
            }
            expected.push_back(int16_t(c.predictor));
        }
        Cache_Start(true);
        auto s = Wave_Create("ima.wav");
        ASSERT_NE(s, nullptr) << channels << " channels";
        // Rate, channels and width match the source, so only decoding takes place; byte rate and
        // block align stay 0 and the conversion still has to succeed.
        WAVEFORMATEX target{WAVE_FORMAT_PCM, WORD(channels), 22050, 0, 0, 16, 0};
        ASSERT_EQ(Wave_Convert(*s, target), 1) << channels << " channels";
        ASSERT_EQ(s->playableBytes, expected.size() * 2) << channels << " channels";
        for (size_t i = 0; i < expected.size(); i++) {
            ASSERT_EQ(GetI16(s->data.get() + 2 * i), expected[i]) << channels << " channels, sample " << i;
        }
    }
}

TEST_F(WaveTest, ImaExtensionOtherThanTwoBytesIsAFormatError) {
    std::vector<uint8_t> blocks = Ima_EncodeBlocks(1, 256, std::vector<int16_t>(600, 100));
    dir.Write("ima4.wav", Wav_Riff({{"fmt ", ImaFmt(256, 4), {}}, {"data", blocks, {}}}));
    // The header passes with a 4-byte extension; the error is raised by the conversion and has its
    // own wording.
    auto s = Wave_Create("ima4.wav");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Wave_Convert(*s, kMono22), 0);
    ASSERT_EQ(SfxErrors().size(), 1u);
    EXPECT_EQ(SfxErrors()[0], "Format error in IMA data ima4.wav");
}

TEST_F(WaveTest, StereoAt44kToMonoAt22kKeepsTheDcLevel) {
    std::vector<int16_t> dc(44100 * 2, 10000);
    dir.Write("dc.wav", Wav_Pcm(2, 44100, 16, dc));
    auto s = Wave_Create("dc.wav");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(Wave_Convert(*s, kMono22), 1);
    EXPECT_EQ(s->playback.nChannels, 1);
    EXPECT_EQ(s->playback.nSamplesPerSec, 22050u);
    // A quarter of the bytes, less what the converter still held at the end (at most 2048).
    EXPECT_LE(s->playableBytes, 44100u);
    EXPECT_GE(s->playableBytes, 44100u - 2048u);
    uint32_t n = s->playableBytes / 2;
    // Leaves the last 8 samples unchecked. Written as i + 8 < n because n - 8 would wrap for a
    // very short result.
    for (uint32_t i = 0; i + 8 < n; i++) {
        // 10000 x the half-band taps' sum 1.000824, truncated
        ASSERT_NEAR(GetI16(s->data.get() + 2 * i), 10008, 1) << "sample " << i;
    }
}

TEST_F(WaveTest, PlaybackFormatFollowsTheSource) {
    struct Case {
        const char* what;
        int channels;
        uint32_t rate;
        int bits;
        WAVEFORMATEX target;
        int result;
        WAVEFORMATEX playback; // expected, when the result is 1
        uint32_t bytes;
    };
    // Every source has 2000 frames, so a direct load gives 2000 bytes at 8 bits and 4000 at 16,
    // and playback keeps the source format instead of the target's. The 8 kHz case counts as a
    // success with the target format and 0 bytes, so callers cannot take a result of 1 to mean
    // there is sound.
    const Case cases[] = {
        {"8-bit mono loads directly", 1, 22050, 8, kStereo44, 1, {1, 1, 22050, 22050, 1, 8, 0}, 2000},
        {"32 kHz loads directly", 1, 32000, 16, kStereo44, 1, {1, 1, 32000, 64000, 2, 16, 0}, 4000},
        {"44.1 kHz to 8 kHz gives no data",
         1,
         44100,
         16,
         {1, 1, 8000, 16000, 2, 16, 0},
         1,
         {1, 1, 8000, 16000, 2, 16, 0},
         0},
        {"16 to 8 bits", 1, 22050, 16, {1, 1, 22050, 22050, 1, 8, 0}, 1, {1, 1, 22050, 22050, 1, 8, 0}, 2000},
    };
    for (const Case& c : cases) {
        dir.Write("f.wav",
                  Wav_Pcm(c.channels, c.rate, c.bits, std::vector<int16_t>(2000 * size_t(c.channels), 512)));
        Cache_Start(true);
        auto s = Wave_Create("f.wav");
        ASSERT_NE(s, nullptr) << c.what;
        ASSERT_EQ(Wave_Convert(*s, c.target), c.result) << c.what;
        EXPECT_EQ(s->playback.nChannels, c.playback.nChannels) << c.what;
        EXPECT_EQ(s->playback.nSamplesPerSec, c.playback.nSamplesPerSec) << c.what;
        EXPECT_EQ(s->playback.wBitsPerSample, c.playback.wBitsPerSample) << c.what;
        EXPECT_EQ(s->playback.nBlockAlign, c.playback.nBlockAlign) << c.what;
        EXPECT_EQ(s->playableBytes, c.bytes) << c.what;
    }
    EXPECT_TRUE(SfxErrors().empty());
}

TEST_F(WaveTest, UnsupportedRateToLowerRateIsInvalid) {
    dir.Write("f.wav", Wav_Pcm(1, 32000, 16, std::vector<int16_t>(2000, 512)));
    auto s = Wave_Create("f.wav");
    ASSERT_NE(s, nullptr);
    // The same 32 kHz source loads directly when the target is 44.1 kHz, as in the test above;
    // only a target below its rate is refused.
    EXPECT_EQ(Wave_Convert(*s, kMono22), 0);
    ASSERT_EQ(SfxErrors().size(), 1u);
    EXPECT_EQ(SfxErrors()[0], "Invalid format in wave file f.wav");
}

TEST_F(WaveTest, EightBitToSixteenBitHalfRateKeepsTheDcLevel) {
    // 8-bit value 192 is +64 x 256 = 16384 once widened; the quarter-band taps sum to 0.998985.
    dir.Write("e.wav", Wav_Pcm(1, 44100, 8, std::vector<int16_t>(8000, int16_t(64 * 256))));
    auto s = Wave_Create("e.wav");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(Wave_Convert(*s, {1, 1, 11025, 22050, 2, 16, 0}), 1);
    // Keeps the loop below from passing on an empty or tiny result. 16384 * 0.998985 is 16367.4,
    // hence the 16367 it expects.
    ASSERT_GT(s->playableBytes, 1000u);
    for (uint32_t i = 0; i + 8 < s->playableBytes / 2; i++) {
        ASSERT_NEAR(GetI16(s->data.get() + 2 * i), 16367, 1) << "sample " << i;
    }
}

TEST_F(WaveTest, CacheSharesSamplesByNameAndPurgesUnused) {
    dir.Write("a.wav", Wav_Pcm(1, 22050, 16, std::vector<int16_t>(100, 1)));
    WaveSample* a = Cache_Load("a.wav");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Cache_Load("a.wav"), a);
    EXPECT_EQ(Cache_RefCount(a), 2);
    // Only a.wav was written, so this load succeeds where file lookup ignores case. The cache key
    // does not, which gives a second sample for the same file.
    WaveSample* upper = Cache_Load("A.WAV");
    EXPECT_NE(upper, nullptr);
    EXPECT_NE(upper, a) << "cache names compare exactly";
    Cache_Release(a);
    Cache_Release(a);
    // One release more than the two loads: the count must stop at 0 instead of going negative,
    // since -1 is what a sample no longer in the cache reports.
    Cache_Release(a);
    EXPECT_EQ(Cache_RefCount(a), 0) << "never below 0, kept until the purge";
    Cache_Purge();
    // After the purge the pointer serves only as a key to ask about and must not be dereferenced.
    EXPECT_EQ(Cache_RefCount(a), -1);
}

} // namespace
