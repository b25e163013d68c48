// The DOS sound layer on the sound kit's null device and the machine's manual clock: banks and
// presets, driver set-up with its output modes and fall-backs, loading around a mission, a
// started background preset mixed in virtual time, settings and their rollback, volumes, the
// status word, CD audio and the full-duplex watchdog.
#include "dos/sndbank.h"
#include "dos/sndcd.h"
#include "dos/sndchan.h"
#include "dos/snddriver.h"
#include "dos/sndint.h"
#include "dos/sndsettings.h"
#include "dos/sndtest.h"
#include "dos/sndvoice.h"
#include "platform/soundkit/soundkit.h"
#include "platform/soundkit/soundkittest.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"

#include "common/bytes.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/dosbank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace kt = soundkit::test;

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& v) {
    std::vector<uint8_t> out(v.size() * 2);
    for (size_t i = 0; i < v.size(); i++) {
        PutI16(&out[2 * i], v[i]);
    }
    return out;
}

const std::vector<int16_t> kTone = {1000, -2000, 3000, -4000, 5000, -6000, 7000, -8000};

enum : uint16_t { Tone, Click, Looped, Unused, Water };
constexpr uint16_t kEnvAir = 0x100;
constexpr uint16_t kEnvWater = 0x200;

MkBankSample BankSample(uint16_t format, uint32_t rate, std::vector<uint8_t> data) {
    MkBankSample s;
    s.format = format;
    s.rate = rate;
    s.data = std::move(data);
    return s;
}

// The test's bank: presets over five samples, one preset name with environment variants.
MkBank TestBank() {
    MkBank b;
    b.samples = {BankSample(1, 22050, Pcm16(kTone)), BankSample(0, 11025, {128, 200, 56, 128}),
                 BankSample(3, 22050, Pcm16({1, 2, 3, 4, 5, 6, 7, 8})), BankSample(1, 22050, Pcm16({11, 12})),
                 BankSample(1, 22050, Pcm16({21, 22, 23, 24}))};
    b.samples[Looped].loopBlock = {7, 8};
    b.samples[Looped].loopOrder = {9};
    b.presets = {
        {.name = "alpha", .sample = Tone},
        {.name = "beta", .sample = Click},
        {.name = "gamma", .sample = Tone},
        {.name = "delta", .sample = Looped, .flags = kEnvAir},
        {.name = "DELTA", .sample = Water, .flags = kEnvWater},
        {.name = "delta", .sample = Unused},
        {.name = "epsilon", .sample = Unused, .flags = 0xF0F7}, // only bits 2, 3 and 8..11 are the file's
        {.name = "delta", .sample = Click, .flags = kEnvAir},
        {.name = "wind", .sample = Tone, .volume = 80},
        {.name = "loud", .sample = Tone, .volume = 300}, // volumes are 0..127
    };
    return b;
}

// Voice chat as the sound layer sees it, recording through the kit's driver as voice chat does:
// in full duplex from its start, in half duplex only while the player talks.
enum FakeVoiceState { VoiceOff, VoiceHalfReady, VoiceHalfTalking, VoiceFull };
int g_voiceStatus = VoiceOff;
int g_initInputs = 0;
int g_initResult = 1;
int g_halfDuplex = 0;
KitDriver* g_voiceDriver = nullptr;
constexpr uint16_t kRecordRate = 11025;

void VoiceRecord(int function) {
    KitCall regs{};
    regs.bx = kRecordRate;
    ASSERT_EQ(AIL_call_driver(g_voiceDriver->drvr, function, &regs, &regs), 0);
}

int FakeInitInput(KitDriver* driver) {
    g_initInputs++;
    Snd_PhoneSimplexMode();
    if (!g_initResult) {
        return 0;
    }
    if (g_voiceStatus != VoiceOff) {
        return 1;
    }
    g_voiceDriver = driver;
    g_voiceStatus = g_halfDuplex ? VoiceHalfReady : VoiceFull;
    if (g_voiceStatus == VoiceFull) {
        VoiceRecord(KitCallRecordStart);
    }
    return 1;
}

void FakeDoneInput(int) {
    if (g_voiceStatus >= VoiceHalfTalking) {
        VoiceRecord(KitCallRecordStop);
    }
    g_voiceStatus = VoiceOff;
}

// The talk key in half duplex.
void FakeTalkKey() {
    if (g_voiceStatus == VoiceHalfReady) {
        VoiceRecord(KitCallRecordStart);
        g_voiceStatus = VoiceHalfTalking;
    } else if (g_voiceStatus == VoiceHalfTalking) {
        VoiceRecord(KitCallRecordStop);
        g_voiceStatus = VoiceHalfReady;
    }
}

const SndVoiceServices kVoice = {
    .Status = [] { return g_voiceStatus; },
    .GetPhoneMode = [] { return g_voiceStatus == VoiceOff    ? 0
                                : g_voiceStatus == VoiceFull ? 2
                                                             : 1; },
    .InitInput = FakeInitInput,
    .DoneInput = FakeDoneInput,
    .FreeRecordBuffer = [](int) { return 0; },
    .GetUsedEmitters = [] { return 0; },
    .MessageText = [] { return "no microphone"; },
    .SetHalfDuplex = [](int on) { g_halfDuplex = on; },
};

