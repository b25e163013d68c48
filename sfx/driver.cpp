// The driver: its state machine, start-up, reset, pause, resume and shut-down, the two timers,
// the handlers, paths, options and special effects, and the library's load and unload.
#include "base/sfs.h"
#include "common/text.h"
#include "platform/win32/mmtimer.h"
#include "platform/win32/msgbox.h"
#include "sfx/preset.h"
#include "sfx/sfx.h"
#include "sfx/sfxdevice.h"
#include "sfx/sfxint.h"
#include "sfx/sfxtest.h"
#include "sfx/wave.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Defined before the library object below so that they outlive it at unload.
namespace {
std::recursive_mutex g_soundLock;
std::recursive_mutex g_emitterLock;
} // namespace

std::atomic<int32_t> DriverState{DS_OFF};
WAVEFORMATEX PlaybackFormat{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
SfxOptions Options;
SfxEffects Effects;
float ObjectAttenuation = 0.0f;
float GlobalLoopAttenuation = 0.0f;

namespace {

constexpr UINT kMbIconStop = 0x10;
constexpr char kArchiveName[] = "KUV2W.SFS";

void DefaultError(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    MessageBoxA(nullptr, text, "ERROR", kMbIconStop);
}

void DefaultMessage(const char*, ...) {}

std::atomic<SfxHandler> g_error{DefaultError};
std::atomic<SfxHandler> g_message{DefaultMessage};
int32_t g_pausedState = DS_OFF;
char g_bankDir[SFX_PATH_MAX] = "";
char g_mounted[SFX_PATH_MAX] = "";
// The sound archive that stands where it was looked for but could not be mounted (damaged, or no
// plain file); empty when the archive was mounted or is simply not there.
char g_unreadable[SFX_PATH_MAX] = "";
UINT g_updateTimer = 0;
UINT g_scheduleTimer = 0;
bool g_failTimers = false;

void Forward(std::atomic<SfxHandler>& slot, const char* format, va_list args) {
    SfxHandler h = slot.load();
    if (!h) {
        return;
    }
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    h("%s", text); // formatted here: names inside the text are never read as formats
}

// Mounts the sound archive at path: true when it is mounted. One that is there but cannot be read
// is kept as the unreadable archive, which the reports of the presets it lacks then name.
bool MountArchive(const char* path) {
    if (SFS_Mount(path, 0) == 0) {
        StrCopyN(g_mounted, path, sizeof g_mounted);
        g_unreadable[0] = 0;
        return true;
    }
    g_mounted[0] = 0;
    StrCopyN(g_unreadable, SFS_Error() == ENOENT ? "" : path, sizeof g_unreadable);
    return false;
}

void UpdateProc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    Snd_Update();
}
void ScheduleProc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    Snd_Schedule();
}

// Synchronous: once the kills return no timer procedure runs. The sound lock is not held here,
// or a procedure waiting for it would never let the kill finish.
void StopTimers() {
    UINT update = g_updateTimer, schedule = g_scheduleTimer;
    g_updateTimer = 0;
    g_scheduleTimer = 0;
    if (update) {
        timeKillEvent(update);
    }
    if (schedule) {
        timeKillEvent(schedule);
    }
    int32_t sounding = DS_SOUNDING;
    DriverState.compare_exchange_strong(sounding, DS_READY);
}

void FreeAllEmitters() {
    for (TPreset* p = PresetList; p; p = p->next) {
        p->FreeEmitters();
    }
}

void FatalTearDown() {
    StopTimers();
    Snd_DeleteAllObjects();
    Snd_ClearGlobalLoops();
    for (TPreset* p = PresetList; p; p = p->next) {
        p->FreeEmitters();
        p->FreeSamples();
    }
    Snd_ClearVoicesAndRequests();
    Stream_Delete();
    Dev_CloseMixer();
    Dev_ReleaseListener();
    Dev_UnloadDirectSound();
    SFS_End();
    g_mounted[0] = 0;
    DriverState = DS_OFF;
}

