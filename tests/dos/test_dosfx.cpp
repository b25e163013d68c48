// The DOS sound layer's positional effects on the sound kit's null device: the arctangent, the
// placement with its pan and loudness, the delayed queue and its victims, instance limits, the
// looping sounds' ranking, pitch shift and removal, the fade, and the briefing's raw samples.
#include "dos/sndbank.h"
#include "dos/sndchan.h"
#include "dos/snddriver.h"
#include "dos/sndfx.h"
#include "dos/sndint.h"
#include "dos/sndpos.h"
#include "dos/sndsettings.h"
#include "dos/sndtest.h"
#include "platform/soundkit/soundkit.h"
#include "platform/soundkit/soundkittest.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"

#include "common/bytes.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/dosbank.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace kt = soundkit::test;

// Builds signed 16-bit samples, two bytes each, as a ramp that repeats every 50 samples from -5000
// up to 4800. Zero samples give an empty vector.
std::vector<uint8_t> Tone16(size_t samples) {
    std::vector<uint8_t> out(samples * 2);
    for (size_t i = 0; i < samples; i++) {
        // The subtraction runs in size_t and wraps below zero; the cast keeps the low 16 bits, so
        // step 0 still comes out as -5000 and step 49 as 4800.
        PutI16(&out[2 * i], int16_t((i % 50) * 200 - 5000));
    }
    return out;
}

// Indices into the bank's sample list, so the order here must match b.samples in FxBank.
enum : uint16_t { Long, Loop };
// Preset numbers, which are positions in b.presets of FxBank: a preset inserted there must be
// inserted here at the same place, or the tests play the wrong one.
enum : int32_t {
    Shot,
    Quiet,
    Loud,
    Splash,
    SplashWater,
    Mute,
    Engine,
    Whirl,
    Hum,
    Pitched,
    Unmarked,
    DrySplash
};
// Preset flag bits. kAir and kWater tell apart two presets of one name: environment 0 picks the
// air one and environment 1 the water one.
constexpr uint16_t kDelay = 0x0004;
constexpr uint16_t kDoppler = 0x0008;
constexpr uint16_t kAir = 0x0100;
constexpr uint16_t kWater = 0x0200;

// One bank serves the whole suite. The long sample has 20000 samples, about 907 ms at 22050 Hz, so
// effects are still playing after the 200 ms that the instance test waits.
MkBank FxBank() {
    MkBank b;
    MkBankSample longOne;
    longOne.format = 1;
    longOne.data = Tone16(20000);
    MkBankSample loop;
    loop.format = 1;
    loop.data = Tone16(2000);
    b.samples = {longOne, loop};
    // The two "splash" entries share a name and form one chain of variants, while "drysplash" has
    // an air form only. "mute" allows no instance, and "pitched" with 512 of 1024 plays at half
    // rate.
    b.presets = {
        {.name = "shot", .sample = Long, .flags = kDelay, .priority = 20, .instances = 2, .volume = 100},
        {.name = "quiet", .sample = Long, .priority = 5, .instances = 4, .volume = 40},
        {.name = "loud", .sample = Long, .priority = 30, .instances = 4, .volume = 120},
        {.name = "splash", .sample = Long, .flags = kAir, .priority = 20, .instances = 2, .volume = 100},
        {.name = "splash", .sample = Long, .flags = kWater, .priority = 20, .instances = 2, .volume = 50},
        {.name = "mute", .sample = Long, .priority = 20, .instances = 0, .volume = 100},
        {.name = "engine", .sample = Loop, .flags = kDoppler, .priority = 10, .volume = 90},
        {.name = "whirl", .sample = Loop, .priority = 10, .volume = 90, .speed = 8},
        {.name = "hum", .sample = Loop, .priority = 10, .volume = 90},
        {.name = "pitched", .sample = Long, .priority = 20, .instances = 2, .volume = 100, .pitch = 512},
        {.name = "unmarked", .sample = Long, .priority = 20, .volume = 100},
        {.name = "drysplash", .sample = Long, .flags = kAir, .priority = 20, .instances = 2, .volume = 100},
    };
    return b;
}

