// The sound layer's voices: the effect channels and their queue, the cyclic (looping) records and
// the four background channels chosen by the sound environment; clearing, preparing and the
// per-frame service.
#pragma once
#include "platform/soundkit/soundkit.h"

#include <array>
#include <cstdint>

inline constexpr int SND_EFFECT_CHANNELS = 12;
inline constexpr int SND_EFFECT_RECORDS = 32;
inline constexpr int SND_QUEUE_ENTRIES = 128;
inline constexpr int SND_CYCLIC_MAX = 512;
inline constexpr int SND_BACKGROUND_CHANNELS = 4;

// Record flags.
enum SndRecordFlag : uint8_t {
    SndRecActive = 0x01,     // in use (queue entry occupied, loop active)
    SndRecPositional = 0x10, // placed by its position
    SndRecPrepared = 0x20,   // its kit voice is set up
};

// One one-shot effect, in the queue or on a channel.
struct FXVoice {
    int32_t preset; // index of the preset in use (after the environment variant was chosen)
    int32_t x;
    int32_t y;
    int32_t spare;
    int32_t flags;
    int32_t distance;
    int32_t angle;
    int32_t pan;
    int32_t delay;
    int32_t volume;
};

// One looping voice: a cyclic effect or a background channel.
struct CyclicFX {
    KitSample* sample;       // allocated at driver set-up, owned by the slot
    int32_t preset;          // preset index
    const int32_t* position; // the source's x, y (owned by the caller); null for a background
    uint8_t flags;
    int32_t distance;
    int32_t angle;
    int32_t pan;
    int32_t rate;
    int32_t volume;  // loudness target before the user's volume setting
    int32_t rankKey; // loudness that orders the cyclic effects
    int32_t id;      // the caller's handle, -1 after clearing
    int32_t lastX;
    int32_t lastY;
    int32_t pitchFactor;
    uint32_t lastClock;
    int32_t smoothPan;    // pan x 512
    int32_t smoothVolume; // kit volume x 512
};

struct SndChannels {
    std::array<KitSample*, SND_EFFECT_CHANNELS> effectSample{};
    std::array<FXVoice, SND_EFFECT_RECORDS> effect{};
    std::array<FXVoice, SND_QUEUE_ENTRIES> queue{};
    std::array<CyclicFX, SND_CYCLIC_MAX> cyclic{};
    std::array<int32_t, SND_CYCLIC_MAX> order{};
    int32_t cyclicCount = 0;
    int32_t idCounter = 0;
    std::array<CyclicFX, SND_BACKGROUND_CHANNELS> background{};
    int32_t environment = 0;
    int32_t environmentMask = 1;
    int32_t fadeState = 0;
    int32_t fadeLevel = 0;
    int32_t fadeTarget = 0;
    // Advanced by the kit timer's tick, about 36.4 a second.
    uint32_t soundClock = 0;
};
SndChannels& Snd_Channels();

// A looping sound that follows the caller's x, y pair (16.16) until deleted: its id, or -1.
int32_t AddCyclicSoundFX(int32_t preset, const int32_t* position);
// Stops and forgets a looping sound; -1 is ignored, an unknown id is fatal.
void DelCyclicSoundFX(int32_t id);
// The listener: places every sound anew, starts due effects, ranks the looping sounds.
void SetEarsPosition(int32_t x, int32_t y, int32_t z, int32_t heading);
void ClearAllSoundFX();
// Waits until no game sample plays, at most 5 s.
void WaitDoneAllSoundFX();
// A background channel's preset by name (null, empty or "none": the channel stays inactive), and
// the sound environment 0..3. (The game's SetBackgroundFX and SetEnvironmentFX are the DOS program's
// forms over them.)
void Snd_SetBackgroundFX(int channel, const char* name, int32_t position);
void Snd_SetEnvironmentFX(int environment);
// Every frame: the CD service and the driver watchdog.
void RefreshSoundSources();

void Snd_ClearCyclicRecords();
void Snd_ClearEffects();
void Snd_PrepareCyclic(CyclicFX& record);
void Snd_SetCyclicRate(CyclicFX& record);
void Snd_SetBackgroundChannel(int channel, int32_t preset);
void Snd_UpdateChannel(CyclicFX& record, int32_t rank);
void Snd_SetFadeTarget(int32_t target);
// Every menu frame: the fade level heads for the menus' dim level.
void Snd_DimForMenu();
// Sort order of the cyclic records: true when a is louder (ranks before b).
bool Snd_CompareLoudness(int32_t a, int32_t b);
// Places, pitch-shifts and ranks the cyclic records, then sorts the order array loudest first.
void Snd_UpdateCyclic();
// Stops the voices of every cyclic record and background channel (they stay as they are).
void Snd_StopLoops();
