// The driver: its state machine with injected failures, options, capabilities, speakers,
// buffer limits, volume lines, paths and handlers.
#include "tests/sfx/sfx_fixture.h"
#include "tests/support/sampleset.h"
#include "tools/mkdata/sfswriter.h"
#include "tools/mkdata/wavwriter.h"

#include "common/bytes.h"
#include "platform/win32/mixer.h"
#include "sfx/sfxdevice.h"
#include "sfx/sfxtest.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Drives the sound library through its public calls over a simulated machine and checks the driver
// state, the captured reports and the device settings that result. A test describes a machine,
// hands it to DSound_SetMachine, then calls Sound_Startup and ResetSoundHardware, which read it in
// that order. State is global, so tests that try several machines shut the library down between
// cases; a start that finds it already running does nothing. Files are written to the scratch
// folder before the call that looks for them.
class DriverTest : public SfxTest {};

TEST_F(DriverTest, StateMachineThroughTheGamesCallingOrder) {
    EXPECT_EQ(DriverState, DS_OFF);
    Sound_Startup(nullptr, 0);
    EXPECT_EQ(DriverState, DS_STARTED);
    EXPECT_EQ(SfxMessages(), std::vector<std::string>{"Cannot open kuv2w.sfs"});
    Sound_Startup(nullptr, 0);
    EXPECT_EQ(SfxMessages().size(), 1u) << "a second start does nothing";
    EXPECT_EQ(ResetSoundHardware(nullptr), 1);
    EXPECT_EQ(DriverState, DS_SOUNDING);
    EXPECT_TRUE(SfxTest_TimersRunning());
    EXPECT_EQ(DSound_DeviceCount(), 1);
    EXPECT_EQ(ResetSoundHardware(nullptr), 1) << "unchanged: returns at once";
    EXPECT_EQ(DSound_DeviceCount(), 1);

    struct Step {
        const char* what;
        void (*call)();
        int32_t state;
        bool timers;
        int devices;
    };
    // The steps build on each other: each starts in the state the one before left, so they cannot
    // be reordered or run alone. Sounds off keeps the device, while a pause gives it up, and a
    // resume returns to the state before the pause: DS_SOUNDING the first time, DS_READY the
    // second.
    const Step steps[] = {
        {"sounds off", [] { Sounds_Off(); }, DS_READY, false, 1},
        {"sounds on", [] { Sounds_On(); }, DS_SOUNDING, true, 1},
        {"pause", [] { PauseSoundDriver(); }, DS_PAUSED, false, 0},
        {"pause again", [] { PauseSoundDriver(); }, DS_PAUSED, false, 0},
        {"resume", [] { ResumeSoundDriver(); }, DS_SOUNDING, true, 1},
        {"reset with 3D",
         [] {
             // The changed option gives the reset work to do; with nothing changed it would return
             // at once, as checked above.
             SetSoundOptions(1, 1);
             ResetSoundHardware(nullptr);
         },
         DS_SOUNDING, true, 1},
        {"sounds off", [] { Sounds_Off(); }, DS_READY, false, 1},
        {"pause from ready", [] { PauseSoundDriver(); }, DS_PAUSED, false, 0},
        {"resume to ready", [] { ResumeSoundDriver(); }, DS_READY, false, 1},
        {"shut down", [] { Sound_Shutdown(); }, DS_OFF, false, 0},
        {"shut down again", [] { Sound_Shutdown(); }, DS_OFF, false, 0},
        {"sounds on while off", [] { Sounds_On(); }, DS_OFF, false, 0},
    };
    for (const Step& s : steps) {
        s.call();
        EXPECT_EQ(DriverState, s.state) << s.what;
        EXPECT_EQ(SfxTest_TimersRunning(), s.timers) << s.what;
        EXPECT_EQ(DSound_DeviceCount(), s.devices) << s.what;
    }
    // The text after << is evaluated only when the check fails, so element 0 exists whenever it is
    // read.
    EXPECT_TRUE(SfxErrors().empty()) << SfxErrors()[0];
}