// Brings the sound layer up on the kit's null output with a manual clock, so time moves only when
// a test advances it and positions and volumes come out exact.
class DosFx : public ::testing::Test {
  protected:
    void SetUp() override {
        // Installed before anything that can report a fatal error, so that such a report arrives
        // as an exception, which Fatal can catch.
        previous_ = Error_SetHandler(ThrowReport);
        vdos::Config c;
        c.manualClock = true;
        c.headless = true;
        vdos::Boot(c);
        kt::Reset();
        Snd_TestReset();
        dir_.Write("SOUND/DIG.INI", "[Digital]\nDriver = KITOUT.DIG\n");
        dir_.Write("SOUND/KITOUT.DIG", "driver");
        // The same bank goes under all six names, so the tests see the same presets whichever of
        // these files the settings select.
        for (const char* name : {"snd1x1", "snd1x2", "snd1x4", "snd2x1", "snd2x2", "snd2x4"}) {
            dir_.Write(std::string("SOUND/") + name + ".bnk", Mk_SoundBank(FxBank()));
        }
        SoundSettings s = g_sndDefaultSettings;
        s.redbook = 0;
        ASSERT_EQ(Snd_InitSound(0, &s), 1);
        InitLoadSounds(0);
        // Loading takes two steps: names are marked here and DoneLoadSounds then loads them.
        // "unmarked" is left out on purpose; it shares its sample with loaded presets and is still
        // refused by SoundFX.
        for (const char* name : {"shot", "quiet", "loud", "splash", "mute", "pitched", "drysplash"}) {
            LoadSoundByName(name);
        }
        for (const char* name : {"engine", "whirl", "hum"}) {
            LoadCyclicSoundFX(name);
        }
        DoneLoadSounds();
        ASSERT_EQ(g_sndCore.state, SndSamplesLoaded);
    }
    // Undoes SetUp in reverse: the sound layer goes before the kit it plays on, the kit before the
    // virtual machine, and the error handler comes back last. GoogleTest also runs this when an
    // ASSERT in SetUp has failed.
    void TearDown() override {
        Snd_TestReset();
        kt::Reset();
        vdos::Shutdown();
        Error_SetHandler(previous_);
    }
    // The argument must be 0 to SND_EFFECT_CHANNELS - 1. Effects take the highest free channel, so
    // the first one started in a test is on channel 11.
    static KitSample* Channel(int c) { return Snd_Channels().effectSample[size_t(c)]; }
    static bool Plays(KitSample* s) { return AIL_sample_status(s) == KitSamplePlaying; }
    static int PlayingChannels() {
        int n = 0;
        for (int c = 0; c < SND_EFFECT_CHANNELS; c++) {
            n += Plays(Channel(c)) ? 1 : 0;
        }
        return n;
    }
    // Advancing the clock alone is not enough: Idle is the poll point at which the virtual machine
    // delivers what has come due. The widening before the multiplication keeps long waits from
    // overflowing 32 bits.
    static void Wait(uint32_t ms) {
        vdos::test::AdvanceUs(uint64_t(ms) * 1000);
        vdos::Idle();
    }
    // Runs the call and returns the text of its fatal report. When nothing is thrown it returns a
    // text of its own, so a comparison with the expected message fails readably. Other exceptions
    // pass through.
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

// --- the positional model ------------------------------------------------------------------

TEST(DosFxModel, ArctangentFollowsTheTrueAngle) {
    // Exact values of the rule: axes, diagonals (the table's last entry is 1023, one short of
    // the eighth turn) and the origin.
    struct Case {
        // The first argument acts as the sine side and the second as the cosine side; the angle
        // has 4096 units to the turn, so (5, 0) is a quarter turn, 1024.
        int32_t a, b, angle;
    };
    // Each diagonal is its quadrant's start plus 511, for example 1024 + 511 = 1535. INT32_MIN is
    // included because its magnitude does not fit in an int32_t, so a plain negation would
    // overflow.
    const Case exact[] = {
        {0, 0, 0},
        {0, 5, 0},
        {5, 0, 1024},
        {0, -5, 2048},
        {-5, 0, 3072},
        {7, 7, 511},
        {7, -7, 1535},
        {-7, -7, 2559},
        {-7, 7, 3583},
        {1 << 25, 1, 1024},
        {-(1 << 25), -(1 << 25), 2559},
        {INT32_MIN, 0, 3072},
        {0, INT32_MIN, 2048},
    };
    for (const Case& c : exact) {
        EXPECT_EQ(Snd_Atan2(c.a, c.b), c.angle) << "a " << c.a << " b " << c.b;
    }
    // A sweep round the circle at several lengths stays within a unit of the true angle.
    for (double length : {3.0 * U, 500.0 * U, 33000000.0}) {
        // The step of 7 shares no factor with 4096, so the sweep does not keep landing on the axes
        // and diagonals already checked above.
        for (int k = 0; k < 4096; k += 7) {
            const double t = k * 2 * M_PI / 4096;
            const int32_t a = int32_t(std::lround(length * std::sin(t)));
            const int32_t b = int32_t(std::lround(length * std::cos(t)));
            // The expected angle comes from the rounded a and b, not from t, so the rounding of
            // the inputs is not counted as an error of the function.
            double want = std::atan2(double(a), double(b)) * 4096 / (2 * M_PI);
            want = want < 0 ? want + 4096 : want;
            double diff = std::fabs(Snd_Atan2(a, b) - want);
            // The difference is taken the short way round: 4095 against a true angle of 0.2
            // differs by 4094.8 directly, but by 1.2 across the zero point.
            diff = std::min(diff, 4096 - diff);
            EXPECT_LE(diff, 1.5) << "angle " << k << " length " << length;
        }
    }
    // The table works in 8192 units to the turn, twice as fine as Snd_Atan2. Its last entry, 1023,
    // halves to 511, which is why the diagonals above end in 511 and not 512.
    for (int i = 0; i < 1024; i++) {
        const double want = std::atan(i / 1024.0) * 8192 / (2 * M_PI);
        EXPECT_LE(std::fabs(Snd_AtanTable(i) - want), 1.0) << "entry " << i;
    }
    EXPECT_EQ(Snd_AtanTable(1023), 1023);
}

// The level is 0x60000 / distance held to 1024..16384, with distance 0 at the cap, and loudness is
// level x volume / divisor. These cases fit a divisor of 128 - (64 - |pan|) / 2 ahead and 127 + 3
// x (64 - |pan|) behind, so a sound behind the listener is fainter.
TEST(DosFxModel, LoudnessByDistanceAndSide) {
    struct Case {
        int32_t distance, angle, pan, volume, loudness;
    };
    const Case cases[] = {
        {0, 0, 0, 127, 16384 * 127 / 96},       // at the ears: full, ahead divisor 128 - 32
        {24, 0, 0, 100, 16384 * 100 / 96},      // 0x60000 / 24 is exactly the cap
        {40, -256, -64, 100, 9830 * 100 / 127}, // the side line: behind formula, divisor 127
        {100, 512, 0, 100, 3932 * 100 / 319},   // straight behind: divisor 3 x 64 + 127
        {1000, 512, 0, 127, 1024 * 127 / 319},  // far: the floor of 1024
        {40, 255, 63, 100, 9830 * 100 / 128},   // just ahead of the side line
        {0, 0, 0, 300, 16384 * 127 / 96},       // volumes above 127 count as 127
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Snd_Loudness(c.distance, c.angle, c.pan, c.volume), c.loudness)
            << "distance " << c.distance << " angle " << c.angle;
    }
}

