// The DOS sound settings: the active copy and the menus' edited copy, applying settings with a
// restart when the output changes (and rolling back when it fails), the master volume table, the
// status word, and the accessors of the sound setup menus.
#include "dos/sndsettings.h"

#include "base/error.h"
#include "dos/sndcd.h"
#include "dos/sndchan.h"
#include "dos/snddriver.h"
#include "dos/sndint.h"
#include "dos/sndvoice.h"

#include <algorithm>
#include <array>

// Keeps two copies of the sound settings and decides when a difference between them costs a
// restart of the output. The menu accessors change the edited copy, and those whose effect needs
// no restart write the active copy too. RefreshPending marks the differences still waiting, and
// Snd_GetStatus reports them unless an error is recorded. Leaving the menu hands the edited copy
// to Snd_InitSound, where TakeFields merges it into the active one and Snd_Reinit runs if the
// output is affected. Driver, mode list and CD drive are shared through g_sndCore and g_sndCd.
const SoundSettings g_sndDefaultSettings = {
    .samplingRate = 22050,
    .bitsPerSample = 16,
    .volumeMaster = 15,
    .volumeFX = 15,
    .volumeCD = -1,
    .volumeNature = 8,
    .useStereo = 1,
    .redbook = 1,
    .continuousFX = 1,
    .nature = 1,
    .reverseStereo = 0,
    .phoneMode = 0,
    .phoneNEmit = 1,
};

// Both copies start equal, so no change is pending before a menu or a configuration touches them.
SndConfig g_sndConfig = {.active = g_sndDefaultSettings, .edited = g_sndDefaultSettings};

namespace {

constexpr int kVolumeSteps = 16;
// Eight per step above silence: step 1 is 16, step 14 is 120. Step 15 would come to 128 and is
// held at the kit's 127.
constexpr std::array<int32_t, kVolumeSteps> kMasterTable = {0,  16, 24, 32, 40,  48,  56,  64,
                                                            72, 80, 88, 96, 104, 112, 120, 127};

const char* ErrorText(int code) {
    switch (code) {
    case 1:
        return "sound driver internal error";
    case 2:
    case 3:
        return "sound hardware error";
    case 4:
        return "not enough memory for sounds";
    case 5:
        return "file io failure during reading sound bank";
    case 6:
        return "missing sound bank file";
    case 7:
        return "invalid hardware format";
    case 8:
        return "invalid sampling rate";
    default:
        return "unknown sound driver error";
    }
}

// The limits lie about halfway between the supported rates: 16000 gives 11025, 32000 gives 22050
// and 48000 gives 44100.
int32_t MapRate(int32_t rate) {
    if (rate <= 16536) {
        return 11025;
    }
    return rate <= 33074 ? 22050 : 44100;
}

// A negative "not set" would become 1 here, so callers test for it first.
int32_t Flag(int32_t v) {
    return v != 0 ? 1 : 0;
}

// A volume step of the settings: 0..15 (a larger one from a configuration file is full).
int32_t Step(int32_t v) {
    // Only the upper end is limited; callers pass nothing below 0.
    return std::min(v, kVolumeSteps - 1);
}

// Takes the fields that are set into the active copy (and the menus' copy); true when the output
// must be restarted for them.
bool TakeFields(const SoundSettings& in) {
    SoundSettings& a = g_sndConfig.active;
    SoundSettings& e = g_sndConfig.edited;
    bool change = false;
    if (in.phoneMode >= 0 && in.phoneMode != a.phoneMode) {
        a.phoneMode = e.phoneMode = in.phoneMode;
        change = true;
    }
    // Zero counts as not set here, unlike in the flags and volumes, and a new count asks for no
    // restart.
    if (in.phoneNEmit > 0) {
        a.phoneNEmit = e.phoneNEmit = in.phoneNEmit;
    }
    // The mapped rate is compared, so asking for 22000 while 22050 is active changes nothing.
    // Rate, bits and stereo go to the active copy alone; the edited ones follow the mode list
    // through Snd_StepMode.
    if (in.samplingRate > 0 && MapRate(in.samplingRate) != a.samplingRate) {
        a.samplingRate = MapRate(in.samplingRate);
        change = true;
    }
    // Any positive value other than 16 counts as 8 bits.
    if (in.bitsPerSample > 0 && (in.bitsPerSample == 16 ? 16 : 8) != a.bitsPerSample) {
        a.bitsPerSample = in.bitsPerSample == 16 ? 16 : 8;
        change = true;
    }
    if (in.useStereo >= 0 && Flag(in.useStereo) != a.useStereo) {
        a.useStereo = Flag(in.useStereo);
        change = true;
    }
    if (in.continuousFX >= 0 && Flag(in.continuousFX) != a.continuousFX) {
        a.continuousFX = e.continuousFX = Flag(in.continuousFX);
        change = true;
    }
    if (in.nature >= 0) {
        a.nature = e.nature = Flag(in.nature);
    }
    if (in.volumeMaster >= 0) {
        a.volumeMaster = e.volumeMaster = Step(in.volumeMaster);
    }
    if (in.volumeCD >= 0) {
        a.volumeCD = e.volumeCD = Step(in.volumeCD);
    }
    if (in.redbook >= 0) {
        a.redbook = e.redbook = Flag(in.redbook);
    }
    if (in.volumeFX >= 0) {
        a.volumeFX = e.volumeFX = Step(in.volumeFX);
    }
    if (in.volumeNature >= 0) {
        a.volumeNature = e.volumeNature = Step(in.volumeNature);
    }
    if (in.reverseStereo >= 0) {
        a.reverseStereo = e.reverseStereo = Flag(in.reverseStereo);
    }
    return change;
}

// Recomputes only the mask bits named in bits and keeps the others. Stepping the output mode
// therefore leaves a waiting loops change alone, and going back to the active value clears a bit
// again.
void RefreshPending(int bits) {
    const SoundSettings& a = g_sndConfig.active;
    const SoundSettings& e = g_sndConfig.edited;
    auto set = [&](int bit, bool differs) {
        if (bits & bit) {
            g_sndConfig.pending = differs ? (g_sndConfig.pending | bit) : (g_sndConfig.pending & ~bit);
        }
    };
    set(SndPendingLoops, e.continuousFX != a.continuousFX);
    set(SndPendingRate, e.samplingRate != a.samplingRate);
    set(SndPendingBits, e.bitsPerSample != a.bitsPerSample);
    set(SndPendingStereo, e.useStereo != a.useStereo);
}

// Null for an index outside the list or an entry not filled in, which the mode getters turn into
// 0.
const SndOutputMode* CurrentMode() {
    if (g_sndCore.modeIndex < 0 || g_sndCore.modeIndex >= SND_LISTED_MODES) {
        return nullptr;
    }
    return g_sndCore.modes[size_t(g_sndCore.modeIndex)];
}

// Steps from the active value and makes both copies agree, so a volume never waits as a pending
// change.
int StepVolume(int32_t* active, int32_t* edited, int delta) {
    *active = std::clamp(*active + delta, 0, kVolumeSteps - 1);
    *edited = *active;
    return *active;
}

} // namespace

