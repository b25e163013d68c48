// Sounds driven by hand on the null output: one-shot requests and voices, placement into
// volume, pan and 3D, looping objects and their choice, global loops, the stream ring.
#include "tests/sfx/sfx_fixture.h"
#include "tools/mkdata/wavwriter.h"

#include "sfx/emitter.h"
#include "sfx/sfxdevice.h"
#include "sfx/sfxtest.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <set>

namespace {

// Plays sounds on a hand-driven clock and checks which ones sound, where and how loud. Start
// writes a tone and a preset file for each PresetSpec, opens the driver and returns the loaded
// ids. A test then asks for sounds, Snd_ScheduleNow gives voices to the requests that rank
// highest, DSound_Render mixes the output and moves the buffers on, and Snd_UpdateNow notices
// sounds that have ended. The order matters: a voice whose sound has run out is free for the next
// schedule after a render and an update. ObjectsTest adds a running game clock for looping
// objects.
constexpr double kPi = 3.14159265358979323846;

// A 441 Hz sine, which repeats after exactly 50 samples at 22050 Hz. The peak of 16000 is about
// half of what 16 bits can hold and gives a root mean square near 11300.
std::vector<int16_t> Tone(uint32_t rate, double seconds, double amplitude = 16000.0) {
    std::vector<int16_t> s(size_t(rate * seconds));
    for (size_t i = 0; i < s.size(); i++) {
        s[i] = int16_t(std::lround(amplitude * std::sin(2 * kPi * 441.0 * double(i) / rate)));
    }
    return s;
}

struct Rms {
    double left = 0, right = 0;
};
// Takes interleaved left and right samples; empty input gives zeros instead of a division by zero.
// The sums are doubles because squared 16-bit values soon outgrow an int.
Rms Measure(const std::vector<int16_t>& stereo) {
    Rms r;
    size_t frames = stereo.size() / 2;
    for (size_t i = 0; i < frames; i++) {
        r.left += double(stereo[2 * i]) * stereo[2 * i];
        r.right += double(stereo[2 * i + 1]) * stereo[2 * i + 1];
    }
    if (frames) {
        r.left = std::sqrt(r.left / double(frames));
        r.right = std::sqrt(r.right / double(frames));
    }
    return r;
}

// A preset over one mono tone sample of its own.
struct PresetSpec {
    // The tests fill these fields by position, as in {"shot", 70, 8, 0, 3} for a lifetime of 3, so
    // a new field belongs at the end.
    const char* name;
    float level = 70.0f;
    int32_t priority = 8;
    uint32_t flags = 0;
    // Counted in updates, not in milliseconds: four calls of Snd_UpdateNow outlive a value of 3.
    uint32_t lifetime = 128;
    double seconds = 0.5;
    // Its bits are matched against the class heard at the moment: 1 above water, 2 under water,
    // 65535 for both.
    uint32_t classMask = 65535;
    float pitch = 1.0f;
    uint32_t rate = 22050;
    float fx = 0, fy = 0, fz = 0;
    int channels = 1;
};

// Runs the driver with manual timers: ticks and schedules happen when a test calls Snd_UpdateNow
// and Snd_ScheduleNow, so the outcome does not depend on the speed of the machine. One test
// switches the real timer threads on for itself.
class SoundsTest : public SfxTest {
  protected:
    void SetUp() override {
        SfxTest::SetUp();
        SfxTest_ManualTimers(true);
    }
    void TearDown() override {
        SfxTest::TearDown();
        SfxTest_ManualTimers(false);
    }

    // Starts the driver (3D on or off) with the presets loaded; ids in the order given.
    std::vector<SfxPresetId> Start(const std::vector<PresetSpec>& specs, bool with3D = false) {
        for (const PresetSpec& s : specs) {
            std::string wav = std::string(s.name) + ".wav";
            std::vector<int16_t> tone = Tone(s.rate, s.seconds);
            if (s.channels == 2) {
                std::vector<int16_t> both;
                for (int16_t v : tone) {
                    both.insert(both.end(), {v, v});
                }
                tone = both;
            }
            dir.Write(wav, Wav_Pcm(s.channels, s.rate, 16, tone));
            PrsPreset p;
            p.level = s.level;
            p.priority = s.priority;
            p.flags = s.flags;
            p.lifetime = s.lifetime;
            p.pitch = s.pitch;
            p.x = s.fx;
            p.y = s.fy;
            p.z = s.fz;
            p.samples = {{s.classMask, wav}};
            dir.Write(std::string(s.name) + ".prs", Prs_Build(p));
        }
        // The options are set before ResetSoundHardware, and the presets are loaded between
        // Sounds_Off and Sounds_On because Sounds_On loads their samples and starts the sound.
        Sound_Startup(nullptr, 0);
        SetBankDirectory("");
        SetSoundOptions(1, with3D ? 1 : 0);
        EXPECT_EQ(ResetSoundHardware(nullptr), 1);
        Sounds_Off();
        std::vector<SfxPresetId> ids;
        for (const PresetSpec& s : specs) {
            ids.push_back(LoadSoundFX(s.name, 0));
            EXPECT_NE(ids.back(), 0u) << s.name;
        }
        EXPECT_EQ(Sounds_On(), 1);
        EXPECT_EQ(DriverState, DS_SOUNDING);
        // The listener stands at the origin with heading 0, which faces along +x; +y is then to
        // the left.
        SetSoundListener(0, 0, 0, 0);
        return ids;
    }

