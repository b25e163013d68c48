// Voice chat of the DOS builds beyond the routines the shell calls (shell/voiceoff/voicechat.h): starting
// and stopping the voice input, the settings, the voice line, the timer routine, the proximity
// placement and the routines the DOS sound layer takes.
#pragma once
#include "dos/sndvoice.h"
#include "platform/soundkit/soundkit.h"
#include "shell/voiceoff/voicechat.h"

#include <cstdint>
#include <span>
#include <string>

// Voice states (Np_Status).
enum : int {
    NpOff = 0,
    NpHalfReady = 1,
    NpHalfTalking = 2,
    NpFullDuplex = 3,
    NpFullMuted = 4,
};

// Voice lines: proximity, or a channel 0 to 3.
inline constexpr int kNpLineNear = '@';
inline constexpr int kNpChannels = 4;

// Message types of voice chat: frames (29 unguaranteed, 30 guaranteed, 31 and 32 unguaranteed)
// and the tagged controls (33).
enum : int {
    NpMsg_Near = 29,
    NpMsg_Channel = 30,
    NpMsg_Spare1 = 31,
    NpMsg_Spare2 = 32,
    NpMsg_Tagged = 33,
};
// A frame body: the header byte and the coder's 54 bits in 7 bytes; 0 bytes is an empty frame.
inline constexpr int kNpFrameBody = 8;
inline constexpr int kNpCodeBytes = 7;
inline constexpr int kNpFrameSamples = 180;

// --- state, settings and capture ---
// 0 when voice chat is switched off; 1 in half duplex or while not in full duplex; 2 full duplex.
int Np_GetPhoneMode();
// Starts voice chat on the driver (null: the one used before): 1 on success or with nothing to
// do, 0 on failure with Np_MessageText.
int Np_InitInput(KitDriver* driver);
// Stops voice chat and writes the settings.
void Np_DoneInput();
// With free non-zero releases the recording buffer's conventional memory; returns free.
int Np_FreeRecordBuffer(int free);
// The playback voices voice chat holds while it runs.
int Np_GetUsedEmitters();
// The last failure text of Np_InitInput.
const char* Np_MessageText();
void Np_SetHalfDuplex(int on);
int Np_HalfDuplex();
// The timer routine (100 Hz): takes a filled record half into the resample ring and feeds the
// playback voice. The kit calls it; a program may call it from a thread of its own.
void Np_TimerTick();

// The settings of virovude.cfg.
struct NpSettings {
    int autoQuitSimplex = 1;
    int queueSize = 600;
    int digitalLineVolume = 100;
    int micLevel = 3;
};
inline constexpr const char* kNpSettingsFile = "virovude.cfg";
// Reads settings text over the values in s (lines of two words, unknown keys skipped).
void Np_ParseSettings(std::string_view text, NpSettings& s);
std::string Np_FormatSettings(const NpSettings& s);
// The file: read over s when it exists (a symbolic link at its name is passed over as a missing file,
// with its line); written whole (a temporary renamed over the old file).
void Np_ReadSettings(NpSettings& s);
int Np_WriteSettings(const NpSettings& s);
NpSettings& Np_Settings();

// --- frames ---
void Np_SetLine(int line);
void Np_AdjustQueue(int ms);
// The play-out threshold in samples for a wait of ms (QueueSize from the settings).
int Np_QueueSamples(int ms, int line, int queueSize);
// The loudness code of a frame's average magnitude.
int Np_LoudnessCode(int average);
// Kit volume (0..127) and pan (32..95) of a talker at distance d (16.16) and angle a
// (-512..512) from the listener.
struct NpPlacement {
    int volume;
    int pan;
};
NpPlacement Np_Placement(int32_t d, int32_t a);

// The sound layer's table of voice-chat routines (the DOS program entry installs it).
extern const SndVoiceServices kNpSndServices;
