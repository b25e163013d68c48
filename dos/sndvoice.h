// What the DOS sound layer takes from voice chat: the DOS program entry fills this table with the
// voice module's routines; without it voice chat is absent (off, nothing to start).
#pragma once
#include "platform/soundkit/soundkit.h"

struct SndVoiceServices {
    // The voice state (0 off).
    int (*Status)();
    // 0 off, 1 half duplex, 2 full duplex.
    int (*GetPhoneMode)();
    // Starts voice input on the driver: 1 on success or with nothing to do, 0 with a message.
    int (*InitInput)(KitDriver* driver);
    void (*DoneInput)(int freed);
    // Releases the recording buffer's conventional memory when free is non-zero.
    int (*FreeRecordBuffer)(int free);
    // The playback voices voice chat holds.
    int (*GetUsedEmitters)();
    // The last message of InitInput (may be empty).
    const char* (*MessageText)();
    // The half-duplex flag.
    void (*SetHalfDuplex)(int on);
};

// Null restores the absent voice chat.
void Snd_SetVoiceServices(const SndVoiceServices* services);
const SndVoiceServices& Snd_Voice();
