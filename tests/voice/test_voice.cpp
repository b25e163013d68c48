// Voice chat: the settings file, the state machine and its failures, the resampler, the sender's
// frames and controls, the loudness table, the receiver's gap filling and playback, the proximity
// placement, and the server's relay by proximity and channel with its decay.
#include "common/bytes.h"
#include "net/netint.h"
#include "platform/vdos/memory.h"
#include "tests/voice/voice_fixture.h"
#include "tools/mkdata/mkdata.h"
#include "voice/nplpc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// --- settings ---------------------------------------------------------------------------

TEST(VoiceSettings, LinesOfTwoWordsOverTheDefaults) {
    struct Case {
        const char* text;
        NpSettings want;
    };
    const Case cases[] = {
        {"", {1, 600, 100, 3}},
        {"autoquitsimplex no\nQUEUESIZE 900\nDigitalLineVolume 0\nMicLevel 6\n", {0, 900, 0, 6}},
        {"AutoQuitSimplex 0\nAutoQuitSimplex YES\n", {1, 600, 100, 3}},
        {"MicLevel 9\n", {1, 600, 100, 3}},
        {"MicLevel 1\nMicLevel -1\n", {1, 600, 100, 3}},
        {"DigitalLineVolume 128\n", {1, 600, 100, 3}},
        {"DigitalLineVolume 20\nDigitalLineVolume 128\nDigitalLineVolume -1\n", {1, 600, 20, 3}},
        {"QueueSize\nQueueSize 12x\n   QueueSize   1200  trailing words\r\nUnknown 5\n", {1, 1200, 100, 3}},
        {" ---- Network phone configuration file ----\n\nMicLevel 2", {1, 600, 100, 2}},
        // a line is read up to its 64th character
        {"MicLevel                                                       4\nQueueSize"
         "                                                        700\n",
         {1, 600, 100, 4}},
    };
    for (const Case& c : cases) {
        NpSettings s;
        Np_ParseSettings(c.text, s);
        EXPECT_EQ(s.autoQuitSimplex, c.want.autoQuitSimplex) << c.text;
        EXPECT_EQ(s.queueSize, c.want.queueSize) << c.text;
        EXPECT_EQ(s.digitalLineVolume, c.want.digitalLineVolume) << c.text;
        EXPECT_EQ(s.micLevel, c.want.micLevel) << c.text;
    }
}

TEST(VoiceSettings, WrittenWholeAndReadBack) {
    ScratchDir dir;
    dir.Write("VIROVUDE.CFG", Mk_VoiceSettings(0, 900, 50, 5));
    NpSettings s;
    Np_ReadSettings(s);
    EXPECT_EQ(s.autoQuitSimplex, 0) << "the name is matched ignoring case";
    EXPECT_EQ(s.queueSize, 900);
    EXPECT_EQ(s.digitalLineVolume, 50);
    EXPECT_EQ(s.micLevel, 5);
    s = NpSettings{0, 1234, 77, 1};
    // another user's link at a name beside the file, to a name not made yet, is neither followed nor
    // in the save's way
    std::filesystem::create_symlink("made.txt", dir.Path() / "VIROVUDE.CFG.tmp");
    testing::internal::CaptureStderr();
    ASSERT_EQ(Np_WriteSettings(s), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "made.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "VIROVUDE.CFG.tmp"));
    const std::vector<uint8_t> bytes = dir.Read("VIROVUDE.CFG");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              " ---- Network phone configuration file ----\n\nAutoQuitSimplex   NO\nQueueSize         1234\n"
              "DigitalLineVolume 77\nMicLevel          1\n");
    NpSettings back;
    Np_ReadSettings(back);
    EXPECT_EQ(back.autoQuitSimplex, 0);
    EXPECT_EQ(back.queueSize, 1234);
    EXPECT_EQ(back.digitalLineVolume, 77);
    EXPECT_EQ(back.micLevel, 1);
}

// A link another user planted at the settings file's name, to the player's own copy shut to the
// others: read, its values would be written into the game folder by the next save. It is passed
// over as a missing file (the values in s stay) with one line naming it; the save puts a plain file
// in its place and what it named stays as it was.
TEST(VoiceSettings, ALinkAtTheFilesNameIsNeverRead) {
    ScratchDir dir;
    const std::filesystem::path home = dir.Path() / "home";
    std::filesystem::create_directory(home);
    const std::string secret = Mk_VoiceSettings(0, 900, 50, 5);
    dir.Write("home/virovude.cfg", secret);
    ASSERT_EQ(::chmod((home / "virovude.cfg").c_str(), 0600), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
    std::filesystem::create_symlink(home / "virovude.cfg", dir.Path() / "virovude.cfg");
    NpSettings s;
    testing::internal::CaptureStderr();
    Np_ReadSettings(s);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "virovude.cfg: a symbolic link in the file's place, not followed: passed over as a missing file\n");
    EXPECT_EQ(s.autoQuitSimplex, 1) << "the defaults stay";
    EXPECT_EQ(s.queueSize, 600);
    EXPECT_EQ(s.digitalLineVolume, 100);
    EXPECT_EQ(s.micLevel, 3);
    ASSERT_EQ(Np_WriteSettings(s), 1);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Path() / "virovude.cfg"));
    const std::vector<uint8_t> saved = dir.Read("virovude.cfg");
    EXPECT_EQ(std::string(saved.begin(), saved.end()), Mk_VoiceSettings(1, 600, 100, 3));
    const std::vector<uint8_t> kept = dir.Read("home/virovude.cfg");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), secret);
}