TEST_F(DriverTest, FailuresReportAndLeaveTheRightState) {
    struct Case {
        const char* what;
        void (*change)(DSoundMachine&);
        bool failTimers;
        int32_t stateAfterStart;
        int32_t stateAfterReset;
        std::vector<std::string> errors;
    };
    // The errors column gathers the reports of both calls, start and reset. A missing library or
    // entry point already fails the start and leaves DS_OFF, so the reset adds its own line; a
    // missing device shows up only at the reset, which stays in DS_STARTED. With two devices and
    // one failing, the reset goes on to the other and reports nothing.
    const Case cases[] = {
        {"no library",
         [](DSoundMachine& m) { m.libraryPresent = false; },
         false,
         DS_OFF,
         DS_OFF,
         {"Cannot load DirectSound library ( dsound.dll )", "Sound hardware cannot be initialized"}},
        {"no entry points",
         [](DSoundMachine& m) { m.entryPointsPresent = false; },
         false,
         DS_OFF,
         DS_OFF,
         {"Error loading DirectSound interface", "Sound hardware cannot be initialized"}},
        {"no device",
         [](DSoundMachine& m) { m.deviceCount = 0; },
         false,
         DS_STARTED,
         DS_STARTED,
         {"Sound hardware cannot be initialized"}},
        {"every device fails",
         [](DSoundMachine& m) { m.failCreate = 1; },
         false,
         DS_STARTED,
         DS_STARTED,
         {"Sound hardware cannot be initialized"}},
        {"second device works",
         [](DSoundMachine& m) { m.deviceCount = 2, m.failCreate = 1; },
         false,
         DS_STARTED,
         DS_SOUNDING,
         {}},
        {"no timer", [](DSoundMachine&) {}, true, DS_STARTED, DS_OFF, {"Sound fatal: Cannot set timer"}},
    };
    for (const Case& c : cases) {
        // A fresh machine for each case keeps one case's defect out of the next.
        DSoundMachine m = NullMachine();
        c.change(m);
        DSound_SetMachine(m);
        // The timer failure is a global switch and not part of the machine, so every case sets it,
        // to false as well.
        SfxTest_FailTimers(c.failTimers);
        SfxErrors().clear();
        Sound_Startup(nullptr, 0);
        EXPECT_EQ(DriverState, c.stateAfterStart) << c.what;
        ResetSoundHardware(nullptr);
        EXPECT_EQ(DriverState, c.stateAfterReset) << c.what;
        EXPECT_EQ(SfxErrors(), c.errors) << c.what;
        if (c.stateAfterReset == DS_OFF) {
            EXPECT_EQ(DSound_DeviceCount(), 0)
                << c.what << ": a failed start or a tear-down leaves no device";
        }
        // Back to DS_OFF, or the next case's Sound_Startup would do nothing and never see its
        // machine.
        Sound_Shutdown();
    }
}

TEST_F(DriverTest, BadSampleAtSoundsOnTearsDown) {
    // 32000 Hz is no power-of-two step from the 22050 Hz playback rate set below; the same mono
    // 16-bit form at 22050 Hz loads in the next test.
    dir.Write("odd.wav", Wav_Pcm(1, 32000, 16, std::vector<int16_t>(100, 1)));
    PrsPreset p;
    p.samples = {{1, "odd.wav"}};
    dir.Write("odd.prs", Prs_Build(p));
    Sound_Startup(nullptr, 0);
    // Set after the start, because a start can replace the bank directory, as
    // PathsAndTheSoundArchive shows.
    SetBankDirectory("");
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    ResetSoundHardware(&f);
    Sounds_Off();
    // With sounds off the preset gets its id although its sample is unusable; the failure comes
    // only when Sounds_On needs the sample.
    ASSERT_NE(LoadSoundFX("odd", 0), 0u);
    // Cleared here so that the list holds just what Sounds_On reports.
    SfxErrors().clear();
    Sounds_On();
    EXPECT_EQ(SfxErrors(), std::vector<std::string>{"Invalid format in wave file odd.wav"});
    EXPECT_EQ(DriverState, DS_OFF);
    EXPECT_EQ(DSound_DeviceCount(), 0);
}