// --- effects -------------------------------------------------------------------------------

TEST_F(DosFx, PlacementPanLoudnessAndDelayOfAQueuedEffect) {
    // The listener stands at x = 100 units so that a source 1000 units further on crosses the edge
    // of the 1024-unit map and is found 24 units behind.
    const int32_t lx = 100 * U, ly = 200 * U;
    struct Case {
        const char* what;
        int32_t dx, dy, heading;
        bool reverse;
        int32_t distance, angle, pan, volume, delay;
    };
    // Headings have 4096 units to the turn but these angles 1024: the angle is heading / 4 minus
    // bearing / 4, and a result beyond half a turn is corrected by 1023. Pan is the angle / 4,
    // folded back past the side line: -300 becomes -(512 - 300) / 4 = -53. Reversed stereo flips
    // the pan and leaves the angle and loudness alone.
    const Case cases[] = {
        {"at the ears", 0, 0, 0, false, 0, 0, 0, 17066, 0},
        {"ahead", 10 * U, 0, 0, false, 10, 0, 0, 17066, 15},
        {"on the side line", 0, 40 * U, 0, false, 40, -256, -64, 7740, 60},
        {"behind", -100 * U, 0, 0, false, 100, -512, 0, 1232, 151},
        {"round the map's edge", 1000 * U, 0, 0, false, 24, -512, 0, 5136, 36},
        {"turned towards it", 0, 40 * U, 1024, false, 40, 0, 0, 10239, 60},
        {"the other side: 1023 brings -768 to 255", 0, -40 * U, 0, false, 40, 255, 63, 7679, 60},
        {"diagonal", 30 * U, 30 * U, 0, false, 40, -127, -31, 8776, 60},
        {"a heading just short of a turn: 1023 - 1023", 10 * U, 0, 4095, false, 10, 0, 0, 17066, 15},
        {"behind the side line: 723 - 1023", 10 * U, 0, 2892, false, 10, -300, -53, 10240, 15},
        {"reversed stereo", 0, 40 * U, 0, true, 40, -256, 64, 7740, 60},
    };
    for (const Case& c : cases) {
        // The setting can only be toggled, so it is touched just when it differs from what the
        // case wants.
        if (Snd_Edited().reverseStereo != (c.reverse ? 1 : 0)) {
            Snd_ToggleReverseStereo();
        }
        Snd_ClearEffects();
        // The listener is written directly because SetEarsPosition would also run an update, which
        // steps the fade and the queue. The effect then stays in entry 0 with its computed values
        // for inspection.
        Snd_Ears() = SndEars{.x = lx, .y = ly, .z = 0, .heading = c.heading};
        ASSERT_EQ(SoundFX(Shot, 0, lx + c.dx, ly + c.dy, 0), 1) << c.what;
        const FXVoice& q = Snd_Channels().queue[0];
        EXPECT_EQ(q.flags, SndRecActive | SndRecPositional) << c.what;
        EXPECT_EQ(q.distance, c.distance) << c.what;
        EXPECT_EQ(q.angle, c.angle) << c.what;
        EXPECT_EQ(q.pan, c.pan) << c.what;
        EXPECT_EQ(q.volume, c.volume) << c.what;
        EXPECT_EQ(q.delay, c.delay) << c.what;
    }
}