// --- tables -----------------------------------------------------------------------------

TEST(VoiceTables, LoudnessCodesByAverageMagnitude) {
    const int cases[][2] = {{0, 0},      {255, 0},    {300, 4},      {383, 4},   {384, 6},   {512, 8},
                            {1023, 11},  {1024, 12},  {2047, 15},    {2048, 16}, {2559, 16}, {2560, 17},
                            {4095, 19},  {4096, 19},  {4224, 20},    {8575, 23}, {8576, 24}, {29951, 30},
                            {29952, 31}, {32767, 31}, {1 << 20, 31}, {-5, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Np_LoudnessCode(c[0]), c[1]) << "average " << c[0];
    }
    int previous = 0;
    for (int a = 0; a < 256 * 128; a += 128) {
        const int code = Np_LoudnessCode(a);
        EXPECT_GE(code, previous) << "rising";
        EXPECT_TRUE(code != 1 && code != 2 && code != 3 && code != 5 && code != 7) << a;
        previous = code;
    }
}

TEST(VoiceTables, ProximityVolumeAndPan) {
    struct Case {
        int32_t d;
        int32_t a;
        int volume;
        int pan;
    };
    const Case cases[] = {
        {200 << 16, 0, 1966 / 128, 63 / 2 + 32},                // in front: 393216 / 200
        {200 << 16, 384, 1966 * 128 / 191 / 128, 96 / 2 + 32},  // behind on the right: divisor 191
        {200 << 16, -384, 1966 * 128 / 191 / 128, 32 / 2 + 32}, // behind on the left, alike
        {65535, 0, 127, 63 / 2 + 32},                           // within a unit: 16384 / 128
        {1000 << 16, 0, 1024 / 128, 63 / 2 + 32},               // far: no lower than 1024
        {24 << 16, 0, 127, 63 / 2 + 32},                        // near: no higher than 16384
        {100 << 16, 255, 3932 / 128, (255 / 4 + 63) / 2 + 32},  // the side, still in front
        {100 << 16, 256, 3932 * 128 / 129 / 128, 127 / 2 + 32}, // the side, counted as behind
        {100 << 16, -200, 3932 / 128, (-200 / 4 + 63) / 2 + 32},
        {100 << 16, 512, 3932 * 128 / 255 / 128, 64 / 2 + 32}, // straight behind: about half
    };
    for (const Case& c : cases) {
        const NpPlacement p = Np_Placement(c.d, c.a);
        EXPECT_EQ(p.volume, c.volume) << "d " << (c.d >> 16) << " a " << c.a;
        EXPECT_EQ(p.pan, c.pan) << "d " << (c.d >> 16) << " a " << c.a;
    }
}

TEST(VoiceTables, PlayOutThreshold) {
    struct Case {
        int ms;
        int line;
        int queue;
        int want;
    };
    const Case cases[] = {
        {0, '@', 600, 600 * 8 / 180 * 181},   // the line '@' waits QueueSize ms
        {400, 0, 600, 400 * 8 / 180 * 181},   // 400 ms: 3200 / 180 = 17 frames of 181
        {100, 1, 600, 2048},                  // at least two blocks
        {100, 1, 3000, 3000},                 // at least QueueSize
        {9000, 2, 600, 2600 * 8 / 180 * 181}, // the wait is cut at 2600 ms
        {9000, 2, 30000, 24576},              // at most 24576
        {-50, 3, -7, 2048},
        // the settings file's QueueSize is any number, and on the line '@' it is the wait
        {-1000000, '@', -1000000, 2048},
        {INT_MIN, 3, 600, 2048},
        {INT_MAX, '@', INT_MAX, 24576},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Np_QueueSamples(c.ms, c.line, c.queue), c.want) << c.ms << " " << c.line;
    }
}

TEST(VoiceTables, WireBitsAreTheCodersBitsLeastSignificantFirst) {
    const uint8_t cases[][2] = {{0x01, 0x80}, {0x80, 0x01}, {0xB0, 0x0D}, {0x12, 0x48}, {0xFF, 0xFF}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(NpLpc_ReverseBits(c[0]), c[1]);
    }
    NpEncoder e = NpLpc_NewEncoder();
    std::array<int16_t, 180> pcm;
    std::array<uint8_t, 7> code{};
    for (int f = 0; f < 6; f++) {
        for (size_t i = 0; i < pcm.size(); i++) {
            pcm[i] = int16_t(9000 * std::sin(double(i) * 0.3) * std::exp(-double(i % 60) / 20));
        }
        NpLpc_Encode(e.get(), pcm, code);
        EXPECT_EQ(code[6] & 0xC0, 0) << "bits 54 and 55 carry nothing";
    }
}