int Snd_InitSound(int noSoundFlag, const SoundSettings* settings) {
    if (noSoundFlag != -1) {
        g_sndCore.noSound = noSoundFlag != 0;
    }
    Snd_KitStart();
    // Taken before TakeFields overwrites the active copy, so that a failed restart can put it
    // back.
    const SoundSettings saved = g_sndConfig.active;
    // Must be read before the restart: it decides whether voice input is started again on the new
    // driver.
    const bool voiceWasOn = Snd_Voice().Status() != 0;
    bool change = settings && TakeFields(*settings);
    // With sound off the settings are only kept: nothing plays that could take them.
    if (g_sndCore.noSound) {
        return 1;
    }
    // A restart can also be owed from elsewhere through settingsChanged, even when settings is
    // null or brings nothing new. Without either reason only the master volume is passed on.
    if (!change && !g_sndCore.settingsChanged) {
        Snd_SetMasterVolume();
        return 1;
    }
    // The CD is closed around the restart and resumed on both ways out, success or failure.
    Snd_CloseCD();
    if (!Snd_Reinit()) {
        g_sndConfig.active = saved;
        Snd_ResumeCD();
        return 0;
    }
    g_sndCore.settingsChanged = false;
    SoundSettings& a = g_sndConfig.active;
    // full duplex is known only of an installed driver: without one the mode stays as given
    if (a.phoneMode == 2 && g_sndCore.driver && !g_sndCore.fullDuplexExists) {
        a.phoneMode = g_sndConfig.edited.phoneMode = 1;
    }
    if (voiceWasOn && a.phoneMode > 0) {
        Snd_Voice().InitInput(g_sndCore.driver);
    }
    Snd_ResumeCD();
    return 1;
}

