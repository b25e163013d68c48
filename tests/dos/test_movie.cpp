// The intro-movie player on the virtual machine's manual clock and the sound kit's null device:
// frames, palettes and audio after each frame, the sub-chunk codings, half-size and windowed
// display, pacing by the clock with a late frame, a stalled voice, the game's stop request, bad and
// damaged files, and the movie runner around the sound settings.
#include "dos/dosservices.h"
#include "dos/movie.h"
#include "dos/moviedec.h"
#include "dos/movietest.h"
#include "dos/snddriver.h"
#include "dos/sndint.h"
#include "dos/sndsettings.h"
#include "dos/sndtest.h"
#include "dos/vbios.h"
#include "platform/soundkit/soundkit.h"
#include "platform/soundkit/soundkittest.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"
#include "platform/vdos/video.h"

#include "common/bytes.h"
#include "common/poison.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/avfwriter.h"
#include "tools/mkdata/dosbank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace kt = soundkit::test;

using Bytes = std::vector<uint8_t>;
using Palette = std::array<uint8_t, 768>;

// The test's pictures: bands, a filled rectangle on them, then a diagonal line.
Bytes MoviePicture(int which, int w, int h) {
    Bytes p(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint8_t v = uint8_t((x / 40 + y / 50) & 3);
            if (which >= 1 && x >= 100 && x < 140 && y >= 50 && y < 80) {
                v = 2;
            }
            if (which >= 2 && x == y) {
                v = 3;
            }
            p[size_t(y) * size_t(w) + size_t(x)] = v;
        }
    }
    return p;
}

struct Sound {
    uint32_t channels;
    uint32_t format;
    uint32_t force;
};

// The audio bytes of frame f: never zero, so that played sound shows where it starts.
Bytes AudioBytes(int f, size_t n) {
    Bytes a(n);
    for (size_t i = 0; i < n; i++) {
        a[i] = uint8_t(1 + (i * 7 + size_t(f) * 13) % 250);
    }
    return a;
}

// The three-frame movie: palette and runs, a 6-bit palette change and word deltas, byte deltas.
MkAvf ThreeFrames(const std::string& magic, const Sound& sound, size_t audioBytes) {
    MkAvf m;
    m.magic = magic;
    m.channels = sound.channels;
    m.format = sound.format;
    m.forceTable = sound.force;
    m.rate = 11025;
    m.valuesPerFrame = uint32_t(audioBytes * (sound.channels == 1 ? 2 : 1));
    m.totalSamples = uint32_t(3 * audioBytes / sound.channels);
    m.width = 320;
    m.height = 200;
    const Bytes levels = {0, 0, 0, 252, 0, 0, 0, 128, 0, 4, 8, 255};
    const Bytes change = {10, 20, 30};
    m.frames.resize(3);
    m.frames[0].chunks = {{MovieColor256, Mk_FlcPalette(0, levels)},
                          {MovieByteRun, Mk_FlcByteRun(MoviePicture(0, 320, 200), 320, 200)}};
    m.frames[1].chunks = {
        {MovieColor64, Mk_FlcPalette(2, change)},
        {MovieDeltaFlc, Mk_FlcDeltaWords(MoviePicture(0, 320, 200), MoviePicture(1, 320, 200), 320, 200)}};
    m.frames[2].chunks = {
        {MovieDeltaFli, Mk_FlcDeltaBytes(MoviePicture(1, 320, 200), MoviePicture(2, 320, 200), 320, 200)}};
    for (int f = 0; f < 3; f++) {
        m.frames[size_t(f)].audio = AudioBytes(f, audioBytes);
    }
    return m;
}

// What the DAC holds after each of the three frames (6-bit levels).
Palette DacAfter(int frame) {
    Palette p{};
    const uint8_t first[12] = {0, 0, 0, 63, 0, 0, 0, 32, 0, 1, 2, 63};
    std::memcpy(p.data(), first, sizeof first);
    if (frame >= 1) {
        p[6] = 10;
        p[7] = 20;
        p[8] = 30;
    }
    return p;
}

// The values an audio byte becomes: format 1 scales it up; the table's entries as listed.
int16_t Value(uint8_t b, bool table) {
    if (!table) {
        return int16_t(uint16_t(b << 8));
    }
    switch (b) {
    case 0:
        return 30;
    case 1:
        return 48;
    case 64:
        return 8924;
    case 127:
        return 32767;
    case 128:
        return -30;
    case 192:
        return -8924;
    case 255:
        return -32767;
    default:
        ADD_FAILURE() << "no table value for " << int(b);
        return 0;
    }
}

// The audio ring's values of the first n frames.
std::vector<int16_t> RingOf(const MkAvf& m, int frames) {
    const bool table = m.format == 2 || m.forceTable != 0;
    std::vector<int16_t> out;
    for (int f = 0; f < frames; f++) {
        for (uint8_t b : m.frames[size_t(f)].audio) {
            out.push_back(Value(b, table));
            if (m.channels == 1) {
                out.push_back(Value(b, table));
            }
        }
    }
    return out;
}

