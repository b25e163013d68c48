// The life of the DOS sound layer: the sound kit and its game-tick timer, the digital driver for
// the settings' output format (a recording driver when voice chat is wanted), the output modes it
// offers, loading before and after a mission or screen, restarts and the full-duplex watchdog.
#pragma once
#include "platform/soundkit/soundkit.h"

#include <cstdint>

// Sound state.
enum SndState : int {
    SndNothing = 0,       // nothing set up
    SndDriver = 1,        // driver installed
    SndPresets = 2,       // presets read
    SndSamplesLoaded = 3, // marked samples loaded
};

// An output mode: rate, bits and stereo.
struct SndOutputMode {
    int32_t rate;
    int32_t bits;
    int32_t stereo;
};
inline constexpr int SND_OUTPUT_MODES = 12;
inline constexpr int SND_LISTED_MODES = 6;
extern const SndOutputMode g_sndModeTable[SND_OUTPUT_MODES];

// Before a mission or screen is loaded; keepVoice: voice chat is to run in it.
void InitLoadSounds(int keepVoice);
// After loading: loads the marked samples and starts what runs.
void DoneLoadSounds();
// At game unloading: stops every voice, waits, frees the samples.
void FreeSound();
// At program end.
void DoneSound();

// The first start of the kit (by the first settings applied): DIG.INI checked, the game-tick timer.
void Snd_KitStart();
// Installs the digital driver for the current settings: 0; 1 without DIG.INI; 2 without a driver.
int Snd_InitDigDriver();
// Full restart keeping marks, cyclic effects and background channels: 1, or 0 when it failed.
int Snd_Reinit();
// Starts (on) or stops voice input.
void Snd_InitVirOvude(int on);
// The first effect channel's voice and the output rate, or null before a driver exists.
KitSample* Snd_GetEffectVoice(int32_t* outRate);
// The watchdog of a driver that records while it plays (every frame): restarts it when its
// recording has stalled; one that is not recording is left alone.
void Snd_Watchdog();
// The game tick counter: the kit timer's, or the DOS timer's when the kit gave none.
uint32_t Snd_GameTicks();

// Output formats: 0 when the driver plays the format code at that rate; 7 for a format code above
// 15 or not offered, 8 for a rate outside its range. Recording capability 0 none, 1 half, 2 full.
int Snd_CheckFormat(int code, int32_t rate);
int Snd_DuplexOfFormat(int code);
int Snd_FormatCode(int32_t bits, int32_t stereo);
