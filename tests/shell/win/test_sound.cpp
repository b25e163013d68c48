// The sound client and the sound settings over a recording library: units and headings, the
// silent modes, the settings file's lines and their round trip, bringing settings into force and
// the two sound screens.
#include "shell/core/config.h"
#include "shell/shared/sfxclient.h"
#include "shell/userlist/userlist.h"
#include "shell/win/sfxsettings.h"
#include "tests/shell/menu_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each recorded library call adds one line of text here, in call order, and the tests compare
// those strings exactly. The table's functions are lambdas without captures, so they can reach
// only namespace-level state such as this list and the switches below. SoundClient::SetUp puts all
// of it back before a test.
std::vector<std::string> g_soundCalls;
// The handler last given to SetExternalHandler. The fake Sound_Startup reports a failed start
// through it, so it matters which handler is installed at that moment.
SfxHandler g_handler = nullptr;
bool g_failStart = false;
int32_t g_caps = 0;
// Indexed by the option number itself, 1 to 5, so slot 0 stays unused.
std::array<int32_t, 6> g_options{};
bool g_mixerAnswers = true;
float g_mixer = 0.5f;

// Takes a printf format. Text beyond 159 characters is cut off by vsnprintf, not written past the
// buffer.
void Call(const char* format, ...) {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_soundCalls.emplace_back(text);
}

// The query functions (GetSoundOptions, GetHardwareCaps, GetVolumeControl) answer without
// recording, so a test that compares the whole list sees only the calls that act on the library. A
// new entry that records will show up in those exact comparisons.
const SoundLibrary kRecorder = {
    .Sound_Startup =
        [](HWND, DWORD) {
            Call("Sound_Startup");
            // Sound_Startup returns nothing, so a failure can reach the client only through the
            // handler. The call is recorded first, which leaves "Sound_Startup" in the list even
            // for a start that fails.
            if (g_failStart && g_handler != nullptr) {
                g_handler("Sound hardware cannot be initialized");
            }
        },
    .Sound_Shutdown = [] { Call("Sound_Shutdown"); },
    .ResetSoundHardware =
        [](WAVEFORMATEX* f) {
            Call("ResetSoundHardware %u %u %u %u %u", f->wFormatTag, f->nChannels, f->nSamplesPerSec,
                 f->wBitsPerSample, f->nBlockAlign);
            return int32_t(1);
        },
    .Sounds_On =
        [] {
            Call("Sounds_On");
            return int32_t(1);
        },
    .Sounds_Off = [] { Call("Sounds_Off"); },
    .SetExternalHandler =
        [](int32_t kind, SfxHandler h) {
            // A function address would differ from build to build, so the text says only whether
            // the handler is ERROR.
            Call("SetExternalHandler %d %s", kind, h == ERROR ? "ERROR" : "other");
            g_handler = h;
            return int32_t(1);
        },
    .SetSoundOptions =
        [](int32_t o, int32_t v) {
            Call("SetSoundOptions %d %d", o, v);
            // An option number outside 1 to 5 is still recorded and answered with 1, but not
            // stored; reading it back gives -1.
            if (o >= 1 && o <= 5) {
                g_options[size_t(o)] = v;
            }
            return int32_t(1);
        },
    .GetSoundOptions = [](int32_t o) { return o >= 1 && o <= 5 ? g_options[size_t(o)] : int32_t(-1); },
    .GetHardwareCaps = [] { return g_caps; },
    .SetSpecialFX = [](int32_t e, int32_t v) { Call("SetSpecialFX %d %d", e, v); },
    .LoadSoundFX =
        [](const char* n, int32_t) {
            Call("LoadSoundFX %s", n);
            return SfxPresetId(7);
        },
    .PlaySoundFX =
        [](SfxPresetId p, float x, float y, float z, int32_t m) {
            Call("PlaySoundFX %u %.6f %.6f %.6f %d", p, x, y, z, m);
            return uint32_t(1);
        },
    .SetSoundListener = [](float x, float y, float z,
                           float a) { Call("SetSoundListener %.6f %.6f %.6f %.6f", x, y, z, a); },
    .CreateSoundObject =
        [](SfxPresetId p, const int32_t*) {
            Call("CreateSoundObject %u", p);
            return SoundObjectHandle(3);
        },
    .DeleteSoundObject = [](SoundObjectHandle h) { Call("DeleteSoundObject %u", h); },
    .DeleteAllSoundObjects = [] { Call("DeleteAllSoundObjects"); },
    .PauseSoundObjects = [] { Call("PauseSoundObjects"); },
    .LoadGlobalSoundFX = [](const char* n) { Call("LoadGlobalSoundFX %s", n); },
    .ClearGlobalLoopFX = [] { Call("ClearGlobalLoopFX"); },
    .SetVolumeControl =
        [](int32_t c, float v) {
            Call("SetVolumeControl %d %.4f", c, v);
            return int32_t(1);
        },
    .GetVolumeControl =
        [](int32_t c, float* v) {
            // A mixer that does not answer returns 0 and leaves *v untouched. Otherwise control 0
            // gives g_mixer and the other controls give 0.25, so a test can tell the master volume
            // from the CD volume: 0.5 becomes step 7 and 0.25 step 4.
            if (!g_mixerAnswers) {
                return int32_t(0);
            }
            *v = c == 0 ? g_mixer : 0.25f;
            return int32_t(1);
        },
};