class Movie : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = Error_SetHandler(ThrowReport);
        vdos::Config c;
        c.manualClock = true;
        c.headless = true;
        vdos::Boot(c);
        vdos::test::SetIdleStepUs(1000);
        kt::Reset();
        Snd_TestReset();
        AVF_SetWindow(0, 0, 320, 200);
        dir_.Write("SOUND/DIG.INI", "[Digital]\nDriver = KITOUT.DIG\n");
        dir_.Write("SOUND/KITOUT.DIG", "driver");
        MkBank bank;
        bank.samples.resize(1);
        bank.samples[0].data = {128, 128};
        bank.presets = {{.name = "click", .sample = 0}};
        for (const char* name : {"snd1x1", "snd1x2", "snd1x4", "snd2x1", "snd2x2", "snd2x4"}) {
            dir_.Write(std::string("SOUND/") + name + ".bnk", Mk_SoundBank(bank));
        }
    }
    void TearDown() override {
        Dos_SetServices(nullptr);
        AVF_SetWindow(0, 0, 320, 200);
        Snd_TestReset();
        kt::Reset();
        vdos::test::SetIdleStepUs(0);
        vdos::Shutdown();
        Error_SetHandler(previous_);
    }
    // Sound at 11025 Hz 16-bit stereo, no CD: the first effect voice.
    KitSample* Voice() {
        SoundSettings s = g_sndDefaultSettings;
        s.samplingRate = 11025;
        s.redbook = 0;
        EXPECT_EQ(Snd_InitSound(0, &s), 1);
        return Snd_GetEffectVoice(nullptr);
    }
    int Play(const Bytes& file, KitSample* voice, AvfAbort abort = nullptr, int keepMode = 0,
             std::span<uint8_t> arena = {}) {
        dir_.Write("MOVIE.AVF", file);
        std::FILE* f = std::fopen("MOVIE.AVF", "rb");
        EXPECT_NE(f, nullptr);
        int result = AVF_Play(
            f, voice, arena, abort ? abort : +[] { return 0; }, keepMode);
        std::fclose(f);
        return result;
    }
    static vdos::Scanout Screen() {
        vdos::Scanout s;
        EXPECT_TRUE(vdos::GetScanout(&s));
        return s;
    }
    static uint8_t Pixel(const vdos::Scanout& s, int x, int y) {
        return s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)];
    }
    ScratchDir dir_;
    FatalHandler previous_ = nullptr;
};

// Checks made between frames by the abort callback.
std::function<void(int)> g_beforeFrame;
int g_frameCalls = 0;
int BeforeFrame() {
    if (g_beforeFrame) {
        g_beforeFrame(g_frameCalls);
    }
    g_frameCalls++;
    return 0;
}

// --- a whole movie -------------------------------------------------------------------------

TEST_F(Movie, ThreeFramesScanOutDacAndAudioAfterEachFrame) {
    struct Case {
        const char* magic;
        Sound sound;
    };
    const Case cases[] = {
        {"AVF3", {1, 1, 0}},
        {"AVF2", {1, 1, 0}},
        {"AVF3", {2, 2, 0}},
        {"AVF2", {1, 1, 1}}, // the flag forces the table
    };
    KitSample* voice = Voice();
    ASSERT_NE(voice, nullptr);
    for (const Case& c : cases) {
        const bool table = c.sound.format == 2 || c.sound.force != 0;
        MkAvf m = ThreeFrames(c.magic, c.sound, 2048);
        if (table) {
            const uint8_t codes[] = {0, 1, 64, 127, 128, 192, 255};
            for (MkAvfFrame& f : m.frames) {
                for (size_t i = 0; i < f.audio.size(); i++) {
                    f.audio[i] = codes[i % 7];
                }
            }
        }
        const std::string what = std::string(c.magic) + " channels " + std::to_string(c.sound.channels) +
                                 (table ? " table" : " pcm");
        auto check = [&](int frame) {
            vdos::Scanout s = Screen();
            ASSERT_EQ(s.width, 320) << what;
            ASSERT_EQ(s.height, 200) << what;
            const Bytes want = MoviePicture(frame, 320, 200);
            int wrong = 0;
            for (int y = 0; y < 200; y++) {
                for (int x = 0; x < 320; x++) {
                    wrong += Pixel(s, x, y) != want[size_t(y) * 320 + size_t(x)] ? 1 : 0;
                }
            }
            EXPECT_EQ(wrong, 0) << what << ": pixels of frame " << frame;
            const Palette dac = DacAfter(frame);
            EXPECT_TRUE(std::equal(dac.begin(), dac.end(), s.dac)) << what << ": DAC after frame " << frame;
            const AvfTestView v = AVF_TestView();
            const std::vector<int16_t> ring = RingOf(m, frame + 1);
            ASSERT_EQ(v.audio.size(), 65536u) << what;
            EXPECT_TRUE(std::equal(ring.begin(), ring.end(), v.audio.begin()))
                << what << ": ring after frame " << frame;
            EXPECT_EQ(v.audioWrite, ring.size()) << what;
            EXPECT_EQ(v.audioBuffered + v.audioFed, ring.size()) << what;
        };
        g_frameCalls = 0;
        g_beforeFrame = [&](int call) {
            if (call > 0) {
                check(call - 1);
            }
            vdos::test::AdvanceUs(100000); // the voice plays some of what it was given
            vdos::Idle();
        };
        kt::KeepOutput(true);
        ASSERT_EQ(Play(Mk_Avf(m), voice, BeforeFrame), 1) << what;
        g_beforeFrame = nullptr;
        EXPECT_EQ(g_frameCalls, 3) << what;
        check(2);
        const AvfTestView v = AVF_TestView();
        EXPECT_EQ(v.framesDecoded, 3u) << what;
        EXPECT_EQ(v.framesDisplayed, 3u) << what;
        EXPECT_GE(v.audioFed, 4096u) << what;
        // What the voice played is the ring's sound from its start, on both channels.
        const std::vector<int16_t> out = kt::TakeOutput();
        kt::KeepOutput(false);
        size_t start = 0;
        while (start < out.size() && out[start] == 0) {
            start++;
        }
        const std::vector<int16_t> ring = RingOf(m, 3);
        ASSERT_GE(out.size() - start, 1000u) << what;
        for (size_t i = 0; i < 1000; i++) {
            ASSERT_EQ(out[start + i], ring[i]) << what << ": played value " << i;
        }
    }
}