TEST_F(DosFx, RefusalsAndEnvironmentVariants) {
    // A refused call returns -1 and a queued one 1. Preset numbers outside the bank are refused
    // like any other.
    EXPECT_EQ(SoundFX(-1, 0, 0, 0, 0), -1);
    EXPECT_EQ(SoundFX(Unmarked, 0, 0, 0, 0), -1) << "its sample is not loaded";
    EXPECT_EQ(Snd_SoundFXmono(999, 0, 100), -1);
    EXPECT_EQ(SoundFX(Splash, 0, 0, 0, 0), 1);
    EXPECT_EQ(Snd_Channels().queue[0].preset, Splash) << "the air variant in environment 0";
    Snd_SetEnvironmentFX(1);
    EXPECT_EQ(Snd_EnvironmentVariant(Splash), SplashWater);
    EXPECT_EQ(SoundFX(Splash, 0, 0, 0, 0), 1);
    // Entry 1, because the air variant queued before still holds entry 0.
    EXPECT_EQ(Snd_Channels().queue[1].preset, SplashWater);
    EXPECT_EQ(SoundFX(DrySplash, 0, 0, 0, 0), -1) << "no variant for under water";
    EXPECT_EQ(Snd_SoundFXmono(DrySplash, 0, 100), -1);
    // A damaged chain that loops is walked once round and refused.
    Snd_Preset(Splash)->next = SplashWater;
    Snd_Preset(SplashWater)->next = Splash;
    // Environment 2 matches neither the air nor the water variant, so the search has to go round
    // the whole loop of two and notice that it is back at its start.
    Snd_SetEnvironmentFX(2);
    EXPECT_EQ(SoundFX(Splash, 0, 0, 0, 0), -1);

    g_sndCore.state = SndPresets;
    EXPECT_EQ(SoundFX(Shot, 0, 0, 0, 0), -1) << "samples not loaded";
    // Put back before the next check, so that the refusals below can only come from noSound.
    g_sndCore.state = SndSamplesLoaded;
    g_sndCore.noSound = true;
    EXPECT_EQ(SoundFX(Shot, 0, 0, 0, 0), -1) << "sound off";
    EXPECT_EQ(AddCyclicSoundFX(Hum, &Snd_Ears().x), -1);
}

TEST_F(DosFx, DelayedEffectStartsWhenItsDelayRunsOut) {
    // Delay = distance x 50 / 33; each listener update takes 27 off while it is above 199.
    struct Case {
        int32_t distance, delay, waits;
    };
    // The three distances lie around the limit of 199: far above it, landing exactly on it after
    // two steps, and just under it from the start.
    const Case cases[] = {
        {200, 303, 4}, // 303, 276, 249, 222, then 195 starts
        {167, 253, 2}, // 253, 226, then exactly 199 starts
        {131, 198, 0}, // starts at the first update
    };
    for (const Case& c : cases) {
        // Clears the queue and also the channel left playing by the previous case; otherwise the
        // counts of 0 below would fail and the new effect would not get channel 11.
        Snd_ClearEffects();
        ASSERT_EQ(SoundFX(Shot, 0, c.distance * U, 0, 0), 1);
        EXPECT_EQ(Snd_Channels().queue[0].delay, c.delay) << "distance " << c.distance;
        // An update either takes 27 off or starts the effect, judged by the delay it finds. For
        // 303 the fourth update leaves 195 and is still silent; the fifth one starts the sound.
        for (int update = 1; update <= c.waits; update++) {
            SetEarsPosition(0, 0, 0, 0);
            EXPECT_EQ(PlayingChannels(), 0) << "distance " << c.distance << " update " << update;
            EXPECT_EQ(Snd_Channels().queue[0].delay, c.delay - 27 * update) << "distance " << c.distance;
        }
        SetEarsPosition(0, 0, 0, 0);
        EXPECT_EQ(PlayingChannels(), 1) << "distance " << c.distance;
        EXPECT_TRUE(Plays(Channel(11))) << "the highest free channel";
        EXPECT_EQ(Snd_Channels().queue[0].flags, 0) << "the entry is free again";
        EXPECT_EQ(Snd_Channels().effect[11].x, c.distance * U);
    }
}

