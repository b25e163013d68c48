// The DOS sound layer's positional model: where a source lies from the listener (wrapped offset,
// cheap distance, table arctangent), the pan that direction gives and the loudness of a preset's
// sound there.
#include "dos/sndpos.h"

#include "common/angles.h"
#include "common/geometry.h"
#include "dos/sndbank.h"
#include "dos/sndsettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

SndEars g_ears;

constexpr int kAtanEntries = 1024;
constexpr double kTwoPi = 6.283185307179586476925286766559;

// Entry i: atan(i / 1024) in 1/8192 turn, rounded.
std::array<int16_t, kAtanEntries> MakeAtan() {
    std::array<int16_t, kAtanEntries> t{};
    for (int i = 0; i < kAtanEntries; i++) {
        t[size_t(i)] = int16_t(std::lround(std::atan(i / 1024.0) * 8192.0 / kTwoPi));
    }
    return t;
}
const std::array<int16_t, kAtanEntries> kAtan = MakeAtan();

// The table's angle of the ratio small / large (small <= large, large > 0).
int32_t T(uint32_t small, uint32_t large) {
    uint64_t i = ((uint64_t(small) << 16) / large) >> 6;
    return kAtan[size_t(std::min<uint64_t>(i, kAtanEntries - 1))];
}

uint32_t Abs(int32_t v) {
    return v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
}

// A coordinate difference taken the short way round the map.
int32_t Offset(int32_t to, int32_t from) {
    return Wrap26(int32_t(uint32_t(to) - uint32_t(from)));
}

// The angle of a direction relative to the listener's heading, -512..512 of 1/1024 turn.
int32_t Relative(int32_t dx, int32_t dy) {
    int32_t direction = Snd_Atan2(Wrap26(dy), Wrap26(dx));
    // Headings are 1/4096 turn; masking keeps the angle (and so the pan) inside its range.
    int32_t angle = ((g_ears.heading & ANGLE_MASK) - direction) / 4;
    // Kept: 1023, not 1024, brings the angle back into range.
    if (angle < -512) {
        angle += 1023;
    }
    if (angle > 512) {
        angle -= 1023;
    }
    return angle;
}

} // namespace

SndEars& Snd_Ears() {
    return g_ears;
}

int32_t Snd_AtanTable(int32_t i) {
    return kAtan[size_t(std::clamp(i, 0, kAtanEntries - 1))];
}

int32_t Snd_Atan2(int32_t a, int32_t b) {
    const uint32_t ua = Abs(a);
    const uint32_t ub = Abs(b);
    int32_t v = 0;
    if (a >= 0 && b >= 0) {
        if (ua == 0 && ub == 0) {
            return 0;
        }
        v = ua <= ub ? T(ua, ub) : 2048 - T(ub, ua);
    } else if (a >= 0) { // b < 0
        v = ub <= ua ? 2048 + T(ub, ua) : 4096 - T(ua, ub);
    } else if (b >= 0) { // a < 0
        v = ub <= ua ? 6144 + T(ub, ua) : 8192 - T(ua, ub);
    } else {
        v = ua <= ub ? 4096 + T(ua, ub) : 6144 - T(ub, ua);
    }
    return v / 2;
}

int32_t Snd_GetEarsX() {
    return g_ears.x;
}

int32_t Snd_GetEarsY() {
    return g_ears.y;
}

int32_t Snd_ApproxDistance(int32_t dx, int32_t dy) {
    return ApproxDist2D(Wrap26(dx), Wrap26(dy));
}

int32_t Snd_AngleToEars(int32_t dx, int32_t dy) {
    return Relative(dx, dy);
}

int32_t Snd_PanOfAngle(int32_t angle) {
    int32_t fold = angle;
    if (fold > 256) {
        fold = 512 - fold;
    }
    if (fold < -256) {
        fold = -512 - fold;
    }
    if (Snd_Edited().reverseStereo) {
        fold = -fold;
    }
    return fold / 4;
}

void Snd_Place(int32_t x, int32_t y, int32_t* distance, int32_t* angle, int32_t* pan) {
    const int32_t dx = Offset(x, g_ears.x);
    const int32_t dy = Offset(y, g_ears.y);
    *distance = Snd_ApproxDistance(dx, dy) >> 16;
    *angle = Relative(dx, dy);
    *pan = Snd_PanOfAngle(*angle);
}

void Snd_EffectPlacement(FXVoice& voice) {
    Snd_Place(voice.x, voice.y, &voice.distance, &voice.angle, &voice.pan);
}

int32_t Snd_Loudness(int32_t distance, int32_t angle, int32_t pan, int32_t presetVolume) {
    int32_t v = 0x4000;
    if (distance > 0) {
        v = std::clamp(0x60000 / distance, 1024, 0x4000);
    }
    const int32_t volume = std::clamp(presetVolume, 0, 127);
    const int32_t p = 64 - std::min(std::abs(pan), 64);
    // Behind the listener's side line a source fades towards the back.
    if (std::abs(angle) >= 256) {
        return v * volume / (3 * p + 127);
    }
    return v * volume / (128 - p / 2);
}

int32_t Snd_EffectLoudness(const FXVoice& voice) {
    const SoundPreset* p = Snd_Preset(voice.preset);
    return p ? Snd_Loudness(voice.distance, voice.angle, voice.pan, p->volume) : 0;
}