// Builds an expected line with the same %.6f rounding as the recorder, so 1/131072 is "0.000008"
// on both sides. A format with fewer than four conversions ignores the arguments left over, which
// is why the PlaySoundFX line can pass a spare 0.
std::string F(const char* format, double a, double b, double c, double d) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// The client and the settings are process-wide, so they are reset both before and after a test;
// otherwise a library or a volume from one test would reach the next. The reset also forgets the
// library, so a test that needs one has to hand it over again.
class SoundClient : public ::testing::Test {
  protected:
    void SetUp() override {
        Sound_ResetClient();
        Sound_ResetSettings();
        g_soundCalls.clear();
        g_handler = nullptr;
        g_failStart = false;
        g_caps = 0;
        g_options = {};
        g_mixerAnswers = true;
        g_mixer = 0.5f;
    }
    void TearDown() override {
        Sound_ResetClient();
        Sound_ResetSettings();
    }
    // Starts the client with the recorder and forgets the start-up's calls.
    void Start() {
        Sound_UseLibrary(&kRecorder);
        // A failed ASSERT in a helper returns from Start only; the calling test's body still goes
        // on.
        ASSERT_EQ(InitSound(0), 1);
        ASSERT_EQ(Snd_SoundAvailable(), 1);
        g_soundCalls.clear();
    }
};

TEST_F(SoundClient, WorldUnitsAndHeadingsReachTheLibraryInItsUnits) {
    Start();
    // Radians in one heading step: a full turn is 4096 steps.
    const double k = 2 * std::numbers::pi / 4096;
    struct Case {
        int32_t x, y, z, heading;
        double lx, ly, lz, radians;
    };
    // Positions are divided by 131072, so 65536 becomes 0.5 and 67108864 becomes 512. Headings are
    // wrapped to the range -2047 to 2048 before the conversion: 2049 - 4096 = -2047, and 4101 -
    // 4096 = 5.
    const Case cases[] = {
        {131072, -262144, 65536, 0, 1.0, -2.0, 0.5, 0.0},
        {0, 0, 0, 1024, 0, 0, 0, 1024 * k},
        {0, 0, 0, 2048, 0, 0, 0, 2048 * k},  // half a turn stays positive
        {0, 0, 0, 2049, 0, 0, 0, -2047 * k}, // one step past it is taken from the other side
        {0, 0, 0, 4095, 0, 0, 0, -1 * k},
        {0, 0, 0, -1, 0, 0, 0, -1 * k}, // a negative heading wraps the same way
        {67108864, 1, 0, 4096 + 5, 512.0, 1.0 / 131072, 0, 5 * k},
    };
    for (const Case& c : cases) {
        g_soundCalls.clear();
        SetEarsPosition(c.x, c.y, c.z, c.heading);
        // The second argument, 123, leaves no trace in the recorded call; only the preset, the
        // position and the mode 0 reach the library.
        SoundFX(9, 123, c.x, c.y, c.z);
        // ASSERT, not EXPECT: the two indexed reads below need both entries to exist.
        ASSERT_EQ(g_soundCalls.size(), 2u);
        EXPECT_EQ(g_soundCalls[0], F("SetSoundListener %.6f %.6f %.6f %.6f", c.lx, c.ly, c.lz, c.radians))
            << "heading " << c.heading;
        EXPECT_EQ(g_soundCalls[1], F("PlaySoundFX 9 %.6f %.6f %.6f 0", c.lx, c.ly, c.lz, 0)) << "x " << c.x;
    }
    g_soundCalls.clear();
    SoundFXmono(4);
    // The mono call has no position of its own. It goes out at the fixed point (0, 0.2, 0) with
    // mode 1, where a placed sound has mode 0.
    EXPECT_EQ(g_soundCalls, std::vector<std::string>{"PlaySoundFX 4 0.000000 0.200000 0.000000 1"});
}

