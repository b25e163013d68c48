// The life of the DOS sound layer: the kit and its game-tick timer, the digital driver for the
// settings (a recording driver when voice chat is wanted), the output modes it offers, loading
// around a mission or screen, restarts that keep what was marked, the full-duplex watchdog, and
// the end.
#include "dos/snddriver.h"

#include "base/error.h"
#include "common/bytes.h"
#include "dos/sndbank.h"
#include "dos/sndcd.h"
#include "dos/sndchan.h"
#include "dos/sndint.h"
#include "dos/sndtest.h"
#include "dos/sndvoice.h"
#include "dos/timerdos.h"
#include "platform/sys/sysfile.h"
#include "platform/vdos/vdos.h"
#include "platform/win32/trace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// State shared by every function here. The state field climbs from SndNothing through driver and
// presets to loaded samples. Snd_KitStart must run before the first Snd_InitDigDriver, and each
// install drops the state back to SndDriver, so whoever reinstalls must read presets and load
// samples again, or put the state back as Snd_Watchdog does.
SndCore g_sndCore;

// The order matters: WalkModes takes matches from the top and stops after six, so stereo goes
// before mono and high rates before low. A driver that plays all twelve lists only the six stereo
// modes.
const SndOutputMode g_sndModeTable[SND_OUTPUT_MODES] = {
    {44100, 16, 1}, {44100, 8, 1}, {22050, 16, 1}, {22050, 8, 1}, {11025, 16, 1}, {11025, 8, 1},
    {44100, 16, 0}, {44100, 8, 0}, {22050, 16, 0}, {22050, 8, 0}, {11025, 16, 0}, {11025, 8, 0},
};

namespace {

// kWatchdogTicks counts in the ticks this divisor produces, 72 of them in 2 s or about 36 a
// second. Changing the divisor changes the stall time and the pace of every counter in
// Snd_TimerTick.
constexpr uint32_t kTickDivisor = 0x8000;
constexpr int kHandlesPreference = 530;
// Timer ticks of recording without a record half filled before the recorder counts as stalled
// (2 s).
constexpr uint32_t kWatchdogTicks = 72;
constexpr int kWatchdogTries = 2;

// The kit calls this from its timer, outside the game's normal flow, so it only bumps counters.
// The watchdog counter is zeroed by the code that looks at it, while ticks runs on for
// Snd_GameTicks.
void Snd_TimerTick(uint32_t user) {
    (void)user;
    g_sndCore.ticks++;
    g_sndCore.watchdog++;
    Snd_Channels().soundClock++;
}

// The handles belong to the installed driver, so they are given back before it goes. Nulling each
// one keeps later code from touching a voice of a driver that no longer exists.
void ReleaseHandles() {
    SndChannels& ch = Snd_Channels();
    for (KitSample*& s : ch.effectSample) {
        AIL_release_sample_handle(s);
        s = nullptr;
    }
    for (CyclicFX& r : ch.cyclic) {
        AIL_release_sample_handle(r.sample);
        r.sample = nullptr;
    }
    for (CyclicFX& r : ch.background) {
        AIL_release_sample_handle(r.sample);
        r.sample = nullptr;
    }
}

// A missing effect voice is left null and the effect simply has no voice to play on. A cyclic or
// background record without a voice is reported as an error instead.
void AllocateHandles() {
    SndChannels& ch = Snd_Channels();
    for (KitSample*& s : ch.effectSample) {
        s = AIL_allocate_sample_handle(g_sndCore.driver);
        if (s) {
            AIL_init_sample(s);
            AIL_set_sample_user_data(s, 0, 0);
            AIL_set_sample_user_data(s, 1, 0);
        }
    }
    for (CyclicFX& r : ch.cyclic) {
        r.sample = AIL_allocate_sample_handle(g_sndCore.driver);
        if (!r.sample) {
            ERROR("Error allocate sample handle");
        }
    }
    for (CyclicFX& r : ch.background) {
        r.sample = AIL_allocate_sample_handle(g_sndCore.driver);
        if (!r.sample) {
            ERROR("Error allocate sample handle");
        }
    }
}

// Tears down in reverse order of use: voice input, then the voices, then the driver. Without a
// driver it does nothing, which lets Snd_InitDigDriver call it on the very first install too.
void RemoveDriver() {
    if (!g_sndCore.driver) {
        return;
    }
    if (g_sndCore.voiceCanRun) {
        Snd_Voice().DoneInput(0);
    }
    ReleaseHandles();
    AIL_uninstall_DIG_driver(g_sndCore.driver);
    g_sndCore.driver = nullptr;
}

// Preferences take effect when a driver is installed, so this runs before the install and not
// after it. They are a request only: Snd_InitDigDriver reads back what the driver really gives.
void SetPreferences() {
    const SoundSettings& s = g_sndConfig.active;
    AIL_set_driver_directory("SOUND");
    AIL_set_preference(KitPrefNearest, 0);
    AIL_set_preference(KitPrefRate, s.samplingRate);
    AIL_set_preference(KitPrefStereo, s.useStereo != 0);
    if (s.bitsPerSample == 16) {
        AIL_set_preference(KitPref16Bit, 1);
        AIL_set_preference(KitPref16BitMix, 1);
    } else {
        AIL_set_preference(KitPref16Bit, 0);
    }
    // Comes after the choice by bits so that it wins: with the override set, settings of 16 bits
    // still ask for an 8-bit driver.
    if (g_sndCore.eightBitOverride) {
        AIL_set_preference(KitPref16Bit, 0);
    }
    AIL_set_preference(KitPrefHandles, kHandlesPreference);
}

// A recording driver beside the INI's one: the same name ending in REC.
std::string RecordingName(const char* driverName) {
    std::string name = driverName;
    if (name.size() <= 4) {
        return std::string();
    }
    // Only the last three characters change: ABCDE.DIG becomes ABCDE.REC. Names of four characters
    // or fewer have no room for a stem and an extension and give an empty string.
    name.replace(name.size() - 3, 3, "REC");
    return name;
}

bool RecordingFileExists(const std::string& name) {
    // The name comes from the INI, so one with a separator or drive letter is turned down; the
    // lookup stays within the SOUND directory.
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "..") {
        return false;
    }
    std::string dos = "SOUND\\" + name;
    FILE* f = Sys_OpenStream(vdos::HostPath(dos.c_str()).c_str(), "rb");
    if (!f) {
        return false;
    }
    std::fclose(f);
    return true;
}

