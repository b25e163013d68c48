// Sound output stand-in: devices, primary and secondary buffers, 3D buffers and listener,
// mixed in software on SDL's audio thread, into memory (tests) or nowhere (null device).
#pragma once
#include "platform/win32/wintypes.h"

#include <cstdint>
#include <vector>

// A PCM or IMA ADPCM format record as sample files and buffers describe it (18 bytes on file).
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
inline constexpr WORD WAVE_FORMAT_PCM = 1;
inline constexpr WORD WAVE_FORMAT_IMA_ADPCM = 0x11;
inline constexpr uint32_t WAVEFORMATEX_FILE_SIZE = 18;

// Results of the stand-in's calls: 0 success, negative failures.
inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_GENERIC = -1;
inline constexpr HRESULT DSERR_INVALIDPARAM = -2;
inline constexpr HRESULT DSERR_BUFFERLOST = -3;
inline constexpr HRESULT DSERR_NODRIVER = -4;
inline constexpr HRESULT DSERR_UNSUPPORTED = -5;
inline constexpr HRESULT DSERR_OUTOFMEMORY = -6;
inline constexpr HRESULT DSERR_NOINTERFACE = -7;

// Cooperative level.
inline constexpr DWORD DSSCL_NORMAL = 1;
inline constexpr DWORD DSSCL_PRIORITY = 2;

// Device capability record; dwSize must be DSCAPS_SIZE.
inline constexpr DWORD DSCAPS_SIZE = 96;
inline constexpr DWORD DSCAPS_PRIMARYMONO = 0x1;
inline constexpr DWORD DSCAPS_PRIMARYSTEREO = 0x2;
inline constexpr DWORD DSCAPS_PRIMARY8BIT = 0x4;
inline constexpr DWORD DSCAPS_PRIMARY16BIT = 0x8;
struct DSCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMinSecondarySampleRate;
    DWORD dwMaxSecondarySampleRate;
    DWORD dwMaxHw3DAllBuffers;
};

// Buffer description; dwSize must be DSBUFFERDESC_SIZE.
inline constexpr DWORD DSBUFFERDESC_SIZE = 20;
inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
inline constexpr DWORD DSBCAPS_LOCHARDWARE = 0x4;
inline constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x8;
inline constexpr DWORD DSBCAPS_CTRL3D = 0x10;
inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
inline constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
inline constexpr DWORD DSBCAPS_STICKYFOCUS = 0x4000;
inline constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    const WAVEFORMATEX* lpwfxFormat;
};

inline constexpr DWORD DSBPLAY_LOOPING = 0x1;
inline constexpr DWORD DSBSTATUS_PLAYING = 0x1;
inline constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
inline constexpr DWORD DSBSTATUS_LOOPING = 0x4;
inline constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;

// Volume in hundredths of a decibel (0 full, -10000 silent); pan likewise (-10000 left only).
inline constexpr LONG DSBVOLUME_MIN = -10000;
inline constexpr LONG DSBVOLUME_MAX = 0;
inline constexpr LONG DSBPAN_LEFT = -10000;
inline constexpr LONG DSBPAN_RIGHT = 10000;
inline constexpr DWORD DSBFREQUENCY_MIN = 100;
inline constexpr DWORD DSBFREQUENCY_MAX = 100000;

// Speaker configuration: kind in the low byte, stereo angle in degrees in bits 16 to 23.
inline constexpr DWORD DSSPEAKER_HEADPHONE = 1;
inline constexpr DWORD DSSPEAKER_MONO = 2;
inline constexpr DWORD DSSPEAKER_QUAD = 3;
inline constexpr DWORD DSSPEAKER_STEREO = 4;
inline constexpr DWORD DSSPEAKER_SURROUND = 5;
constexpr DWORD DSSPEAKER_COMBINED(DWORD kind, DWORD angle) {
    return kind | (angle << 16);
}

// 3D processing modes and commit flags.
inline constexpr DWORD DS3DMODE_NORMAL = 0;
inline constexpr DWORD DS3DMODE_HEADRELATIVE = 1;
inline constexpr DWORD DS3DMODE_DISABLE = 2;
inline constexpr DWORD DS3D_IMMEDIATE = 0;
inline constexpr DWORD DS3D_DEFERRED = 1;

struct DSoundDevice;
struct DSoundBufferState;
class IDirectSoundBuffer;

// The listener of a device's primary buffer: position and orientation (front, top).
class IDirectSound3DListener {
  public:
    HRESULT SetPosition(float x, float y, float z, DWORD apply);
    HRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, DWORD apply);
    HRESULT CommitDeferredSettings();
    DWORD Release();

    DSoundDevice* device_ = nullptr;
};

// The 3D control of a secondary buffer. Loudness falls as min distance / distance beyond the
// min distance and stays constant beyond the max distance.
class IDirectSound3DBuffer {
  public:
    HRESULT SetPosition(float x, float y, float z, DWORD apply);
    HRESULT SetMinDistance(float d, DWORD apply);
    HRESULT SetMaxDistance(float d, DWORD apply);
    HRESULT SetMode(DWORD mode, DWORD apply);
    HRESULT GetPosition(float* x, float* y, float* z);
    DWORD Release();

