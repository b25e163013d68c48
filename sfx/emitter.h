// Emitters (one output buffer holding one sample of one preset, with its 3D control) and the
// sound record whose placement an emitter follows.
#pragma once
#include "platform/dsound/dsound.h"
#include "sfx/preset.h"

#include <cstdint>

class TEmitter;

// World size in library units; x and y wrap at it.
inline constexpr float SND_WORLD = 512.0f;

// Placement flags of a sound.
inline constexpr uint32_t PLACE_HEADRELATIVE = 0x1000;
inline constexpr uint32_t PLACE_LISTENERRELATIVE = 0x2000;

// What every kind of sound shares: its preset, the emitter playing it and its placement.
struct TSoundObject {
    TPreset* preset = nullptr; // null: a free record
    TEmitter* emitter = nullptr;
    float x = 0, y = 0, z = 0;    // absolute position
    float rx = 0, ry = 0, rz = 0; // relative to the listener, x and y wrapped
    uint32_t soundClass = 0;
    int32_t key = 0;
    uint32_t handle = 0;
    uint32_t placement = 0;
    float distance = 0;
    float bearing = 0; // radians, positive toward the listener's left
    float level = 0;   // decibels, 70 = full
    float speed = 0;
    float attenuation = 0;
};

// Emitter flags.
inline constexpr uint32_t EM_FILLED = 0x1;
inline constexpr uint32_t EM_PLAYING = 0x2;
inline constexpr uint32_t EM_LOOPING = 0x4;
inline constexpr uint32_t EM_2D = 0x8;
inline constexpr uint32_t EM_HEADRELATIVE = 0x10;
inline constexpr uint32_t EM_SMOOTHED = 0x20;
inline constexpr uint32_t EM_FORCED2D = 0x40;
inline constexpr uint32_t EM_IDLE = 0x8000;

// Emitter modes the library asks for.
inline constexpr uint32_t MODE_3D = 0x0;
inline constexpr uint32_t MODE_2D = 0x8;
inline constexpr uint32_t MODE_3DHEAD = 0x10;
inline constexpr uint32_t MODE_OBJECT = 0x24;
inline constexpr uint32_t MODE_GLOBAL = 0x2C;

class TEmitter : public TSfxObject {
  public:
    TEmitter(TPreset* owner, uint32_t mode, int32_t sample);
    ~TEmitter() override;
    TEmitter(const TEmitter&) = delete;
    TEmitter& operator=(const TEmitter&) = delete;

    int32_t IsValid() const { return 1; }
    int32_t Play();
    void Stop();
    void ApplyVolume();
    void AttachSound(TSoundObject* sound);
    void UpdateLocation();
    int32_t PollStatus();
    uint32_t GetFlags() const { return flags; }
    int32_t SetMode(uint32_t mode);
    int32_t CreateBuffer();
    void ReleaseBuffer();

    TPreset* preset = nullptr;
    TEmitter* next = nullptr; // same preset
    TEmitter* prev = nullptr;
    uint32_t flags = 0;
    int32_t sampleIndex = 0;
    TEmitter* idlePrev = nullptr;
    TEmitter* idleNext = nullptr;
    IDirectSoundBuffer* buffer = nullptr;
    IDirectSound3DBuffer* buffer3D = nullptr;
    TSoundObject* sound = nullptr;
    float baseFrequency = 44100.0f;
    float smoothLevel = 0;
    float smoothPan = 0;
    float frequency = 44100.0f;

  private:
    const SampleEntry* Entry() const;
    void LeaveIdleList();
    bool Fill();
};

// Unlinks the emitter from its preset and destroys it. Caller holds the emitter lock.
void Emitter_Destroy(TEmitter* emitter);
// Whether an idle emitter serves the audible class and a request of the given 2D bit.
bool Emitter_Fits(const TEmitter& e, uint32_t mode);
// Level in decibels to output volume (hundredths of a decibel).
LONG Snd_LevelToVolume(float level);
// Existing emitter buffers, and whether any emitter waits in the idle list.
int32_t Emitter_BufferCount();
bool Emitter_AnyIdle();