TEST_F(SoundClient, NoSoundOptionCallsNothingButTheShutdown) {
    Sound_UseLibrary(&kRecorder);
    const int32_t position[3] = {1, 2, 3};
    // InitSound returns 1 even when it leaves the sound off, so its result does not tell whether
    // sound is available; Snd_SoundAvailable does.
    ASSERT_EQ(InitSound(1), 1);
    EXPECT_EQ(Snd_SoundAvailable(), 0);
    EXPECT_EQ(LoadSoundByName("shot"), 0);
    EXPECT_EQ(LoadCyclicSoundFX("engine"), 0);
    EXPECT_EQ(AddCyclicSoundFX(7, position), 0);
    EXPECT_EQ(SoundFX(7, 0, 1, 2, 3), 0);
    EXPECT_EQ(SoundFXmono(7), 0);
    EXPECT_EQ(PlayCD(2, 0), 0);
    SetEarsPosition(1, 2, 3, 4);
    SetBackgroundFX("wind");
    InitLoadSounds(0);
    DoneLoadSounds();
    ClearAllSoundFX();
    PauseCyclicSoundFX();
    DoneSound();
    // The list is compared once, after the whole client interface has been used, so a library call
    // made by one of the functions above would appear here as an extra entry.
    EXPECT_EQ(g_soundCalls, std::vector<std::string>{"Sound_Shutdown"});
}