// --- the state machine ------------------------------------------------------------------

class VoiceState : public VoiceMachine {};

TEST_F(VoiceState, StartFailuresAndTheirTexts) {
    struct Case {
        int phoneMode;
        int duplex;
        int32_t rate;
        bool driver;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {0, 2, 22050, true, 1, "Phone not enabled, but called InitInput"},
        {2, 2, 22050, false, 0, "DIG driver not installed"},
        {2, 0, 22050, true, 0, "This DIG driver not supports recording"},
        {2, 2, 16000, true, 0, "Invalid record rate"},
    };
    for (const Case& c : cases) {
        Fake().phoneMode = c.phoneMode;
        KitDriver* d = c.driver ? Install(c.rate, c.duplex) : nullptr;
        Np_Capture().driver = nullptr;
        EXPECT_EQ(Np_InitInput(d), c.result) << c.text;
        EXPECT_STREQ(Np_MessageText(), c.text);
        EXPECT_EQ(Np_Status(), NpOff) << c.text;
        EXPECT_EQ(Np_GetUsedEmitters(), 0);
        if (d) {
            AIL_uninstall_DIG_driver(d);
        }
    }
    // A half-duplex driver gives half duplex at 16000 Hz: only full duplex records at the output rate.
    Fake().phoneMode = 2;
    KitDriver* d = Install(16000, 1);
    ASSERT_EQ(Np_InitInput(d), 1);
    EXPECT_EQ(Np_Status(), NpHalfReady);
    EXPECT_EQ(Np_GetPhoneMode(), 1);
    EXPECT_EQ(Np_InitInput(d), 1);
    EXPECT_STREQ(Np_MessageText(), "Function already called");
    EXPECT_EQ(Np_GetUsedEmitters(), 1);
}

TEST_F(VoiceState, TalkKeyMuteAndStop) {
    KitDriver* d = Install(22050);
    ASSERT_EQ(Np_InitInput(d), 1);
    EXPECT_EQ(Np_Status(), NpFullDuplex);
    EXPECT_EQ(Np_GetPhoneMode(), 2);
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_RECORDING), 1) << "full duplex records at once";
    const auto calls = soundkit::test::DriverCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().function, KitCallRecordStart);
    EXPECT_EQ(calls.back().regs.bx, 22050);
    // The halves lie in conventional memory and within one 64 KB page.
    const uint32_t h0 = GetU32(d->status + KIT_STATUS_REC_HALF0),
                   h1 = GetU32(d->status + KIT_STATUS_REC_HALF1);
    EXPECT_EQ(h1, h0 + 2048);
    const uint32_t linear = (h0 >> 16) * 16 + (h0 & 0xFFFF);
    EXPECT_LT(linear + 4095, 0x100000u);
    EXPECT_EQ(linear >> 16, (linear + 4095) >> 16);
    EXPECT_EQ(vdos::MemRead8(linear + 4095), 128) << "filled with silence";
    Np_SpeakOnOff();
    EXPECT_EQ(Np_Status(), NpFullMuted);
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_RECORDING), 1) << "muting keeps recording";
    EXPECT_EQ(Np_GetPhoneMode(), 1);
    Np_SpeakOnOff();
    EXPECT_EQ(Np_Status(), NpFullDuplex);
    Np_DoneInput();
    EXPECT_EQ(Np_Status(), NpOff);
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_RECORDING), 0);
    EXPECT_EQ(soundkit::test::DriverCalls().back().function, KitCallRecordStop);
    EXPECT_EQ(soundkit::test::SamplesAllocated(), 0) << "the playback voice is released";
    EXPECT_EQ(dir_.Read("virovude.cfg").size(), Np_FormatSettings(Np_Settings()).size());

    // Half duplex: the talk key records at 11025 Hz.
    Fake().phoneMode = 1;
    ASSERT_EQ(Np_InitInput(d), 1);
    EXPECT_EQ(Np_Status(), NpHalfReady);
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_RECORDING), 0);
    EXPECT_EQ(Np_DoInput(), 0);
    Np_SpeakOnOff();
    EXPECT_EQ(Np_Status(), NpHalfTalking);
    EXPECT_EQ(soundkit::test::DriverCalls().back().regs.bx, 11025);
    EXPECT_EQ(Np_DoInput(), 1);
    Np_SpeakOnOff();
    EXPECT_EQ(Np_Status(), NpHalfReady);
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_RECORDING), 0);
}