TEST_F(DosFx, FullQueueReplacesTheQuietestOfTheUnprotected) {
    // The new effect: "shot", priority 20, at the ears (loudness 17066).
    struct Entry {
        int32_t preset, volume;
    };
    // Against the new effect's priority 20 and loudness 17066, "loud" has priority 30 and "quiet"
    // 5; 20000 is louder than the newcomer and 100 is quieter.
    const Entry loudHigh{Loud, 20000}, quietHigh{Loud, 100}, quietLow{Quiet, 100};
    struct Case {
        const char* what;
        std::vector<Entry> first; // the first entries; the rest are loudHigh
        Entry rest;
        int victim; // -1: dropped
    };
    // An entry whose priority is below the lowest met so far lowers that minimum and is passed
    // over; otherwise it is a candidate if quieter than the new effect, and among equals the later
    // one wins. With two quietLow entries the first brings the minimum to 5, so the second, no
    // longer below it, is the victim.
    const Case cases[] = {
        {"all louder", {}, loudHigh, -1},
        {"all quieter: the last wins", {}, quietHigh, 127},
        {"a low priority lowers the minimum after a candidate", {quietHigh, quietLow}, loudHigh, 0},
        {"the first low-priority entry is protected", {quietLow}, loudHigh, -1},
        {"the next one of that priority is not", {quietLow, quietLow}, loudHigh, 1},
    };
    for (const Case& c : cases) {
        auto& queue = Snd_Channels().queue;
        for (int i = 0; i < SND_QUEUE_ENTRIES; i++) {
            const Entry& e = size_t(i) < c.first.size() ? c.first[size_t(i)] : c.rest;
            // The old entries get x = -1 as a mark. The new effect is queued at x = 0, so the scan
            // below can tell which entry it replaced.
            queue[size_t(i)] = FXVoice{.preset = e.preset,
                                       .x = -1,
                                       .y = 0,
                                       .spare = 0,
                                       .flags = SndRecActive,
                                       .distance = 0,
                                       .angle = 0,
                                       .pan = 0,
                                       .delay = 0,
                                       .volume = e.volume};
        }
        // The result is 1 even when the full queue drops the effect, so the return value does not
        // show whether it was stored.
        EXPECT_EQ(SoundFX(Shot, 0, 0, 0, 0), 1) << c.what;
        int replaced = -1;
        for (int i = 0; i < SND_QUEUE_ENTRIES; i++) {
            if (queue[size_t(i)].x == 0) {
                EXPECT_EQ(replaced, -1) << c.what << ": one entry only";
                replaced = i;
            }
        }
        EXPECT_EQ(replaced, c.victim) << c.what;
    }
}

TEST_F(DosFx, InstanceLimitRestartsAnInstanceHeardLongEnough) {
    ASSERT_EQ(Snd_SoundFXmono(Shot, 0, 100), 1);
    ASSERT_EQ(Snd_SoundFXmono(Shot, 0, 100), 1);
    EXPECT_TRUE(Plays(Channel(11)));
    EXPECT_TRUE(Plays(Channel(10)));
    // The limit of 2 is reached; the instance on channel 11 has played 100 ms of 16-bit mono at
    // 22050 Hz: 4410 bytes, short of 22050 / 4 = 5512.
    Wait(100);
    // No channel is returned although ten are free, because the preset's own limit is checked as
    // well.
    EXPECT_EQ(Snd_FindEffectChannel(Shot), -1);
    EXPECT_EQ(Snd_SoundFXmono(Shot, 0, 100), 0);
    EXPECT_EQ(PlayingChannels(), 2);
    // 200 ms in all make 8820 bytes, past the quarter second's 5512, so the instance may now be
    // cut off and restarted.
    Wait(100);
    ASSERT_GE(AIL_sample_position(Channel(11)), 5512u);
    // The lookup itself restarts the sample. Its result is offset by 2 so that a restart, -2 for
    // channel 0 down to -13 for channel 11, cannot be confused with -1 for no channel.
    EXPECT_EQ(Snd_FindEffectChannel(Shot), -13) << "restarted on channel 11: -(11) - 2";
    EXPECT_LT(AIL_sample_position(Channel(11)), 64u);
    EXPECT_EQ(PlayingChannels(), 2);
    // A preset allowed no instance plays nowhere.
    EXPECT_EQ(Snd_SoundFXmono(Mute, 0, 100), 0);
    EXPECT_EQ(PlayingChannels(), 2);
    // With all twelve playing nothing is free.
    for (int32_t preset : {Quiet, Quiet, Quiet, Quiet, Loud, Loud, Loud, Loud, Pitched, Pitched}) {
        // These ten join the two shots already playing and use up the limits of 4, 4 and 2
        // exactly, so each start succeeds and all twelve channels are busy.
        ASSERT_EQ(Snd_SoundFXmono(preset, 0, 50), 1) << "preset " << preset;
    }
    EXPECT_EQ(PlayingChannels(), 12);
    // "splash" has no instance playing, so here the refusal comes from the lack of a free channel;
    // playing effects are not displaced, not even quieter ones.
    EXPECT_EQ(Snd_FindEffectChannel(Splash), -1);
}