TEST_F(SoundClient, StartsOnceWithTheFatalReporterAndRunsSilentWhenTheHardwareFails) {
    Sound_UseLibrary(&kRecorder);
    InitSound(0);
    InitSound(0); // the next player's settings: no second start
    int starts = 0;
    for (const std::string& c : g_soundCalls) {
        starts += c == "Sound_Startup" ? 1 : 0;
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(g_soundCalls.front(), "SetExternalHandler 1 other") << "a failed start is not fatal";
    // The first entry is already known to be the other handler, so finding ERROR at all means it
    // was installed later. Were ERROR in place during the start-up, a machine without working
    // sound hardware would stop the program instead of running silent.
    EXPECT_NE(std::find(g_soundCalls.begin(), g_soundCalls.end(), "SetExternalHandler 1 ERROR"),
              g_soundCalls.end());
    EXPECT_EQ(Snd_SoundAvailable(), 1);

    // Without this reset the client would count as started, and InitSound would not reach
    // Sound_Startup again. The failure switch has to be set before InitSound, because the recorder
    // reads it during the call.
    Sound_ResetClient();
    g_soundCalls.clear();
    g_failStart = true;
    Sound_UseLibrary(&kRecorder);
    InitSound(0);
    EXPECT_EQ(Snd_SoundAvailable(), 0);
    EXPECT_EQ(g_soundCalls.back(), "Sound_Shutdown");
    g_soundCalls.clear();
    // A failed start is not tried again: this second InitSound and the load after it make no
    // library call.
    InitSound(0);
    EXPECT_EQ(LoadSoundByName("shot"), 0);
    // front() is evaluated only when the check fails, that is when the list has an entry; on an
    // empty list it would be undefined.
    EXPECT_TRUE(g_soundCalls.empty()) << g_soundCalls.front();

    Sound_ResetClient();
    InitSound(0); // no library at all
    EXPECT_EQ(Snd_SoundAvailable(), 0);
}

TEST_F(SoundClient, BackgroundLoopsLoadingPhasesAndClearing) {
    Start();
    // "NONE" in either case and a null pointer all mean no background loop, so no load is sent.
    SetBackgroundFX("NONE");
    SetBackgroundFX("none");
    SetBackgroundFX(nullptr);
    EXPECT_TRUE(g_soundCalls.empty());
    SetBackgroundFX("Surf");
    InitLoadSounds(0);
    DoneLoadSounds();
    ClearAllSoundFX();
    const std::vector<std::string> expected = {"LoadGlobalSoundFX Surf", "Sounds_Off", "Sounds_On",
                                               "DeleteAllSoundObjects", "ClearGlobalLoopFX"};
    // Comparing whole vectors checks order and number as well: the sounds go off before they come
    // on again, and an extra call fails just as a missing one does.
    EXPECT_EQ(g_soundCalls, expected);
}

// ---- Settings

struct LineCase {
    const char* key;
    const char* value;
    // A pointer to member lets one table check different fields; it fits only fields of type
    // int32_t.
    int32_t WinSoundSettings::*field;
    int32_t expected;
};

TEST_F(SoundClient, FileLinesAreReadByTheirRules) {
    const LineCase cases[] = {
        {"S3DMode", "software", &WinSoundSettings::s3dMode, 1},
        {"S3DMode", "Hardware", &WinSoundSettings::s3dMode, 0}, // not a name: ignored
        {"s3dmode", "ACCELERATED", &WinSoundSettings::s3dMode, 2},
        {"VolumeFX", "16", &WinSoundSettings::fxVolume, 15},
        {"VolumeFX", "-1", &WinSoundSettings::fxVolume, 15},
        {"VolumeFX", "3", &WinSoundSettings::fxVolume, 3},
        {"VolumeMaster", "0", &WinSoundSettings::masterVolume, 0},
        {"SpeakerGeometry", "Wide", &WinSoundSettings::speakerGeometry, 3},
        {"SpeakerType", "DolbySurround", &WinSoundSettings::speakerType, 4},
        {"SpeakerType", "Mono", &WinSoundSettings::speakerType, 0},
        {"Redbook", "7", &WinSoundSettings::cdMusic, 1},
        {"Redbook", "0", &WinSoundSettings::cdMusic, 0},
        {"Reverberation", "5", &WinSoundSettings::flags, SND_REVERB},
        {"AllSounds3D", "1", &WinSoundSettings::flags, SND_ALL3D},
        {"PhoneMode", "7", &WinSoundSettings::phoneMode, 7}, // stored as read
        {"SamplingRate", "11025", &WinSoundSettings::samplingRate, 11025},
        {"UseStereo", "0", &WinSoundSettings::useStereo, 0},
    };
    for (const LineCase& c : cases) {
        // Each row starts from fresh settings, so the expected value of an ignored line is the
        // default. "-1" ends as 15 and not 0, so a negative volume is not moved to the near end of
        // its range. Switches store 1 for a nonzero number (Redbook 7), while PhoneMode keeps its
        // 7.
        SndFromFile = WinSoundSettings{};
        Sound_SetParam(c.key, c.value);
        EXPECT_EQ(SndFromFile.*c.field, c.expected) << c.key << " " << c.value;
    }
    const WinSoundSettings defaults{};
    SndFromFile = WinSoundSettings{};
    Sound_SetParam("Unknown", "0");
    Sound_SetParam("VolumeCD", "loud");
    EXPECT_EQ(std::memcmp(&SndFromFile, &defaults, sizeof defaults), 0)
        << "unknown keys and bad numbers change nothing";
    Sound_SetParam("SpeakerGeometry", "Wide");
    EXPECT_EQ(SndFromFile.speakerType, 0) << "the geometry leaves the speaker type alone";
    // Both switches live as bits in one field. Turning one off must leave the other's bit
    // standing, so only SND_ALL3D remains.
    Sound_SetParam("Reverberation", "1");
    Sound_SetParam("AllSounds3D", "1");
    Sound_SetParam("Reverberation", "0");
    EXPECT_EQ(SndFromFile.flags, SND_ALL3D);
}

TEST_F(SoundClient, SettingsWrittenAndReadBackAreTheSame) {
    // The values go by field position, and the field order is not the order of the written lines:
    // effects (4) come before CD (5) here, but VolumeCD is written before VolumeFX.
    SndInForce = WinSoundSettings{44100, 8, 3, 4, 5, 6, 0, 0, 0, 0, 1, 2, 3, 2, 3, 4, SND_REVERB};
    std::vector<std::string> lines;
    const char *key, *value;
    Sound_GetParamStart();
    while (Sound_GetNextParam(&key, &value)) {
        // Key and value are copied into a string before the next call, so the list does not depend
        // on how long the returned pointers stay valid.
        lines.push_back(std::string(key) + "=" + value);
    }
    const std::vector<std::string> golden = {
        "VolumeMaster=3",     "VolumeCD=5",          "VolumeFX=4",
        "VolumeNature=6",     "Redbook=0",           "ContinuousFX=0",
        "Nature=0",           "ReverseStereo=1",     "S3DMode=Accelerated",
        "SpeakerType=Quad",   "SpeakerGeometry=Max", "Reverberation=1",
        "AllSounds3D=0",      "PhoneMode=2",         "PhoneNEmit=3",
        "SamplingRate=44100", "BitsPerSample=8",     "UseStereo=0"};
    EXPECT_EQ(lines, golden);
    // Kept aside because Snd_ApplyFileSettings writes to SndInForce.
    const WinSoundSettings written = SndInForce;
    for (const std::string& l : lines) {
        const size_t eq = l.find('=');
        Sound_SetParam(l.substr(0, eq).c_str(), l.substr(eq + 1).c_str());
    }
    Snd_ApplyFileSettings(); // no library: the file's settings come into force as they are
    EXPECT_EQ(std::memcmp(&SndInForce, &written, sizeof written), 0);
    const WinSoundSettings defaults{};
    // SndInForce held these same values before the apply, so it is the reset file copy that shows
    // the apply took place.
    EXPECT_EQ(std::memcmp(&SndFromFile, &defaults, sizeof written), 0) << "the file copy is reset";
}

// The sound section of a player's file as this build writes it: one line a key.
std::string SoundSection(const std::vector<std::pair<const char*, const char*>>& values) {
    std::string text;
    for (const auto& [key, value] : values) {
        char line[64];
        // The key is padded to 20 columns and the line ends in CR LF. The tests compare this text
        // byte for byte with saved files, so a change in the writer's layout must be made here
        // too.
        std::snprintf(line, sizeof line, "sound %-20s %s\r\n", key, value);
        text += line;
    }
    return text;
}

// The sound lines of a file, each with its line end.
std::string SoundLinesOf(const std::vector<uint8_t>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    std::string sound;
    // The end of the line is found in the loop condition, so a last piece without CR LF is left
    // out. Lines of other sections, such as "net PlayerColor", fail the six-character prefix test
    // and are skipped.
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        if (text.compare(at, 6, "sound ") == 0) {
            sound += text.substr(at, end + 2 - at);
        }
    }
    return sound;
}