// Writes one record half of constant samples and lets the driver's half number move on.
void FeedHalf(KitDriver* d, uint8_t value) {
    const uint32_t far = GetU32(d->status + KIT_STATUS_REC_HALF0);
    const int filling = GetU16(d->status + KIT_STATUS_REC_FILLING);
    std::vector<uint8_t> half(2048, value);
    vdos::MemWrite((far >> 16) * 16 + uint32_t(filling) * 2048, half.data(), 2048);
    PutU16(d->status + KIT_STATUS_REC_FILLING, uint16_t(filling ^ 1));
}

int Waiting() {
    NpCapture& c = Np_Capture();
    return (c.write - c.read) & (kNpRing - 1);
}

TEST_F(VoiceState, ResamplerAtTheThreeRecordRates) {
    struct Case {
        int32_t rate;
        int micLevel;
        uint8_t b;
        int gain;     // the gain shift in force
        int produced; // samples per 2048 input bytes: 2048 x step / 8192
    };
    const Case cases[] = {
        {11025, 3, 200, 3, 2048 * 5944 / 8192},
        {22050, 3, 140, 2, 2048 * 2972 / 8192},
        {44100, 1, 100, 0, 2048 * 1486 / 8192},
        {44100, 6, 129, 4, 2048 * 1486 / 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        dir_.Write("virovude.cfg", Mk_VoiceSettings(1, 600, 100, c.micLevel));
        KitDriver* d = Install(c.rate);
        ASSERT_EQ(Np_InitInput(d), 1);
        EXPECT_EQ(Np_Capture().gainShift, c.gain);
        FeedHalf(d, c.b);
        Np_TimerTick();
        const int waiting = Waiting();
        EXPECT_NEAR(waiting, c.produced, 1);
        const NpCapture& cap = Np_Capture();
        int64_t sum = 0;
        for (int16_t v : cap.ring) {
            sum += v;
        }
        if (c.rate == 11025) {
            // The nearest sample: every sample taken is b x 64 - 8192.
            for (int i = 0; i <= waiting; i++) {
                EXPECT_EQ(cap.ring[size_t(i)], c.b * 64 - 8192) << i;
            }
        } else {
            // Every input byte is spread over two outputs with weights (8191 - n) / 256 and n / 256:
            // nothing is lost but the truncation of the two parts (at most 2 per byte).
            const int v = c.b - 128;
            EXPECT_NEAR(double(sum), 2048.0 * 8191 * v / 256, 2 * 2048);
            // Inside the run each output holds 2 or 3 (22050 Hz) or 5 or 6 (44100 Hz) inputs' worth.
            const int perOutput = 8192 / (8000 * 8192 / c.rate);
            for (int i = 1; i < waiting - 1; i++) {
                const int x = std::abs(cap.ring[size_t(i)]);
                EXPECT_GE(x, (perOutput - 1) * 32 * std::abs(v) - 2 * perOutput) << i;
                EXPECT_LE(x, (perOutput + 1) * 32 * std::abs(v)) << i;
            }
        }
        Np_DoneInput();
        AIL_uninstall_DIG_driver(d);
    }
}

TEST_F(VoiceState, HalvesAreDroppedWhileTheRingIsFullAndClipsMakeOverload) {
    KitDriver* d = Install(11025);
    ASSERT_EQ(Np_InitInput(d), 1);
    int halves = 0;
    while (Waiting() < kNpRingBacklog) {
        FeedHalf(d, 254); // every byte above 253 is a clip
        Np_TimerTick();
        halves++;
    }
    EXPECT_EQ(halves, 5) << "1486 samples a half: 4 halves leave 5944 waiting, below 6144";
    const int full = Waiting();
    FeedHalf(d, 128);
    Np_TimerTick();
    EXPECT_EQ(Waiting(), full) << "dropped entirely";
    // The overload value is taken every 20 ticks.
    for (int i = halves + 1; i < 20; i++) {
        Np_TimerTick();
    }
    EXPECT_EQ(Np_GetMicGain(50), 50) << "overloaded: the full bar";
    for (int i = 0; i < 20; i++) {
        Np_ExecClient();              // room in the ring again
        FeedHalf(d, i % 2 ? 2 : 253); // the extremes that are not clips
        Np_TimerTick();
    }
    {
        std::lock_guard<std::mutex> hold(Np_Capture().lock);
        Np_Capture().meter = 8192;
    }
    EXPECT_EQ(Np_GetMicGain(100), 50) << "no clips in the last 20 ticks: value x meter x 2 / 32768";
    Np_TimerTick();
    EXPECT_EQ(Np_Capture().meter, 8192 * 996 / 1024) << "the meter decays each tick";
    Np_SpeakOnOff();
    const int before = Waiting();
    ASSERT_LT(before, kNpRingBacklog);
    FeedHalf(d, 128);
    Np_TimerTick();
    EXPECT_EQ(Waiting(), before) << "muted: nothing is taken";
}

// --- the sender -------------------------------------------------------------------------

std::vector<NpPut> PutsOf(int type) {
    std::vector<NpPut> out;
    for (const NpPut& p : Fake().puts) {
        if (p.type == type) {
            out.push_back(p);
        }
    }
    return out;
}

TEST_F(VoiceState, SenderFramesControlsAndSilence) {
    dir_.Write("virovude.cfg", Mk_VoiceSettings(1, 600, 100, 0));
    KitDriver* d = Install(11025);
    ASSERT_EQ(Np_InitInput(d), 1);
    FeedHalf(d, 200); // a level of 4608: loud, index 36, code 20
    Np_TimerTick();
    Np_ExecClient();
    // Controls first: 'G' 1, then 'E' (nothing was sent yet), then the line.
    const std::vector<NpPut> controls = PutsOf(NpMsg_Tagged);
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0].body, (std::vector<uint8_t>{'G', 1}));
    EXPECT_EQ(controls[1].body, (std::vector<uint8_t>{'E'}));
    EXPECT_EQ(controls[2].body, (std::vector<uint8_t>{'C', '@'}));
    const std::vector<NpPut> frames = PutsOf(NpMsg_Near);
    ASSERT_EQ(frames.size(), size_t(1486 / 180));
    for (size_t i = 0; i < frames.size(); i++) {
        ASSERT_EQ(frames[i].body.size(), 8u);
        EXPECT_EQ(frames[i].body[0], uint8_t((i % 8) * 32 + 20)) << i;
    }
    EXPECT_EQ(Np_Capture().meter, 4608);
    // Muting sends 'E' and empty frames; unmuting sends 'D'.
    Fake().puts.clear();
    Np_SpeakOnOff();
    Np_ExecClient();
    ASSERT_EQ(PutsOf(NpMsg_Tagged).size(), 2u);
    EXPECT_EQ(PutsOf(NpMsg_Tagged)[0].body, (std::vector<uint8_t>{'E'}));
    ASSERT_EQ(PutsOf(NpMsg_Near).size(), 1u);
    EXPECT_TRUE(PutsOf(NpMsg_Near)[0].body.empty());
    EXPECT_EQ(Np_DoInput(), 0);
    Np_SpeakOnOff();
    Fake().puts.clear();
    Np_ExecClient();
    EXPECT_EQ(PutsOf(NpMsg_Tagged)[0].body, (std::vector<uint8_t>{'D'}));
    // A steady quiet level is silence after 8000 samples: empty frames then.
    Fake().puts.clear();
    for (int i = 0; i < 6; i++) {
        FeedHalf(d, 140); // 768: below 2048 and steady
        Np_TimerTick();
        Np_ExecClient();
    }
    const std::vector<NpPut> quiet = PutsOf(NpMsg_Near);
    const size_t sent =
        std::count_if(quiet.begin(), quiet.end(), [](const NpPut& p) { return !p.body.empty(); });
    // The loud level's last 46 samples make the first frame a jump, the first quiet frame is a jump
    // from that one; then steady frames talk while 180 x k < 8000: 44 more.
    EXPECT_EQ(sent, size_t(2 + 7999 / 180));
    EXPECT_TRUE(quiet.back().body.empty());
    // Channels: line 2 sends guaranteed frames while 508 bytes are free, else skips them; an empty
    // frame that finds no room marks the queue full.
    Np_SwitchChannel();
    Np_SwitchChannel();
    Np_SwitchChannel();
    EXPECT_EQ(Np_Line(), 2);
    EXPECT_EQ(Fake().puts.back().body, (std::vector<uint8_t>{'C', 2}));
    Fake().puts.clear();
    Fake().gFree = 500;
    FeedHalf(d, 140);
    Np_TimerTick();
    Np_ExecClient();
    EXPECT_TRUE(PutsOf(NpMsg_Channel).empty());
    EXPECT_EQ(Np_NetFull(), 1);
    EXPECT_EQ(Np_NetFull(), 0) << "read and cleared";
    Np_SwitchChannel();
    Np_SwitchChannel();
    EXPECT_EQ(Np_Line(), '@') << "0, 1, 2, 3, then '@'";
    Np_SwitchChannel();
    EXPECT_EQ(Np_Line(), 0);
    // Outside the roles 1, 3 and 5 nothing is sent.
    Fake().role = NetRole_ServerOnly;
    Fake().puts.clear();
    FeedHalf(d, 200);
    Np_TimerTick();
    Np_ExecClient();
    Np_SwitchChannel();
    EXPECT_TRUE(Fake().puts.empty());
    EXPECT_EQ(Np_Line(), 0);
}