class DosSound : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = Error_SetHandler(ThrowReport);
        vdos::Config c;
        c.manualClock = true;
        c.headless = true;
        vdos::Boot(c);
        kt::Reset();
        Snd_TestReset();
        g_voiceStatus = VoiceOff;
        g_initInputs = 0;
        g_initResult = 1;
        g_halfDuplex = 0;
        g_voiceDriver = nullptr;
        WriteDriver();
        WriteBanks(TestBank());
    }
    void TearDown() override {
        Snd_TestReset();
        kt::Reset();
        vdos::Shutdown();
        Error_SetHandler(previous_);
    }
    // DIG.INI and the driver it names.
    void WriteDriver() {
        dir_.Write("SOUND/DIG.INI", "[Digital]\nDriver = KITOUT.DIG\nPort = 220h\n");
        dir_.Write("SOUND/KITOUT.DIG", "driver");
    }
    void WriteBanks(const MkBank& bank) {
        for (const char* name : {"snd1x1", "snd1x2", "snd1x4", "snd2x1", "snd2x2", "snd2x4"}) {
            dir_.Write(std::string("SOUND/") + name + ".bnk", Mk_SoundBank(bank));
        }
    }
    static SoundSettings Unset() {
        SoundSettings s;
        std::memset(&s, 0xFF, sizeof s); // every field -1
        return s;
    }
    static SoundSettings NoCd() {
        SoundSettings s = g_sndDefaultSettings;
        s.redbook = 0;
        return s;
    }
    // Sound on with these settings, and a mission's loading with the given marks.
    void Start(const SoundSettings& s) { ASSERT_EQ(Snd_InitSound(0, &s), 1); }
    void LoadMission(const std::function<void()>& marks) {
        InitLoadSounds(0);
        marks();
        DoneLoadSounds();
    }
    // Sound with voice chat on a recording driver and a mission's sounds loaded: the phone's mode
    // (1 half duplex, 2 full duplex), the seconds the microphone delivers once recording starts.
    void StartVoice(int phoneMode, int feedSeconds) {
        Snd_TestReset();
        kt::Reset();
        g_voiceStatus = VoiceOff;
        g_initInputs = 0;
        dir_.Write("SOUND/KITOUT.REC", "recording driver");
        kt::SetCaptureSource(true);
        kt::FeedCapture(std::vector<uint8_t>(size_t(feedSeconds) * kRecordRate, 128));
        Snd_SetVoiceServices(&kVoice);
        SoundSettings s = NoCd();
        s.phoneMode = phoneMode;
        Start(s);
        InitLoadSounds(1);
        LoadSoundByName("alpha");
        DoneLoadSounds();
    }
    std::string Fatal(const std::function<void()>& run) {
        try {
            run();
        } catch (const FatalReport& r) {
            return r.text;
        }
        return "(no fatal report)";
    }
    ScratchDir dir_;
    FatalHandler previous_ = nullptr;
};

// --- banks and presets ------------------------------------------------------------------

TEST_F(DosSound, BankLoadsExactlyTheMarkedSamples) {
    Start(NoCd());
    LoadMission([] {
        EXPECT_EQ(LoadSoundByName("alpha"), 0);
        EXPECT_EQ(LoadCyclicSoundFX("gamma"), 2);
        EXPECT_EQ(LoadSoundByName("Delta"), 3);
    });
    ASSERT_EQ(Snd_SampleCount(), 5);
    const uint16_t wanted[5] = {3, 0, 3, 3, 3}; // the load's mask: one-shots and loops
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(Snd_Sample(i)->wantedBy, wanted[i]) << "sample " << i;
        EXPECT_EQ(Snd_Sample(i)->data != nullptr, wanted[i] != 0) << "sample " << i;
    }
    const bool loaded[10] = {true, false, true, true, true, true, false, false, false, false};
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ((Snd_Preset(i)->flags & SndPresetLoaded) != 0, loaded[i]) << "preset " << i;
    }
    // The data as written, each wanted sample once, in table order, its tables after it.
    const SoundSample* tone = Snd_Sample(Tone);
    const SoundSample* looped = Snd_Sample(Looped);
    std::vector<uint8_t> want = Pcm16(kTone);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), tone->data));
    EXPECT_EQ(looped->data, tone->data + 16);
    EXPECT_EQ(looped->loopBlock, looped->data + 16);
    EXPECT_EQ(GetU32(looped->loopBlock + 4), 8u);
    EXPECT_EQ(looped->loopOrder, looped->data + 24);
    EXPECT_EQ(GetU32(looped->loopOrder), 9u);
    EXPECT_EQ(Snd_Sample(Unused)->data, looped->data + 28);
    EXPECT_EQ(Snd_Sample(Unused)->loopBlock, nullptr);
    EXPECT_EQ(Snd_Sample(Water)->data, looped->data + 32);

    // Without cyclic effects only the one-shot marks load.
    SoundSettings s = Unset();
    s.continuousFX = 0;
    ASSERT_EQ(Snd_InitSound(-1, &s), 1);
    EXPECT_EQ(Snd_Sample(Tone)->wantedBy, 1);
    EXPECT_EQ(Snd_Preset(2)->flags & SndPresetLoaded, 0) << "gamma is a loop only";
    EXPECT_NE(Snd_Preset(0)->flags & SndPresetLoaded, 0);
}

TEST_F(DosSound, EnvironmentVariantsFormAChainInFileOrder) {
    Start(NoCd());
    InitLoadSounds(0);
    EXPECT_EQ(LoadSoundByName("delta"), 3);
    EXPECT_EQ(Snd_Preset(3)->next, 4);
    EXPECT_EQ(Snd_Preset(4)->next, 5);
    EXPECT_EQ(Snd_Preset(5)->next, 0) << "a preset without environments ends the chain";
    EXPECT_EQ(Snd_Preset(7)->flags & SndPresetOneShot, 0);
    EXPECT_EQ(LoadCyclicSoundFX("epsilon"), 6);
    EXPECT_EQ(Snd_Preset(6)->flags, SndPresetDelay | SndPresetLoop);
    EXPECT_EQ(Snd_Preset(9)->volume, 127);
    EXPECT_EQ(Fatal([] { LoadSoundByName("omega"); }), "cannot find preset: omega");
    InitLoadSounds(0);
    EXPECT_EQ(Snd_Preset(3)->flags, kEnvAir) << "marks cleared for the next mission";
}

