// The DOS sound settings: the active and edited copies, applying them (with a restart when the
// output changes), the master volume steps, the status word, and the sound setup menus' accessors.
#pragma once
#include <cstdint>

// The 13 sound settings; -1 (rate and bits: 0 or less) means not set.
struct SoundSettings {
    int32_t samplingRate;  // "SamplingRate": 11025, 22050 or 44100
    int32_t bitsPerSample; // "BitsPerSample": 16 or 8
    int32_t volumeMaster;  // "VolumeMaster": step 0..15
    int32_t volumeFX;      // "VolumeFX": step 0..15
    int32_t volumeCD;      // "VolumeCD": step 0..15, -1 = the drive's volume at the first track
    int32_t volumeNature;  // "VolumeNature": step 0..15
    int32_t useStereo;     // "UseStereo"
    int32_t redbook;       // "Redbook": CD music
    int32_t continuousFX;  // "ContinuousFX": cyclic effects
    int32_t nature;        // "Nature": background channels
    int32_t reverseStereo; // "ReverseStereo"
    int32_t phoneMode;     // "PhoneMode": voice chat 0 off, 1 half duplex, 2 full duplex
    int32_t phoneNEmit;    // "PhoneNEmit": voice playback channels
};
static_assert(sizeof(SoundSettings) == 52);
extern const SoundSettings g_sndDefaultSettings;

// Status word values besides 0.
enum SndStatus : int {
    SndStatusHardware = 1,
    SndStatusMemory = 2,
    SndStatusBank = 3,
    SndStatusPending = 1000, // reported while changes wait to be applied
};
// Pending-change mask bits.
enum SndPending : int {
    SndPendingLoops = 1 << 1,
    SndPendingRate = 1 << 2,
    SndPendingBits = 1 << 3,
    SndPendingStereo = 1 << 4,
};
// Capability flag: the CD drive accepts volume changes.
inline constexpr uint32_t SND_CAP_CD_VOLUME = 1u << 1;

// Applies the settings whose fields are set; a flag other than -1 switches sound off (non-zero)
// or on (0). 1, or 0 when a needed restart failed (the settings before it come back). The Windows
// builds' InitSound (shell/core/sound.h) takes the flag alone.
int Snd_InitSound(int noSoundFlag, const SoundSettings* settings);
// 0 while sound is off or the status is not 0.
int Snd_SoundAvailable();
void Snd_GetSettings(SoundSettings* out);
// The copy the voices and the menus read.
const SoundSettings& Snd_Edited();
const SoundSettings& Snd_Active();

// Kit-layer codes 1..8 into the status word (only while it is 0); fatal: ends the program.
void Snd_SetError(int code, int fatal);
// The master volume step into the kit's master volume.
void Snd_SetMasterVolume();

// The sound setup menus.
int Snd_GetStatus();
void Snd_ResetStatus();
void Snd_BeforeExitMenu();
int Snd_GetModeIndex();
int Snd_GetModeCount();
int Snd_StepMode(int delta);
int Snd_GetModeRateKHz();
int Snd_GetModeBits();
int Snd_GetModeStereo();
int Snd_GetMasterVolume();
int Snd_StepMasterVolume(int delta);
int Snd_GetCDVolume();
int Snd_StepCDVolume(int delta);
int Snd_GetEffectsVolume();
int Snd_StepEffectsVolume(int delta);
int Snd_GetNatureVolume();
int Snd_StepNatureVolume(int delta);
int Snd_GetRedbook();
int Snd_ToggleRedbook();
int Snd_GetContinuousFX();
int Snd_ToggleContinuousFX();
int Snd_GetNature();
int Snd_ToggleNature();
int Snd_GetReverseStereo();
int Snd_ToggleReverseStereo();
int Snd_GetPhoneMode();
void Snd_SetPhoneMode(int mode);
int Snd_GetPhoneEmitters();
void Snd_SetPhoneEmitters(int emitters);
uint32_t Snd_GetCaps();
int Snd_PhoneSimplexMode();