// A start without sound, however it comes about, plays nothing but keeps each player's sound
// settings as his file gave them: saved, the players' files hold the same sound lines, none of them
// the defaults nor the other player's.
TEST_F(SoundClient, PlayersSoundSettingsTakenWithTheSoundOffAreSavedAsRead) {
    struct Case {
        const char* why;
        const SoundLibrary* library;
        int noSound;
        bool failStart;
    };
    const Case cases[] = {
        {"no library", nullptr, 0, false},
        {"the NoSound option", &kRecorder, 1, false},
        {"a library that cannot start", &kRecorder, 0, true},
    };
    // The keys stand in the order in which the settings are written, because the saved lines are
    // compared as one string.
    const std::string ann = SoundSection({{"VolumeMaster", "7"},
                                          {"VolumeCD", "6"},
                                          {"VolumeFX", "4"},
                                          {"VolumeNature", "3"},
                                          {"Redbook", "0"},
                                          {"ContinuousFX", "0"},
                                          {"Nature", "0"},
                                          {"ReverseStereo", "1"},
                                          {"S3DMode", "Software"},
                                          {"SpeakerType", "Headphones"},
                                          {"SpeakerGeometry", "Wide"},
                                          {"Reverberation", "1"},
                                          {"AllSounds3D", "1"},
                                          {"PhoneMode", "2"},
                                          {"PhoneNEmit", "3"},
                                          {"SamplingRate", "11025"},
                                          {"BitsPerSample", "8"},
                                          {"UseStereo", "0"}});
    const std::string bob = SoundSection({{"VolumeMaster", "2"},
                                          {"VolumeCD", "9"},
                                          {"VolumeFX", "12"},
                                          {"VolumeNature", "0"},
                                          {"Redbook", "1"},
                                          {"ContinuousFX", "0"},
                                          {"Nature", "1"},
                                          {"ReverseStereo", "0"},
                                          {"S3DMode", "Accelerated"},
                                          {"SpeakerType", "Quad"},
                                          {"SpeakerGeometry", "Min"},
                                          {"Reverberation", "0"},
                                          {"AllSounds3D", "1"},
                                          {"PhoneMode", "2"},
                                          {"PhoneNEmit", "4"},
                                          {"SamplingRate", "44100"},
                                          {"BitsPerSample", "8"},
                                          {"UseStereo", "1"}});
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.Write("user1.cfg", ann);
        dir.Write("user2.cfg", bob);
        UserChangeName(0, "Ann");
        UserChangeName(1, "Bob");
        // Switching players saves the one being left, so each round begins with nobody current;
        // the first SetCurUser then has no earlier player to write out.
        NoCurrentUser();
        Sound_ResetClient();
        Sound_ResetSettings();
        Sound_UseLibrary(c.library);
        // Both switches must be set before SetCurUser. The round calls no InitSound of its own, so
        // a start can only happen inside that switch.
        g_failStart = c.failStart;
        NoSound = c.noSound;
        SetCurUser(0, 0);
        ASSERT_EQ(Snd_SoundAvailable(), 0) << c.why;
        SetCurUser(1, 1); // Ann's file saved, Bob's taken
        // Bob is still the current player and no later switch saves him, so his file is written
        // explicitly.
        ASSERT_EQ(UserConfig_Save(1), 1);
        EXPECT_EQ(SoundLinesOf(dir.Read("user1.cfg")), ann) << c.why;
        EXPECT_EQ(SoundLinesOf(dir.Read("user2.cfg")), bob) << c.why;
    }
    // The fixture does not restore NoSound or the player names, so they are put back here for the
    // tests that follow.
    NoSound = 0;
    NoCurrentUser();
    UserChangeName(0, "");
    UserChangeName(1, "");
}