TEST_F(DosSound, DamagedBanksEndWithTheirMessage) {
    struct Case {
        const char* what;
        std::function<void(MkBank&)> damage;
        std::function<std::vector<uint8_t>(std::vector<uint8_t>)> cut;
        bool atLoad; // found when the samples load, not when the presets are read
        const char* message;
    };
    auto keep = [](std::vector<uint8_t> b) { return b; };
    const Case cases[] = {
        {"preset sample index", [](MkBank& b) { b.presets[1].sample = 5; }, keep, false,
         "Sound bank damaged"},
        {"negative sample count", [](MkBank& b) { b.sampleCountOverride = 0x80000000; }, keep, false,
         "Sound bank damaged"},
        {"huge preset count", [](MkBank& b) { b.presetCountOverride = 0x7FFFFFFF; }, keep, false,
         "I/O error loading presets"},
        {"negative preset count", [](MkBank& b) { b.presetCountOverride = 0xFFFFFFFF; }, keep, false,
         "I/O error loading presets"},
        {"short header", [](MkBank&) {},
         [](std::vector<uint8_t> b) {
             b.resize(100);
             return b;
         },
         false, "I/O error loading presets"},
        {"short preset table", [](MkBank&) {},
         [](std::vector<uint8_t> b) {
             b.resize(160 + 38 * 3);
             return b;
         },
         false, "I/O error loading presets"},
        {"data offset past the end", [](MkBank& b) { b.samples[Tone].offsetOverride = 0x7FFFFFF0; }, keep,
         true, "Fatal error reading sound bank"},
        {"length past the end", [](MkBank& b) { b.samples[Tone].lengthOverride = 1000; }, keep, true,
         "Fatal error reading sound bank"},
        {"length beyond any file", [](MkBank& b) { b.samples[Tone].lengthOverride = 0xFFFFFFF0; }, keep, true,
         "Fatal error reading sound bank"},
    };
    for (const Case& c : cases) {
        MkBank bank = TestBank();
        c.damage(bank);
        dir_.Write("SOUND/snd2x2.bnk", c.cut(Mk_SoundBank(bank)));
        Snd_TestReset();
        SoundSettings s = NoCd();
        if (!c.atLoad) {
            EXPECT_EQ(Fatal([&] { Snd_InitSound(0, &s); }), c.message) << c.what;
            continue;
        }
        ASSERT_EQ(Snd_InitSound(0, &s), 1) << c.what;
        InitLoadSounds(0);
        LoadSoundByName("alpha");
        EXPECT_EQ(Fatal([] { DoneLoadSounds(); }), c.message) << c.what;
    }
}

TEST_F(DosSound, BankThatCannotBeReadOrDoesNotMatch) {
    std::filesystem::remove(dir_.Path() / "SOUND/snd2x2.bnk");
    SoundSettings s = NoCd();
    EXPECT_EQ(Fatal([&] { Snd_InitSound(0, &s); }), "Cannot open sound bank file SOUND\\snd2x2.bnk");
    // A sample table beyond the file: no samples, result 5.
    Snd_TestReset();
    MkBank bank = TestBank();
    bank.sampleCountOverride = 100000;
    bank.presets.resize(1);
    WriteBanks(bank);
    Start(NoCd());
    InitLoadSounds(0);
    LoadSoundByName("alpha");
    EXPECT_EQ(Snd_LoadBank(1), 5);
    EXPECT_EQ(Snd_Sample(0), nullptr);
    // Samples that all name one large region of the file: more than memory holds together.
    Snd_TestReset();
    bank = MkBank{};
    for (uint16_t i = 0; i < 5000; i++) {
        MkBankSample alias = BankSample(1, 22050, {});
        alias.lengthOverride = 65536;
        alias.offsetOverride = 5000 * 64;
        if (i == 0) {
            alias.data.assign(65536, 0);
        }
        bank.samples.push_back(alias);
        bank.presets.push_back({.name = "many", .sample = i, .flags = kEnvAir});
    }
    dir_.Write("SOUND/snd2x2.bnk", Mk_SoundBank(bank));
    Start(NoCd());
    InitLoadSounds(0);
    LoadSoundByName("many");
    EXPECT_EQ(Snd_LoadBank(1), 4);
    EXPECT_EQ(Snd_GetStatus(), SndStatusMemory);
    EXPECT_EQ(Snd_Sample(0), nullptr);
    // Banks of two formats with different preset counts.
    Snd_TestReset();
    WriteBanks(TestBank());
    bank = TestBank();
    bank.presets.pop_back();
    dir_.Write("SOUND/snd1x1.bnk", Mk_SoundBank(bank));
    Start(NoCd());
    LoadMission([] { LoadSoundByName("alpha"); });
    SoundSettings low = Unset();
    low.samplingRate = 11025;
    low.bitsPerSample = 8;
    EXPECT_EQ(Fatal([&] { Snd_InitSound(-1, &low); }), "Uncompatible sound banks");
}

// --- driver set-up ---------------------------------------------------------------------

TEST_F(DosSound, BankOfTheDriversFormat) {
    SoundSettings s = NoCd();
    s.samplingRate = 44100;
    s.bitsPerSample = 8;
    s.useStereo = 0;
    Start(s);
    EXPECT_STREQ(Snd_BankName(), "SOUND\\snd1x4.bnk");
    std::filesystem::remove(dir_.Path() / "SOUND/snd1x4.bnk");
    InitLoadSounds(0);
    LoadSoundByName("alpha");
    EXPECT_EQ(Fatal([] { DoneLoadSounds(); }), "cannot open bank file SOUND\\snd1x4.bnk");
    Snd_TestReset();
    Start(NoCd());
    EXPECT_STREQ(Snd_BankName(), "SOUND\\snd2x2.bnk");
}