// Walks the mode table for the modes the driver plays (and records, when asked).
int WalkModes(const SndOutputMode** found, bool recording) {
    int count = 0;
    for (const SndOutputMode& m : g_sndModeTable) {
        int code = Snd_FormatCode(m.bits, m.stereo);
        if (Snd_CheckFormat(code, m.rate) != 0) {
            continue;
        }
        if (recording) {
            // Half duplex (1) is enough for a mode to be listed for voice chat. Only full duplex
            // (2) sets the flag that such a mode exists.
            int duplex = Snd_DuplexOfFormat(code);
            if (duplex == 0) {
                continue;
            }
            if (duplex == 2) {
                g_sndCore.fullDuplexExists = true;
            }
        }
        found[count++] = &m;
        // The caller's array holds exactly SND_LISTED_MODES pointers, so this stop also keeps the
        // writes inside it.
        if (count == SND_LISTED_MODES) {
            break;
        }
    }
    return count;
}

void BuildModeList() {
    SoundSettings& s = g_sndConfig.active;
    const SndOutputMode* found[SND_LISTED_MODES] = {};
    g_sndCore.fullDuplexExists = false;
    int count = 0;
    if (s.phoneMode > 0) {
        count = WalkModes(found, true);
        // No mode that records means voice chat cannot run with this driver. The mode is switched
        // off and the list is built again from the modes that merely play.
        if (count == 0) {
            s.phoneMode = 0;
        }
    }
    if (count == 0) {
        count = WalkModes(found, false);
    }
    g_sndCore.modes.fill(nullptr);
    for (int i = 0; i < count; i++) {
        // The table runs from high rates to low and the list the other way: found modes A, B, C
        // are stored as C, B, A.
        g_sndCore.modes[size_t(i)] = found[count - 1 - i];
    }
    g_sndCore.modeCount = count;
    g_sndCore.modeIndex = 0;
    // Finds the list entry for the format in use. The rate is compared by class, so a driver
    // reporting 22222 Hz still matches the 22050 entry. With no match the index stays 0.
    for (int i = 0; i < count; i++) {
        const SndOutputMode* m = g_sndCore.modes[size_t(i)];
        if (m->rate == Snd_RateClass(s.samplingRate) && m->bits == s.bitsPerSample &&
            m->stereo == (s.useStereo != 0 ? 1 : 0)) {
            g_sndCore.modeIndex = i;
            break;
        }
    }
}

