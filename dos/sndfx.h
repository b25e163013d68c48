// The DOS sound layer's one-shot effects: positional effects through the queue, centred effects
// at once, the effect channels with their instance limits, and the briefing's raw samples.
#pragma once
#include "dos/sndbank.h"
#include "dos/sndchan.h"

#include <cstdint>
#include <span>

// Queues a positional one-shot effect: -1 when refused, else 1 (also when the queue dropped it).
int32_t SoundFX(int32_t preset, int32_t tag, int32_t x, int32_t y, int32_t z);
// Plays a centred one-shot effect at once with loudness volume x 128: -1 when refused, 1 when it
// started, 0 when no channel was free for it. (The game's SoundFXmono, by preset alone, is the DOS
// program's form over it.)
int32_t Snd_SoundFXmono(int32_t preset, int32_t tag, int32_t volume);

// Whether a preset plays in the current environment (one that names none plays in all).
bool Snd_InEnvironment(const SoundPreset& preset);
// The preset of the current environment for a preset index: itself when it names no
// environments, else the variant of its chain that names the current one; -1 for none.
int32_t Snd_EnvironmentVariant(int32_t preset);
// The channel for an effect of the preset: a free one (>= 0), -1 for none, or -(channel) - 2 when
// the preset's newest instance on that channel was restarted instead.
int Snd_FindEffectChannel(int32_t preset);
// Starts the effect record of the channel on its voice: 1, or 0 without a voice or sample.
int Snd_StartEffect(int channel);
// The record's loudness and pan, with the user's effects volume, onto the channel's voice.
void Snd_ApplyEffectVolume(const FXVoice& record, int channel);
// Starts the queued effects whose delay ran out (each listener update).
void Snd_ServiceQueue();

// A raw sample record: rate in Hz, channel count 1 or 2, 16-bit flag and data length in bytes
// (four little-endian i32), then the data.
inline constexpr uint32_t SND_RAW_HEADER = 16;
// Plays the record on an effect channel unless that channel's voice plays; loop: endlessly.
void Snd_PlayRawSample(std::span<const uint8_t> record, int loop, int channel);
void Snd_StopRawSample(int channel);