TEST_F(DosSound, OutputModesOfTheDriver) {
    Start(NoCd());
    // The first six modes of the table the driver plays, last found first.
    ASSERT_EQ(Snd_GetModeCount(), 6);
    const int rates[6] = {11025, 11025, 22050, 22050, 44100, 44100};
    const int bits[6] = {8, 16, 8, 16, 8, 16};
    for (int i = 0; i < 6; i++) {
        Snd_StepMode(i - Snd_GetModeIndex());
        EXPECT_EQ(Snd_GetModeRateKHz(), rates[i] / 11025 * 11) << i;
        EXPECT_EQ(Snd_GetModeBits(), bits[i]) << i;
        EXPECT_EQ(Snd_GetModeStereo(), 1) << i;
    }
    Snd_ResetStatus();
    Snd_TestReset();
    std::vector<KitFormat> formats(KIT_FORMAT_CODES, KitFormat{0, 0, 0, 0});
    formats[1] = KitFormat{1, 0, 8000, 30000}; // 16-bit mono only, up to 30000 Hz
    kt::SetFormats(formats.data());
    Start(NoCd());
    ASSERT_EQ(Snd_GetModeCount(), 2);
    EXPECT_EQ(Snd_GetModeIndex(), 1) << "the driver plays 22050 Hz 16-bit mono";
    SoundSettings now;
    Snd_GetSettings(&now);
    EXPECT_EQ(now.useStereo, 0);
    EXPECT_EQ(Snd_GetModeRateKHz(), 22);
    EXPECT_EQ(Snd_StepMode(-1), 0);
    EXPECT_EQ(Snd_GetModeRateKHz(), 11);
    EXPECT_EQ(Snd_GetStatus(), SndStatusPending);
    EXPECT_EQ(Snd_StepMode(-1), 0);
    EXPECT_EQ(Snd_StepMode(5), 1);
    EXPECT_EQ(Snd_StepMode(-1), 0);
}

TEST_F(DosSound, MissingDigIniSwitchesSoundOffWithoutAMessage) {
    std::filesystem::remove(dir_.Path() / "SOUND/DIG.INI");
    SoundSettings s = NoCd();
    EXPECT_EQ(Snd_InitSound(0, &s), 1);
    EXPECT_EQ(Snd_SoundAvailable(), 0);
    EXPECT_EQ(Snd_GetStatus(), 0);
    EXPECT_EQ(LoadSoundByName("alpha"), -1);
    EXPECT_EQ(Snd_GetEffectVoice(nullptr), nullptr);
}

// However the sound is off, the settings a player's file gave are the layer's settings in force
// as given, the first player's at the start and the next one's after a switch: his file is saved
// with them. The voice-chat modes are half duplex for the first, full duplex for the next.
TEST_F(DosSound, SettingsGivenWithTheSoundOffStayAsGiven) {
    struct Case {
        const char* why;
        int noSoundFlag;
        const char* removed; // the sound folder's file taken away, or null
    };
    const Case cases[] = {
        {"the NoSound option", 1, nullptr},
        {"no DIG.INI", 0, "SOUND/DIG.INI"},
        {"no file of DIG.INI's driver", 0, "SOUND/KITOUT.DIG"},
    };
    // rate, bits, master, effects, CD, nature, stereo, CD music, loops, background, swapped,
    // voice chat, its channels: none of them the layer's own values
    const SoundSettings first = {11025, 8, 7, 4, 6, 3, 0, 0, 0, 0, 1, 1, 3};
    const SoundSettings next = {44100, 8, 2, 12, 9, 0, 0, 1, 0, 1, 1, 2, 4};
    auto fields = [](const SoundSettings& s) {
        std::array<int32_t, sizeof(SoundSettings) / sizeof(int32_t)> all{};
        std::memcpy(all.data(), &s, sizeof s);
        return all;
    };
    for (const Case& c : cases) {
        Snd_TestReset();
        kt::Reset();
        if (c.removed != nullptr) {
            std::filesystem::remove(dir_.Path() / c.removed);
        }
        for (const SoundSettings& player : {first, next}) {
            ASSERT_EQ(Snd_InitSound(c.noSoundFlag, &player), 1) << c.why;
            EXPECT_EQ(Snd_SoundAvailable(), 0) << c.why;
            SoundSettings now;
            Snd_GetSettings(&now);
            EXPECT_EQ(fields(now), fields(player)) << c.why;
        }
        WriteDriver();
    }
}

TEST_F(DosSound, RecordingDriverReplacesTheIniDriverWhenVoiceIsWanted) {
    kt::SetCaptureSource(true);
    SoundSettings s = NoCd();
    s.phoneMode = 2;
    Start(s);
    SoundSettings now;
    Snd_GetSettings(&now);
    EXPECT_EQ(now.phoneMode, 0) << "no recording driver file: voice chat off";
    EXPECT_EQ(Snd_GetPhoneMode(), -1);

    Snd_TestReset();
    dir_.Write("SOUND/KITOUT.REC", "recording driver");
    std::filesystem::remove(dir_.Path() / "SOUND/KITOUT.DIG");
    Start(s);
    EXPECT_EQ(Snd_SoundAvailable(), 1) << "installed from KITOUT.REC";
    Snd_GetSettings(&now);
    EXPECT_EQ(now.phoneMode, 2);
    EXPECT_EQ(Snd_GetPhoneMode(), 2);

    // Half duplex only: full duplex is shown and kept as half duplex.
    Snd_TestReset();
    std::vector<KitFormat> formats(KIT_FORMAT_CODES, KitFormat{0, 0, 0, 0});
    for (int code = 0; code < 4; code++) {
        formats[size_t(code)] = KitFormat{1, 1, 5000, 50000};
    }
    kt::SetFormats(formats.data());
    Start(s);
    Snd_GetSettings(&now);
    EXPECT_EQ(now.phoneMode, 1);
}

TEST_F(DosSound, GameTickFromTheKitTimerOrTheDosTimer) {
    Start(NoCd());
    vdos::test::AdvanceUs(1000000);
    vdos::Idle();
    EXPECT_EQ(Snd_GameTicks(), 36u);
    Snd_TestReset();
    kt::FailTimers(true);
    Start(NoCd());
    vdos::test::AdvanceUs(1000000);
    vdos::Idle();
    EXPECT_EQ(Snd_GameTicks(), 36u) << "the DOS timer at the same rate";
}