TEST_F(DosFx, VoiceSettingsOfStartedEffects) {
    ASSERT_EQ(Snd_SoundFXmono(Pitched, 0, 100), 1);
    kt::VoiceSettings v = kt::Voice(Channel(11));
    EXPECT_EQ(v.type, 1);
    EXPECT_TRUE(v.isSigned);
    EXPECT_EQ(v.rate, 11025) << "22050 x 512 / 1024";
    EXPECT_EQ(v.volume, 100) << "15 x (100 x 128) / 1920";
    EXPECT_EQ(v.pan, 64);
    Snd_StepEffectsVolume(-7);
    ASSERT_EQ(Snd_SoundFXmono(Shot, 0, 100), 1);
    // Seven steps down from 15 leave level 8, so the volume is 8 x 12800 / 1920 = 53.
    EXPECT_EQ(kt::Voice(Channel(10)).volume, 8 * 12800 / 1920);

    // A positional effect follows the listener: from 10 units ahead (15 x 17066 / 1920, clamped
    // to 127) to 490 units behind (1024 x 100 / 319 = 321, then 15 x 321 / 1920 = 2), centred.
    Snd_StepEffectsVolume(7);
    ASSERT_EQ(SoundFX(Shot, 0, 10 * U, 0, 0), 1);
    Snd_Channels().queue[0].delay = 0;
    SetEarsPosition(0, 0, 0, 0);
    // Channel 9, as the two mono effects above hold 11 and 10.
    ASSERT_TRUE(Plays(Channel(9)));
    EXPECT_EQ(kt::Voice(Channel(9)).volume, 127);
    // The distance of 490 is still under half the map's 1024, so the source stays behind and is
    // not found ahead across the edge.
    SetEarsPosition(500 * U, 0, 0, 0);
    EXPECT_EQ(kt::Voice(Channel(9)).volume, 15 * 321 / 1920);
    EXPECT_EQ(kt::Voice(Channel(9)).pan, 64);
}

TEST_F(DosFx, FadeStepsAndReappliesCentredVolumesOnlyWhileItRuns) {
    SndChannels& ch = Snd_Channels();
    EXPECT_EQ(ch.fadeState, 3) << "the load asked for 128";
    // Each listener update moves the fade by one, so going from 0 to 128 takes 128 updates; the
    // state returns to 0 with the last one.
    for (int i = 1; i <= 128; i++) {
        SetEarsPosition(0, 0, 0, 0);
        ASSERT_EQ(ch.fadeLevel, i);
    }
    EXPECT_EQ(ch.fadeState, 0);
    ASSERT_EQ(Snd_SoundFXmono(Quiet, 0, 100), 1);
    // The level falls from 15 to 10, but a mono effect that is already playing gets its volume
    // recomputed only during a fade. It therefore stays at 100 until the dimming starts, then
    // becomes 66.
    Snd_StepEffectsVolume(-5);
    SetEarsPosition(0, 0, 0, 0);
    EXPECT_EQ(kt::Voice(Channel(11)).volume, 100) << "no fade: the volume stays";
    Snd_DimForMenu();
    SetEarsPosition(0, 0, 0, 0);
    EXPECT_EQ(ch.fadeLevel, 127);
    EXPECT_EQ(kt::Voice(Channel(11)).volume, 10 * 12800 / 1920);
    // One update has already run, so 106 more bring 127 down to 21, the last level before the
    // target of 20, where the fade must still be active.
    for (int i = 0; i < 106; i++) {
        SetEarsPosition(0, 0, 0, 0);
    }
    EXPECT_EQ(ch.fadeLevel, 21);
    EXPECT_EQ(ch.fadeState, 2);
    SetEarsPosition(0, 0, 0, 0);
    EXPECT_EQ(ch.fadeLevel, 20);
    EXPECT_EQ(ch.fadeState, 0);
}

TEST_F(DosFx, ListenerQueries) {
    SetEarsPosition(5 * U, 7 * U, 0, 1024);
    EXPECT_EQ(Snd_GetEarsX(), 5 * U);
    EXPECT_EQ(Snd_GetEarsY(), 7 * U);
    // The arguments are offsets from the listener, not map positions: seen from (5, 7) the map
    // point (0, 40) would not be straight ahead. Heading 1024 looks along positive y.
    EXPECT_EQ(Snd_AngleToEars(0, 40 * U), 0) << "straight ahead";
    EXPECT_EQ(Snd_AngleToEars(40 * U, 0), 256);
    // 4 + 1.5 - 0.375 - 0.09375 - 0.0234375 units.
    EXPECT_EQ(Snd_ApproxDistance(3 * U, -4 * U), 328192);
    EXPECT_EQ(Snd_ApproxDistance(1020 * U, 0), 4 * U) << "the short way round";
}

// --- looping sounds ------------------------------------------------------------------------

