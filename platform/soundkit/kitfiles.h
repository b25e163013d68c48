// The text and sound files the kit reads besides the game's own: DIG.INI, the virtual disc's
// track list and its tracks' WAV files. Every reader bounds what it takes from the file.
#pragma once
#include "platform/soundkit/soundkit.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace soundkit {

// DIG.INI: "key value" or "key = value" lines (Driver, Device, Port, Irq, Dma8, Dma16; any case),
// ';' and '#' start comments, [sections] and unknown keys are passed over. Non-zero when a
// driver file is named.
int KitParseIni(std::string_view text, KitIni* ini);

// The virtual disc's track list: "track <length in ms> [WAV file]" per track in order,
// "volume <0..127>" and "rejectsvolume"; ';' and '#' start comments. At most 99 tracks.
inline constexpr size_t KIT_MAX_TRACKS = 99;
inline constexpr uint32_t KIT_MAX_TRACK_MS = 80 * 60 * 1000;
struct KitDisc {
    std::vector<uint32_t> lengthMs;
    std::vector<std::string> wavFiles; // one per track; empty: no sound for it
    uint32_t volume = 96;
    bool rejectsVolume = false;
};
KitDisc KitParseTrackList(std::string_view text);

// A PCM WAV file (8 or 16 bits, mono or stereo) as 16-bit samples, channels interleaved;
// false for anything else.
struct KitPcm {
    uint32_t rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
};
bool KitParseWav(std::span<const uint8_t> bytes, KitPcm* out);

} // namespace soundkit