// --- playing ---------------------------------------------------------------------------

TEST_F(DosSound, NullDeviceMixesAStartedPresetToTheExpectedSamples) {
    Start(NoCd());
    InitLoadSounds(0);
    Snd_SetBackgroundFX(0, "wind", 0);
    DoneLoadSounds();
    kt::KeepOutput(true);
    Snd_SetEnvironmentFX(0);
    KitSample* voice = Snd_Channels().background[0].sample;
    ASSERT_EQ(AIL_sample_status(voice), KitSamplePlaying);
    // Volume: preset 80 x 128 = 10240; target x 512 x step 8 / 1920 = 21845; the first update
    // takes a tenth: 2184, kit volume 2184 / 512 = 4. Pan 64 + (0 - 64) / 10 = 58: 58 / 512 + 64 = 64.
    const int32_t volume = 4;
    vdos::test::AdvanceUs(100000);
    vdos::Idle();
    std::vector<int16_t> out = kt::TakeOutput();
    ASSERT_GE(out.size(), 2u * 2000);
    for (size_t f = 0; f < 2000; f++) {
        // The tone loops endlessly at its own rate; both sides at full pan weight, master 127.
        int16_t v = int16_t(kTone[f % kTone.size()] * volume / 127);
        ASSERT_EQ(out[2 * f], v) << "frame " << f;
        ASSERT_EQ(out[2 * f + 1], v) << "frame " << f;
    }
    // Each update moves a tenth of the way to the target: the tone's peak of 7000 follows.
    int32_t smooth = 2184;
    for (int updates : {9, 90}) {
        for (int i = 0; i < updates; i++) {
            smooth += (21845 - smooth) / 10;
            Snd_SetEnvironmentFX(0);
        }
        vdos::test::AdvanceUs(100000);
        vdos::Idle();
        out = kt::TakeOutput();
        ASSERT_GE(out.size(), 4000u);
        const int16_t peak = *std::max_element(out.end() - 4000, out.end());
        EXPECT_EQ(peak, int16_t(7000 * (smooth / 512) / 127)) << "kit volume " << smooth / 512;
    }
    EXPECT_EQ(smooth / 512, 42) << "the target's 21845 / 512, less the last tenths that round away";
    // Nature off silences the channel.
    Snd_ToggleNature();
    EXPECT_EQ(AIL_sample_status(voice), KitSampleStopped);
}

TEST_F(DosSound, EffectVoiceForTheMovieAndHandlesOfTheDriver) {
    int32_t rate = -1;
    EXPECT_EQ(Snd_GetEffectVoice(&rate), nullptr);
    EXPECT_EQ(rate, 0);
    Start(NoCd());
    KitSample* voice = Snd_GetEffectVoice(&rate);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(kt::SampleUser(voice, 0), 0);
    EXPECT_EQ(kt::SamplesAllocated(), 12 + 512 + 4);
    EXPECT_EQ(AIL_sample_buffer_ready(voice), 0) << "the same voice streams";
}

// --- settings ----------------------------------------------------------------------------

TEST_F(DosSound, SettingsRoundTrip) {
    const SoundSettings s = {11025, 8, 7, 9, 5, 3, 0, 0, 0, 0, 1, 0, 2};
    Start(s);
    SoundSettings got;
    Snd_GetSettings(&got);
    EXPECT_EQ(std::memcmp(&got, &s, sizeof s), 0);
    EXPECT_EQ(std::memcmp(&Snd_Edited(), &s, sizeof s), 0);
    EXPECT_EQ(kt::MasterVolume(), 64) << "step 7";
    // Fed back, nothing restarts: a voice that plays goes on playing.
    KitSample* voice = Snd_GetEffectVoice(nullptr);
    std::vector<int16_t> data(4000, 1);
    AIL_set_sample_address(voice, data.data(), 8000);
    AIL_start_sample(voice);
    ASSERT_EQ(Snd_InitSound(-1, &got), 1);
    EXPECT_EQ(AIL_sample_status(voice), KitSamplePlaying);
    SoundSettings again;
    Snd_GetSettings(&again);
    EXPECT_EQ(std::memcmp(&again, &s, sizeof s), 0);

    struct Rate {
        int32_t in, out;
    };
    for (Rate r : {Rate{16000, 11025}, Rate{16536, 11025}, Rate{16537, 22050}, Rate{33074, 22050},
                   Rate{33075, 44100}, Rate{96000, 44100}}) {
        SoundSettings one = Unset();
        one.samplingRate = r.in;
        one.bitsPerSample = 12;
        ASSERT_EQ(Snd_InitSound(-1, &one), 1);
        Snd_GetSettings(&got);
        EXPECT_EQ(got.samplingRate, r.out) << r.in;
        EXPECT_EQ(got.bitsPerSample, 8) << r.in;
        EXPECT_EQ(got.volumeMaster, 7) << "unset fields stay";
    }
}

TEST_F(DosSound, ForcedDriverFailureRollsTheSettingsBack) {
    Start(NoCd());
    LoadMission([] { LoadSoundByName("alpha"); });
    SoundSettings before;
    Snd_GetSettings(&before);
    std::filesystem::remove(dir_.Path() / "SOUND/KITOUT.DIG");
    SoundSettings change = Unset();
    change.samplingRate = 44100;
    change.volumeMaster = 3;
    EXPECT_EQ(Snd_InitSound(-1, &change), 0);
    SoundSettings after;
    Snd_GetSettings(&after);
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
    EXPECT_EQ(Snd_GetStatus(), SndStatusHardware);
    EXPECT_EQ(Snd_SoundAvailable(), 0);

    // From the menus: the edited mode, applied on leaving, rolled back the same way.
    Snd_TestReset();
    dir_.Write("SOUND/KITOUT.DIG", "driver");
    Start(NoCd());
    LoadMission([] { LoadSoundByName("alpha"); });
    Snd_StepMode(1);
    EXPECT_EQ(Snd_GetStatus(), SndStatusPending);
    std::filesystem::remove(dir_.Path() / "SOUND/KITOUT.DIG");
    Snd_BeforeExitMenu();
    Snd_GetSettings(&after);
    EXPECT_EQ(after.samplingRate, 22050);
    EXPECT_EQ(after.bitsPerSample, 16);
    EXPECT_EQ(Snd_GetStatus(), SndStatusHardware);
}