    IDirectSoundBuffer* buffer_ = nullptr;
};

class IDirectSoundBuffer {
  public:
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written);
    HRESULT SetFormat(const WAVEFORMATEX* format);
    HRESULT Lock(DWORD offset, DWORD bytes, void** p1, DWORD* n1, void** p2, DWORD* n2, DWORD flags);
    HRESULT Unlock(void* p1, DWORD n1, void* p2, DWORD n2);
    HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags);
    HRESULT Stop();
    HRESULT GetStatus(DWORD* status);
    HRESULT SetCurrentPosition(DWORD position);
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
    HRESULT SetVolume(LONG volume);
    HRESULT GetVolume(LONG* volume);
    HRESULT SetPan(LONG pan);
    HRESULT GetPan(LONG* pan);
    HRESULT SetFrequency(DWORD frequency);
    HRESULT GetFrequency(DWORD* frequency);
    HRESULT Restore();
    // The buffer's 3D control (secondary buffers made with DSBCAPS_CTRL3D).
    HRESULT Query3DBuffer(IDirectSound3DBuffer** out);
    // The listener (primary buffers made with DSBCAPS_CTRL3D).
    HRESULT QueryListener(IDirectSound3DListener** out);
    DWORD Release();

    DSoundBufferState* state_ = nullptr;
};

class IDirectSound {
  public:
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* unused);
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* source, IDirectSoundBuffer** out);
    HRESULT SetCooperativeLevel(HWND window, DWORD level);
    HRESULT GetCaps(DSCAPS* caps);
    HRESULT GetSpeakerConfig(DWORD* config);
    HRESULT SetSpeakerConfig(DWORD config);
    DWORD Release();

    DSoundDevice* device_ = nullptr;
};

// The run-time loaded library and its entry points.
using LPDSENUMCALLBACKA = BOOL (*)(GUID* guid, const char* description, const char* module, void* context);
using DirectSoundCreateFn = HRESULT (*)(const GUID* guid, IDirectSound** out, void* unused);
using DirectSoundEnumerateAFn = HRESULT (*)(LPDSENUMCALLBACKA callback, void* context);
struct DSoundModule;
DSoundModule* DSound_LoadLibrary(const char* name);
void* DSound_GetProcAddress(DSoundModule* module, const char* name);
void DSound_FreeLibrary(DSoundModule* module);

// Where the mix goes. Sdl: SDL's audio thread pulls it (SDL_AUDIODRIVER=dummy in tests);
// Null and Memory: only DSound_Render mixes (Memory keeps the output for the caller).
// A WAV tee (KUV_SOUND_WAV=path, or DSound_SetWavTee) writes whatever is mixed to a file.
enum class DSoundSink { Sdl, Null, Memory };

// The simulated machine: what the library and devices report. Tests change it; the
// default is one stereo device with 16 hardware 3D buffers and a stereo speaker set.
struct DSoundMachine {
    bool libraryPresent = true;
    bool entryPointsPresent = true;
    bool capturePresent = true;
    int deviceCount = 1;
    int failCreate = 0; // number of devices (from the first) whose creation fails
    bool failCooperative = false;
    bool failPrimary = false;
    bool failListener = false;
    bool failSpeakerRead = false;
    DWORD capsFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT;
    DWORD hw3DBuffers = 16;
    DWORD speakerConfig = DSSPEAKER_COMBINED(DSSPEAKER_STEREO, 20);
    DSoundSink sink = DSoundSink::Sdl;
};
// Replaces the simulated machine; the sink may also come from KUV_SOUND_SINK (sdl, null, memory).
void DSound_SetMachine(const DSoundMachine& machine);
DSoundMachine DSound_GetMachine();

// Mixes frames of the first open device's primary format (16-bit interleaved) and returns them;
// with the Memory sink they are also appended to the kept output.
std::vector<int16_t> DSound_Render(uint32_t frames);
std::vector<int16_t> DSound_TakeOutput();
// Mixes into out (primary format: interleaved 16-bit, channels of the device) without a sink.
void DSound_MixInto(int16_t* out, uint32_t frames);
// Number of secondary buffers alive on all devices, and of open devices.
int DSound_BufferCount();
int DSound_DeviceCount();
// The last speaker configuration a device accepted.
DWORD DSound_CurrentSpeakerConfig();
// Every secondary buffer of every device loses its memory, as when another program takes the
// sound device: the contents are gone (zeroed), playing stops, and Lock and Play answer
// DSERR_BUFFERLOST until the buffer is restored (and must then be filled again).
void DSound_LoseBuffers();
// Mixer master gain (0..1) applied to everything mixed, set by the volume lines.
void DSound_SetMasterGain(float gain);
void DSound_SetWavTee(const char* path);