TEST_F(DosFx, LoopsRankByLoudnessAndOnlySevenPlay) {
    // The loop table keeps pointers to these coordinates and reads them at each update, so the
    // array has to stay in place while its loops exist.
    std::array<std::array<int32_t, 2>, 20> at{};
    for (int k = 0; k < 20; k++) {
        at[size_t(k)] = {(k + 1) * 10 * U, 0};
        ASSERT_EQ(AddCyclicSoundFX(Hum, at[size_t(k)].data()), k + 1);
    }
    SndChannels& ch = Snd_Channels();
    SetEarsPosition(0, 0, 0, 0);
    // Rank keys: (0x7FFFFF / distance) x (volume 90 + 80).
    EXPECT_EQ(ch.cyclic[0].rankKey, 838860 * 170);
    EXPECT_EQ(ch.cyclic[19].rankKey, 41943 * 170);
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(ch.order[size_t(i)], i) << "nearest first";
        EXPECT_EQ(Plays(ch.cyclic[size_t(i)].sample), i < 7) << "loop " << i;
    }
    // Smoothed volume after one update at rank 0..6: a tenth of volume x 512 x 15 / 1920.
    EXPECT_EQ(ch.cyclic[0].smoothVolume, 6144);
    EXPECT_EQ(kt::Voice(ch.cyclic[0].sample).volume, 12);

    // From the far end the order turns round; loops that fall to ranks 7..18 fade and stop under
    // 4096, beyond rank 18 at once.
    SetEarsPosition(200 * U, 0, 0, 0);
    EXPECT_EQ(ch.order[0], 19);
    EXPECT_EQ(ch.cyclic[19].rankKey, 170 * 0x7FFFFF) << "at distance 0";
    // The seven nearest are loops 19 to 13. Of the old seven, loop 0 falls to rank 19 and stops at
    // once. Loops 1 and 2 had reached 6144 and 4914 and are still above 4096 after one fading
    // step; loop 3 had only 3686, so it and the quieter ones after it stop.
    const std::set<int> playing = {19, 18, 17, 16, 15, 14, 13, 1, 2};
    for (int k = 0; k < 20; k++) {
        EXPECT_EQ(Plays(ch.cyclic[size_t(k)].sample), playing.count(k) == 1) << "loop " << k;
    }
    // ContinuousFX off silences them all.
    Snd_ToggleContinuousFX();
    SetEarsPosition(200 * U, 0, 0, 0);
    for (int k = 0; k < 20; k++) {
        EXPECT_FALSE(Plays(ch.cyclic[size_t(k)].sample)) << "loop " << k;
    }
}

TEST_F(DosFx, TableHoldsAtMost512Loops) {
    int32_t where[2] = {0, 0};
    // Many loops may share one position; what runs out is the table's 512 records.
    for (int i = 0; i < SND_CYCLIC_MAX; i++) {
        ASSERT_GT(AddCyclicSoundFX(Hum, where), 0) << i;
    }
    EXPECT_EQ(AddCyclicSoundFX(Hum, where), -1);
    EXPECT_EQ(AddCyclicSoundFX(Hum, nullptr), -1);
    EXPECT_EQ(Snd_Channels().cyclicCount, 512);
}

TEST_F(DosFx, RemovingALoopKeepsTheTablePackedAndIdsValid) {
    std::array<std::array<int32_t, 2>, 5> at{};
    std::array<int32_t, 5> ids{};
    SndChannels& ch = Snd_Channels();
    std::array<KitSample*, 5> voices{};
    for (int k = 0; k < 5; k++) {
        at[size_t(k)] = {(k + 1) * 10 * U, 0};
        ids[size_t(k)] = AddCyclicSoundFX(Hum, at[size_t(k)].data());
        voices[size_t(k)] = ch.cyclic[size_t(k)].sample;
    }
    SetEarsPosition(0, 0, 0, 0);
    ASSERT_TRUE(Plays(voices[4]));
    // Removal goes by id, not by table index, since a record's index changes when a hole is
    // filled.
    DelCyclicSoundFX(ids[1]);
    EXPECT_EQ(ch.cyclicCount, 4);
    EXPECT_FALSE(Plays(voices[1]));
    EXPECT_EQ(ch.cyclic[1].id, ids[4]) << "the last record moved into the hole";
    EXPECT_EQ(ch.cyclic[1].sample, voices[4]) << "with its voice";
    EXPECT_EQ(ch.cyclic[1].position, at[4].data());
    EXPECT_TRUE(Plays(voices[4]));
    EXPECT_EQ(ch.cyclic[4].sample, voices[1]) << "the freed voice went to the end";
    EXPECT_EQ(ch.cyclic[4].flags, 0);
    // The first four ranks must be the indices 0 to 3, each once. An index 4 left behind would
    // point the next update at the freed record.
    EXPECT_EQ(std::set<int32_t>(ch.order.begin(), ch.order.begin() + 4), (std::set<int32_t>{0, 1, 2, 3}));
    // -1 is what a refused AddCyclicSoundFX returns, so passing it on is harmless, while an id
    // that has already been removed is a fatal error.
    DelCyclicSoundFX(-1);
    EXPECT_EQ(Fatal([&] { DelCyclicSoundFX(ids[1]); }), "Sound: Cannot remove loop fx");
    // Removed out of order, so that holes in the middle and at the end of the table are both met.
    for (int k : {4, 0, 3, 2}) {
        DelCyclicSoundFX(ids[size_t(k)]);
    }
    EXPECT_EQ(ch.cyclicCount, 0);
    // A set of pointers drops duplicates, so a size of 512 shows that the swaps neither lost a
    // voice nor gave one to two slots.
    std::set<KitSample*> kept;
    for (const CyclicFX& r : ch.cyclic) {
        kept.insert(r.sample);
    }
    EXPECT_EQ(kept.size(), size_t(SND_CYCLIC_MAX)) << "every slot still owns a voice of its own";

    // While sound is off a removal is still taken (the owner's position goes away).
    const int32_t id = AddCyclicSoundFX(Hum, at[0].data());
    g_sndCore.noSound = true;
    DelCyclicSoundFX(id);
    // With sound off an unknown id is ignored, whereas with sound on it ends in the fatal report
    // checked above.
    DelCyclicSoundFX(12345);
    EXPECT_EQ(ch.cyclicCount, 0);
}