TEST_F(DosSound, RestartKeepsMarksAndAMissionWithoutSoundsIsNoFailure) {
    Start(NoCd());
    LoadMission([] {
        LoadSoundByName("alpha");
        Snd_SetBackgroundFX(1, "wind", 0);
        Snd_SetBackgroundFX(2, "alpha", 0);
    });
    SoundSettings change = Unset();
    change.samplingRate = 11025;
    ASSERT_EQ(Snd_InitSound(-1, &change), 1);
    EXPECT_STREQ(Snd_BankName(), "SOUND\\snd2x1.bnk");
    EXPECT_NE(Snd_Preset(0)->flags & SndPresetLoaded, 0) << "marks kept across the restart";
    EXPECT_NE(Snd_Sample(Tone)->data, nullptr);
    EXPECT_EQ(Snd_Channels().background[1].preset, 8) << "background channel restored";
    EXPECT_EQ(Snd_Channels().background[2].flags & SndRecActive, SndRecActive) << "preset 0 too";
    EXPECT_EQ(Snd_Channels().background[2].preset, 0);
    EXPECT_EQ(Snd_Channels().background[3].flags, 0);
    LoadMission([] {});
    change.samplingRate = 44100;
    EXPECT_EQ(Snd_InitSound(-1, &change), 1);
    SoundSettings now;
    Snd_GetSettings(&now);
    EXPECT_EQ(now.samplingRate, 44100);
}

TEST_F(DosSound, VolumesStatusAndMenuSwitches) {
    Start(NoCd());
    EXPECT_EQ(kt::MasterVolume(), 127);
    EXPECT_EQ(Snd_StepMasterVolume(1), 15);
    EXPECT_EQ(kt::MasterVolume(), 127);
    AIL_set_digital_master_volume(nullptr, 0);
    EXPECT_EQ(Snd_StepMasterVolume(-5), 10);
    EXPECT_EQ(kt::MasterVolume(), 88);
    EXPECT_EQ(Snd_StepMasterVolume(-20), 0);
    EXPECT_EQ(kt::MasterVolume(), 88) << "clamped: the kit keeps its volume";
    EXPECT_EQ(Snd_Edited().volumeMaster, 0);
    EXPECT_EQ(Snd_StepEffectsVolume(-3), 12);
    EXPECT_EQ(Snd_StepNatureVolume(30), 15);
    EXPECT_EQ(Snd_Edited().volumeNature, 15);
    EXPECT_EQ(Snd_GetCDVolume(), 0) << "no drive took a volume";
    EXPECT_EQ(Snd_StepCDVolume(1), 0);

    EXPECT_EQ(Snd_GetStatus(), 0);
    EXPECT_EQ(Snd_ToggleContinuousFX(), 0);
    EXPECT_EQ(Snd_GetStatus(), SndStatusPending);
    EXPECT_EQ(Snd_ToggleContinuousFX(), 1);
    EXPECT_EQ(Snd_GetStatus(), 0);
    EXPECT_EQ(Snd_ToggleRedbook(), 1);
    EXPECT_EQ(Snd_Active().redbook, 0) << "the menus edit their copy";
    EXPECT_EQ(Snd_ToggleReverseStereo(), 1);
    EXPECT_EQ(Snd_Active().reverseStereo, 1);
    Snd_SetError(6, 0);
    EXPECT_EQ(Snd_GetStatus(), SndStatusBank);
    Snd_SetError(4, 0);
    EXPECT_EQ(Snd_GetStatus(), SndStatusBank) << "the first error stays";
    Snd_ResetStatus();
    Snd_SetError(4, 0);
    EXPECT_EQ(Snd_GetStatus(), SndStatusMemory);
    EXPECT_EQ(Fatal([] { Snd_SetError(5, 1); }), "SoundFX: file io failure during reading sound bank");
    EXPECT_EQ(Fatal([] { Snd_SetError(42, 1); }), "SoundFX: unknown sound driver error");
}

// --- CD audio ----------------------------------------------------------------------------

class DosCd : public DosSound {
  protected:
    void SetUp() override {
        DosSound::SetUp();
        disc_.lengthMs = {30000, 3000, 3000, 3000, 3000, 3000, 3000};
        kt::SetDisc(&disc_);
    }
    uint32_t TrackStart(int track) { return 2000 + 30000 + uint32_t(track - 2) * 3000; }
    kt::Disc disc_;
};