int Snd_SoundAvailable() {
    // Pending changes do not count here; only a recorded error or switched-off sound makes it 0.
    return g_sndCore.noSound || g_sndConfig.status != 0 ? 0 : 1;
}

void Snd_GetSettings(SoundSettings* out) {
    if (out) {
        *out = g_sndConfig.active;
    }
}

const SoundSettings& Snd_Edited() {
    return g_sndConfig.edited;
}

const SoundSettings& Snd_Active() {
    return g_sndConfig.active;
}

void Snd_SetError(int code, int fatal) {
    if (fatal) {
        ERROR("SoundFX: %s", ErrorText(code));
    }
    // The first error stays until Snd_ResetStatus, so later ones cannot hide the cause. Code 1 has
    // a text for the fatal report but leaves the status alone.
    if (g_sndConfig.status != 0 || code < 2 || code > 8) {
        return;
    }
    if (code == 4) {
        g_sndConfig.status = SndStatusMemory;
    } else if (code == 5 || code == 6) {
        g_sndConfig.status = SndStatusBank;
    } else {
        g_sndConfig.status = SndStatusHardware;
    }
}

void Snd_SetMasterVolume() {
    const int32_t step = g_sndConfig.active.volumeMaster;
    if (!g_sndCore.driver || step < 0) {
        return;
    }
    const int32_t volume = kMasterTable[size_t(std::min(step, kVolumeSteps - 1))];
    AIL_set_digital_master_volume(g_sndCore.driver, volume);
    AIL_set_digital_master_volume(g_sndCore.driver, volume);
}

int Snd_GetStatus() {
    // A recorded error takes precedence over waiting changes.
    if (g_sndConfig.status == 0 && g_sndConfig.pending != 0) {
        return SndStatusPending;
    }
    return g_sndConfig.status;
}

void Snd_ResetStatus() {
    g_sndConfig.status = 0;
    g_sndConfig.pending = 0;
}

void Snd_BeforeExitMenu() {
    // A copy is passed because TakeFields writes into the edited settings while it reads its
    // argument.
    const SoundSettings edited = g_sndConfig.edited;
    Snd_InitSound(-1, &edited);
    g_sndConfig.pending = 0;
}

int Snd_GetModeIndex() {
    return g_sndCore.modeIndex;
}

int Snd_GetModeCount() {
    return g_sndCore.modeCount;
}

int Snd_StepMode(int delta) {
    const int count = g_sndCore.modeCount;
    if (count <= 0) {
        g_sndCore.modeIndex = 0;
        return 0;
    }
    // A step past either end stops there; the edited output is always the entry shown.
    g_sndCore.modeIndex = std::clamp(g_sndCore.modeIndex + delta, 0, count - 1);
    // Relies on the first modeCount entries being filled, since the entry is used without a test.
    const SndOutputMode* m = CurrentMode();
    SoundSettings& e = g_sndConfig.edited;
    e.samplingRate = m->rate;
    e.bitsPerSample = m->bits;
    e.useStereo = m->stereo;
    RefreshPending(SndPendingRate | SndPendingBits | SndPendingStereo);
    return g_sndCore.modeIndex;
}

int Snd_GetModeRateKHz() {
    const SndOutputMode* m = CurrentMode();
    // The division comes first and yields 1, 2 or 4, so 11025, 22050 and 44100 show as 11, 22 and
    // 44.
    return m ? m->rate / 11025 * 11 : 0;
}

int Snd_GetModeBits() {
    const SndOutputMode* m = CurrentMode();
    return m ? m->bits : 0;
}

int Snd_GetModeStereo() {
    const SndOutputMode* m = CurrentMode();
    return m ? m->stereo : 0;
}

int Snd_GetMasterVolume() {
    return g_sndConfig.active.volumeMaster;
}

int Snd_StepMasterVolume(int delta) {
    SoundSettings& a = g_sndConfig.active;
    const int wanted = a.volumeMaster + delta;
    const int v = std::clamp(wanted, 0, kVolumeSteps - 1);
    // A step against either end leaves the kit alone: at 15 with +1, wanted is 16 but v stays 15.
    if (v == wanted && g_sndCore.driver) {
        AIL_set_digital_master_volume(g_sndCore.driver, kMasterTable[size_t(v)]);
    }
    a.volumeMaster = g_sndConfig.edited.volumeMaster = v;
    return v;
}