    // Pan and volume are in hundredths of a decibel. A negative pan is towards the left; volume
    // runs from 0, full, down to -10000, silence.
    static LONG Pan(const TSoundObject* s) {
        LONG v = 0;
        EXPECT_EQ(s->emitter->buffer->GetPan(&v), DS_OK);
        return v;
    }
    static LONG Volume(const TSoundObject* s) {
        LONG v = 0;
        EXPECT_EQ(s->emitter->buffer->GetVolume(&v), DS_OK);
        return v;
    }
};

TEST_F(SoundsTest, RequestsGetDistinctHandlesAndTheTableKeepsTheFirst256) {
    auto ids = Start({{"shot"}});
    std::vector<uint32_t> handles;
    std::set<uint32_t> distinct;
    for (int i = 0; i < 300; i++) {
        // Requests past the 256th are dropped, yet each still gets a nonzero handle of its own, so
        // a caller sees the drop through GetSFXStat and not through the result.
        handles.push_back(PlaySoundFX(ids[0], 10, 0, 0, 0));
        distinct.insert(handles.back());
    }
    EXPECT_EQ(distinct.size(), 300u);
    EXPECT_EQ(distinct.count(0), 0u);
    for (int i = 0; i < 300; i++) {
        ASSERT_EQ(GetSFXStat(handles[size_t(i)]), i < 256 ? 1 : 0) << "request " << i;
    }
    Snd_ScheduleNow();
    for (int i = 0; i < 256; i++) {
        // Twelve voices take the first twelve of these equal requests, state 2; the rest keep
        // waiting in the table, state 1.
        ASSERT_EQ(GetSFXStat(handles[size_t(i)]), i < 12 ? 2 : 1) << "request " << i;
    }
    EXPECT_EQ(GetSFXStat(0), 0);
    EXPECT_EQ(PlaySoundFX(0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(PlaySoundFX(0xFFFFFFFF, 0, 0, 0, 0), 0u);
}

TEST_F(SoundsTest, OutlivedRequestIsNotStartedAndItsSlotIsReused) {
    auto ids = Start({{"shot", 70, 8, 0, 3}});
    uint32_t old = PlaySoundFX(ids[0], 10, 0, 0, 0);
    for (int i = 0; i < 4; i++) {
        Snd_UpdateNow(); // 4 ticks: more than the lifetime of 3
    }
    Snd_ScheduleNow();
    EXPECT_EQ(SfxTest_Voice(0)->emitter, nullptr) << "an outlived request is not started";
    uint32_t fresh = PlaySoundFX(ids[0], 10, 0, 0, 0);
    EXPECT_EQ(GetSFXStat(old), 0) << "its slot went to the new request";
    EXPECT_EQ(GetSFXStat(fresh), 1);
}

TEST_F(SoundsTest, VoicesGoByKeyAndFreedVoicesTakeTheNextRequest) {
    // Same 12-decibel band (95 and 84 dB at distance 0.05): the preset priority decides.
    auto ids = Start({{"loud", 75, 1, 0, 128, 0.1}, {"urgent", 64, 9, 0, 128, 0.1}});
    std::vector<uint32_t> loud;
    // Twelve loud requests alone would fill the twelve voices, so the urgent one, asked for last,
    // has to be ranked ahead of them.
    for (int i = 0; i < 12; i++) {
        loud.push_back(PlaySoundFX(ids[0], 0.01f, 0, 0, 0));
    }
    uint32_t urgent = PlaySoundFX(ids[1], 0.01f, 0, 0, 0);
    Snd_ScheduleNow();
    EXPECT_EQ(SfxTest_Voice(0)->handle, urgent) << "the higher priority goes first";
    EXPECT_EQ(GetSFXStat(urgent), 2);
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(GetSFXStat(loud[size_t(i)]), 2) << "loud " << i;
    }
    EXPECT_EQ(GetSFXStat(loud[11]), 1) << "waits for a voice";
    TPreset* p = Preset_FromId(ids[0]);
    EXPECT_EQ(p->emitterCount, 11) << "one emitter per sound at once";
    EXPECT_EQ(Emitter_BufferCount(), 12);

    DSound_Render(44100 / 5); // 0.2 s: all sounds end
    Snd_UpdateNow();
    EXPECT_EQ(GetSFXStat(urgent), 0);
    Snd_ScheduleNow();
    EXPECT_EQ(GetSFXStat(loud[11]), 2) << "taken over by a freed voice";
    EXPECT_EQ(p->emitterCount, 11) << "an idle emitter is reused";
}

TEST_F(SoundsTest, FullTableReplacesTheLowestKeyOnly) {
    auto ids = Start({{"far", 70, 1}, {"near", 70, 9}});
    std::vector<uint32_t> far;
    // These 256 keys are equal, which makes far[0] the one to go. The later request at 200 ranks
    // below the entries left, so it changes nothing.
    for (int i = 0; i < 256; i++) {
        far.push_back(PlaySoundFX(ids[0], 100, 0, 0, 0));
    }
    uint32_t near = PlaySoundFX(ids[1], 1, 0, 0, 0);
    EXPECT_EQ(GetSFXStat(near), 1);
    EXPECT_EQ(GetSFXStat(far[0]), 0) << "the first of the lowest keys is replaced";
    EXPECT_EQ(GetSFXStat(far[1]), 1);
    uint32_t farther = PlaySoundFX(ids[0], 200, 0, 0, 0);
    EXPECT_EQ(GetSFXStat(farther), 0) << "nothing lower to replace: dropped";
}

TEST_F(SoundsTest, IdleBuffersAreGivenUpLongestIdleFirst) {
    auto ids = Start({{"a", 70, 8, 0, 128, 0.05}, {"b", 70, 8, 0, 128, 0.05}, {"c", 70, 8, 0, 128, 0.05}});
    Device.bufferLimit = 3; // a new emitter is made with its buffer before it plays
    PlaySoundFX(ids[0], 1, 0, 0, 0);
    PlaySoundFX(ids[1], 1, 0, 0, 0);
    Snd_ScheduleNow();
    DSound_Render(4410);
    Snd_UpdateNow(); // a then b become idle: a is the longest idle
    PlaySoundFX(ids[2], 1, 0, 0, 0);
    // The third emitter brings the number of buffers to the limit of 3; giving up a's leaves the 2
    // counted below.
    Snd_ScheduleNow();
    EXPECT_EQ(Preset_FromId(ids[0])->emitters->buffer, nullptr) << "longest idle gives up its buffer";
    EXPECT_NE(Preset_FromId(ids[1])->emitters->buffer, nullptr);
    EXPECT_EQ(Emitter_BufferCount(), 2);
    EXPECT_NE(Preset_FromId(ids[2])->emitters->buffer, nullptr);
}

TEST_F(SoundsTest, PlacementGivesVolumePanAndFrequency) {
    struct Case {
        const char* what;
        float lx, heading, sx, sy;
        int32_t reverse;
        LONG volume, pan;
    };
    // At level 70 the volume is full at distance 1 and falls by 20 * log10(distance) decibels: 10
    // gives -2000 and 22 gives -2684. The world wraps at 512 units, so from 500 to 10 is 10 - 500
    // + 512 = 22 ahead. Left is a pan of -600, and option 2 swaps the sides. Heading pi / 2 faces
    // +y, which puts the sound at (0, 10) straight ahead.
    const Case cases[] = {
        {"ahead at 10", 0, 0, 10, 0, 0, -2000, 0},
        {"left at 10", 0, 0, 0, 10, 0, -2000, -600},
        {"left, reverse stereo", 0, 0, 0, 10, 1, -2000, 600},
        {"right at 10", 0, 0, 0, -10, 0, -2000, 600},
        {"behind: 6 dB quieter", 0, 0, -10, 0, 0, -2600, 0},
        {"listener turned left", 0, float(kPi / 2), 0, 10, 0, -2000, 0},
        {"wraps: 22 ahead, not 490 behind", 500, 0, 10, 0, 0, -2684, 0},
        {"at 0.05: full", 0, 0, 0.05f, 0, 0, 0, 0},
    };
    auto ids = Start({{"tone", 70, 8, 0, 128, 2.0}});
    for (const Case& c : cases) {
        SetSoundOptions(2, c.reverse);
        SetSoundListener(c.lx, 0, 0, c.heading);
        PlaySoundFX(ids[0], c.sx, c.sy, 0, 0);
        Snd_ScheduleNow();
        const TSoundObject* v = SfxTest_Voice(0);
        ASSERT_NE(v->emitter, nullptr) << c.what;
        EXPECT_EQ(v->emitter->GetFlags() & EM_2D, EM_2D) << c.what;
        EXPECT_EQ(Volume(v), c.volume) << c.what;
        EXPECT_EQ(Pan(v), c.pan) << c.what;
        // The tone lasts 2 s; stopping it and updating frees voice 0, where the next round looks
        // for its sound.
        v->emitter->Stop();
        Snd_UpdateNow();
    }
}

TEST_F(SoundsTest, LevelsVolumesAndFrequencyClipping) {
    // Level 70 is full volume and each decibel below it costs 100, so 50 gives -2000. Level -40
    // would give -11000 and is held at -10000, as is a level that is not a number, which has no
    // defined conversion to an integer.
    const std::pair<float, LONG> levels[] = {{90, 0}, {70, 0}, {50, -2000}, {-40, -10000}, {NAN, -10000}};
    for (auto [level, volume] : levels) {
        EXPECT_EQ(Snd_LevelToVolume(level), volume) << "level " << level;
    }
    // The sample would play at 0.005 * 11025 = 55 Hz; DirectSound takes no frequency below 100, so
    // it is raised to that.
    auto ids = Start({{"low", 70, 8, 0, 128, 0.5, 65535, 0.005f, 11025}});
    PlaySoundFX(ids[0], 1, 0, 0, 0);
    Snd_ScheduleNow();
    DWORD f = 0;
    ASSERT_NE(SfxTest_Voice(0)->emitter, nullptr);
    EXPECT_EQ(SfxTest_Voice(0)->emitter->buffer->GetFrequency(&f), DS_OK);
    EXPECT_EQ(f, 100u);
}

TEST_F(SoundsTest, HeadRelativeSoundsUseTheirFixedPosition) {
    // The fixed position (0, 1, 0) is in head coordinates, where +y points ahead, unlike the
    // world, where heading 0 faces +x.
    auto ids = Start({{"ahead", 70, 8, PF_HEADRELATIVE, 128, 1.0, 65535, 1.0f, 22050, 0, 1, 0},
                      {"any", 70, 8, 0, 128, 1.0}});
    uint32_t ahead = PlaySoundFX(ids[0], 100, 100, 0, 0); // the position is ignored
    PlaySoundFX(ids[1], 0, 0.2f, 0, 1);                   // mode 1: the preset's fixed position (0, 0, 0)
    Snd_ScheduleNow();
    const TSoundObject* a = SfxTest_Voice(1); // the louder one went first
    ASSERT_EQ(a->handle, ahead);
    ASSERT_NE(a->emitter, nullptr);
    EXPECT_EQ(a->placement, PLACE_HEADRELATIVE);
    EXPECT_EQ(Pan(a), 0) << "(0, 1, 0) is straight ahead";
    EXPECT_EQ(Volume(a), 0) << "distance 1 at level 70";
    const TSoundObject* b = SfxTest_Voice(0);
    ASSERT_NE(b->emitter, nullptr);
    // From the position in the call, 0.2 away, the level would be about 84; 90 is level 70 plus
    // the 20 dB that nearness adds at most.
    EXPECT_EQ(b->level, 90.0f) << "at the listener";
}

TEST_F(SoundsTest, ThreeDSoundToTheLeftIsLouderOnTheLeft) {
    // DirectSound's 3D buffers take mono sound, so the two-channel sample falls back to 2D even
    // with 3D on.
    PresetSpec stereo{"stereo", 70, 8, 0, 128, 1.0};
    stereo.channels = 2;
    auto ids = Start({{"tone", 70, 8, 0, 128, 1.0}, stereo}, true);
    ASSERT_TRUE(Device.on3D);
    PlaySoundFX(ids[1], 1, 0, 0, 0);
    Snd_ScheduleNow();
    ASSERT_NE(SfxTest_Voice(0)->emitter, nullptr);
    TEmitter* flat = SfxTest_Voice(0)->emitter;
    EXPECT_EQ(flat->GetFlags() & (EM_2D | EM_FORCED2D), EM_2D | EM_FORCED2D) << "a stereo sample plays in 2D";
    flat->Stop();
    Snd_UpdateNow();
    PlaySoundFX(ids[1], 0, 0, 0, 1);
    Snd_ScheduleNow();
    EXPECT_EQ(SfxTest_Voice(0)->emitter, flat) << "and serves a 2D request too";
    flat->Stop();
    Snd_UpdateNow();

    SetSoundListener(0, 0, 0, float(kPi / 4));
    PlaySoundFX(ids[0], -3, 3, 0, 0); // 90 degrees to the left of a listener facing (1, 1)
    Snd_ScheduleNow();
    const TSoundObject* v = SfxTest_Voice(0);
    ASSERT_NE(v->emitter, nullptr);
    EXPECT_NE(v->emitter->buffer3D, nullptr);
    Snd_UpdateNow();
    Rms r = Measure(DSound_Render(4410));
    EXPECT_GT(r.left, 1000.0);
    EXPECT_LT(r.right, r.left * 0.5) << "left " << r.left << " right " << r.right;
}

TEST_F(SoundsTest, UnderWaterAboveWaterSamplesAreNotHeard) {
    auto ids = Start({{"dry", 70, 8, 0, 128, 0.5, 1}});
    SetSoundListener(0, 0, 5, 0);
    SetSpecialFX(1, 10 * 65536 * 2); // water at 10 units: the listener is under water
    EXPECT_EQ(Effects.audibleClass, 2u);
    uint32_t h = PlaySoundFX(ids[0], 1, 0, 5, 0);
    // The sample's class 1 has no bit in common with the audible class 2, so the schedule drops
    // the request instead of leaving it to wait.
    Snd_ScheduleNow();
    EXPECT_EQ(SfxTest_Voice(0)->emitter, nullptr);
    EXPECT_EQ(GetSFXStat(h), 0);
}

// A buffer lost to another program is restored and filled again when its emitter plays next.
TEST_F(SoundsTest, LostBuffersAreRestoredAndRefilled) {
    auto ids = Start({{"tone", 70, 8, 0, 128, 0.5}});
    PlaySoundFX(ids[0], 1, 0, 0, 0);
    Snd_ScheduleNow();
    TEmitter* e = SfxTest_Voice(0)->emitter;
    ASSERT_NE(e, nullptr);
    // This covers 0.05 s from the start of the tone; the last measurement takes the same stretch
    // of a fresh play, which is why the two may be held to within 2 percent.
    const Rms first = Measure(DSound_Render(2205));
    ASSERT_GT(first.left, 1000.0);

    DSound_LoseBuffers();
    EXPECT_EQ(Measure(DSound_Render(2205)).left, 0.0) << "a lost buffer is silent";
    Snd_UpdateNow(); // the voice finds its emitter stopped
    EXPECT_EQ(SfxTest_Voice(0)->emitter, nullptr);
    PlaySoundFX(ids[0], 1, 0, 0, 0);
    Snd_ScheduleNow();
    ASSERT_EQ(SfxTest_Voice(0)->emitter, e) << "the idle emitter plays again";
    const Rms again = Measure(DSound_Render(2205));
    EXPECT_NEAR(again.left, first.left, first.left * 0.02) << "restored and refilled from the sample";
    EXPECT_NEAR(again.right, first.right, first.right * 0.02);
}

// Sounds_On while sounds are on: the timers stop before samples are loaded and converted, so
// their fills never read sample data that is being freed and read again (checked by the
// thread-sanitizer run of these tests); sounds are on again afterwards.
TEST_F(SoundsTest, SoundsOnWhileSoundingHoldsTheTimersMeanwhile) {
    // A mono 22050 Hz sample under a stereo 44100 Hz output is read again at every Sounds_On.
    auto ids = Start({{"tone", 70, 8, 0, 128, 0.2}});
    SfxTest_ManualTimers(false); // the real timer threads play and fill
    // rounds for 400 ms, and at least four however slowly a loaded machine runs them
    constexpr int kRounds = 4;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < end || rounds < kRounds) {
        // The play, the loss of the buffers and Sounds_On follow each other closely so that a
        // timer's fill can fall into the reloading.
        PlaySoundFX(ids[0], 1, 0, 0, 0);
        DSound_LoseBuffers(); // every play fills again
        ASSERT_EQ(Sounds_On(), 1);
        ASSERT_EQ(DriverState, DS_SOUNDING);
        ASSERT_TRUE(SfxTest_TimersRunning());
        rounds++;
    }
    SfxTest_ManualTimers(true);
    // Whether the timers made the tone's emitter before a round stopped them is up to the timer
    // threads: a preset that still has one is reported, and the sounds go on. Nothing else is.
    for (const std::string& e : SfxErrors()) {
        EXPECT_EQ(e, "Preset list must be NULL tone");
    }
}

// Looping objects.

class ObjectsTest : public SoundsTest {
  protected:
    // Runs ms of game time in 40 ms updates, a schedule every 100 ms, refreshing the listener
    // (and with it the objects' positions) every update; returns what was mixed.
    std::vector<int16_t> Run(uint32_t ms, const std::function<void(uint32_t)>& move = {}) {
        std::vector<int16_t> out;
        // One step is 20 ms, 882 frames at 44100 Hz. A first Run(100) steps through 0, 20, 40, 60
        // and 80, with updates at 0, 40 and 80 and a schedule at 0.
        for (uint32_t t = 0; t < ms; t += 20) {
            // The move comes first because SetSoundListener, further down in the step, is what
            // reads the objects' positions.
            if (move) {
                move(now_);
            }
            if (now_ % 40 == 0) {
                SetSoundListener(0, 0, 0, 0);
                Snd_UpdateNow();
            }
            if (now_ % 100 == 0) {
                Snd_ScheduleNow();
            }
            std::vector<int16_t> chunk = DSound_Render(882);
            out.insert(out.end(), chunk.begin(), chunk.end());
            now_ += 20;
        }
        return out;
    }
    // Game time in ms, carried from one Run to the next so that the 40 and 100 ms beats go on
    // unbroken.
    uint32_t now_ = 0;
};

// Turns world units into the game's fixed-point numbers: one unit is 2 * 65536 = 131072, so
// Fixed(10) is 1310720. The result fits an int32_t for sizes below 16384 units.
int32_t Fixed(float units) {
    return int32_t(units * 2 * 65536);
}

TEST_F(ObjectsTest, MovingObjectCrossesFromLeftToRight) {
    auto ids = Start({{"engine", 80, 8, 0, 128, 1.0}});
    int32_t pos[3] = {Fixed(1), Fixed(6), 0};
    ASSERT_NE(CreateSoundObject(ids[0], pos), 0u);
    // The object passes the listener at x = 1 while y goes from 6 to -6 in 4 s. The library was
    // given the address of pos, so writing to pos is enough to move it.
    std::vector<int16_t> out = Run(4000, [&](uint32_t t) { pos[1] = Fixed(6.0f - 12.0f * float(t) / 4000); });
    // Clearing the low bit keeps the windows on whole stereo frames. Here out holds 352800 samples
    // and quarter is 88200, one second; the first window is the second half of that second.
    size_t quarter = out.size() / 4 & ~size_t(1);
    Rms first = Measure({out.begin() + quarter / 2, out.begin() + quarter});
    Rms last = Measure({out.end() - quarter, out.end()});
    EXPECT_GT(first.left, first.right * 1.5) << "starts on the left";
    EXPECT_GT(last.right, last.left * 1.5) << "ends on the right";
    EXPECT_GT(first.left, 1000.0);
}

TEST_F(ObjectsTest, PositionIsReadOnlyOnTheGamesCalls) {
    auto ids = Start({{"engine"}});
    int32_t pos[3] = {Fixed(10), 0, 0};
    SoundObjectHandle h = CreateSoundObject(ids[0], pos);
    const TSoundObject* o = SfxTest_Object(h, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->x, 10.0f);
    pos[0] = Fixed(30);
    Snd_UpdateNow();
    EXPECT_EQ(o->x, 10.0f) << "the timer threads work on the library's copy";
    SetSoundListener(0, 0, 0, 0);
    Snd_UpdateNow();
    EXPECT_EQ(o->x, 30.0f);
}

TEST_F(ObjectsTest, SpeedFactorFollowsMovementAndDecays) {
    auto ids = Start({{"engine", 70, 8, PF_DOPPLER}});
    int32_t pos[3] = {Fixed(10), 0, 0};
    SoundObjectHandle h = CreateSoundObject(ids[0], pos);
    const TSoundObject* o = SfxTest_Object(h, nullptr);
    for (int i = 1; i <= 3; i++) {
        pos[0] = Fixed(10 + 0.4f * float(i)); // 1 unit per 100 ms, moving away
        SetSoundListener(0, 0, 0, 0);
        Snd_UpdateNow();
        // The speed is in units per ms, 0.4 / 40 = 0.01, and negative while the distance grows.
        EXPECT_NEAR(o->speed, -0.01f, 1e-5f) << "update " << i;
    }
    // Without a listener call the copied position stays put, so the object counts as standing:
    // -0.01 * 0.99 = -0.0099.
    Snd_UpdateNow();
    EXPECT_NEAR(o->speed, -0.0099f, 1e-6f) << "standing: decays by 0.99";
}

TEST_F(ObjectsTest, LoudestSixSoundAndAWinnerTakesOverTheLosersEmitter) {
    auto ids = Start({{"engine", 70, 8, 0, 128, 1.0}});
    ASSERT_EQ(Device.loopLimit, 6);
    int32_t pos[8][3];
    std::vector<SoundObjectHandle> h;
    for (int i = 0; i < 8; i++) {
        // The distances run from 20 to 160. With one preset for all, nearness alone ranks the
        // objects, and the limit of 6 leaves those at 140 and 160 waiting in list 0.
        pos[i][0] = Fixed(float(i + 1) * 20); // object 0 nearest
        pos[i][1] = pos[i][2] = 0;
        h.push_back(CreateSoundObject(ids[0], pos[i]));
    }
    Run(100);
    for (int i = 0; i < 8; i++) {
        int list = -1;
        const TSoundObject* o = SfxTest_Object(h[size_t(i)], &list);
        EXPECT_EQ(list, i < 6 ? 1 : 0) << "object " << i;
        EXPECT_EQ(o->emitter != nullptr, i < 6) << "object " << i;
    }
    TEmitter* taken = SfxTest_Object(h[2], nullptr)->emitter;
    pos[2][0] = Fixed(250); // falls behind object 6 (at most 256 away on the wrapping world)
    // This run starts at 100 ms: the schedule there still sees the old place, the update at 120
    // brings the new one, and the schedule at 200 makes the swap. A run of 100 ms would end before
    // it.
    Run(200);
    int list = -1;
    EXPECT_EQ(SfxTest_Object(h[6], &list)->emitter, taken) << "took over the loser's emitter";
    EXPECT_EQ(list, 1);
    EXPECT_EQ(SfxTest_Object(h[2], &list)->emitter, nullptr);
    EXPECT_EQ(list, 0) << "the loser waits again";
    EXPECT_EQ(Preset_FromId(ids[0])->emitterCount, 6);
    EXPECT_TRUE(SfxErrors().empty()) << SfxErrors()[0];
}

TEST_F(ObjectsTest, MaskedObjectIsNeverChosenAndDeletedObjectStopsAtOnce) {
    auto ids = Start({{"dry", 70, 8, 0, 128, 1.0, 1}, {"wet", 70, 8, 0, 128, 1.0, 2}});
    SetSpecialFX(1, Fixed(-1000)); // the listener above water
    int32_t pos[3] = {Fixed(5), 0, 0};
    SoundObjectHandle dry = CreateSoundObject(ids[0], pos);
    SoundObjectHandle wet = CreateSoundObject(ids[1], pos);
    Run(100);
    int list = -1;
    SfxTest_Object(wet, &list);
    EXPECT_EQ(list, 0) << "class 2 is not heard above water";
    const TSoundObject* o = SfxTest_Object(dry, &list);
    ASSERT_EQ(list, 1);
    ASSERT_NE(o->emitter, nullptr);
    TEmitter* e = o->emitter;
    EXPECT_EQ(e->PollStatus(), 2);
    DeleteSoundObject(dry);
    EXPECT_EQ(e->PollStatus(), 0) << "stopped at once";
    EXPECT_EQ(e->sound, nullptr);
    SoundObjectHandle again = CreateSoundObject(ids[0], pos);
    Run(100);
    EXPECT_EQ(SfxTest_Object(again, nullptr)->emitter, e) << "the idle emitter is reused";
}

TEST_F(ObjectsTest, HandleFreedBySoundsOffIsRefused) {
    auto ids = Start({{"engine"}});
    int32_t pos[3] = {Fixed(5), 0, 0};
    SoundObjectHandle old = CreateSoundObject(ids[0], pos);
    Run(100);
    // Sounds_Off frees the objects, so a handle kept from before must not reach an object made
    // later; the differing handles below are what tells them apart.
    Sounds_Off();
    EXPECT_EQ(SfxTest_ObjectCount(), 0);
    Sounds_On();
    SoundObjectHandle fresh = CreateSoundObject(ids[0], pos);
    EXPECT_NE(fresh, old);
    DeleteSoundObject(old); // freed by Sounds_Off: refused, the new object stays
    EXPECT_EQ(SfxTest_ObjectCount(), 1);
    EXPECT_NE(SfxTest_Object(fresh, nullptr), nullptr);
    EXPECT_EQ(CreateSoundObject(ids[0], nullptr), 0u);
    EXPECT_EQ(CreateSoundObject(0, pos), 0u);
    DeleteSoundObject(0);
    DeleteSoundObject(0xFFFFFFFF);
    EXPECT_EQ(SfxTest_ObjectCount(), 1);
}

TEST_F(ObjectsTest, EffectSixteenOffStopsActiveObjects) {
    auto ids = Start({{"engine"}});
    int32_t pos[3] = {Fixed(5), 0, 0};
    SoundObjectHandle h = CreateSoundObject(ids[0], pos);
    Run(100);
    TEmitter* e = SfxTest_Object(h, nullptr)->emitter;
    ASSERT_NE(e, nullptr);
    // Switching effect 16 off stops the active loops within the call and moves them to list 2. The
    // objects and their handles stay, which is why switching it on again needs no new object.
    SetSpecialFX(16, 0);
    int list = -1;
    SfxTest_Object(h, &list);
    EXPECT_EQ(list, 2);
    EXPECT_EQ(e->PollStatus(), 0);
    Run(200);
    EXPECT_EQ(e->PollStatus(), 0) << "no schedule while off";
    SetSpecialFX(16, 1);
    Run(100);
    EXPECT_EQ(e->PollStatus(), 2);
}

// Global loops.

TEST_F(SoundsTest, GlobalLoopsFourAtMostSilencedAndCleared) {
    auto ids = Start({{"g1"}, {"g2"}, {"g3"}, {"g4"}, {"g5"}});
    for (const char* name : {"g1", "G2", "g3", "g4", "g5"}) {
        LoadGlobalSoundFX(name);
    }
    EXPECT_EQ(SfxTest_GlobalLoopCount(), 4);
    Snd_ScheduleNow();
    std::vector<TEmitter*> emitters;
    for (size_t i = 0; i < 4; i++) {
        TEmitter* e = SfxTest_GlobalLoop(i)->emitter;
        ASSERT_NE(e, nullptr) << "loop " << i;
        EXPECT_EQ(e->GetFlags() & (EM_LOOPING | EM_2D | EM_SMOOTHED), EM_LOOPING | EM_2D | EM_SMOOTHED);
        EXPECT_EQ(e->PollStatus(), 2) << "loop " << i;
        emitters.push_back(e);
    }
    SetSpecialFX(17, 0);
    for (TEmitter* e : emitters) {
        EXPECT_EQ(e->PollStatus(), 0) << "silenced at once";
    }
    Snd_ScheduleNow();
    EXPECT_EQ(emitters[0]->PollStatus(), 0);
    SetSpecialFX(17, 1);
    Snd_ScheduleNow();
    for (TEmitter* e : emitters) {
        EXPECT_EQ(e->PollStatus(), 2) << "restarted at the next schedule";
    }
    int presets = 0;
    for (TPreset* p = PresetList; p; p = p->next) {
        presets++;
    }
    ClearGlobalLoopFX();
    EXPECT_EQ(SfxTest_GlobalLoopCount(), 0);
    EXPECT_EQ(Preset_FromId(ids[0])->emitters, nullptr);
    // An unchanged preset count shows that the loaded preset was found by its name and not read in
    // a second time.
    LoadGlobalSoundFX("g1");
    int after = 0;
    for (TPreset* p = PresetList; p; p = p->next) {
        after++;
    }
    EXPECT_EQ(after, presets) << "the preset is still loaded";
    EXPECT_EQ(SfxTest_GlobalLoop(0)->preset, Preset_FromId(ids[0]));
    LoadGlobalSoundFX("missing");
    EXPECT_EQ(SfxErrors(), (std::vector<std::string>{"Error loading sound FX missing",
                                                     "Cannot load preset for global sound FX missing"}));
    EXPECT_EQ(SfxTest_GlobalLoopCount(), 2 - 1);
}

// The stream ring.

TEST_F(SoundsTest, StreamRingKeepsUnplayedSoundAndWraps) {
    Start({});
    const WAVEFORMATEX mono{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    struct Bad {
        const char* what;
        const WAVEFORMATEX* format;
        int32_t ms;
    };
    // 400000 bytes a second for INT32_MAX ms come to about 859 thousand million bytes, past 32
    // bits as well as past 2^28, so the size has to be worked out in wider arithmetic to be
    // refused.
    const WAVEFORMATEX huge{WAVE_FORMAT_PCM, 2, 100000, 400000, 4, 16, 0};
    const Bad bad[] = {
        {"no format", nullptr, 100}, {"no duration", &mono, 0}, {"beyond 2^28", &huge, INT32_MAX}};
    for (const Bad& b : bad) {
        EXPECT_EQ(Sound_CreateStream(b.format, b.ms), 0) << b.what;
    }
    EXPECT_EQ(Sound_UploadStream("xx", 2), 0) << "no ring";
    EXPECT_EQ(Sound_GetStreamFreeSpace(), 0);

    const WAVEFORMATEX voice{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    ASSERT_EQ(Sound_CreateStream(&voice, 2000), 1);
    EXPECT_EQ(Sound_GetStreamFreeSpace(), 131072 - 2) << "88200 bytes round up to 2^17; one frame kept";

    ASSERT_EQ(Sound_CreateStream(&mono, 100), 1); // 8820 bytes: a ring of 16384
    // The 12191 values are the 8191 of the first upload and the 4000 of the second. Since 5 and
    // 30011 share no factor, no value repeats among them, so a shift of even one frame would show.
    std::vector<int16_t> ramp(12191);
    for (size_t i = 0; i < ramp.size(); i++) {
        ramp[i] = int16_t(i * 5 % 30011 - 15000);
    }
    // The ring of 16384 bytes keeps one 2-byte frame empty, which tells a full ring from an empty
    // one.
    EXPECT_EQ(Sound_GetStreamFreeSpace(), 16382);
    EXPECT_EQ(Sound_UploadStream(ramp.data(), 16384), 0) << "more than the free space";
    ASSERT_EQ(Sound_UploadStream(ramp.data(), 16382), 16382);
    EXPECT_EQ(Sound_GetStreamFreeSpace(), 0);
    EXPECT_EQ(Sound_UploadStream(ramp.data(), 2), 0) << "full: nothing unplayed is overwritten";

    std::vector<int16_t> out = DSound_Render(4000); // started when filled
    // The ring and the output both run at 44100 Hz, so the frames arrive unchanged; the left
    // channel is the one compared.
    for (size_t i = 0; i < 4000; i++) {
        ASSERT_EQ(out[2 * i], ramp[i]) << "frame " << i;
    }
    EXPECT_EQ(Sound_GetStreamFreeSpace(), 8000);
    // The first upload ended at byte 16382, so one frame goes there and the other 3999 go to the
    // front, where the 4000 played frames left room.
    ASSERT_EQ(Sound_UploadStream(ramp.data() + 8191, 8000), 8000) << "wraps past the end";
    out = DSound_Render(8191);
    // Left to play are 8191 - 4000 old frames and 4000 new ones, 8191 in all, read across the
    // seam.
    for (size_t i = 0; i < 8191; i++) {
        ASSERT_EQ(out[2 * i], ramp[4000 + i]) << "frame " << 4000 + i;
    }
    // a lost ring is restored and the upload written into it
    ASSERT_EQ(Sound_CreateStream(&mono, 100), 1);
    DSound_LoseBuffers();
    EXPECT_EQ(Sound_UploadStream(ramp.data(), 4000), 4000);
    EXPECT_EQ(Sound_GetStreamFreeSpace(), 16382 - 4000);
    Sound_DeleteStream();
    EXPECT_EQ(Sound_GetStreamFreeSpace(), 0);
}

} // namespace