// The background channels' presets (-1 for inactive ones), to restore after a restart.
std::array<int32_t, SND_BACKGROUND_CHANNELS> RememberBackground() {
    std::array<int32_t, SND_BACKGROUND_CHANNELS> kept{};
    const SndChannels& ch = Snd_Channels();
    for (int c = 0; c < SND_BACKGROUND_CHANNELS; c++) {
        const CyclicFX& b = ch.background[size_t(c)];
        kept[size_t(c)] = (b.flags & SndRecActive) ? b.preset : -1;
    }
    return kept;
}

// Preset 0 is a preset like any other: only -1 marks a channel that was inactive.
void RestoreBackground(const std::array<int32_t, SND_BACKGROUND_CHANNELS>& kept) {
    for (int c = 0; c < SND_BACKGROUND_CHANNELS; c++) {
        if (kept[size_t(c)] >= 0) {
            Snd_SetBackgroundChannel(c, kept[size_t(c)]);
        }
    }
}

// Gives the cyclic records in use their voices' sample setup again, which is needed after a bank
// load or a new driver.
void PrepareAllCyclic() {
    SndChannels& ch = Snd_Channels();
    for (int32_t i = 0; i < ch.cyclicCount; i++) {
        Snd_PrepareCyclic(ch.cyclic[size_t(i)]);
    }
}

// Looped samples are loaded only when continuous effects are switched on; one-shot samples are
// loaded either way.
uint16_t LoadMask() {
    return g_sndConfig.active.continuousFX ? SndPresetOneShot | SndPresetLoop : SndPresetOneShot;
}

// Saves the presets' marks (once per restart); false without memory.
bool SaveMarks() {
    g_sndCore.savedMarks.clear();
    // An index without a preset still gets a zeroed entry, so the list is as long as the preset
    // table. Snd_Reinit compares the two lengths to tell whether the reloaded bank fits the marks.
    for (int32_t i = 0; i < Snd_PresetCount(); i++) {
        const SoundPreset* p = Snd_Preset(i);
        SndSavedMark m{};
        if (p) {
            std::memcpy(m.name, p->name, sizeof m.name);
            m.flags = p->flags;
        }
        g_sndCore.savedMarks.push_back(m);
    }
    g_sndCore.marksSaved = true;
    return true;
}

void FreeMarks() {
    g_sndCore.savedMarks.clear();
    g_sndCore.marksSaved = false;
}

// Whether the watchdog looks at the recorder: a recording driver with voice input on and its
// samples loaded (the counter is held while they load), in an output format that records while it
// plays.
bool RecorderWatched() {
    if (!g_sndCore.driver || !g_sndCore.driverRecords || Snd_Voice().Status() == 0) {
        return false;
    }
    // Loading can take longer than the stall time, so the counter is held at zero until the
    // samples are in.
    if (g_sndCore.state < SndSamplesLoaded) {
        g_sndCore.watchdog = 0;
        return false;
    }
    const SoundSettings& s = g_sndConfig.active;
    return Snd_DuplexOfFormat(Snd_FormatCode(s.bitsPerSample, s.useStereo)) == 2;
}

