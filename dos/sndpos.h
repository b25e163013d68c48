// The DOS sound layer's positional model: the listener, wrapped offsets and the cheap distance,
// the direction of a source relative to the listener, its pan and its loudness.
#pragma once
#include "dos/sndchan.h"

#include <cstdint>

// The listener as the last SetEarsPosition gave it (16.16 positions, heading in 1/4096 turn).
struct SndEars {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t heading = 0;
};
SndEars& Snd_Ears();

// The direction of the vector (b along x, a along y) in 1/4096 turn, 0..4096, from +x towards +y;
// (0, 0) gives 0.
int32_t Snd_Atan2(int32_t a, int32_t b);
// The arctangent table: entry i is atan(i / 1024) in 1/8192 turn.
int32_t Snd_AtanTable(int32_t i);

// Voice chat's listener queries: the listener's x and y, the approximate length of an offset
// (16.16; the offset is wrapped first), and the angle -512..512 (1/1024 turn) of an offset's
// direction relative to the listener's heading.
int32_t Snd_GetEarsX();
int32_t Snd_GetEarsY();
int32_t Snd_ApproxDistance(int32_t dx, int32_t dy);
int32_t Snd_AngleToEars(int32_t dx, int32_t dy);

// The pan -64..64 of a relative angle (reversed with the edited ReverseStereo).
int32_t Snd_PanOfAngle(int32_t angle);
// Distance (whole units), angle and pan of a source at x, y into the record's fields.
void Snd_Place(int32_t x, int32_t y, int32_t* distance, int32_t* angle, int32_t* pan);
void Snd_EffectPlacement(FXVoice& voice);
// The loudness before the user's volume of a preset's sound at that placement.
int32_t Snd_Loudness(int32_t distance, int32_t angle, int32_t pan, int32_t presetVolume);
int32_t Snd_EffectLoudness(const FXVoice& voice);