TEST_F(DosCd, RangeTrackAtTheStepVolumeInsideTheDriverBracket) {
    SoundSettings s = g_sndDefaultSettings;
    s.volumeCD = 15;
    Start(s);
    LoadMission([] { LoadSoundByName("alpha"); });
    EXPECT_EQ(kt::MasterVolume(), 0) << "silent until the first track starts";
    EXPECT_EQ(PlayCD(3, 9), 1);
    EXPECT_FALSE(kt::Drive().open) << "the drive starts at the next refresh";
    RefreshSoundSources();
    int track = Snd_CDTrack();
    EXPECT_GE(track, 3);
    EXPECT_LE(track, 7) << "a range beyond the disc ends at its last track";
    kt::DriveState d = kt::Drive();
    EXPECT_TRUE(d.playing);
    EXPECT_EQ(d.fromMs, TrackStart(track));
    EXPECT_EQ(d.toMs, TrackStart(track) + 3000);
    EXPECT_EQ(d.volume, 119u) << "8 x 15 - 1";
    EXPECT_EQ(kt::MasterVolume(), 127);
    std::vector<kt::DriverCall> calls = kt::DriverCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, KitCallStop);
    EXPECT_EQ(calls[1].function, KitCallPause);
    EXPECT_EQ(calls[1].regs.dx, 6512);
    EXPECT_EQ(calls[2].function, KitCallResume);
    EXPECT_EQ(calls[2].regs.bx, 22050);
    EXPECT_EQ(calls[2].regs.cx, 3);
    EXPECT_FALSE(kt::OutputPaused());
    EXPECT_EQ(Snd_GetCaps() & SND_CAP_CD_VOLUME, SND_CAP_CD_VOLUME);
    // In the menu step 15 is 127; step 0 is 0.
    EXPECT_EQ(Snd_StepCDVolume(1), 15);
    EXPECT_EQ(kt::Drive().volume, 127u);
    EXPECT_EQ(Snd_StepCDVolume(-15), 0);
    EXPECT_EQ(kt::Drive().volume, 0u);

    // Every track of the range comes up, none outside it, as tracks end.
    std::set<int> seen;
    for (int i = 0; i < 60; i++) {
        vdos::test::AdvanceUs(3100000);
        RefreshSoundSources();
        seen.insert(Snd_CDTrack());
        ASSERT_EQ(kt::Drive().fromMs, TrackStart(Snd_CDTrack()));
        ASSERT_EQ(kt::Drive().volume, 0u) << "step 0 starts at 0";
    }
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6, 7}));
}

TEST_F(DosCd, OneTrackReplaysAndTheDrivesVolumeIsTaken) {
    Start(g_sndDefaultSettings);
    EXPECT_EQ(PlayCD(4, 0), 1);
    RefreshSoundSources();
    EXPECT_EQ(Snd_CDTrack(), 4);
    EXPECT_EQ(Snd_Active().volumeCD, 12) << "the drive's 96 / 8";
    EXPECT_EQ(kt::Drive().volume, 96u);
    EXPECT_EQ(Snd_GetCDVolume(), 12);
    vdos::test::AdvanceUs(2000000);
    RefreshSoundSources();
    EXPECT_EQ(kt::DriverCalls().size(), 3u) << "still inside the window";
    vdos::test::AdvanceUs(1500000);
    RefreshSoundSources();
    EXPECT_EQ(Snd_CDTrack(), 4);
    EXPECT_TRUE(kt::Drive().playing);
    EXPECT_EQ(kt::Drive().fromMs, TrackStart(4));
    EXPECT_EQ(kt::Drive().volume, 95u) << "8 x 12 - 1";
    EXPECT_EQ(kt::DriverCalls().size(), 6u);

    // Closed by a settings change, it goes on from where it was.
    vdos::test::AdvanceUs(1000000);
    SoundSettings change = Unset();
    change.bitsPerSample = 8;
    ASSERT_EQ(Snd_InitSound(-1, &change), 1);
    EXPECT_GE(kt::Drive().fromMs, TrackStart(4) + 1000);
    // Switched off in the menu, the drive closes; a track beyond the disc is dropped.
    Snd_ToggleRedbook();
    RefreshSoundSources();
    EXPECT_FALSE(kt::Drive().open);
    Snd_ToggleRedbook();
    PlayCD(12, 0);
    RefreshSoundSources();
    EXPECT_EQ(Snd_CDTrack(), 0);
    EXPECT_FALSE(kt::Drive().open);
}

TEST_F(DosCd, DriveThatKeepsItsVolume) {
    // A silent drive that keeps its volume: step 0 tries 16 to find out.
    disc_.rejectsVolume = true;
    disc_.volume = 0;
    kt::SetDisc(&disc_);
    SoundSettings s = g_sndDefaultSettings;
    s.volumeCD = 0;
    Start(s);
    PlayCD(2, 0);
    RefreshSoundSources();
    EXPECT_TRUE(kt::Drive().playing);
    EXPECT_EQ(Snd_GetCaps() & SND_CAP_CD_VOLUME, 0u) << "16 was asked, 0 read back";
    EXPECT_EQ(Snd_GetCDVolume(), 0);
    EXPECT_EQ(Snd_StepCDVolume(3), 0);
    EXPECT_EQ(kt::Drive().volume, 0u);
}

TEST_F(DosCd, NoDiscRestoresTheMasterVolumeAtTheFirstTry) {
    kt::SetDisc(nullptr);
    Start(g_sndDefaultSettings);
    LoadMission([] { LoadSoundByName("alpha"); });
    EXPECT_EQ(kt::MasterVolume(), 0);
    PlayCD(3, 0);
    RefreshSoundSources();
    EXPECT_EQ(Snd_CDTrack(), 0) << "dropped";
    EXPECT_EQ(kt::MasterVolume(), 127);
}

// --- the full-duplex watchdog -------------------------------------------------------------

TEST_F(DosSound, WatchdogRestartsAStalledFullDuplexDriver) {
    dir_.Write("SOUND/KITOUT.REC", "recording driver");
    kt::SetCaptureSource(true);
    Snd_SetVoiceServices(&kVoice);
    SoundSettings s = NoCd();
    s.phoneMode = 2;
    Start(s);
    InitLoadSounds(1);
    LoadSoundByName("alpha");
    Snd_SetBackgroundFX(2, "wind", 0);
    DoneLoadSounds();
    EXPECT_EQ(g_initInputs, 1);
    EXPECT_EQ(g_voiceStatus, VoiceFull);
    // Activity keeps it alive.
    for (int i = 0; i < 5; i++) {
        vdos::test::AdvanceUs(1000000);
        vdos::Idle();
        PutU16(kt::InstalledDriver()->status + KIT_STATUS_ACTIVITY, 1);
        RefreshSoundSources();
        EXPECT_EQ(GetU16(kt::InstalledDriver()->status + KIT_STATUS_ACTIVITY), 0) << "taken and cleared";
    }
    EXPECT_EQ(g_initInputs, 1);
    // More than 72 ticks (2 s) without activity: restarted, voice started again, background kept.
    g_sndCore.watchdog = 72;
    RefreshSoundSources();
    EXPECT_EQ(g_initInputs, 1);
    g_sndCore.watchdog = 73;
    RefreshSoundSources();
    EXPECT_EQ(g_sndCore.watchdog, 0u);
    EXPECT_EQ(g_initInputs, 2);
    EXPECT_EQ(Snd_Channels().background[2].preset, 8);
    EXPECT_EQ(Snd_SoundAvailable(), 1);
    // A restart that finds no driver leaves sound off with a hardware error.
    std::filesystem::remove(dir_.Path() / "SOUND/KITOUT.REC");
    std::filesystem::remove(dir_.Path() / "SOUND/KITOUT.DIG");
    vdos::test::AdvanceUs(2100000);
    vdos::Idle();
    RefreshSoundSources();
    EXPECT_EQ(Snd_GetStatus(), SndStatusHardware);
    EXPECT_EQ(Snd_SoundAvailable(), 0);
    EXPECT_EQ(Snd_Preset(0), nullptr) << "presets freed";
}

