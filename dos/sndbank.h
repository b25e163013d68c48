// The DOS sound banks (SOUND\snd<bits>x<rate>.bnk): their presets, found by name, and the samples
// that the coming mission or screen marked, loaded into memory for the sound kit.
#pragma once
#include <cstdint>

// Bank file layout: a 160-byte header (preset count at 32, sample count at 36), the 38-byte preset
// records, the 64-byte sample records (the sample base), then each sample's data, loop-block table
// and loop-order table at the sample base plus its data offset.
inline constexpr uint32_t SND_BANK_HEADER = 160;
inline constexpr uint32_t SND_BANK_PRESETS_AT = 32;
inline constexpr uint32_t SND_BANK_SAMPLES_AT = 36;
inline constexpr uint32_t SND_PRESET_BYTES = 38;
inline constexpr uint32_t SND_SAMPLE_BYTES = 64;
// The open mode the bank is read with (binary).
inline constexpr int SND_BANK_OPEN_MODE = 0x200;

// Preset flags.
enum SndPresetFlag : uint16_t {
    SndPresetOneShot = 0x0001,  // marked by LoadSoundByName
    SndPresetLoop = 0x0002,     // marked by LoadCyclicSoundFX
    SndPresetDelay = 0x0004,    // start delayed by distance
    SndPresetDoppler = 0x0008,  // pitch shifted by approach
    SndPresetLoaded = 0x0080,   // its sample is in memory
    SndPresetEnvMask = 0x0F00,  // environments of this variant (0: any)
    SndPresetFileMask = 0x0F0C, // the bits a bank's own flags may carry
};

// A preset in memory (record number = preset index).
struct SoundPreset {
    char name[16];      // terminated; compared without regard to case on 15 characters
    uint16_t sample;    // index into the sample table
    uint16_t flags;     // SndPresetFlag bits
    uint16_t priority;  // for the effect queue
    uint16_t instances; // one-shot instances at once
    uint16_t volume;    // 0..127
    uint16_t pitch;     // playback rate = sample rate x pitch / 1024
    uint16_t speed;     // 0 none, else divisor of the own-motion pitch shift
    uint16_t next;      // next environment variant (0: none), rebuilt by LoadSound
};

// A sample record in memory; the addresses are null while its data is not loaded.
struct SoundSample {
    uint16_t wantedBy;       // load masks of the presets that need it
    uint16_t format;         // bit 0 16-bit (and signed), bit 1 stereo
    uint32_t rate;           // Hz
    uint32_t length;         // data bytes
    uint16_t loopBlockWords; // 32-bit words of the loop-block table (0: none)
    uint16_t loopOrderWords; // 32-bit words of the loop-order table (0: none)
    uint32_t dataOffset;     // from the sample base in the file
    const uint8_t* data;
    const uint8_t* loopBlock;
    const uint8_t* loopOrder;
};

// -1 while sound is off or no presets exist; else the first preset of that name, marked with the
// mask together with its environment variants. An unknown name is fatal.
int32_t LoadSound(const char* name, uint16_t mask);
int32_t LoadSoundByName(const char* name);
int32_t LoadCyclicSoundFX(const char* name);
// The first preset at or after index from with that name, -1 for none.
int32_t Snd_FindPreset(const char* name, int32_t from);

// "SOUND\snd2x2.bnk" before any driver, else the bank of the driver's output format.
const char* Snd_BankName();
// Reads the presets of the bank (fatal on a missing or damaged bank); false without memory.
bool Snd_ReadPresets();
void Snd_FreePresets();
// Loads the samples of the presets marked with the mask: 0 when loaded; 1 with nothing to load;
// 4 without memory, 5 when the sample table cannot be read. A damaged bank is fatal.
int Snd_LoadBank(uint16_t mask);
void Snd_FreeBank();

// Whether a preset table was read.
bool Snd_HavePresets();
// The preset table (null for an index outside it) and the sample table.
SoundPreset* Snd_Preset(int32_t index);
int32_t Snd_PresetCount();
const SoundSample* Snd_Sample(int32_t index);
int32_t Snd_SampleCount();