TEST_F(Movie, OpeningFadeBlacksTheGamesPaletteAndTheFirstFrameLoadsTheDacWhole) {
    // The mode is kept, as for the game's intro: the DAC holds the game's palette when the movie
    // starts. Before the first frame all of it is black; after it the DAC holds the frame's two
    // entries and black for every entry the movie never set.
    MkAvf m;
    m.width = 32;
    m.height = 20;
    m.totalSamples = 11030;
    m.frames.resize(2);
    const Bytes levels = {1, 2, 3, 40, 50, 60};
    m.frames[0].chunks = {{MovieColor64, Mk_FlcPalette(5, levels)}, {MovieCopy, Bytes(32 * 20, 5)}};
    m.frames[1].chunks = {{MovieCopy, Bytes(32 * 20, 6)}};
    VBiosRegs mode;
    mode.eax = 0x0013;
    VBios_Int10(mode);
    outp(0x3C8, 0);
    for (int i = 0; i < 768; i++) {
        outp(0x3C9, uint8_t(1 + i % 63));
    }
    Palette afterFirst{};
    std::copy(levels.begin(), levels.end(), afterFirst.begin() + 15);
    std::vector<Palette> seen;
    g_frameCalls = 0;
    g_beforeFrame = [&](int) {
        const vdos::Scanout s = Screen();
        Palette dac{};
        std::copy(s.dac, s.dac + dac.size(), dac.begin());
        seen.push_back(dac);
    };
    ASSERT_EQ(Play(Mk_Avf(m), nullptr, BeforeFrame, 1), 1);
    g_beforeFrame = nullptr;
    ASSERT_EQ(seen.size(), 2u);
    for (size_t i = 0; i < 768; i++) {
        EXPECT_EQ(seen[0][i], 0) << "before the first frame, DAC level " << i;
        EXPECT_EQ(seen[1][i], afterFirst[i]) << "after the first frame, DAC level " << i;
    }
}

TEST_F(Movie, BigMovieShownAtHalfSizeAndSmallOneAtTheTopLeft) {
    auto pattern = [](int x, int y) { return uint8_t((x * 3 + y * 5) & 0xFF); };
    for (uint16_t height : {480, 400}) {
        MkAvf m;
        m.width = 640;
        m.height = height;
        m.totalSamples = 11025;
        Bytes px(640 * size_t(height));
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < 640; x++) {
                px[size_t(y) * 640 + size_t(x)] = pattern(x, y);
            }
        }
        m.frames.resize(1);
        m.frames[0].chunks = {{MovieCopy, px}};
        ASSERT_EQ(Play(Mk_Avf(m), nullptr), 1);
        vdos::Scanout s = Screen();
        int wrong = 0;
        for (int y = 0; y < 200; y++) {
            for (int x = 0; x < 320; x++) {
                wrong += Pixel(s, x, y) != pattern(2 * x, 2 * y) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "640 x " << height;
        EXPECT_EQ(AVF_TestView().framesDisplayed, 1u);
    }
    // 160 x 100 with the default window: its rows at the top left, the rest black.
    MkAvf small;
    small.width = 160;
    small.height = 100;
    small.totalSamples = 11025;
    small.frames.resize(1);
    small.frames[0].chunks = {{MovieCopy, Bytes(160 * 100, 9)}};
    ASSERT_EQ(Play(Mk_Avf(small), nullptr), 1);
    vdos::Scanout s = Screen();
    EXPECT_EQ(Pixel(s, 0, 0), 9);
    EXPECT_EQ(Pixel(s, 159, 99), 9);
    EXPECT_EQ(Pixel(s, 160, 0), 0);
    EXPECT_EQ(Pixel(s, 0, 100), 0);
    // Any other size is decoded but not shown.
    MkAvf odd = small;
    odd.width = 400;
    odd.height = 300;
    odd.frames[0].chunks = {{MovieCopy, Bytes(400 * 300, 9)}};
    ASSERT_EQ(Play(Mk_Avf(odd), nullptr), 1);
    EXPECT_EQ(AVF_TestView().framesDecoded, 1u);
    EXPECT_EQ(AVF_TestView().framesDisplayed, 0u);
}

