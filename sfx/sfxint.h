// Library-wide state shared by the modules of the sound library: the driver state, locks,
// handlers, options, special effects and the playback format.
#pragma once
#include "platform/dsound/dsound.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Driver states.
inline constexpr int32_t DS_OFF = 0;
inline constexpr int32_t DS_PAUSED = 1;
inline constexpr int32_t DS_STARTED = 2;
inline constexpr int32_t DS_READY = 3;
inline constexpr int32_t DS_SOUNDING = 4;

extern std::atomic<int32_t> DriverState;

// The sound lock guards requests, voices, looping objects and global loops; the emitter lock
// guards the presets' emitter lists. Both live from library load to unload, so a timer call
// never takes a destroyed lock. Where both are held the sound lock comes first.
std::recursive_mutex& Sfx_SoundLock();
std::recursive_mutex& Sfx_EmitterLock();

// Reports through the game's handlers; a null handler is stored and simply not called.
void Sfx_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Sfx_Message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Paths are composed in fixed buffers of this size; longer compositions fail.
inline constexpr size_t SFX_PATH_MAX = 256;
// Joins up to three texts into out; false (and out empty) when they do not fit.
bool Sfx_JoinPath(char (&out)[SFX_PATH_MAX], const char* a, const char* b, const char* c);
const char* Sfx_BankDir();
// The sound archive that is there but could not be mounted, by the path it was looked for at; ""
// when it was mounted or is missing.
const char* Sfx_UnreadableArchive();

// The format samples are converted to.
extern WAVEFORMATEX PlaybackFormat;

// Options 1 to 5. The game thread sets them while the timer threads read them.
struct SfxOptions {
    std::atomic<bool> want3D{false};
    std::atomic<bool> wantHardware{false};
    std::atomic<int32_t> reverseStereo{0};
    std::atomic<int32_t> speaker{0};
    std::atomic<int32_t> headRelative3D{0};
    std::atomic<int32_t> option5{0};
};
extern SfxOptions Options;
// Back to the values at load.
void Sfx_ResetOptions();

// Special effects.
struct SfxEffects {
    float waterLevel = -1000.0f;
    uint32_t audibleClass = 0xFFFFFFFF;
    uint32_t sampleLoadMask = 0xFFFFFFFF;
    int32_t effect5 = 0;
    int32_t effect6 = 0;
    bool objectsOn = true;
    bool loopsOn = true;
};
extern SfxEffects Effects;

// Attenuations in decibels of looping objects (line 128) and global loops (line 129).
extern float ObjectAttenuation;
extern float GlobalLoopAttenuation;

// Hooks of the emitter, voice, loop and stream modules used by the driver sequences.
void Snd_StaticStart();
void Snd_StaticEnd();
void Snd_ClearVoicesAndRequests();
void Snd_DeleteAllObjects();
void Snd_ClearGlobalLoops();
bool Snd_AnyObject();
bool Snd_AnyObjectHoldsEmitter();
bool Snd_AnyIdleEmitter();
void Snd_StopObjects();
void Snd_StopGlobalLoops();
void Stream_Delete();
// The 40 ms update and the 100 ms schedule; both return at once unless sounds are on.
void Snd_Update();
void Snd_Schedule();
// The same work, done even while the timers are held for a test.
void Snd_UpdateNow();
void Snd_ScheduleNow();
// The listener's height (library units), for the under-water class.
float Snd_ListenerHeight();