TEST_F(VoiceState, HalfDuplexTalkEndsAfterLongSilence) {
    Fake().phoneMode = 1;
    KitDriver* d = Install(22050);
    ASSERT_EQ(Np_InitInput(d), 1);
    Np_SpeakOnOff();
    ASSERT_EQ(Np_Status(), NpHalfTalking);
    for (int i = 0; i < 20 && Np_Status() == NpHalfTalking; i++) {
        FeedHalf(d, 128); // silence
        Np_TimerTick();
        Np_ExecClient();
    }
    EXPECT_EQ(Np_Status(), NpHalfReady);
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_RECORDING), 0);
    const std::vector<NpPut> frames = PutsOf(NpMsg_Near);
    const auto talking =
        std::count_if(frames.begin(), frames.end(), [](const NpPut& p) { return p.status == NpHalfTalking; });
    EXPECT_EQ(talking, 15000 / 180) << "the frame that reaches 15000 silent samples ends the talk";
}

// --- the receiver and playback ----------------------------------------------------------

// Seven coded bytes of a voiced frame with its own pitch.
std::array<uint8_t, 7> CodeOf(NpEncoder& e, int period, int amplitude) {
    std::array<int16_t, 180> pcm;
    static int t = 0;
    for (int16_t& v : pcm) {
        const int ph = t++ % period;
        v = int16_t(amplitude * std::exp(-ph / 12.0) * std::sin(ph * 0.6));
    }
    std::array<uint8_t, 7> code;
    NpLpc_Encode(e.get(), pcm, code);
    return code;
}

