// The intro-movie player of the DOS builds: AVF files (a small header, an FLC animation header and
// a deflate-compressed stream of frames, each with its share of audio) shown in VGA mode 13h with
// their palette and played through one sample voice of the sound kit, paced by the audio.
#pragma once
#include "platform/soundkit/soundkit.h"

#include <cstdint>
#include <cstdio>
#include <span>

// The file's layout.
inline constexpr uint32_t AVF_HEADER_BYTES = 28;
inline constexpr uint32_t AVF_FLC_HEADER_BYTES = 128;
inline constexpr uint32_t AVF_STREAM_AT = AVF_HEADER_BYTES + AVF_FLC_HEADER_BYTES;
// A compressed block expands to at most this; its compressed form is at most AVF_PACKED_MAX.
inline constexpr uint32_t AVF_BLOCK_MAX = 32768;
inline constexpr uint32_t AVF_PACKED_MAX = 32868;
// The largest picture (640 x 480).
inline constexpr uint32_t AVF_PICTURE_MAX = 307200;

// Audio formats of the header.
enum AvfAudioFormat : uint32_t {
    AvfAudioPcm8 = 1,  // signed 8-bit PCM
    AvfAudioTable = 2, // 8-bit codes through the expansion table
};

// Ends the movie when it returns non-zero; called before every frame. The game's stop request
// (DosServices::StopRequested) ends it too, whatever the callback, also while a frame is waited for.
using AvfAbort = int (*)();

// Plays a whole movie from an open file: 1 played (also when it ended early on damage or by the
// abort callback), 0 for a file that is no movie or a picture too big, or without memory.
// voice: the sample voice for its sound, or null for a silent movie paced by the clock. arena:
// memory to take the buffers from in order (empty: the heap). abort: null for the DOS key test.
// keepMode: the caller has set the video mode already.
int AVF_Play(std::FILE* file, KitSample* voice, std::span<uint8_t> arena, AvfAbort abort, int keepMode);
// The screen window of a movie that is not shown whole: accepted when x, y >= 0,
// x + width <= 640 and y + height <= 480.
void AVF_SetWindow(int x, int y, int width, int height);

// The game's movie request: the movie runner in plain VGA mode, then the game's mode again (or
// the renderer's first mode when it cannot be set).
void PlayMovie(const char* name, int mode);
// The movie runner: the file (".AVF" added to a name without an extension) played with the sound
// output switched to 11025 Hz stereo for it; a missing file is fatal. Returns 1.
int PlayMovieFile(const char* name);