bool StartTimers() {
    if (!g_scheduleTimer && !g_failTimers) {
        g_scheduleTimer = timeSetEvent(100, 20, ScheduleProc, 0, TIME_PERIODIC);
    }
    if (!g_updateTimer && !g_failTimers) {
        g_updateTimer = timeSetEvent(40, 20, UpdateProc, 0, TIME_PERIODIC);
    }
    if (!g_scheduleTimer || !g_updateTimer) {
        FatalTearDown();
        Sfx_Error("Sound fatal: Cannot set timer");
        return false;
    }
    DriverState = DS_SOUNDING;
    return true;
}

void ReportPresetsWithEmitters() {
    for (TPreset* p = PresetList; p; p = p->next) {
        bool any;
        {
            std::lock_guard<std::recursive_mutex> hold(g_emitterLock);
            any = p->emitters != nullptr;
        }
        if (any) {
            Sfx_Error("Preset list must be NULL %s", p->name ? p->name->c_str() : "");
        }
    }
}

bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec && a.nAvgBytesPerSec == b.nAvgBytesPerSec &&
           a.nBlockAlign == b.nBlockAlign && a.wBitsPerSample == b.wBitsPerSample;
}

// Lowers the format to what the primary buffer offers.
void FitFormat(WAVEFORMATEX& f) {
    DWORD caps = Dev_PrimaryCapsFlags();
    if (Dev_DirectSound() && caps != 0) {
        f.wBitsPerSample = (caps & DSCAPS_PRIMARY16BIT) ? 16 : 8;
        f.nChannels = (caps & DSCAPS_PRIMARYSTEREO) ? 2 : 1;
    }
    if (f.wFormatTag == WAVE_FORMAT_PCM) {
        f.nBlockAlign = WORD(f.nChannels * f.wBitsPerSample / 8);
        f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    }
}

void ReleaseHardware() {
    FreeAllEmitters();
    Stream_Delete();
    Dev_CloseMixer();
    Dev_ReleaseListener();
    Dev_ReleaseDevices();
}

// At exit the driver is shut down before any static object of the library or of the
// archive reader and output stand-in linked into it is destroyed: the handler is registered
// at the first start-up, after all of them were made, so it runs before their destructors.
void DetachAtExit() {
    if (DriverState != DS_OFF) {
        Sound_Shutdown();
    }
}

// Process attach and detach.
struct Library {
    Library() {
        Cache_Start(true);
        Snd_StaticStart();
    }
    ~Library() {
        if (DriverState != DS_OFF) {
            Sound_Shutdown();
        }
        Cache_Destroy();
        Snd_StaticEnd();
    }
};
Library g_library;

} // namespace

void Sfx_ResetOptions() {
    Options.want3D = false;
    Options.wantHardware = false;
    Options.reverseStereo = 0;
    Options.speaker = 0;
    Options.headRelative3D = 0;
    Options.option5 = 0;
}

std::recursive_mutex& Sfx_SoundLock() {
    return g_soundLock;
}
std::recursive_mutex& Sfx_EmitterLock() {
    return g_emitterLock;
}

void Sfx_Error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Forward(g_error, format, args);
    va_end(args);
}

void Sfx_Message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Forward(g_message, format, args);
    va_end(args);
}

bool Sfx_JoinPath(char (&out)[SFX_PATH_MAX], const char* a, const char* b, const char* c) {
    size_t la = std::strlen(a), lb = std::strlen(b), lc = std::strlen(c);
    if (la + lb + lc >= SFX_PATH_MAX) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, a, la);
    std::memcpy(out + la, b, lb);
    std::memcpy(out + la + lb, c, lc);
    out[la + lb + lc] = 0;
    return true;
}

const char* Sfx_BankDir() {
    return g_bankDir;
}