std::vector<uint8_t> Body(int seq, int talker, const std::array<uint8_t, 7>& code) {
    std::vector<uint8_t> b(8);
    b[0] = uint8_t(seq * 32 + talker);
    std::memcpy(&b[1], code.data(), 7);
    return b;
}

// The playback ring's samples from its read position.
std::vector<int16_t> RingSamples() {
    NpSlot& s = Np_Slot();
    std::lock_guard<std::mutex> hold(s.lock);
    std::vector<int16_t> out;
    for (int i = 0; i < s.fill; i++) {
        out.push_back(s.ring[size_t((s.read + i) % kNpPlayRing)]);
    }
    return out;
}

// What a fresh decoder makes of frames in order.
std::vector<int16_t> Decoded(const std::vector<std::array<uint8_t, 7>>& frames) {
    NpDecoder dec = NpLpc_NewDecoder();
    std::vector<int16_t> out;
    for (const auto& f : frames) {
        std::array<int16_t, 180> pcm;
        NpLpc_Decode(dec.get(), f, pcm);
        out.insert(out.end(), pcm.begin(), pcm.end());
    }
    return out;
}

class VoiceReceive : public VoiceMachine {
  protected:
    void SetUp() override {
        VoiceMachine::SetUp();
        Fake().phoneMode = 1;
        ASSERT_EQ(Np_InitInput(Install(22050)), 1);
        Np_SpeakOnOff(); // talking in half duplex: nothing is played, frames only accumulate
    }
    void Receive(const std::vector<uint8_t>& body, int type = NpMsg_Near) {
        EXPECT_EQ(Np_ClientHandler(type, body.data(), int(body.size())), 1);
    }
    NpEncoder enc_ = NpLpc_NewEncoder();
};

TEST_F(VoiceReceive, GapsAreFilledWithTheLastFrameOfTheTalker) {
    const auto f3 = CodeOf(enc_, 70, 9000), f4 = CodeOf(enc_, 70, 12000), f7 = CodeOf(enc_, 70, 6000);
    Receive(Body(3, 5, f3));
    Receive(Body(4, 5, f4));
    Receive(Body(7, 5, f7));
    EXPECT_EQ(RingSamples(), Decoded({f3, f4, f4, f4, f7})) << "frames 5 and 6 repeat frame 4";
    // A repeated number counts as a whole lap of 8: seven fillers.
    Receive(Body(7, 5, f3));
    EXPECT_EQ(RingSamples().size(), size_t(13 * 180));
}

TEST_F(VoiceReceive, ATalkerChangeResetsTheDecoderWithoutFillers) {
    const auto a = CodeOf(enc_, 60, 9000), b = CodeOf(enc_, 90, 9000);
    Receive(Body(1, 2, a));
    Receive(Body(6, 9, b));
    std::vector<int16_t> want = Decoded({a});
    const std::vector<int16_t> fresh = Decoded({b});
    want.insert(want.end(), fresh.begin(), fresh.end());
    EXPECT_EQ(RingSamples(), want);
    // A talker number of 16 or more is taken as 0.
    Receive(Body(7, 20, a));
    EXPECT_EQ(Np_Slot().lastTalker, 0);
}