// Follows two cached samples through a change of the playback format and then through the loss of
// one user. Both presets are loaded with sounds off, so Sounds_On is what fills their sample
// pointers.
TEST_F(DriverTest, ResetConvertsSamplesInUseAndSoundsOnPurgesTheRest) {
    dir.Write("s.wav", Wav_Pcm(1, 22050, 16, std::vector<int16_t>(4000, 2000)));
    dir.Write("t.wav", Wav_Pcm(1, 22050, 16, std::vector<int16_t>(400, 1)));
    PrsPreset a;
    a.samples = {{1, "s.wav"}};
    dir.Write("a.prs", Prs_Build(a));
    // The same description is reused with another sample, so a.prs and b.prs differ only in the
    // wave they name.
    a.samples = {{1, "t.wav"}};
    dir.Write("b.prs", Prs_Build(a));
    Sound_Startup(nullptr, 0);
    SetBankDirectory("");
    ResetSoundHardware(nullptr);
    Sounds_Off();
    TPreset* pa = Preset_FromId(LoadSoundFX("a", 0));
    TPreset* pb = Preset_FromId(LoadSoundFX("b", 0));
    ASSERT_TRUE(pa && pb);
    Sounds_On();
    WaveSample* s = pa->samples[0].sample;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->data, nullptr);
    EXPECT_EQ(s->playback.nSamplesPerSec, 22050u) << "a lower-rate sample plays in its own format";
    EXPECT_EQ(Cache_Count(), 2);

    // Asks for less than the device offers. The reset writes the format it settled on back into
    // the caller's structure, which is why low is checked after the call.
    WAVEFORMATEX low{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
    ResetSoundHardware(&low);
    EXPECT_EQ(DriverState, DS_SOUNDING);
    EXPECT_EQ(low.wBitsPerSample, 16) << "the device offers 16 bits and stereo: the format takes them";
    EXPECT_EQ(low.nChannels, 2);
    // The conversion replaces the data inside the same WaveSample, so s can still be read after
    // the reset.
    EXPECT_EQ(pa->samples[0].sample, s) << "the presets keep their samples";
    EXPECT_EQ(s->playback.nSamplesPerSec, 11025u);
    EXPECT_EQ(s->playback.nChannels, 1);
    // Halving the rate turns 4000 frames into about 2000, or 4000 bytes. Byte 500 is frame 250,
    // far enough from both ends for the filter to see only the constant level.
    ASSERT_GT(s->playableBytes, 1000u);
    EXPECT_EQ(GetI16(s->data.get() + 500), 2001) << "2000 x the half-band taps' sum, truncated";

    Sounds_Off();
    // This takes away the only use of t.wav; the entry is dropped at the next Sounds_On, and the
    // count goes from 2 to 1.
    pb->DelSample(-1);
    Sounds_On();
    EXPECT_EQ(Cache_Count(), 1) << "the sample no preset uses is purged";
    EXPECT_TRUE(SfxErrors().empty());
}

TEST_F(DriverTest, SampleDataSetLoadsAndConverts) {
    // Copied before the start, since Sound_Startup is what mounts the archive from the current
    // folder.
    SampleSet_CopyInto(".");
    Sound_Startup(nullptr, 0);
    EXPECT_TRUE(SfxMessages().empty()) << "kuv2w.sfs is mounted";
    ResetSoundHardware(nullptr);
    Sounds_Off();
    std::vector<TPreset*> presets;
    for (const char* name : {"shot", "explosion", "engine", "wind", "rain", "birds"}) {
        presets.push_back(Preset_FromId(LoadSoundFX(name, 0)));
        ASSERT_NE(presets.back(), nullptr) << name;
    }
    Sounds_On();
    EXPECT_EQ(DriverState, DS_SOUNDING);
    EXPECT_TRUE(SfxErrors().empty()) << SfxErrors()[0];
    for (TPreset* p : presets) {
        for (const SampleEntry& e : p->samples) {
            ASSERT_NE(e.sample, nullptr) << *p->name;
            EXPECT_GT(e.sample->playableBytes, 0u) << *e.name;
        }
    }
    EXPECT_EQ(presets[0]->samples[0].sample, presets[1]->samples[0].sample) << "shot and explosion share";
    // A sample used by two presets has one cache entry, so this counts distinct samples and not
    // uses.
    EXPECT_EQ(Cache_Count(), 6);
}