int Snd_GetCDVolume() {
    return (g_sndConfig.caps & SND_CAP_CD_VOLUME) ? g_sndConfig.active.volumeCD : 0;
}

int Snd_StepCDVolume(int delta) {
    if (!(g_sndConfig.caps & SND_CAP_CD_VOLUME)) {
        return 0;
    }
    // From the unset -1, one step up gives 0.
    int v = StepVolume(&g_sndConfig.active.volumeCD, &g_sndConfig.edited.volumeCD, delta);
    if (g_sndCd.drive) {
        // The drive gets 8 per step without the master table's offset: step 1 is 8, step 14 is
        // 112. Full is set to 127, as 15 * 8 would reach only 120.
        AIL_redbook_set_volume(g_sndCd.drive, uint32_t(v == kVolumeSteps - 1 ? 127 : v * 8));
    }
    return v;
}

int Snd_GetEffectsVolume() {
    return g_sndConfig.active.volumeFX;
}

int Snd_StepEffectsVolume(int delta) {
    return StepVolume(&g_sndConfig.active.volumeFX, &g_sndConfig.edited.volumeFX, delta);
}

int Snd_GetNatureVolume() {
    return g_sndConfig.active.volumeNature;
}

int Snd_StepNatureVolume(int delta) {
    return StepVolume(&g_sndConfig.active.volumeNature, &g_sndConfig.edited.volumeNature, delta);
}

int Snd_GetRedbook() {
    return g_sndConfig.edited.redbook;
}

int Snd_ToggleRedbook() {
    // Changes the edited copy only; the active one follows when the menu is left, without a
    // restart or a pending bit.
    g_sndConfig.edited.redbook = g_sndConfig.edited.redbook ? 0 : 1;
    return g_sndConfig.edited.redbook;
}

int Snd_GetContinuousFX() {
    return g_sndConfig.edited.continuousFX;
}

int Snd_ToggleContinuousFX() {
    g_sndConfig.edited.continuousFX = g_sndConfig.edited.continuousFX ? 0 : 1;
    // Toggling twice returns to the active value and clears the pending bit.
    RefreshPending(SndPendingLoops);
    return g_sndConfig.edited.continuousFX;
}

int Snd_GetNature() {
    return g_sndConfig.edited.nature;
}

int Snd_ToggleNature() {
    g_sndConfig.edited.nature = g_sndConfig.edited.nature ? 0 : 1;
    // The flag is flipped first because this call passes only the current environment, not the new
    // setting.
    Snd_SetEnvironmentFX(Snd_Channels().environment);
    return g_sndConfig.edited.nature;
}

int Snd_GetReverseStereo() {
    return g_sndConfig.active.reverseStereo;
}

int Snd_ToggleReverseStereo() {
    int v = g_sndConfig.active.reverseStereo ? 0 : 1;
    // Snd_PanOfAngle reads the edited flag, so the next pan computed is already mirrored and no
    // restart is needed.
    g_sndConfig.active.reverseStereo = g_sndConfig.edited.reverseStereo = v;
    return v;
}

int Snd_GetPhoneMode() {
    // Without the recording file the answer is -1, whatever mode is stored.
    if (!g_sndCore.recFileExists) {
        return -1;
    }
    int mode = g_sndConfig.edited.phoneMode;
    // Full duplex is shown as half duplex when the driver records but cannot do both at once; the
    // stored mode stays 2.
    if (mode == 2 && g_sndCore.driverRecords && !g_sndCore.fullDuplexExists) {
        return 1;
    }
    return mode;
}

void Snd_SetPhoneMode(int mode) {
    // With both copies equal, leaving the menu sees no phone mode change and does not restart for
    // it.
    g_sndConfig.active.phoneMode = g_sndConfig.edited.phoneMode = mode;
}

int Snd_GetPhoneEmitters() {
    return g_sndConfig.active.phoneNEmit;
}

void Snd_SetPhoneEmitters(int emitters) {
    g_sndConfig.active.phoneNEmit = g_sndConfig.edited.phoneNEmit = emitters;
}

uint32_t Snd_GetCaps() {
    return g_sndConfig.caps;
}

int Snd_PhoneSimplexMode() {
    // Only mode 1 sets the half-duplex flag; off and full duplex both clear it.
    int half = g_sndConfig.active.phoneMode == 1 ? 1 : 0;
    Snd_Voice().SetHalfDuplex(half);
    return half;
}