TEST_F(VoiceReceive, AnEmptyFrameRestartsTheSequenceAfterSilence) {
    const auto a = CodeOf(enc_, 60, 9000);
    Receive(Body(1, 3, a));
    Receive({});
    Receive(Body(5, 3, a));
    const std::vector<int16_t> got = RingSamples();
    const int threshold = Np_Slot().startThreshold;
    ASSERT_EQ(got.size(), size_t(threshold - 180 + 180)) << "padded to the threshold less one frame";
    EXPECT_TRUE(std::all_of(got.begin() + 180, got.end() - 180, [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::any_of(got.end() - 180, got.end(), [](int16_t v) { return v != 0; }));
}

TEST_F(VoiceReceive, AFullRingDropsTheOldestFrames) {
    const auto a = CodeOf(enc_, 60, 9000);
    for (int i = 0; i < 200; i++) {
        Receive(Body(i % 8, 3, a));
    }
    EXPECT_EQ(Np_Slot().fill, 182 * 180) << "182 frames fit in 32768 samples";
    // Wrong lengths and other types are not frames.
    const uint8_t junk[9] = {0x21, 1, 2, 3, 4, 5, 6, 7, 8};
    const int before = Np_Slot().fill;
    EXPECT_EQ(Np_ClientHandler(NpMsg_Near, junk, 9), 1);
    EXPECT_EQ(Np_ClientHandler(NpMsg_Near, junk, 7), 1);
    EXPECT_EQ(Np_ClientHandler(NpMsg_Tagged, junk, 2), 1);
    EXPECT_EQ(Np_ClientHandler(28, junk, 5), 0);
    EXPECT_EQ(Np_Slot().fill, before);
}

TEST_F(VoiceReceive, PlaybackWaitsForTheThresholdThenUnderrunsToSilence) {
    Np_SpeakOnOff(); // back to ready: the timer plays
    KitSample* voice = Np_Slot().voice;
    ASSERT_NE(voice, nullptr);
    const auto a = CodeOf(enc_, 60, 9000);
    const int threshold = Np_Slot().startThreshold;
    int frames = 0;
    for (; (frames + 1) * 180 < threshold; frames++) {
        Receive(Body(frames % 8, 3, a));
    }
    Run(200000);
    EXPECT_EQ(Np_Slot().fill, frames * 180) << "below the threshold nothing is taken";
    Receive(Body(frames % 8, 3, a));
    Run(150000);
    EXPECT_LT(Np_Slot().fill, (frames + 1) * 180) << "playing";
    EXPECT_EQ(Np_Slot().startThreshold, 0);
    Run(2000000);
    EXPECT_EQ(Np_Slot().underrun, 1) << "ran dry: reset";
    EXPECT_EQ(Np_Slot().fill, 0);
    EXPECT_EQ(Np_Slot().startThreshold, Np_Slot().playout);
}

// --- the relay --------------------------------------------------------------------------

class VoiceRelay : public ::testing::Test {
  protected:
    void SetUp() override {
        UseFakeServices();
        Np_InitServer();
        for (int c = 0; c < 4; c++) {
            Fake().clientState[size_t(c)] = 1;
            Fake().serverGFree[size_t(c)] = 4000;
        }
        Np_NewPlay(1);
        for (int c = 0; c < 4; c++) {
            Control(c, {'E'});
        }
    }
    void TearDown() override { Np_SetServices(nullptr); }
    void Control(int c, std::vector<uint8_t> body) {
        EXPECT_EQ(Np_ServerHandler(NpMsg_Tagged, c, body.data(), int(body.size())), 1);
    }
    // Who got a frame of loudness code 4 from the talker.
    std::vector<int> Talk(int talker, int type = NpMsg_Near, int length = 8) {
        Fake().puts.clear();
        uint8_t body[8] = {uint8_t(5 * 32 + 4), 1, 2, 3, 4, 5, 6, 7};
        EXPECT_EQ(Np_ServerHandler(type, talker, body, length), 1);
        std::vector<int> to;
        for (const NpPut& p : Fake().puts) {
            to.push_back(p.to);
            EXPECT_EQ(p.type, type);
            if (length > 0) {
                EXPECT_EQ(p.body[0], uint8_t(5 * 32 + talker)) << "the header carries the talker's slot";
            }
        }
        return to;
    }
    void Put(int c, int x) { Fake().x[size_t(c)] = x << 16; }
};

TEST_F(VoiceRelay, ProximityGoesToThoseWhoseNearestTheTalkerIs) {
    Control(3, {'C', 1}); // slot 3 elsewhere
    Put(0, 0);            // A
    Put(1, 100);          // B
    Put(2, 130);          // C, nearer to B than A is
    EXPECT_EQ(Talk(1), (std::vector<int>{0, 2})) << "B is the nearest to A and to C";
    EXPECT_EQ(Talk(0), (std::vector<int>{})) << "C is nearer to B than A is";
    Put(2, 250);
    EXPECT_EQ(Talk(0), (std::vector<int>{1})) << "now A is B's nearest";
    EXPECT_EQ(Talk(2), (std::vector<int>{})) << "and B is C's";
}

TEST_F(VoiceRelay, ChannelListenersHearTheLoudestTalkers) {
    for (int c = 0; c < 3; c++) {
        Control(c, {'C', 2});
    }
    Control(3, {'C', 1});
    // Talker 0 is louder (two frames), talker 1 quieter (one frame).
    Talk(0, NpMsg_Channel);
    Talk(0, NpMsg_Channel);
    EXPECT_EQ(Talk(1, NpMsg_Channel), (std::vector<int>{0}))
        << "listener 2 (maximum 1) hears the louder talker 0";
    EXPECT_EQ(Talk(0, NpMsg_Channel), (std::vector<int>{1, 2}));
    Control(2, {'G', 2});
    EXPECT_EQ(Talk(1, NpMsg_Channel), (std::vector<int>{0, 2})) << "two talkers for listener 2";
    Control(2, {'G', 1});
    Control(2, {'G', 5});
    Control(2, {'G', 0});
    Talk(0, NpMsg_Channel);
    Talk(0, NpMsg_Channel);
    EXPECT_EQ(Talk(1, NpMsg_Channel), (std::vector<int>{0})) << "'G' outside 1..4 is ignored";
    // Guaranteed frames need room in the listener's ring.
    Fake().serverGFree[1] = 507;
    EXPECT_EQ(Talk(0, NpMsg_Channel), (std::vector<int>{2}));
    Fake().serverGFree[1] = 508;
    EXPECT_EQ(Talk(0, NpMsg_Channel), (std::vector<int>{1, 2})) << "a frame's length and 500 are enough";
    Fake().serverGFree[1] = 500;
    EXPECT_EQ(Talk(0, NpMsg_Channel, 0), (std::vector<int>{2})) << "an empty frame needs more than 500";
    Fake().serverGFree[1] = 501;
    EXPECT_EQ(Talk(0, NpMsg_Channel, 0), (std::vector<int>{1, 2}));
}

int32_t Decayed(int32_t loudness, int ticks) {
    for (int t = 0; t < ticks; t++) {
        loudness = loudness * 988 / 1024;
    }
    return loudness;
}

TEST_F(VoiceRelay, LoudnessDecaysTillQuietTalkersAreForgotten) {
    for (int c = 0; c < 3; c++) {
        Control(c, {'C', 0});
    }
    for (int i = 0; i < 3; i++) {
        Talk(0);
    }
    EXPECT_EQ(Talk(1), (std::vector<int>{0})) << "3 x 4 x 512 against 4 x 512: listener 2 hears talker 0";
    Np_ExecServer(20);
    int32_t loud0 = Decayed(3 * 2048, 20), loud1 = Decayed(2048, 20) + 2048;
    ASSERT_LT(loud0, loud1);
    EXPECT_EQ(Talk(1), (std::vector<int>{0, 2})) << "talker 0 decayed below talker 1";
    for (int i = 0; i < 40; i++) {
        Talk(0);
    }
    loud0 += 40 * 2048;
    Np_ExecServer(62);
    ASSERT_GT(Decayed(loud0, 62), Decayed(loud1, 62) + 2048);
    EXPECT_EQ(Talk(1), (std::vector<int>{0})) << "62 quiet ticks: talker 0 is still louder";
    Np_ExecServer(1);
    EXPECT_EQ(Talk(1), (std::vector<int>{0, 2})) << "63 quiet ticks: talker 0's loudness is 0";
}

TEST_F(VoiceRelay, SlotsFollowJoinsLeavesAndControls) {
    EXPECT_EQ(Np_ClientLine(0), 0);
    Control(0, {'C', 3});
    EXPECT_EQ(Np_ClientLine(0), 4);
    Control(0, {'C', 7});
    EXPECT_EQ(Np_ClientLine(0), 4) << "not a line";
    Control(0, {'D'});
    EXPECT_EQ(Np_ClientLine(0), 15) << "deaf";
    EXPECT_EQ(Np_ServerHandler(NetMsg_ClientLeft, 0, nullptr, 0), 1);
    Control(0, {'C', 1});
    Control(0, {'E'});
    EXPECT_EQ(Np_ClientLine(0), 15) << "'C' for a slot without line changes nothing";
    EXPECT_EQ(Np_ServerHandler(NetMsg_ClientJoined, 0, nullptr, 0), 1);
    EXPECT_EQ(Np_ClientLine(0), 15) << "joined deaf on '@'";
    Control(0, {'E'});
    EXPECT_EQ(Np_ClientLine(0), 0);
    EXPECT_EQ(Np_ClientLine(16), 15);
    EXPECT_EQ(Np_ClientLine(-1), 15);
    // Malformed frames and controls, and clients outside the slots, relay nothing.
    uint8_t body[9] = {4, 1, 2, 3, 4, 5, 6, 7, 8};
    Fake().puts.clear();
    EXPECT_EQ(Np_ServerHandler(NpMsg_Near, 0, body, 9), 1);
    EXPECT_EQ(Np_ServerHandler(NpMsg_Near, 0, body, 3), 1);
    EXPECT_EQ(Np_ServerHandler(NpMsg_Near, 16, body, 8), 1);
    EXPECT_EQ(Np_ServerHandler(NpMsg_Tagged, 1, body, 0), 1);
    EXPECT_EQ(Np_ServerHandler(18, 1, body, 8), 0);
    EXPECT_TRUE(Fake().puts.empty());
    // A game without voice relays nothing, and clients that are not there get no line.
    Fake().clientState[3] = 0;
    Np_NewPlay(0);
    EXPECT_EQ(Np_ClientLine(3), 15);
    Control(1, {'E'});
    EXPECT_TRUE(Talk(0).empty());
}

} // namespace