// Loading a player's settings alone (UserConfig_Load, not the switch of the current player) brings
// his sound settings into force with the rest: the sound section is saved from the settings in
// force, so the player before him would otherwise give his file her sound settings.
TEST_F(SoundClient, LoadingAPlayersSettingsPutsHisSoundInForce) {
    ScratchDir dir;
    dir.Write("user1.cfg", SoundSection({{"ReverseStereo", "1"}, {"SpeakerType", "Headphones"}}));
    // Bob's file has no ReverseStereo line on purpose: a 1 found after his load could only be left
    // over from Ann.
    dir.Write("user2.cfg", "net PlayerColor          3\r\n" + SoundSection({{"SpeakerType", "Quad"}}));
    UserChangeName(0, "Ann");
    UserChangeName(1, "Bob");
    NoCurrentUser();
    Start();
    SetCurUser(0, 0);
    ASSERT_EQ(SndInForce.swapChannels, 1);
    ASSERT_EQ(SndInForce.speakerType, 2);
    UserConfig_Load(1);
    EXPECT_EQ(SndInForce.speakerType, 3) << "Bob's speakers";
    EXPECT_EQ(SndInForce.swapChannels, 0) << "Bob's file swaps no channels: the default, not Ann's";
    // The file says 3, so the settings differ from it by the time they are saved.
    UserCfg.PlayerColor = 5;
    ASSERT_EQ(UserConfig_Save(1), 1);
    const std::string saved = SoundLinesOf(dir.Read("user2.cfg"));
    EXPECT_NE(saved.find(SoundSection({{"ReverseStereo", "0"}})), std::string::npos) << saved;
    EXPECT_NE(saved.find(SoundSection({{"SpeakerType", "Quad"}})), std::string::npos) << saved;
    NoCurrentUser();
    UserChangeName(0, "");
    UserChangeName(1, "");
}

