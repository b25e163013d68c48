// The sound-effects library's exported interface, as the game and tools call it.
// Preset ids and sound-object handles are 32-bit table ids (0 = none), checked at every use.
#pragma once
#include "platform/dsound/dsound.h"
#include "platform/win32/wintypes.h"

#include <cstdint>

#if defined(SFX_BUILDING)
#define SFX_API __attribute__((visibility("default")))
#else
#define SFX_API
#endif

using SfxPresetId = uint32_t;
using SoundObjectHandle = uint32_t;
// printf-style report routine installed by the game (error or message handler).
using SfxHandler = void (*)(const char* format, ...);
// Debug handlers receive the preset's id.
using SfxDebugHandler = void (*)(SfxPresetId preset);

extern "C" {

// Life cycle, handlers, paths and options.
SFX_API void Sound_Startup(HWND window, DWORD unused);
SFX_API void Sound_Shutdown();
SFX_API int32_t ResetSoundHardware(WAVEFORMATEX* format);
SFX_API int32_t Sounds_On();
SFX_API void Sounds_Off();
SFX_API void PauseSoundDriver();
SFX_API int32_t ResumeSoundDriver();
SFX_API int32_t SetExternalHandler(int32_t kind, SfxHandler handler);
SFX_API int32_t SetDebugHandler(int32_t kind, SfxDebugHandler handler);
SFX_API int32_t RemDebugHandler(int32_t kind);
SFX_API int32_t SetLibraryPath(const char* directory);
SFX_API int32_t SetBankDirectory(const char* directory);
SFX_API const char* GetBankDirectory();
SFX_API int32_t SetSoundOptions(int32_t option, int32_t value);
SFX_API int32_t GetSoundOptions(int32_t option);
SFX_API int32_t GetHardwareCaps();
SFX_API int32_t GetSoundCaps(DWORD unused);
SFX_API void GetPlaybackFormat(WAVEFORMATEX* format);
SFX_API void SetSpecialFX(int32_t effect, int32_t value);

// Sounds, volumes and streams.
SFX_API SfxPresetId LoadSoundFX(const char* name, int32_t flags);
SFX_API int32_t SaveAllSoundFX();
SFX_API uint32_t PlaySoundFX(SfxPresetId preset, float x, float y, float z, int32_t mode);
SFX_API int32_t GetSFXStat(uint32_t sound);
SFX_API void SetSoundListener(float x, float y, float z, float heading);
SFX_API SoundObjectHandle CreateSoundObject(SfxPresetId preset, const int32_t* position);
SFX_API void DeleteSoundObject(SoundObjectHandle handle);
SFX_API void DeleteAllSoundObjects();
SFX_API void PauseSoundObjects();
SFX_API void ResumeSoundObjects();
SFX_API void LoadGlobalSoundFX(const char* name);
SFX_API void ClearGlobalLoopFX();
SFX_API int32_t SetVolumeControl(int32_t line, float value);
SFX_API int32_t GetVolumeControl(int32_t line, float* value);
SFX_API int32_t Sound_CreateStream(const WAVEFORMATEX* format, int32_t milliseconds);
SFX_API int32_t Sound_UploadStream(const void* data, int32_t bytes);
SFX_API int32_t Sound_GetStreamFreeSpace();
SFX_API void Sound_DeleteStream();

} // extern "C"