TEST_F(DriverTest, ExitWithSoundsOnShutsDownCleanly) {
    // The exit has to happen in a process of its own, as it would end the test program too.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(kWaitSeconds); // a hang ends the child with SIGALRM
        Sound_Startup(nullptr, 0);
        ResetSoundHardware(nullptr);
        // std::exit runs the static destructors and exit handlers with the timers still going,
        // which is the situation under test; _exit would skip them. Status 3 tells a driver that
        // never got to sounding from a failed exit.
        std::exit(DriverState == DS_SOUNDING && SfxTest_TimersRunning() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A hung child is killed by its alarm and lands here, shown as signal 14 on Linux.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DriverTest, NullErrorHandlerIsStoredAndNeverCalled) {
    EXPECT_EQ(SetExternalHandler(1, nullptr), 1);
    EXPECT_EQ(SetExternalHandler(2, nullptr), 1);
    EXPECT_EQ(SetExternalHandler(3, SfxCaptureError), 0);
    EXPECT_EQ(SetExternalHandler(0, SfxCaptureError), 0);
    // This load and the start below, which finds no archive, would each report something; with
    // null stored for both kinds, the library must test the handler before calling it.
    EXPECT_EQ(LoadSoundFX("nothing", 0), 0u);
    Sound_Startup(nullptr, 0);
    EXPECT_TRUE(SfxErrors().empty());
    EXPECT_TRUE(SfxMessages().empty());
}

TEST_F(DriverTest, ReportsAreFormattedOnceAndNamesAreNotFormats) {
    // The name must reach the handler as an argument and never as the format. Were the finished
    // text formatted again, %s and %n would take arguments that do not exist.
    EXPECT_EQ(LoadSoundFX("%s%n%x", 0), 0u);
    EXPECT_EQ(SfxErrors(), std::vector<std::string>{"Error loading sound FX %s%n%x"});
}

TEST_F(DriverTest, OptionsBeforeAndAfterTheDevice) {
    EXPECT_EQ(GetSoundOptions(0), -1);
    EXPECT_EQ(GetSoundOptions(6), -1);
    // The call returns 1 even for a number that does not exist, so the result does not tell
    // whether anything was stored; only reading back does.
    EXPECT_EQ(SetSoundOptions(6, 9), 1);
    EXPECT_EQ(SetSoundOptions(3, 2), 1);
    EXPECT_EQ(GetSoundOptions(3), 0) << "no device: option 3 stores nothing";
    SetSoundOptions(1, 2);
    EXPECT_EQ(GetSoundOptions(1), 2);
    SetSoundOptions(2, 1);
    SetSoundOptions(4, 1);
    SetSoundOptions(5, 77);
    EXPECT_EQ(GetSoundOptions(2), 1);
    EXPECT_EQ(GetSoundOptions(4), 1);
    EXPECT_EQ(GetSoundOptions(5), 77);

    DSoundMachine m = NullMachine();
    // The macro packs the speaker type into the low byte and the angle into the third: stereo, 4,
    // with 10 degrees gives 0x000A0004.
    m.speakerConfig = DSSPEAKER_COMBINED(DSSPEAKER_STEREO, 10);
    DSound_SetMachine(m);
    Sound_Startup(nullptr, 0);
    ResetSoundHardware(nullptr);
    EXPECT_EQ(GetSoundOptions(3), 1) << "read from the device: stereo";
    EXPECT_EQ(Device.geometry, 1) << "10 degrees";
    SetSoundOptions(3, 2);
    EXPECT_EQ(DSound_CurrentSpeakerConfig(), DSSPEAKER_HEADPHONE);
    // Going to headphones and back restores the 10 degrees, so the angle must be kept apart from
    // the option's value.
    SetSoundOptions(3, 1);
    EXPECT_EQ(DSound_CurrentSpeakerConfig(), DSSPEAKER_COMBINED(DSSPEAKER_STEREO, 10));
    SetSoundOptions(3, 9);
    EXPECT_EQ(GetSoundOptions(3), 9) << "stored, changing nothing";
    EXPECT_EQ(DSound_CurrentSpeakerConfig(), DSSPEAKER_COMBINED(DSSPEAKER_STEREO, 10));
}

TEST_F(DriverTest, BufferLimitsFollowThe3DMode) {
    struct Case {
        const char* what;
        int32_t mode;
        DWORD hw;
        bool failListener;
        int32_t buffers, loops, optionAfter;
    };
    // The hardware buffer count matters only in mode 2: 40 buffers give limits of 64 and 6 in
    // modes 0 and 1, but 26 and 6 in mode 2. Of the counts tried, only 20 lowers the loop limit
    // too. Without a listener the option falls back to 0 and the limits are those of 3D off.
    const Case cases[] = {
        {"3D off", 0, 40, false, 64, 6, 0},
        {"software 3D", 1, 40, false, 64, 6, 1},
        {"hardware, 20 buffers", 2, 20, false, 12, 4, 2},
        {"hardware, 30 buffers", 2, 30, false, 18, 6, 2},
        {"hardware, 40 buffers", 2, 40, false, 26, 6, 2},
        {"hardware, 64 buffers", 2, 64, false, 32, 6, 2},
        {"no listener", 2, 64, true, 64, 6, 0},
    };
    for (const Case& c : cases) {
        DSoundMachine m = NullMachine();
        m.hw3DBuffers = c.hw;
        m.failListener = c.failListener;
        DSound_SetMachine(m);
        // Set for every case before the reset that reads it; the library may also have changed the
        // option itself, as in the case without a listener.
        SetSoundOptions(1, c.mode);
        Sound_Startup(nullptr, 0);
        ResetSoundHardware(nullptr);
        EXPECT_EQ(Device.bufferLimit, c.buffers) << c.what;
        EXPECT_EQ(Device.loopLimit, c.loops) << c.what;
        EXPECT_EQ(GetSoundOptions(1), c.optionAfter) << c.what;
        Sound_Shutdown();
    }
}

TEST_F(DriverTest, CapabilitiesAndFormatLowering) {
    EXPECT_EQ(GetHardwareCaps(), 2) << "no device";
    DSoundMachine m = NullMachine();
    m.capturePresent = false;
    m.capsFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARY8BIT;
    m.hw3DBuffers = 8;
    DSound_SetMachine(m);
    Sound_Startup(nullptr, 0);
    // The level is settled by the start, before any device is opened.
    EXPECT_EQ(Device.level, DSLEVEL_3);
    ResetSoundHardware(nullptr);
    EXPECT_EQ(GetHardwareCaps(), 1 | 2);
    // Stereo at 16 bits is asked of a device that has only mono and 8 bits. The dependent fields
    // must follow the lowered ones: the block is 1 x 8 / 8 = 1 byte, and 22050 x 1 bytes a second
    // replace 88200.
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    ResetSoundHardware(&f);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.wBitsPerSample, 8);
    EXPECT_EQ(f.nBlockAlign, 1);
    EXPECT_EQ(f.nAvgBytesPerSec, 22050u);
    WAVEFORMATEX got{};
    GetPlaybackFormat(&got);
    EXPECT_EQ(got.nSamplesPerSec, 22050u);
    EXPECT_EQ(got.nChannels, 1);
    EXPECT_EQ(GetSoundCaps(0), 0);
}

