// The player's sound settings: their lines in the settings file, the two sound screens' item
// providers, and bringing them into force through the sound-effects library.
#pragma once
#include "common/menuitem.h"

#include <cstdint>

// The Windows builds' sound settings carry the build's name: the DOS builds have settings of their
// own (dos/sndsettings.h), and the tools link both families.
struct WinSoundSettings {
    int32_t samplingRate = 22050; // 11025, 22050 or 44100
    int32_t bitsPerSample = 16;   // stored and written only
    int32_t masterVolume = 15;    // 0..15
    int32_t fxVolume = 15;        // 0..15
    int32_t cdVolume = 15;        // 0..15
    int32_t natureVolume = 15;    // 0..15
    int32_t useStereo = 1;        // stored and written only
    int32_t cdMusic = 1;          // 0/1: music from the CD
    int32_t continuousFX = 1;     // 0/1
    int32_t nature = 1;           // 0/1
    int32_t swapChannels = 0;     // 0/1
    int32_t phoneMode = 0;        // 0 off, 2 on
    int32_t phoneEmitters = 1;    // stored and written only
    int32_t s3dMode = 0;          // 0 none, 1 software, 2 accelerated
    int32_t speakerType = 0;      // 0 default, 1 speakers, 2 headphones, 3 quad, 4 surround
    int32_t speakerGeometry = 2;  // 0 default, 1 min, 2 narrow, 3 wide, 4 max; stored and written only
    int32_t flags = 0;            // bit 0 reverberation, bit 1 all sounds in 3D
};
static_assert(sizeof(WinSoundSettings) == 17 * sizeof(int32_t), "17 settings");

inline constexpr int32_t SND_REVERB = 1;
inline constexpr int32_t SND_ALL3D = 2;

// The settings in force, the ones last brought into the library, the ones read from the file.
extern WinSoundSettings SndInForce;
extern WinSoundSettings SndApplied;
extern WinSoundSettings SndFromFile;
// The library's 3D capability (0 none, 1 software, 2 accelerated), learnt when settings are applied.
extern int Snd3DCapability;
// All three copies to the defaults, no volumes from a file, no capability (start-up, tests).
void Sound_ResetSettings();

// A line of the file's sound section; unknown keys are ignored.
void Sound_SetParam(const char* key, const char* value);
void Sound_GetParamStart();
// The next key and its value text; false after the last.
bool Sound_GetNextParam(const char** key, const char** value);
// The name tables; null past their end.
const char* GetParamName(int i);
const char* GetStr_S3DMode(int i);
const char* GetStr_SpeakerType(int i);
const char* GetStr_SpeakerGeometry(int i);

// The item providers of the volumes screen (0) and the sound card screen (1).
const MenuItemProvider* Sound_GetMenu(int which);

// Brings the settings in force into the library (the hardware is reset when forced, or when the
// rate or the 3D mode changed); nothing while the sound is off. 1.
int SetSound(int force);
// A player's file was read: its settings come into force, the sound on or off (SetSound(1)), and
// the file copy returns to the defaults.
void Snd_ApplyFileSettings();
// Whether music from the CD is switched on.
int Sound_CDMusicOn();