// Game frames of 50 ms for a while, the sound layer refreshed after each as the game loop does:
// the watchdog's restarts meanwhile (each one starts voice chat again).
int RunFrames(uint32_t ms) {
    constexpr uint32_t kFrameMs = 50;
    const int before = g_initInputs;
    for (uint32_t t = 0; t < ms; t += kFrameMs) {
        vdos::test::AdvanceUs(kFrameMs * 1000);
        vdos::Idle();
        RefreshSoundSources();
    }
    return g_initInputs - before;
}

TEST_F(DosSound, WatchdogTellsAnIdleRecorderFromAStalledOne) {
    struct Case {
        const char* what;
        int phoneMode;     // 1 half duplex (recording only while the player talks), 2 full duplex
        bool pause;        // full duplex: voice input off for a while first (the watchdog looks away)
        int feedSeconds;   // what the microphone delivers once recording starts; 0: nothing (stalled)
        int laterRestarts; // in the 5 s after the first stall time
    };
    const Case cases[] = {
        {"half duplex, a talk the microphone feeds", 1, false, 15, 0},
        // the restart ends the talk: the silent player's driver is left alone after it
        {"half duplex, a talk the microphone never feeds", 1, false, 0, 0},
        {"full duplex, fed", 2, false, 15, 0},
        // restarted each 2 s while it stays stalled
        {"full duplex, never fed", 2, false, 0, 2},
        {"full duplex, fed, voice input started again after a pause", 2, true, 15, 0},
    };
    // 72 game ticks (1193182 / 32768 a second) without a recorded half: stalled. The checks sit
    // either side of the 73rd tick after the recording started, a frame's margin each way.
    constexpr uint32_t kBeforeStallMs = 1900;
    constexpr uint32_t kPastStallMs = 300;
    constexpr uint32_t kLongMs = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartVoice(c.phoneMode, c.feedSeconds);
        const SoundSettings& s = g_sndConfig.active;
        ASSERT_EQ(Snd_DuplexOfFormat(Snd_FormatCode(s.bitsPerSample, s.useStereo)), 2) << "watched at all";
        ASSERT_EQ(g_initInputs, 1);
        if (c.phoneMode == 1) {
            // The player keeps silent: nothing records, nothing is stalled.
            ASSERT_EQ(g_voiceStatus, VoiceHalfReady);
            EXPECT_EQ(RunFrames(kLongMs), 0) << "restarted while the player was silent";
            FakeTalkKey();
        } else if (c.pause) {
            EXPECT_EQ(RunFrames(kLongMs), 0) << "recording before the pause";
            Snd_InitVirOvude(0);
            EXPECT_EQ(RunFrames(kLongMs), 0);
            Snd_InitVirOvude(1);
        }
        ASSERT_EQ(g_voiceStatus, c.phoneMode == 1 ? VoiceHalfTalking : VoiceFull);
        EXPECT_EQ(RunFrames(kBeforeStallMs), 0) << "restarted before 2 s of recording";
        const int stalled = c.feedSeconds == 0 ? 1 : 0;
        EXPECT_EQ(RunFrames(kPastStallMs), stalled) << "2 s of recording";
        if (c.phoneMode == 1) {
            EXPECT_EQ(g_voiceStatus, stalled ? VoiceHalfReady : VoiceHalfTalking)
                << "a restart ends the talk";
        }
        EXPECT_EQ(RunFrames(kLongMs), c.laterRestarts) << "the 5 s after";
    }
}

TEST_F(DosSound, WatchdogLeavesARecorderSwitchedOffAlone) {
    // A talk whose microphone never delivers, then a frame that took longer than the stall time:
    // in it the player ended the talk, or did not.
    constexpr uint32_t kFrameMs = 50;
    constexpr uint64_t kLongFrameUs = 2200000;
    for (const bool ends : {true, false}) {
        SCOPED_TRACE(ends ? "the talk ended" : "still talking");
        StartVoice(1, 0);
        const int starts = g_initInputs;
        FakeTalkKey();
        EXPECT_EQ(RunFrames(kFrameMs), 0);
        vdos::test::AdvanceUs(kLongFrameUs);
        vdos::Idle();
        if (ends) {
            FakeTalkKey();
        }
        RefreshSoundSources();
        EXPECT_EQ(g_initInputs - starts, ends ? 0 : 1) << "restarts";
    }
}

TEST_F(DosSound, VoiceStartFailureIsFatalWithItsText) {
    dir_.Write("SOUND/KITOUT.REC", "recording driver");
    kt::SetCaptureSource(true);
    Snd_SetVoiceServices(&kVoice);
    SoundSettings s = NoCd();
    s.phoneMode = 1;
    Start(s);
    InitLoadSounds(1);
    g_initResult = 0;
    EXPECT_EQ(Fatal([] { DoneLoadSounds(); }), "Error initialize VirOvude : no microphone");
}

} // namespace