const char* Sfx_UnreadableArchive() {
    return g_unreadable;
}

void SfxTest_FailTimers(bool fail) {
    g_failTimers = fail;
}
bool SfxTest_TimersRunning() {
    return g_updateTimer != 0 && g_scheduleTimer != 0;
}
const char* SfxTest_MountedArchive() {
    return g_mounted;
}

extern "C" {

SFX_API void Sound_Startup(HWND window, DWORD) {
    if (DriverState != DS_OFF) {
        return;
    }
    static bool atExit = std::atexit(DetachAtExit) == 0;
    (void)atExit;
    SFS_Begin();
    if (!MountArchive(kArchiveName)) {
        Sfx_Message("Cannot open kuv2w.sfs");
    }
    StrCopyN(g_bankDir, "Sounds\\", sizeof g_bankDir);
    Snd_ClearVoicesAndRequests();
    if (!Dev_LoadDirectSound(window)) {
        Sfx_Error("Sound hardware cannot be initialized");
        SFS_End(); // nothing of a failed start stays open
        g_mounted[0] = 0;
        return;
    }
    DriverState = DS_STARTED;
}

SFX_API void Sound_Shutdown() {
    if (DriverState != DS_OFF) {
        FatalTearDown();
    }
}

SFX_API int32_t ResetSoundHardware(WAVEFORMATEX* format) {
    if (DriverState < DS_STARTED) {
        return 0;
    }
    WAVEFORMATEX f = format ? *format : PlaybackFormat;
    FitFormat(f);
    if (format) {
        *format = f;
    }
    bool changed = true;
    if (Dev_DirectSound()) {
        WAVEFORMATEX current{};
        changed = Dev_PrimaryFormat(&current) && !SameFormat(current, f);
        if (!changed && Options.want3D == Device.on3D && Options.wantHardware == Device.onHardware) {
            return 1;
        }
        StopTimers();
        ReleaseHardware();
    }
    PlaybackFormat = f;
    if (!Dev_HardwareSetup(f)) {
        DriverState = DS_STARTED;
        return 0;
    }
    if (changed) {
        Cache_ConvertAll(PlaybackFormat);
    }
    DriverState = DS_READY;
    ReportPresetsWithEmitters();
    if (Snd_AnyObjectHoldsEmitter()) {
        Sfx_Error("Emitter must be NULL");
        return 0;
    }
    return StartTimers() ? 1 : 0;
}

SFX_API int32_t Sounds_On() {
    // Samples are loaded and converted only while the timers are stopped: called while sounds
    // are on, the timers' fills would read sample data being freed and read again.
    StopTimers();
    for (TPreset* p = PresetList; p; p = p->next) {
        p->LoadSamples();
    }
    if (DriverState < DS_READY) {
        return 0;
    }
    Cache_Purge();
    if (Dev_DirectSound() && !Cache_ConvertAll(PlaybackFormat)) {
        FatalTearDown();
        return 0;
    }
    ReportPresetsWithEmitters();
    if (Snd_AnyObject()) {
        Sfx_Error("Objects list not empty");
    }
    if (Snd_AnyIdleEmitter()) {
        Sfx_Error("Invalid objects handling");
    }
    if (Snd_AnyObjectHoldsEmitter()) {
        Sfx_Error("Emitter must be NULL");
        return 0;
    }
    return StartTimers() ? 1 : 0;
}

SFX_API void Sounds_Off() {
    StopTimers();
    Snd_DeleteAllObjects();
    Snd_ClearGlobalLoops();
    for (TPreset* p = PresetList; p; p = p->next) {
        p->FreeEmitters();
        p->FreeSamples();
    }
    Snd_ClearVoicesAndRequests();
}

SFX_API void PauseSoundDriver() {
    if (DriverState <= DS_PAUSED) {
        return;
    }
    g_pausedState = DriverState;
    StopTimers();
    ReleaseHardware();
    DriverState = DS_PAUSED;
}

SFX_API int32_t ResumeSoundDriver() {
    if (DriverState != DS_PAUSED) {
        return 0;
    }
    if (!Dev_HardwareSetup(PlaybackFormat)) {
        return 0;
    }
    DriverState = DS_READY;
    if (g_pausedState != DS_SOUNDING) {
        return 1;
    }
    if (Snd_AnyObjectHoldsEmitter()) {
        Sfx_Error("Emitter must be NULL");
        return 0;
    }
    return StartTimers() ? 1 : 0;
}

SFX_API int32_t SetExternalHandler(int32_t kind, SfxHandler handler) {
    if (kind == 1) {
        g_error = handler;
        return 1;
    }
    if (kind == 2) {
        g_message = handler;
        return 1;
    }
    return 0;
}

SFX_API int32_t SetLibraryPath(const char* directory) {
    if (g_mounted[0]) {
        SFS_UnMount(g_mounted);
        g_mounted[0] = 0;
    }
    char path[SFX_PATH_MAX];
    if (!Sfx_JoinPath(path, directory ? directory : "", kArchiveName, "")) {
        g_unreadable[0] = 0;
        return 0;
    }
    return MountArchive(path) ? 1 : 0;
}

SFX_API int32_t SetBankDirectory(const char* directory) {
    StrCopyN(g_bankDir, directory ? directory : "", sizeof g_bankDir);
    return 1;
}

SFX_API const char* GetBankDirectory() {
    return g_bankDir;
}

SFX_API int32_t SetSoundOptions(int32_t option, int32_t value) {
    switch (option) {
    case 1:
        Options.want3D = value >= 1;
        Options.wantHardware = value >= 2;
        break;
    case 2:
        Options.reverseStereo = value;
        break;
    case 3:
        if (value >= 0 && value <= 4) {
            Dev_ApplySpeakerOption(value);
        } else if (Dev_DirectSound()) {
            Options.speaker = value;
        }
        break;
    case 4:
        Options.headRelative3D = value;
        break;
    case 5:
        Options.option5 = value;
        break;
    default:
        break;
    }
    return 1;
}

SFX_API int32_t GetSoundOptions(int32_t option) {
    switch (option) {
    case 1:
        return Options.wantHardware ? 2 : Options.want3D ? 1 : 0;
    case 2:
        return Options.reverseStereo;
    case 3:
        return Options.speaker;
    case 4:
        return Options.headRelative3D;
    case 5:
        return Options.option5;
    default:
        return -1;
    }
}

SFX_API int32_t GetSoundCaps(DWORD) {
    return 0;
}

SFX_API void GetPlaybackFormat(WAVEFORMATEX* format) {
    if (format) {
        *format = PlaybackFormat;
    }
}

SFX_API void SetSpecialFX(int32_t effect, int32_t value) {
    switch (effect) {
    case 1: {
        std::lock_guard<std::recursive_mutex> hold(g_soundLock); // read by the timer threads
        Effects.waterLevel = float(value) * 0.5f / 65536.0f;
        Effects.audibleClass = Effects.waterLevel < Snd_ListenerHeight() ? 1 : 2;
        break;
    }
    case 2:
        Effects.sampleLoadMask = value == 0 ? 1 : 255;
        break;
    case 5:
        Effects.effect5 = value;
        break;
    case 6:
        Effects.effect6 = value;
        break;
    case 16: {
        std::lock_guard<std::recursive_mutex> hold(g_soundLock);
        if (Effects.objectsOn && value == 0) {
            Snd_StopObjects();
        }
        Effects.objectsOn = value != 0;
        break;
    }
    case 17: {
        std::lock_guard<std::recursive_mutex> hold(g_soundLock);
        if (Effects.loopsOn && value == 0) {
            Snd_StopGlobalLoops();
        }
        Effects.loopsOn = value != 0;
        break;
    }
    default:
        break;
    }
}

} // extern "C"