// A recorder has stalled when it has been recording for longer than the stall time without filling
// a record half. One that is not recording (in half duplex between the player's talks) fills none
// and is idle, not stalled; the stall time counts from the first look that finds it recording,
// whatever the counter ran up while it was idle or nobody looked.
bool RecorderStalled() {
    if (!RecorderWatched()) {
        g_sndCore.recordingSeen = false;
        return false;
    }
    uint8_t* status = g_sndCore.driver->status;
    const bool recording = GetU16(status + KIT_STATUS_RECORDING) != 0;
    // The count starts over when the recorder is idle, when it is first seen recording, or when it
    // filled a half since the last look. Otherwise it climbs: at 72 ticks nothing happens yet, at
    // 73 the recorder counts as stalled.
    if (!recording || !g_sndCore.recordingSeen || GetU16(status + KIT_STATUS_ACTIVITY) != 0) {
        g_sndCore.watchdog = 0;
    }
    // Cleared on each look, so that a nonzero value next time can only mean activity in between.
    PutU16(status + KIT_STATUS_ACTIVITY, 0);
    g_sndCore.recordingSeen = recording;
    // After two failed restarts in a row the answer stays false, which keeps the game from
    // reinstalling a dead driver for ever.
    return g_sndCore.watchdog > kWatchdogTicks && g_sndCore.failures < kWatchdogTries;
}

} // namespace

// Bit 0 is 16-bit and bit 1 is stereo: 8-bit mono is 0, 16-bit stereo is 3. The code indexes the
// driver's formats table, and Snd_InitDigDriver takes the driver's reported format apart by the
// same bits.
int Snd_FormatCode(int32_t bits, int32_t stereo) {
    return (bits == 16 ? 1 : 0) | (stereo ? 2 : 0);
}

int Snd_CheckFormat(int code, int32_t rate) {
    if (!g_sndCore.driver || code < 0 || code > 15 || !g_sndCore.driver->formats[code].offered) {
        return 7;
    }
    const KitFormat& f = g_sndCore.driver->formats[code];
    // The sign is tested before the casts, since a negative rate would turn into a huge unsigned
    // one.
    if (rate < 0 || uint32_t(rate) < f.minRate || uint32_t(rate) > f.maxRate) {
        return 8;
    }
    return 0;
}

int Snd_DuplexOfFormat(int code) {
    if (!g_sndCore.driver || code < 0 || code > 15) {
        return 0;
    }
    return g_sndCore.driver->formats[code].duplex;
}

// The bands meet about halfway between the standard rates: 16536 counts as 11025 and 16537 as
// 22050. Rates below 5001 or above 66149 give 0, which matches no table mode.
int32_t Snd_RateClass(int32_t rate) {
    if (rate >= 5001 && rate <= 16536) {
        return 11025;
    }
    if (rate >= 16537 && rate <= 33074) {
        return 22050;
    }
    if (rate >= 33075 && rate <= 66149) {
        return 44100;
    }
    return 0;
}

void Snd_KitStart() {
    if (g_sndCore.kitStarted) {
        return;
    }
    KitIni ini;
    char name[32];
    std::snprintf(name, sizeof name, "%s\\DIG.INI", "SOUND");
    // A missing INI turns sound off, but the kit still starts, because the game takes its ticks
    // from the kit's timer even when it is silent.
    if (!AIL_API_read_INI(&ini, name)) {
        g_sndCore.noSound = true;
    }
    AIL_startup();
    g_sndCore.kitStarted = true;
    g_sndCore.timer = AIL_register_timer(Snd_TimerTick);
    // A handle of -1 means the kit had no timer to give, so the DOS timer is started instead.
    // ownTimer remembers whether DoneSound has to end it.
    if (g_sndCore.timer == -1) {
        g_sndCore.ownTimer = TimerDos_Begin() != 0;
    } else {
        // The callback's memory is locked before the timer starts so that it cannot be paged out
        // when a tick arrives. DoneSound unlocks the same 4096 bytes.
        AIL_vmm_lock(reinterpret_cast<const void*>(&Snd_TimerTick), 4096);
        AIL_set_timer_user(g_sndCore.timer, 0);
        AIL_set_timer_divisor(g_sndCore.timer, kTickDivisor);
        AIL_start_timer(g_sndCore.timer);
    }
    Snd_ClearCyclicRecords();
    g_sndCore.modes.fill(nullptr);
    // A stand-by entry, so that the list is not empty before BuildModeList fills it from a real
    // driver.
    g_sndCore.modes[0] = &g_sndModeTable[0];
    g_sndCore.settingsChanged = true;
    // The cd choice's generator starts from the clock: a different order each run.
    g_sndCd.random = uint32_t(vdos::NowUs()) * 2654435761u + 12345u;
}