TEST_F(DriverTest, VolumeLines) {
    EXPECT_EQ(SetVolumeControl(128, 1.5f), 1);
    float v = -1;
    EXPECT_EQ(GetVolumeControl(128, &v), 1);
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(SetVolumeControl(129, 0.25f), 1);
    // The line is held on another scale, 0.25 as an attenuation of 15, yet must read back as 0.25.
    EXPECT_FLOAT_EQ(GlobalLoopAttenuation, 15.0f);
    EXPECT_EQ(GetVolumeControl(129, &v), 1);
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_EQ(SetVolumeControl(0, 0.5f), 0) << "no mixer before the set-up";
    EXPECT_EQ(SetVolumeControl(7, 0.5f), 0);

    Sound_Startup(nullptr, 0);
    ResetSoundHardware(nullptr);
    struct Case {
        int32_t line;
        float set;
        int32_t result;
        float read;
    };
    for (const Case& c : {Case{0, 0.5f, 1, 32767.0f / 65535}, Case{1, 1.0f, 1, 1.0f}, Case{2, -0.5f, 1, 1.0f},
                          Case{3, 0.5f, 0, -1.0f}}) {
        EXPECT_EQ(SetVolumeControl(c.line, c.set), c.result) << "line " << c.line;
        float got = -1.0f;
        EXPECT_EQ(GetVolumeControl(c.line, &got), c.result) << "line " << c.line;
        EXPECT_NEAR(got, c.read, 1e-6) << "line " << c.line;
    }
    Sound_Shutdown();
    // The mixer is taken away while the library is off, so that the next set-up is the one that
    // misses it.
    Mixer_Simulate(false, true);
    Sound_Startup(nullptr, 0);
    ResetSoundHardware(nullptr);
    EXPECT_EQ(SetVolumeControl(0, 0.5f), 0) << "no mixer";
    EXPECT_EQ(DriverState, DS_SOUNDING) << "a missing mixer is no failure";
}