TEST_F(DosFx, PitchShiftByApproachAndBySpeed) {
    // The source starts 100 units ahead; its sample plays at 22050 Hz.
    struct Case {
        const char* what;
        int32_t preset;
        int32_t toX, toY; // where it moves, in units
        uint32_t elapsed; // sound clock counts
        int32_t factor, rate;
    };
    // A factor of 11025 means no shift and the rate is twice the factor. One unit per count moves
    // the factor by 102 either way, and two units in two counts are the same speed. With no time
    // elapsed there is no speed to compute, so the rate stays put even though the source moved.
    const Case cases[] = {
        {"approaching 1 unit in 1 count", Engine, 99, 0, 1, 11127, 22254},
        {"receding 2 units in 2 counts", Engine, 102, 0, 2, 10923, 21846},
        {"sideways 8 units at speed 8: clamped to 66100", Whirl, 100, 8, 1, 16532, 33064},
        {"the clock stood still", Engine, 90, 0, 0, 11025, 22050},
        {"no Doppler, no speed", Hum, 50, 0, 1, 11025, 22050},
    };
    for (const Case& c : cases) {
        ClearAllSoundFX();
        int32_t at[2] = {100 * U, 0};
        ASSERT_GT(AddCyclicSoundFX(c.preset, at), 0) << c.what;
        // The source moves by writing to the array whose address was registered; the start at 100
        // units was recorded when the loop was added.
        at[0] = c.toX * U;
        at[1] = c.toY * U;
        // The clock is moved by hand, so the elapsed count is exactly the case's own, including 0.
        Snd_Channels().soundClock += c.elapsed;
        SetEarsPosition(0, 0, 0, 0);
        const CyclicFX& r = Snd_Channels().cyclic[0];
        EXPECT_EQ(r.pitchFactor, c.factor) << c.what;
        EXPECT_EQ(r.rate, c.rate) << c.what;
        EXPECT_EQ(kt::Voice(r.sample).rate, c.rate) << c.what;
        // The position array ends with this pass of the loop, so the record pointing to it has to
        // go first.
        ClearAllSoundFX();
    }
}

// --- raw samples ---------------------------------------------------------------------------

TEST_F(DosFx, RawSamplesOnAnEffectChannel) {
    // A raw record is a header of four 32-bit values followed by the sample bytes: the rate comes
    // first and the byte length last, at offset 12.
    std::vector<uint8_t> record(16 + 8);
    PutI32(&record[0], 11025);
    PutI32(&record[4], 2);
    PutI32(&record[8], 1);
    PutI32(&record[12], 8);
    // The second argument asks for looping, where 1 gives the kit's loop count 0 and 0 gives a
    // single pass; the third is the effect channel.
    Snd_PlayRawSample(record, 1, 1);
    ASSERT_TRUE(Plays(Channel(1)));
    kt::VoiceSettings v = kt::Voice(Channel(1));
    EXPECT_EQ(v.type, 3);
    EXPECT_TRUE(v.isSigned);
    EXPECT_EQ(v.rate, 11025);
    EXPECT_EQ(v.volume, 30);
    EXPECT_EQ(v.pan, 64);
    EXPECT_EQ(v.loopCount, 0) << "endless";
    PutI32(&record[0], 8000);
    Snd_PlayRawSample(record, 0, 1);
    EXPECT_EQ(kt::Voice(Channel(1)).rate, 11025) << "a playing channel is left alone";
    // A later listener update during a fade keeps its level at full effects volume.
    Snd_DimForMenu();
    SetEarsPosition(0, 0, 0, 0);
    EXPECT_EQ(kt::Voice(Channel(1)).volume, 30);
    Snd_StopRawSample(1);
    EXPECT_FALSE(Plays(Channel(1)));
    EXPECT_EQ(kt::Voice(Channel(1)).volume, 127) << "re-initialised";
    // 8-bit mono, once; a length beyond the record is cut to it.
    std::vector<uint8_t> bytes(16 + 4, 128);
    PutI32(&bytes[0], 8000);
    PutI32(&bytes[4], 1);
    PutI32(&bytes[8], 0);
    // The header claims far more than the 4 bytes present, so the length has to be limited by the
    // vector's size or the kit would read past its end.
    PutI32(&bytes[12], 1000000);
    Snd_PlayRawSample(bytes, 0, 0);
    v = kt::Voice(Channel(0));
    EXPECT_EQ(v.type, 0);
    EXPECT_FALSE(v.isSigned);
    EXPECT_EQ(v.loopCount, 1);
    // Channels 12 and -1 lie just outside 0..11. Both calls must return without touching a
    // channel; a fault or exception here fails the test.
    Snd_PlayRawSample(bytes, 0, 12);
    Snd_StopRawSample(-1);
}

} // namespace
