// Shared inside voice chat only: the capture state and resample ring, the sender, the playback
// slot and its decoder. Two locks stand where the game had a busy flag and unguarded counts: the
// timer routine may run on its own thread. Neither is held across a call into the sound kit.
#pragma once
#include "platform/soundkit/soundkit.h"
#include "voice/nplpc.h"
#include "voice/voice.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

inline constexpr int kNpRing = 8192;        // resample ring, 8000 Hz samples
inline constexpr int kNpRingBacklog = 6144; // a record half is dropped with this many waiting
inline constexpr int kNpHalf = 2048;        // bytes of a record half
inline constexpr int kNpPlayRing = 32768;   // playback ring
inline constexpr int kNpPlayBlock = 1024;   // samples per playback buffer
inline constexpr int kNpPlayRate = 8000;
inline constexpr int kNpSilent = 8000;    // silent samples that end talking
inline constexpr int kNpAutoQuit = 15000; // silent samples that end a half-duplex talk
inline constexpr int kNpGuardFree = 500;  // free guaranteed bytes kept for the game
inline constexpr int kNpTalkerBlocks = kNpPlayRing / kNpFrameSamples + 1;
inline constexpr uint8_t kNpNoTalker = 0xFF;

// The capture side (8.101). The game thread owns what is outside the lock; the timer routine
// reads status, rate and step, which change only while it is stopped or through the atomic.
struct NpCapture {
    std::atomic<int> status{NpOff};
    int halfDuplex = 0;
    KitDriver* driver = nullptr;
    KitTimer timer = -1;
    int recordRate = 11025;
    int gainShift = 3;
    int autoQuit = 0;
    std::string message;
    // The recording buffer in conventional memory.
    uint32_t bufferLinear = 0;
    uint16_t bufferSelector = 0;

    // Guarded by lock: the resample ring and the meters.
    std::mutex lock;
    std::array<int16_t, kNpRing> ring{};
    int write = 0;
    int read = 0;
    int frac = 0;
    int step = 5944;
    int lastHalf = 0;
    int clips = 0;
    int overload = 0;
    int ticks = 0;
    int meter = 0;
};

// The sender (8.102), game thread only.
struct NpSender {
    std::atomic<int> line{kNpLineNear};
    int seq = 0;
    int prevAverage = 0;
    int silence = 0;
    int queueFull = 0;
    int lastG = -1;
    int lastM = -1;
    int calls = 0;
    NpEncoder encoder;
};

// The playback slot (8.102). Guarded by lock, except the decoder side, which only the game
// thread's receiver touches.
struct NpSlot {
    std::mutex lock;
    std::array<int16_t, kNpPlayRing> ring{};
    int read = 0;
    int fill = 0;
    std::array<uint8_t, kNpTalkerBlocks> talkers{};
    int playingTalker = kNpNoTalker;
    int startThreshold = 0;
    int playout = 2048; // the play-out threshold
    int underrun = 0;
    int paused = 0;
    int positioned = 0;
    KitSample* voice = nullptr;

    // The receiver's side.
    NpDecoder decoder;
    int decoderTalker = -1;
    int stored = 0;
    std::array<uint8_t, kNpCodeBytes> storedCode{};
    int lastSeq = -1;
    int lastTalker = -1;
};

NpCapture& Np_Capture();
NpSender& Np_Sender();
NpSlot& Np_Slot();

// npframe.cpp: reset of the coders, the controls sent, the slot's ring, and the refill.
void Np_ResetCoders();
void Np_ForgetControls();
void Np_ClearSlot();
void Np_RefillPlayback();
// nprelay.cpp has its own state; npstate.cpp's silence counter start for a talk.
void Np_StartTalk();