uint32_t Snd_GameTicks() {
    return g_sndCore.timer != -1 ? g_sndCore.ticks : TimerDos_Ticks();
}

int Snd_InitDigDriver() {
    RemoveDriver();
    g_sndCore.state = SndNothing;
    // Must follow RemoveDriver and precede the install, since the new driver is opened with these
    // values.
    SetPreferences();
    SoundSettings& s = g_sndConfig.active;
    bool voiceWanted = s.phoneMode > 0;
    int result = 0;
    KitIni ini;
    if (!AIL_API_read_INI(&ini, "DIG.INI")) {
        g_sndCore.kitError = "Unable to open file DIG.INI\n";
        result = 1;
    } else {
        std::string driverName = ini.driverName;
        std::string rec = RecordingName(ini.driverName);
        g_sndCore.recFileExists = false;
        if (!rec.empty()) {
            // Without the recording driver's file, voice chat falls back to the plain driver named
            // in the INI.
            if (RecordingFileExists(rec)) {
                g_sndCore.recFileExists = true;
            } else {
                voiceWanted = false;
            }
        }
        if (voiceWanted) {
            driverName = rec;
        }
        g_sndCore.driver = AIL_install_DIG_driver_file(driverName.c_str(), &ini.io);
        if (!g_sndCore.driver) {
            result = 2;
        }
        g_sndCore.driverRecords = g_sndCore.driver && voiceWanted;
        g_sndCore.voiceCanRun = g_sndCore.driverRecords;
    }
    // Leaves before the settings are touched, so the player's format and voice-chat mode survive a
    // failed install. The state remains SndNothing.
    if (result != 0) {
        Snd_SetError(3, 0);
        g_sndCore.noSound = true;
        return result;
    }
    // Voice chat goes off for want of a recording driver only beside a driver that plays: without
    // one the sound is off and the player's voice-chat mode stays as given, to be saved so.
    if (!voiceWanted) {
        s.phoneMode = 0;
    }
    int32_t rate = 0;
    int32_t format = 0;
    AIL_digital_configuration(g_sndCore.driver, &rate, &format);
    // The driver may have settled on another format than was asked for, so the settings take over
    // its answer: format 3 gives 16 bits and stereo. BuildModeList needs these values to find the
    // current mode.
    s.samplingRate = rate;
    s.bitsPerSample = (format & 1) ? 16 : 8;
    s.useStereo = (format >> 1) & 1;
    BuildModeList();
    Snd_ClearEffects();
    AllocateHandles();
    // Copied last, once the rate, format and voice-chat mode have been corrected, so that the
    // edited settings start from what really runs.
    g_sndConfig.edited = g_sndConfig.active;
    g_sndCore.state = SndDriver;
    return 0;
}