TEST_F(Movie, WindowRowsUseTheMovieWidthAsStride) {
    MkAvf m;
    m.width = 160;
    m.height = 100;
    m.totalSamples = 11025;
    Bytes px(160 * 100);
    for (size_t i = 0; i < px.size(); i++) {
        px[i] = uint8_t(1 + i % 200);
    }
    m.frames.resize(1);
    m.frames[0].chunks = {{MovieCopy, px}};
    // Refused windows leave the last one.
    AVF_SetWindow(8, 4, 100, 50);
    AVF_SetWindow(-1, 0, 10, 10);
    AVF_SetWindow(600, 0, 41, 10);
    AVF_SetWindow(0, 470, 10, 11);
    ASSERT_EQ(Play(Mk_Avf(m), nullptr), 1);
    vdos::Scanout s = Screen();
    std::vector<uint8_t> screen(64000, 0);
    for (int i = 0; i < 50; i++) {
        for (int j = 0; j < 100; j++) {
            screen[size_t((4 + i) * 160 + 8 + j)] = px[size_t(i * 160 + j)];
        }
    }
    int wrong = 0;
    for (int o = 0; o < 64000; o++) {
        wrong += Pixel(s, o % 320, o / 320) != screen[size_t(o)] ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
}

// --- the codings ---------------------------------------------------------------------------

TEST(MovieDecoder, SubChunkCodingsByHand) {
    struct Case {
        const char* what;
        uint16_t type;
        Bytes data;
        bool ok;
        std::array<uint8_t, 32> pixels; // 8 x 4, starting from 0x55 everywhere
    };
    std::array<uint8_t, 32> same{};
    same.fill(0x55);
    auto with = [&](std::initializer_list<std::pair<int, uint8_t>> changes) {
        std::array<uint8_t, 32> p = same;
        for (auto [at, v] : changes) {
            p[size_t(at)] = v;
        }
        return p;
    };
    std::array<uint8_t, 32> runs{};
    for (int i = 0; i < 32; i++) {
        runs[size_t(i)] = i < 5 ? 0x11 : i < 8 ? uint8_t(i - 4) : 0x22;
    }
    const Case cases[] = {
        {"word delta: line skip, packet, last byte, repeated word",
         MovieDeltaFlc,
         {0x02, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x02, 0x01, 0x0A, 0x0B, 0x77, 0x80, 0x01, 0x00, 0x00, 0xFE,
          0x0C, 0x0D},
         true,
         with({{10, 0x0A}, {11, 0x0B}, {16, 0x0C}, {17, 0x0D}, {18, 0x0C}, {19, 0x0D}, {23, 0x77}})},
        {"byte delta from line 1",
         MovieDeltaFli,
         {0x01, 0x00, 0x02, 0x00, 0x02, 0x01, 0x02, 0xAA, 0xBB, 0x01, 0xFD, 0xCC, 0x00},
         true,
         with({{9, 0xAA}, {10, 0xBB}, {12, 0xCC}, {13, 0xCC}, {14, 0xCC}})},
        {"byte runs",
         MovieByteRun,
         {0x02, 0x05, 0x11, 0xFD, 0x01, 0x02, 0x03, 0x01, 0x08, 0x22, 0x01, 0x08, 0x22, 0x01, 0x08, 0x22},
         true,
         runs},
        {"black", MovieBlack, {}, true, {}},
        {"unknown type skipped", 99, {1, 2, 3}, true, same},
        {"word packet past the line",
         MovieDeltaFlc,
         {0x01, 0x00, 0x01, 0x00, 0x07, 0x01, 0x01, 0x02},
         false,
         same},
        {"word delta past the last line",
         MovieDeltaFlc,
         {0x01, 0x00, 0xFC, 0xFF, 0x01, 0x00, 0x00, 0x01, 1, 2},
         false,
         same},
        {"undefined opcode", MovieDeltaFlc, {0x01, 0x00, 0x00, 0x40}, false, same},
        {"byte delta below the picture",
         MovieDeltaFli,
         {0x04, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0xAA},
         false,
         same},
        {"byte delta cut short",
         MovieDeltaFli,
         {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x05, 0xAA},
         false,
         same},
        {"a run of zero", MovieByteRun, {0x01, 0x00}, false, same},
        {"a run past the line", MovieByteRun, {0x01, 0x09, 0x11}, false, same},
        {"copy cut short", MovieCopy, Bytes(31, 1), false, same},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 32> px = same;
        Palette pal{}, up{};
        std::array<uint8_t, 256> dirty{};
        MovieFrame f;
        f.pixels = px.data();
        f.width = 8;
        f.height = 4;
        f.palette = pal.data();
        f.upload = up.data();
        f.dirty = dirty.data();
        EXPECT_EQ(Movie_DecodeSubChunk(c.type, c.data, f), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(px, c.pixels) << c.what;
        }
    }
}

TEST(MovieDecoder, PalettePacketsAndFrameChunks) {
    std::array<uint8_t, 32> px{};
    Palette pal{}, up{};
    std::array<uint8_t, 256> dirty{};
    int retraces = 0;
    static int* counter = nullptr;
    counter = &retraces;
    MovieFrame f;
    f.pixels = px.data();
    f.width = 8;
    f.height = 4;
    f.palette = pal.data();
    f.upload = up.data();
    f.dirty = dirty.data();
    f.BeforePalette = [] { (*counter)++; };
    // 6-bit: entry 1, then two more after skipping 2 (the index runs on: 4 and 5).
    const Bytes six = {0x02, 0x00, 0x01, 0x01, 0x10, 0x20, 0x7F, 0x02, 0x02, 1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(Movie_DecodeSubChunk(MovieColor64, six, f));
    const uint8_t want[18] = {0, 0, 0, 16, 32, 63, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(std::equal(want, want + 18, pal.begin()));
    EXPECT_EQ(pal, up);
    EXPECT_EQ(dirty[1] + dirty[4] + dirty[5], 3);
    EXPECT_EQ(dirty[0] + dirty[2] + dirty[3] + dirty[6], 0);
    EXPECT_TRUE(f.paletteChanged);
    EXPECT_EQ(retraces, 1);
    // 8-bit: a count of 0 is 256 entries, each level keeping its top six bits; a run past the
    // last entry is ignored there.
    Bytes eight = {0x02, 0x00, 0x00, 0x00};
    for (int i = 0; i < 768; i++) {
        eight.push_back(uint8_t(i));
    }
    eight.insert(eight.end(), {0x00, 0x02, 1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(Movie_DecodeSubChunk(MovieColor256, eight, f));
    for (int i = 0; i < 768; i++) {
        ASSERT_EQ(pal[size_t(i)], (i & 0xFF) >> 2) << "level " << i;
    }
    EXPECT_FALSE(Movie_DecodeSubChunk(MovieColor256, Bytes{0x01, 0x00, 0x00, 0x02, 1, 2, 3}, f))
        << "cut short";

    // A frame chunk: its sub-chunks in order; sizes that do not fit end it.
    auto frame = [](std::vector<std::pair<uint16_t, Bytes>> subs, int64_t sizeFix = 0, int64_t subSize = -1) {
        Bytes c(16, 0);
        PutU16(&c[4], MovieFrameChunk);
        PutU16(&c[6], uint16_t(subs.size()));
        for (auto& [type, data] : subs) {
            Bytes h(6);
            PutU32(h.data(), subSize >= 0 ? uint32_t(subSize) : uint32_t(data.size() + 6));
            PutU16(&h[4], type);
            c.insert(c.end(), h.begin(), h.end());
            c.insert(c.end(), data.begin(), data.end());
        }
        PutU32(c.data(), uint32_t(int64_t(c.size()) + sizeFix));
        return c;
    };
    px.fill(7);
    Bytes good = frame({{MovieBlack, {}}, {MovieByteRun, {1, 8, 4, 1, 8, 4, 1, 8, 4, 1, 8, 4}}});
    EXPECT_TRUE(Movie_DecodeFrame(good, f));
    EXPECT_EQ(px, (std::array<uint8_t, 32>{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                           4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
    EXPECT_FALSE(Movie_DecodeFrame(frame({{MovieBlack, {}}}, 1), f)) << "size beyond the chunk";
    EXPECT_FALSE(Movie_DecodeFrame(frame({{MovieBlack, {}}}, 0, 5), f))
        << "sub-chunk smaller than its header";
    EXPECT_FALSE(Movie_DecodeFrame(frame({{MovieBlack, {}}}, 0, 100), f)) << "sub-chunk past the chunk";
    Bytes wrongType = good;
    PutU16(&wrongType[4], 0xF100);
    EXPECT_FALSE(Movie_DecodeFrame(wrongType, f));
    EXPECT_FALSE(Movie_DecodeFrame(Bytes(10, 0), f));
}

// --- pacing --------------------------------------------------------------------------------

TEST_F(Movie, SilentMovieKeepsItsPeriodAndSkipsALateFrame) {
    // 10 frames, 11030 samples at 11025 Hz: (11030 / 10) x 1000 / 11025, a frame every 100 ms.
    MkAvf m;
    m.width = 32;
    m.height = 20;
    m.totalSamples = 11030;
    m.frames.resize(10);
    for (size_t f = 0; f < m.frames.size(); f++) {
        m.frames[f].chunks = {{MovieCopy, Bytes(32 * 20, uint8_t(f))}};
    }
    const Bytes file = Mk_Avf(m);
    static std::vector<uint32_t> times;
    static int lateFrame = -1;
    for (int late : {-1, 4}) {
        times.clear();
        lateFrame = late;
        const uint32_t start = vdos::MsCount();
        ASSERT_EQ(Play(file, nullptr,
                       [] {
                           if (int(times.size()) == lateFrame) {
                               vdos::test::AdvanceUs(250000); // a slow moment
                           }
                           times.push_back(vdos::MsCount());
                           return 0;
                       }),
                  1);
        const uint32_t took = vdos::MsCount() - start;
        const AvfTestView v = AVF_TestView();
        EXPECT_EQ(v.periodMs, 100u);
        EXPECT_EQ(v.framesDecoded, 10u) << "late " << late;
        ASSERT_EQ(times.size(), 10u);
        if (late < 0) {
            EXPECT_EQ(v.framesDisplayed, 10u);
            EXPECT_GE(took, 900u);
            EXPECT_LE(took, 920u);
            for (size_t i = 2; i < times.size(); i++) {
                EXPECT_NEAR(double(times[i] - times[i - 1]), 100.0, 2.0) << "frame " << i;
            }
        } else {
            // Frame 4 comes 250 ms late: decoded, not shown; the clock then starts again from it
            // (nothing is made up): frames 5..9 follow it 100 ms apart.
            EXPECT_EQ(v.framesDisplayed, 9u);
            EXPECT_GE(took, 1050u);
            EXPECT_LE(took, 1070u);
        }
    }
}

TEST_F(Movie, StalledVoiceTurnsTheMovieSilent) {
    KitSample* voice = Voice();
    MkAvf m;
    m.width = 32;
    m.height = 20;
    m.rate = 11025;
    m.channels = 1;
    m.totalSamples = 20 * 2048;
    m.valuesPerFrame = 4096;
    m.frames.resize(20);
    for (size_t f = 0; f < m.frames.size(); f++) {
        m.frames[f].audio = AudioBytes(int(f), 2048);
        m.frames[f].chunks = {{MovieBlack, {}}};
    }
    // The driver takes nothing while the kit is held: no buffer comes free.
    AIL_lock();
    const uint32_t start = vdos::MsCount();
    ASSERT_EQ(Play(Mk_Avf(m), voice), 1);
    AIL_unlock();
    // 20 frames of (20 x 2048 / 20) x 1000 / 11025 = 185 ms, and about 1.2 s (22 BIOS ticks)
    // of waiting before the voice counts as stalled.
    EXPECT_LT(vdos::MsCount() - start, 6000u);
    const AvfTestView v = AVF_TestView();
    EXPECT_TRUE(v.audioStalled);
    EXPECT_FALSE(v.audioActive);
    EXPECT_EQ(v.framesDecoded, 20u);
    EXPECT_EQ(v.audioFed, 8192u) << "both buffers, then nothing";

    // At 22050 Hz frames may run ahead until 4 x 22050 + 4096 values wait, more than the ring
    // holds: once it is full, a frame's audio is dropped whole.
    m.rate = 22050;
    AIL_lock();
    ASSERT_EQ(Play(Mk_Avf(m), voice), 1);
    AIL_unlock();
    const AvfTestView full = AVF_TestView();
    EXPECT_FALSE(full.audioStalled);
    EXPECT_EQ(full.audioFed, 8192u);
    EXPECT_EQ(full.audioBuffered, 65536u) << "16 frames after the two fed";
    EXPECT_EQ(full.audioWrite, (18u * 4096u) % 65536u);
    const std::vector<int16_t> ring = RingOf(m, 18);
    EXPECT_TRUE(std::equal(ring.begin() + 65536, ring.end(), full.audio.begin()))
        << "the last frame that fitted wrapped round to the start";
}

// --- the game's stop request --------------------------------------------------------------

// The game asks to end once the movie has decoded this many frames, or once this much of the
// machine's clock has passed since the movie began.
uint32_t g_stopAfterFrames = 0;
uint32_t g_stopAfterMs = 0;
uint32_t g_movieStartMs = 0;
int StopOnCue() {
    if (AVF_TestView().framesDecoded >= g_stopAfterFrames) {
        return 1;
    }
    return vdos::MsCount() - g_movieStartMs >= g_stopAfterMs ? 1 : 0;
}

TEST_F(Movie, TheGamesStopRequestEndsTheMovieAsAKeyWouldAndAtOnceWhileAFrameIsAwaited) {
    // frames 32 x 20 of one colour each, period (totalSamples / frames) x 1000 / 11025 ms
    auto movie = [](size_t frames, uint32_t periodMs, bool sound) {
        MkAvf m;
        m.width = 32;
        m.height = 20;
        m.channels = 1;
        m.totalSamples = uint32_t(frames * periodMs * 11025 / 1000);
        m.valuesPerFrame = sound ? 4096 : 0;
        m.frames.resize(frames);
        for (size_t f = 0; f < frames; f++) {
            if (sound) {
                m.frames[f].audio = AudioBytes(int(f), 2048);
            }
            m.frames[f].chunks = {{MovieCopy, Bytes(32 * 20, uint8_t(f))}};
        }
        return m;
    };
    constexpr uint32_t kNever = UINT32_MAX;
    struct Case {
        const char* what;
        MkAvf m;
        bool voice;
        uint32_t stopAfterFrames;
        uint32_t stopAfterMs;
        uint32_t decoded;
        uint32_t tookAtMostMs;
    };
    const Case cases[] = {
        {"silent", movie(10, 100, false), false, 4, kNever, 4, 400},
        {"with sound", movie(20, 185, true), true, 5, kNever, 5, 20 * 185},
        // frames at 0 and 10 s: the request 1 s in ends the wait for the second
        {"a long frame period", movie(3, 10000, false), false, kNever, 1000, 1, 1100},
        {"asked before the first frame", movie(10, 100, false), false, 0, kNever, 0, 100},
    };
    static const DosServices services = {.MouseSensitivityX = nullptr,
                                         .MouseSensitivityY = nullptr,
                                         .InternalError = nullptr,
                                         .SetVideoMode = nullptr,
                                         .StopRequested = StopOnCue};
    KitSample* voice = Voice();
    ASSERT_NE(voice, nullptr);
    for (const Case& c : cases) {
        Dos_SetServices(&services);
        g_stopAfterFrames = c.stopAfterFrames;
        g_stopAfterMs = c.stopAfterMs;
        g_movieStartMs = vdos::MsCount();
        // the caller's own abort test never ends the movie
        ASSERT_EQ(Play(Mk_Avf(c.m), c.voice ? voice : nullptr), 1) << c.what;
        const uint32_t took = vdos::MsCount() - g_movieStartMs;
        const AvfTestView v = AVF_TestView();
        EXPECT_EQ(v.framesDecoded, c.decoded) << c.what;
        EXPECT_EQ(v.framesDisplayed, c.decoded) << c.what;
        EXPECT_LE(took, c.tookAtMostMs) << c.what;
        // without the game's request the same movie plays to its end
        Dos_SetServices(nullptr);
        ASSERT_EQ(Play(Mk_Avf(c.m), c.voice ? voice : nullptr), 1) << c.what;
        EXPECT_EQ(AVF_TestView().framesDecoded, uint32_t(c.m.frames.size())) << c.what;
    }
}

// --- bad files -----------------------------------------------------------------------------

TEST_F(Movie, BadFilesAreRefusedBeforeAnythingIsShown) {
    MkAvf good;
    good.width = 32;
    good.height = 20;
    good.totalSamples = 11025;
    good.frames.resize(1);
    good.frames[0].chunks = {{MovieBlack, {}}};
    struct Case {
        const char* what;
        std::function<void(MkAvf&)> change;
        size_t keep; // bytes of the file kept (0: all)
    };
    const Case cases[] = {
        {"magic", [](MkAvf& m) { m.magic = "AVF4"; }, 0},
        {"picture too big", [](MkAvf& m) { m.width = 641, m.height = 480; }, 0},
        {"no width", [](MkAvf& m) { m.width = 0; }, 0},
        {"rate 0", [](MkAvf& m) { m.rate = 0; }, 0},
        {"three channels", [](MkAvf& m) { m.channels = 3; }, 0},
        {"header cut", [](MkAvf&) {}, 20},
        {"animation header cut", [](MkAvf&) {}, 100},
        {"empty", [](MkAvf&) {}, 1},
    };
    KitSample* voice = Voice();
    for (const Case& c : cases) {
        MkAvf m = good;
        c.change(m);
        Bytes file = Mk_Avf(m);
        if (c.keep > 0) {
            file.resize(c.keep - (c.keep == 1 ? 1 : 0));
        }
        EXPECT_EQ(Play(file, voice), 0) << c.what;
        vdos::Scanout s;
        EXPECT_FALSE(vdos::GetScanout(&s)) << c.what << ": the mode was not set";
    }
    std::array<uint8_t, 1000> tiny{};
    EXPECT_EQ(Play(Mk_Avf(good), nullptr, nullptr, 0, tiny), 1) << "the heap serves what the arena lacks";
    EXPECT_EQ(AVF_Play(nullptr, nullptr, {}, nullptr, 0), 0);
}

// A movie plays the same from the caller's arena as from the heap; under the address sanitizer
// the arena's buffers are exact while it plays, and the arena is the caller's again afterwards.
TEST_F(Movie, AnArenaPlaysAsTheHeapWithExactBuffers) {
    MkAvf m;
    m.width = 40;
    m.height = 24; // 960 pixels: the next buffer would start right after the picture
    m.totalSamples = 11025;
    m.frames.resize(2);
    for (size_t f = 0; f < m.frames.size(); f++) {
        Bytes px(960);
        for (size_t i = 0; i < px.size(); i++) {
            px[i] = uint8_t((i * 7 + f * 3) & 0xFF);
        }
        m.frames[f].chunks = {{MovieCopy, px}};
    }
    auto shown = [] {
        const vdos::Scanout s = Screen();
        return std::vector<uint8_t>(s.pixels, s.pixels + size_t(s.pitch) * size_t(s.height));
    };
    ASSERT_EQ(Play(Mk_Avf(m), nullptr), 1);
    const std::vector<uint8_t> fromHeap = shown();
    const uint32_t heapFrames = AVF_TestView().framesDisplayed;
    static std::array<uint8_t, 2u << 20> arena;
    arena.fill(0xBE);
    bool exact = true;
    g_frameCalls = 0;
    g_beforeFrame = [&](int) {
#if defined(KUV_POISONING)
        // the picture is the first buffer: its last byte is the player's, the next one is not
        exact = exact && !__asan_address_is_poisoned(&arena[959]) && __asan_address_is_poisoned(&arena[960]);
#endif
    };
    ASSERT_EQ(Play(Mk_Avf(m), nullptr, BeforeFrame, 0, arena), 1);
    g_beforeFrame = nullptr;
    EXPECT_EQ(shown(), fromHeap);
    EXPECT_EQ(AVF_TestView().framesDisplayed, heapFrames);
    EXPECT_GT(g_frameCalls, 0);
    EXPECT_TRUE(exact);
#if defined(KUV_POISONING)
    EXPECT_EQ(__asan_region_is_poisoned(arena.data(), arena.size()), nullptr) << "the caller's again";
#endif
}

// Three 640 x 400 frames of 5000 audio bytes: the third frame's audio starts 2232 bytes before
// the end of the 512 KB stream ring and goes on at its start, and reaches the audio ring whole.
TEST_F(Movie, FrameAudioAcrossTheStreamRingsEndIsQueuedWhole) {
    const Sound sounds[] = {{1, 1, 0}, {2, 2, 0}};
    KitSample* voice = Voice();
    ASSERT_NE(voice, nullptr);
    for (const Sound& sound : sounds) {
        MkAvf m;
        m.channels = sound.channels;
        m.format = sound.format;
        m.totalSamples = 3 * 5000 / sound.channels;
        m.width = 640;
        m.height = 400;
        m.frames.resize(3);
        const uint8_t codes[] = {0, 1, 64, 127, 128, 192, 255}; // the listed entries of the table
        for (size_t f = 0; f < m.frames.size(); f++) {
            m.frames[f].audio = AudioBytes(int(f), 5000);
            if (sound.format == 2) {
                for (size_t i = 0; i < m.frames[f].audio.size(); i++) {
                    m.frames[f].audio[i] = codes[(i + f) % 7];
                }
            }
            m.frames[f].chunks = {{MovieCopy, Bytes(640 * 400, uint8_t(f))}};
        }
        // frame record: the audio length, the audio, the frame header, one sub-chunk
        const size_t record = 4 + 5000 + MOVIE_FRAME_HEADER + MOVIE_SUBCHUNK_HEADER + 640 * 400;
        ASSERT_LT(2 * record + 4, 512u * 1024u);
        ASSERT_GT(2 * record + 4 + 5000, 512u * 1024u);
        ASSERT_EQ(Play(Mk_Avf(m), voice), 1);
        const AvfTestView v = AVF_TestView();
        EXPECT_EQ(v.framesDecoded, 3u);
        ASSERT_FALSE(v.audioStalled);
        const std::vector<int16_t> ring = RingOf(m, 3);
        ASSERT_EQ(v.audio.size(), 65536u);
        EXPECT_EQ(v.audioWrite, ring.size()) << sound.channels;
        EXPECT_TRUE(std::equal(ring.begin(), ring.end(), v.audio.begin())) << sound.channels;
    }
}

// The player reports how much of the arena it took: its buffers in order, each at the next
// multiple of 16 with a gap after it under the address sanitizer (the picture, a chunk 1000 bytes
// larger, the stream ring, the two block buffers, then the audio ring for a voice), and nothing
// beyond that is written, so a caller refills only that much to have its arena as before.
TEST_F(Movie, ArenaTakenCoversEveryBufferAndNothingPastItIsWritten) {
    MkAvf m;
    m.width = 40;
    m.height = 24;
    m.totalSamples = 11025;
    m.frames.resize(3);
    for (auto& f : m.frames) {
        f.audio.assign(735, 0x40);
        f.chunks = {{MovieCopy, Bytes(960, 7)}};
    }
#if defined(KUV_POISONING)
    constexpr size_t kGap = 16;
#else
    constexpr size_t kGap = 0;
#endif
    auto layout = [](std::initializer_list<size_t> buffers) {
        size_t end = 0;
        for (size_t bytes : buffers) {
            end = (end + 15) / 16 * 16 + bytes + kGap;
        }
        return end;
    };
    const size_t silent = layout({960, 1960, 512 * 1024, AVF_BLOCK_MAX, AVF_PACKED_MAX});
    const size_t voiced = layout({960, 1960, 512 * 1024, AVF_BLOCK_MAX, AVF_PACKED_MAX, 65536 * 2});
    static std::array<uint8_t, 1u << 20> arena;
    for (const bool sound : {false, true}) {
        arena.fill(0xBE);
        ASSERT_EQ(Play(Mk_Avf(m), sound ? Voice() : nullptr, nullptr, 0, arena), 1);
        EXPECT_EQ(AVF_TestView().audioActive || AVF_TestView().audioStalled, sound);
        const size_t taken = AVF_ArenaTaken();
        EXPECT_EQ(taken, sound ? voiced : silent) << sound;
        ASSERT_LE(taken, arena.size());
        EXPECT_TRUE(std::all_of(arena.begin() + ptrdiff_t(taken), arena.end(), [](uint8_t b) {
            return b == 0xBE;
        })) << sound;
    }
    std::FILE* none = std::tmpfile();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(AVF_Play(none, nullptr, arena, nullptr, 1), 0);
    std::fclose(none);
    EXPECT_EQ(AVF_ArenaTaken(), 0u) << "no movie takes nothing";
}

TEST_F(Movie, DamagedOrCutMoviesEndEarly) {
    auto five = [] {
        MkAvf m;
        m.width = 64;
        m.height = 40;
        m.channels = 1;
        m.totalSamples = 5 * 500;
        m.blockBytes = 1000;
        m.frames.resize(5);
        for (size_t f = 0; f < 5; f++) {
            m.frames[f].audio = AudioBytes(int(f), 500);
            Bytes px(64 * 40);
            for (size_t i = 0; i < px.size(); i++) {
                px[i] = uint8_t((i * 13 + f * 29) & 0xFF);
            }
            m.frames[f].chunks = {{MovieByteRun, Mk_FlcByteRun(px, 64, 40)}};
        }
        return m;
    };
    struct Case {
        const char* what;
        std::function<void(MkAvf&)> damage;
        std::function<void(Bytes&)> cut;
        uint32_t decoded;
    };
    auto none = [](Bytes&) {};
    const Case cases[] = {
        {"intact", [](MkAvf&) {}, none, 5},
        {"chunk smaller than its header", [](MkAvf& m) { m.frames[2].sizeOverride = 8; }, none, 2},
        {"chunk bigger than any frame", [](MkAvf& m) { m.frames[2].sizeOverride = 0x7FFFFFFF; }, none, 2},
        {"chunk bigger than the frame buffer allows",
         [](MkAvf& m) { m.frames[2].sizeOverride = 64 * 40 + 1001; }, none, 2},
        {"audio longer than the ring", [](MkAvf& m) { m.frames[2].audioLengthOverride = 0xFFFFFFF0; }, none,
         2},
        {"runs cut short", [](MkAvf& m) { m.frames[2].chunks[0].data.resize(30); }, none, 2},
        {"delta past the picture",
         [](MkAvf& m) {
             m.frames[2].chunks = {{MovieDeltaFli, {0x40, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 1}}};
         },
         none, 2},
        {"another chunk type is skipped", [](MkAvf& m) { m.frames[2].type = 0xF100; }, none, 5},
        {"more frames claimed than there are", [](MkAvf& m) { m.frameCountOverride = 9; }, none, 5},
        {"no frames", [](MkAvf& m) { m.frameCountOverride = 0; }, none, 0},
    };
    KitSample* voice = Voice();
    for (const Case& c : cases) {
        MkAvf m = five();
        c.damage(m);
        Bytes file = Mk_Avf(m);
        c.cut(file);
        EXPECT_EQ(Play(file, voice), 1) << c.what;
        EXPECT_EQ(AVF_TestView().framesDecoded, c.decoded) << c.what;
    }
    // Cut files and broken blocks: the frames before the damage play, and no more.
    const Bytes whole = Mk_Avf(five());
    for (size_t keep :
         {whole.size() - 1, whole.size() / 2, size_t(AVF_STREAM_AT + 10), size_t(AVF_STREAM_AT)}) {
        Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(keep));
        EXPECT_EQ(Play(cut, voice), 1) << "kept " << keep;
        EXPECT_LT(AVF_TestView().framesDecoded, 5u) << "kept " << keep;
    }
    Bytes broken = whole;
    for (size_t i = whole.size() / 2; i < whole.size() / 2 + 40; i++) {
        broken[i] ^= 0x5A;
    }
    EXPECT_EQ(Play(broken, voice), 1);
    EXPECT_LT(AVF_TestView().framesDecoded, 5u);
    Bytes huge = whole;
    PutU32(&huge[AVF_STREAM_AT], AVF_PACKED_MAX + 1);
    EXPECT_EQ(Play(huge, voice), 1);
    EXPECT_EQ(AVF_TestView().framesDecoded, 0u);
}

// --- the runner ----------------------------------------------------------------------------

TEST_F(Movie, RunnerPlaysTheIntroAndRestoresTheSound) {
    Voice();
    SoundSettings before;
    Snd_GetSettings(&before);
    dir_.Write("INTROR.AVF", Mk_Avf(Mk_IntroMovie()));
    EXPECT_EQ(PlayMovieFile("introR"), 1);
    const AvfTestView v = AVF_TestView();
    EXPECT_EQ(v.frameCount, 45u);
    EXPECT_EQ(v.framesDecoded, 45u);
    EXPECT_EQ(v.periodMs, 66u);
    EXPECT_GT(v.audioFed, 0u);
    SoundSettings after;
    Snd_GetSettings(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_FALSE(g_sndCore.eightBitOverride);
    try {
        PlayMovieFile("FINAL");
        ADD_FAILURE() << "no fatal report";
    } catch (const FatalReport& r) {
        EXPECT_EQ(r.text, "M: Can't find FINAL.AVF");
    }
}

} // namespace