TEST_F(DriverTest, SpecialEffects) {
    // The listener's height is 10 library units. The level arrives in 16.16 game units, two to a
    // library unit, so 30 becomes 15, above the listener, and 10 becomes 5, below; the audible
    // class changes with the side.
    SetSoundListener(0, 0, 10.0f, 0);
    SetSpecialFX(1, 30 * 65536); // 15 library units: above the listener
    EXPECT_FLOAT_EQ(Effects.waterLevel, 15.0f);
    EXPECT_EQ(Effects.audibleClass, 2u);
    SetSpecialFX(1, 10 * 65536);
    EXPECT_EQ(Effects.audibleClass, 1u);
    // The argument is not the mask itself: 0 gives 1 and 5 gives 255.
    SetSpecialFX(2, 0);
    EXPECT_EQ(Effects.sampleLoadMask, 1u);
    SetSpecialFX(2, 5);
    EXPECT_EQ(Effects.sampleLoadMask, 255u);
    SetSpecialFX(16, 0);
    SetSpecialFX(17, 0);
    EXPECT_FALSE(Effects.objectsOn);
    EXPECT_FALSE(Effects.loopsOn);
    SetSpecialFX(16, 1);
    EXPECT_TRUE(Effects.objectsOn);
}

// A preset the game cannot load from a sound archive that is there but cannot be read: the report
// names the archive, by the path it was looked for at, as the game names a damaged archive of its
// own. A missing archive (the presets are then read as plain files) or one without the preset leaves
// the report as it is.
TEST_F(DriverTest, AnUnreadableSoundArchiveIsNamed) {
    SfsArchive archive;
    // The archive is sound but lacks MenuUpDown, so the load fails in every case and only the
    // wording of the report differs.
    Sfs_AddFile(archive, "Sounds\\other.prs", Prs_Build(PrsPreset{}));
    Sfs_Write(archive, "whole.sfs");
    const std::vector<uint8_t> whole = dir.Read("whole.sfs");
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 40);
    enum class Stands { Nothing, Garbage, Cut, Folder, Whole };
    struct Case {
        const char* what;
        Stands stands;
        const char* error;
    };
    const Case cases[] = {
        {"a damaged archive", Stands::Garbage, "Error loading sound FX MenuUpDown: KUV2W.SFS"},
        {"a cut archive", Stands::Cut, "Error loading sound FX MenuUpDown: KUV2W.SFS"},
        {"a folder of its name", Stands::Folder, "Error loading sound FX MenuUpDown: KUV2W.SFS"},
        {"no archive", Stands::Nothing, "Error loading sound FX MenuUpDown"},
        {"an archive without the preset", Stands::Whole, "Error loading sound FX MenuUpDown"},
    };
    for (const Case& c : cases) {
        // Takes away a file or a folder alike and accepts that nothing is there, so the cases can
        // follow each other in any order.
        std::filesystem::remove_all("kuv2w.sfs");
        switch (c.stands) {
        case Stands::Nothing:
            break;
        case Stands::Garbage:
            // Written in lower case but reported in upper case: the report carries the path that
            // was looked for, not the name on disk.
            dir.Write("kuv2w.sfs", std::string(300, 'x'));
            break;
        case Stands::Cut:
            dir.Write("kuv2w.sfs", cut);
            break;
        case Stands::Folder:
            std::filesystem::create_directory("kuv2w.sfs");
            break;
        case Stands::Whole:
            dir.Write("kuv2w.sfs", whole);
            break;
        }
        SfxErrors().clear();
        Sound_Startup(nullptr, 0);
        EXPECT_EQ(LoadSoundFX("MenuUpDown", 0), 0u) << c.what;
        EXPECT_EQ(SfxErrors(), std::vector<std::string>{c.error}) << c.what;
        // The next case needs a real start, since that is when the archive is looked for.
        Sound_Shutdown();
    }

    // the same for the archive of a folder the game names
    std::filesystem::create_directory("lib");
    dir.Write("lib/KUV2W.SFS", std::string(300, 'x'));
    // The library is off here; the path call mounts or refuses the archive by itself.
    EXPECT_EQ(SetLibraryPath("lib/"), 0);
    SfxErrors().clear();
    EXPECT_EQ(LoadSoundFX("MenuUpDown", 0), 0u);
    EXPECT_EQ(SfxErrors(), std::vector<std::string>{"Error loading sound FX MenuUpDown: lib/KUV2W.SFS"});
    // and the name goes once a good archive is mounted
    dir.Write("lib/KUV2W.SFS", whole);
    EXPECT_EQ(SetLibraryPath("lib/"), 1);
    SfxErrors().clear();
    EXPECT_EQ(LoadSoundFX("MenuUpDown", 0), 0u);
    EXPECT_EQ(SfxErrors(), std::vector<std::string>{"Error loading sound FX MenuUpDown"});
}