int Snd_Reinit() {
    int phase = g_sndCore.loadPhase;
    std::array<int32_t, SND_BACKGROUND_CHANNELS> background{};
    background.fill(-1);
    // Marks and background channels are noted first, because the steps below stop the loops and
    // free the presets that hold them.
    if (Snd_HavePresets()) {
        if (!SaveMarks()) {
            Snd_SetError(4, 0);
            return 0;
        }
        background = RememberBackground();
    }
    Snd_StopLoops();
    Snd_ClearEffects();
    // The bank may be freed only when no voice is still reading its samples.
    WaitDoneAllSoundFX();
    Snd_FreeBank();
    Snd_FreePresets();
    Snd_InitDigDriver();
    Snd_SetMasterVolume();
    if (!g_sndCore.noSound) {
        Snd_ReadPresets();
    }
    // The marks stay saved after this function. If a later restart finds no presets to save from,
    // the earlier marks are used again, until FreeMarks drops them.
    if (g_sndCore.marksSaved) {
        if (int32_t(g_sndCore.savedMarks.size()) != Snd_PresetCount()) {
            ERROR("Uncompatible sound banks");
        }
        for (const SndSavedMark& m : g_sndCore.savedMarks) {
            // Freshly read presets carry no marks, so each wanted one is marked again by name.
            // Only the two load flags are passed on; the rest come from the bank.
            if (m.flags & (SndPresetOneShot | SndPresetLoop)) {
                char name[16];
                std::memcpy(name, m.name, sizeof name);
                name[15] = '\0';
                LoadSound(name, uint16_t(m.flags & (SndPresetOneShot | SndPresetLoop)));
            }
        }
        // Phase 3 means DoneLoadSounds has begun, so the samples are reloaded here. In an earlier
        // phase the marks are enough, as DoneLoadSounds will load them later.
        if (phase == 3) {
            int loaded = Snd_LoadBank(LoadMask());
            // Nothing marked is no failure: the bank simply had nothing to load.
            bool nothingWanted = loaded == 1 && g_sndCore.state >= SndPresets;
            if (loaded != 0 && !nothingWanted) {
                return 0;
            }
            PrepareAllCyclic();
            RestoreBackground(background);
            Snd_SetEnvironmentFX(Snd_Channels().environment);
        }
    }
    Snd_SetFadeTarget(128);
    g_sndCore.watchdog = 0;
    g_sndCore.failures = 0;
    return 1;
}

void InitLoadSounds(int keepVoice) {
    g_sndCore.voiceStartRequest = false;
    ClearAllSoundFX();
    WaitDoneAllSoundFX();
    Snd_FreeBank();
    if (g_sndCore.state > SndDriver) {
        for (int32_t i = 0; i < Snd_PresetCount(); i++) {
            if (SoundPreset* p = Snd_Preset(i)) {
                // Clears bits 0, 1 and 7 and keeps the others: 0x0187 becomes 0x0104. The high
                // byte holds the environments of the preset and must survive from one mission to
                // the next.
                p->flags = uint16_t((p->flags & 0xFF00) | (p->flags & 0x7C));
            }
        }
        for (CyclicFX& b : Snd_Channels().background) {
            b.flags &= uint8_t(~SndRecActive);
        }
    }
    FreeMarks();
    if (g_sndCore.recFileExists && keepVoice && g_sndConfig.active.phoneMode > 0) {
        // A plain driver is running but voice chat is wanted, so the restart swaps in the
        // recording one. This comes after the marks are cleared, or the last mission's samples
        // would be loaded again.
        if (!g_sndCore.driverRecords) {
            Snd_Reinit();
        }
        // Only a request: voice input is started by DoneLoadSounds, once the samples are loaded.
        g_sndCore.voiceStartRequest = g_sndCore.driverRecords;
    }
    g_sndCore.loadPhase = 0;
}

void DoneLoadSounds() {
    // Set before the load, so that a restart from now on reloads the samples by itself.
    g_sndCore.loadPhase = 3;
    Snd_LoadBank(LoadMask());
    PrepareAllCyclic();
    Snd_InitVirOvude(g_sndCore.voiceStartRequest);
    Snd_SetFadeTarget(128);
    if (g_sndConfig.edited.redbook && Snd_Voice().Status() == 0 && g_sndCore.driver) {
        // Silent until the first CD track has started: the CD drive's start would be heard.
        g_sndCd.restoreMaster = true;
        AIL_set_digital_master_volume(g_sndCore.driver, 0);
    } else {
        Snd_SetMasterVolume();
    }
}

// Unlike InitLoadSounds, this leaves the presets' flags and the load phase alone.
void FreeSound() {
    Snd_StopLoops();
    Snd_ClearEffects();
    WaitDoneAllSoundFX();
    Snd_FreeBank();
}