TEST_F(SoundClient, SetSoundResetsTheHardwareOnlyWhenForcedOrChanged) {
    Start();
    // Bits 2 and 4 together give capability 2; with bit 2 alone, further down, it is 1.
    g_caps = 2 | 4;
    SndInForce.speakerType = 2;
    SetSound(0); // nothing changed since the start
    // rfind with position 0 matches only at the start of the string, which makes it a prefix test.
    EXPECT_EQ(std::count_if(g_soundCalls.begin(), g_soundCalls.end(),
                            [](const std::string& c) { return c.rfind("ResetSoundHardware", 0) == 0; }),
              0);
    EXPECT_EQ(g_soundCalls[0], "SetSoundOptions 3 2");
    EXPECT_EQ(Snd3DCapability, 2);
    EXPECT_EQ(SndInForce.masterVolume, 7) << "trunc(15 x 0.5 + 0.4) read back from the mixer";
    EXPECT_EQ(SndInForce.cdVolume, 4) << "trunc(15 x 0.25 + 0.4)";
    g_soundCalls.clear();
    SndInForce.samplingRate = 11025;
    SetSound(0);
    // The numbers are format tag 1, two channels, the new rate, 16 bits and a block of 2 x 16 / 8
    // = 4 bytes.
    EXPECT_NE(std::find(g_soundCalls.begin(), g_soundCalls.end(), "ResetSoundHardware 1 2 11025 16 4"),
              g_soundCalls.end());
    g_caps = 2;
    SetSound(0);
    EXPECT_EQ(Snd3DCapability, 1);
    // volumes read from a file are put into the library, then forgotten
    Sound_SetParam("VolumeMaster", "3");
    Snd_ApplyFileSettings();
    // Step 3 of 15 is 3 / 15 = 0.2. The recorder's mixer still answers 0.5, which would read back
    // as 7, so the 3 checked next shows that a volume from the file is not replaced by the
    // mixer's.
    EXPECT_NE(std::find(g_soundCalls.begin(), g_soundCalls.end(), "SetVolumeControl 0 0.2000"),
              g_soundCalls.end());
    EXPECT_EQ(SndInForce.masterVolume, 3);
}

TEST_F(SoundClient, VolumeSlidersStayWithinTheirRange) {
    Start();
    // With no answer from the mixer, the volumes set below cannot be replaced by values read back
    // from it.
    g_mixerAnswers = false;
    const MenuItemProvider* volumes = Sound_GetMenu(0);
    SndInForce.fxVolume = 15;
    EXPECT_EQ(volumes->ops->ChangeItemValue(2, +1), 0) << "16 is out of range";
    EXPECT_EQ(volumes->ops->ChangeItemValue(2, -1), 1);
    EXPECT_EQ(SndInForce.fxVolume, 14);
    // Effects are control 128, and step 14 is sent as 14 / 15 = 0.9333. The refused step to 16
    // changed nothing, which is why one step down from 15 gives 14.
    EXPECT_EQ(g_soundCalls.back(), "SetVolumeControl 128 0.9333");
    SndInForce.natureVolume = 0;
    EXPECT_EQ(volumes->ops->ChangeItemValue(3, -1), 0);
    // the slider: 242, sixteen 240 with 241 at the value, 243
    std::string slider(1, char(242));
    // One cell for each volume from 0 to 15, so the marker's index is the volume itself, 14 here.
    for (int i = 0; i < 16; i++) {
        slider += char(i == 14 ? 241 : 240);
    }
    slider += char(243);
    EXPECT_EQ(volumes->ops->GetItemValue(2), slider);
    EXPECT_EQ(volumes->ops->GetItemInfo(4), MENU_ITEM_GAP);
}