TEST_F(DriverTest, PathsAndTheSoundArchive) {
    // 300 characters are cut to 255 without an error, and the load below must then cope with a
    // directory that leaves no room for a file name.
    std::string longDir(300, 'd');
    EXPECT_EQ(SetBankDirectory(longDir.c_str()), 1);
    EXPECT_EQ(std::string(GetBankDirectory()), std::string(255, 'd'));
    EXPECT_EQ(LoadSoundFX("x", 0), 0u) << "an overlong path fails cleanly";

    SfsArchive archive;
    PrsPreset p;
    // A recognisable level, to prove below that the preset was read from the archive; no loose
    // inside.prs exists.
    p.level = 33.0f;
    Sfs_AddFile(archive, "Sounds\\inside.prs", Prs_Build(p));
    std::filesystem::create_directory("lib");
    Sfs_Write(archive, "lib/KUV2W.SFS");
    Sfs_Write(archive, "kuv2w.sfs");
    Sound_Startup(nullptr, 0);
    EXPECT_TRUE(SfxMessages().empty()) << "the archive beside the program is mounted";
    EXPECT_STREQ(SfxTest_MountedArchive(), "KUV2W.SFS");
    // The start has replaced the long directory set above.
    EXPECT_STREQ(GetBankDirectory(), "Sounds\\");
    TPreset* inside = Preset_FromId(LoadSoundFX("inside", 0));
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->level, 33.0f);
    // A path without an archive does not keep the old one: the mounted archive is gone, not just
    // left in place.
    EXPECT_EQ(SetLibraryPath("missing/"), 0);
    EXPECT_STREQ(SfxTest_MountedArchive(), "");
    EXPECT_EQ(SetLibraryPath("lib/"), 1);
    EXPECT_STREQ(SfxTest_MountedArchive(), "lib/KUV2W.SFS");
}

} // namespace