void Snd_InitVirOvude(int on) {
    if (!g_sndCore.voiceCanRun) {
        return;
    }
    const SndVoiceServices& voice = Snd_Voice();
    if (!on) {
        voice.DoneInput(0);
        return;
    }
    // Input opened under another voice-chat mode is closed first, so that it is opened again under
    // the new one.
    if (voice.GetPhoneMode() != g_sndConfig.active.phoneMode) {
        voice.DoneInput(0);
    }
    if (g_sndConfig.active.phoneMode <= 0 || !g_sndCore.driverRecords) {
        return;
    }
    if (!voice.InitInput(g_sndCore.driver)) {
        const char* text = voice.MessageText();
        if (text && *text) {
            ERROR("Error initialize VirOvude : %s", text);
        }
        ERROR("Internal error initialize VirOvude");
    }
}

KitSample* Snd_GetEffectVoice(int32_t* outRate) {
    if (outRate) {
        *outRate = g_sndCore.driver ? g_sndConfig.active.samplingRate : 0;
    }
    return g_sndCore.driver ? Snd_Channels().effectSample[0] : nullptr;
}

void Snd_Watchdog() {
    if (!RecorderStalled()) {
        return;
    }
    Win32_Trace("sound: the watchdog restarts the driver"); // for the end-to-end runs
    std::array<int32_t, SND_BACKGROUND_CHANNELS> background{};
    background.fill(-1);
    if (g_sndCore.state == SndSamplesLoaded) {
        background = RememberBackground();
    }
    Snd_InitDigDriver();
    // Without a driver the presets are of no use and are freed. The failure is counted towards the
    // limit in RecorderStalled.
    if (g_sndCore.state < SndDriver) {
        Snd_SetError(2, 0);
        Snd_FreePresets();
        g_sndCore.state = SndNothing;
        g_sndCore.failures++;
    } else {
        // The bank was never freed, only the driver replaced, so the state goes straight back to
        // loaded. The new voices know nothing of the old ones, hence the background, environment,
        // voice input and volume are all set again.
        g_sndCore.state = SndSamplesLoaded;
        RestoreBackground(background);
        Snd_SetEnvironmentFX(Snd_Channels().environment);
        Snd_InitVirOvude(g_sndCore.voiceStartRequest);
        Snd_SetMasterVolume();
        Snd_SetFadeTarget(128);
        g_sndCore.failures = 0;
    }
    g_sndCore.watchdog = 0;
}

void DoneSound() {
    const SndVoiceServices& voice = Snd_Voice();
    Snd_CloseCD();
    g_sndCd.track = 0;
    voice.DoneInput(voice.FreeRecordBuffer(1));
    if (g_sndCore.timer != -1) {
        // The timer is released before its callback is unlocked and before the kit shuts down, so
        // no tick can arrive in between.
        AIL_release_timer_handle(g_sndCore.timer);
        AIL_vmm_unlock(reinterpret_cast<const void*>(&Snd_TimerTick), 4096);
        g_sndCore.timer = -1;
    } else if (g_sndCore.ownTimer) {
        TimerDos_End();
        g_sndCore.ownTimer = false;
    }
    if (g_sndCore.voiceCanRun) {
        voice.DoneInput(0);
    }
    if (g_sndCore.kitStarted) {
        AIL_shutdown();
        // The kit took its voices with it.
        Snd_ForgetHandles();
        g_sndCore.driver = nullptr;
        g_sndCore.state = SndNothing;
        g_sndCore.kitStarted = false;
    }
    if (!g_sndCore.noSound && g_sndCore.state > SndNothing) {
        ClearAllSoundFX();
        WaitDoneAllSoundFX();
        Snd_FreePresets();
    }
    FreeMarks();
    g_sndCore.state = SndNothing;
    g_sndCore.settingsChanged = true;
}

void Snd_TestReset() {
    // Shuts down while the old globals still hold the driver and timer handles; the assignments
    // below would lose them.
    if (g_sndCore.kitStarted) {
        DoneSound();
    }
    Snd_BankTestReset();
    Snd_ChannelsTestReset();
    g_sndCore = SndCore{};
    g_sndConfig = SndConfig{};
    g_sndConfig.active = g_sndDefaultSettings;
    g_sndConfig.edited = g_sndDefaultSettings;
    g_sndCd = SndCd{};
    Snd_SetVoiceServices(nullptr);
}