TEST_F(SoundClient, SoundCardRowsFollowRateModeAndCapability) {
    Start();
    const MenuItemOps& card = *Sound_GetMenu(1)->ops;
    struct Case {
        int32_t rate, mode;
        std::array<bool, 7> disabled;
    };
    // A higher rate frees more rows: at 11025 rows 1 to 4 are disabled, at 22050 with mode 0 row 1
    // opens, and at 44100 with mode 2 only row 3 stays disabled.
    const Case cases[] = {
        {11025, 1, {false, true, true, true, true, false, false}},
        {22050, 0, {false, false, true, true, true, false, false}},
        {44100, 2, {false, false, false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SndInForce.samplingRate = c.rate;
        SndInForce.s3dMode = c.mode;
        for (int i = 0; i < 7; i++) {
            // Only the disabled bit is tested, as the item info can carry other flags too.
            EXPECT_EQ((card.GetItemInfo(i) & MENU_ITEM_DISABLED) != 0, c.disabled[size_t(i)])
                << "rate " << c.rate << " mode " << c.mode << " row " << i;
        }
    }
    Snd3DCapability = 0;
    SndInForce.samplingRate = 22050;
    SndInForce.s3dMode = 0;
    card.ChangeItemValue(1, +1);
    EXPECT_EQ(SndInForce.s3dMode, 0) << "no 3D on this machine";
    // The capability is the highest mode the row accepts: of the two steps up from 0, the second
    // is refused at 1.
    Snd3DCapability = 1;
    card.ChangeItemValue(1, +1);
    card.ChangeItemValue(1, +1);
    EXPECT_EQ(SndInForce.s3dMode, 1);
    SndInForce.samplingRate = 44100;
    card.ChangeItemValue(0, +1);
    EXPECT_EQ(SndInForce.samplingRate, 44100);
    // The rate moves through 11025, 22050 and 44100 and stops at both ends instead of wrapping, so
    // the third step down leaves 11025.
    for (int32_t expected : {22050, 11025, 11025}) {
        card.ChangeItemValue(0, -1);
        EXPECT_EQ(SndInForce.samplingRate, expected);
    }
    EXPECT_THROW(Sound_GetMenu(2), FatalReport);
}

// The menu tests need MenuTest as their base, so the sound set-up is repeated here instead of
// being inherited from SoundClient. The failure switch is cleared as well, since an earlier test
// may have left it on and InitSound would then run silent.
class SoundScreens : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        Sound_ResetClient();
        Sound_ResetSettings();
        Sound_UseLibrary(&kRecorder);
        g_failStart = false;
        InitSound(0);
    }
    void TearDown() override {
        // The sound goes first and the menu base last, the reverse of SetUp.
        Sound_ResetClient();
        Sound_ResetSettings();
        MenuTest::TearDown();
    }
};

TEST_F(SoundScreens, CursorSkipsDisabledRowsAndEscapeAppliesTheSettings) {
    SndInForce.samplingRate = 11025;
    CurMenu = MENU_SOUND2;
    MenuScreens[MENU_SOUND2].current = 0;
    MenuFrame({SC_DOWN});
    EXPECT_EQ(MenuScreens[MENU_SOUND2].current, 5) << "rows 1 to 4 are skipped at 11 kHz";
    MenuFrame({SC_UP});
    EXPECT_EQ(MenuScreens[MENU_SOUND2].current, 0);
    SndInForce.samplingRate = 44100; // changed: Escape resets the hardware
    // Emptied just before the key, so the hardware reset found below comes from Escape and not
    // from the start-up.
    g_soundCalls.clear();
    MenuFrame({SC_ESC});
    EXPECT_EQ(CurMenu, MENU_OPTIONS);
    EXPECT_NE(std::find(g_soundCalls.begin(), g_soundCalls.end(), "ResetSoundHardware 1 2 44100 16 4"),
              g_soundCalls.end());

    // the settings menu skips both sound rows while the sound is off
    InitSound(1);
    CurMenu = MENU_OPTIONS;
    MenuScreens[MENU_OPTIONS].current = 0;
    MenuFrame({SC_DOWN});
    // From row 0 the cursor passes over rows 1 and 2, the two sound rows.
    EXPECT_EQ(MenuScreens[MENU_OPTIONS].current, 3);
    Drawn().clear();
    CurMenu = MENU_SOUND1;
    MenuShower(nullptr);
    for (int i = 0; i < 7; i++) {
        EXPECT_NE(Sound_GetMenu(0)->ops->GetItemInfo(i) & MENU_ITEM_DISABLED, 0);
        // With the sound off the rows, the gap at 4 included, still return an empty string; a null
        // pointer would fail this comparison.
        EXPECT_STREQ(Sound_GetMenu(0)->ops->GetItemValue(i), "");
    }
}

} // namespace
