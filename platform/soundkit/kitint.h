// Shared inside the sound kit only: the lock, the output format, and what one module of the kit
// asks of another.
#pragma once
#include "platform/soundkit/soundkit.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace soundkit {

// Guards everything the host's audio thread reads: voices, master volume, pause, the CD's mix.
std::recursive_mutex& KitLock();

// What the output plays.
struct OutputFormat {
    uint32_t rate = 22050;
    int channels = 2;
    bool bits16 = true;
};

// kit.cpp
bool KitStarted();
// The background service is held off (AIL_lock).
bool KitHeld();
int32_t KitPreference(uint32_t number);
const OutputFormat& KitOutput();
bool KitDriverInstalled();
int32_t KitMasterVolume(); // lock held
bool KitOutputPaused();    // lock held
// A file of the driver folder: its path on this system, or empty for a name that would reach
// outside the folder.
std::string KitDriverPath(const char* fileName);

// samples.cpp
void VoicesReset(int handles);
// Adds frames of every playing voice into acc (channels interleaved); lock held. False when no
// voice played (acc untouched).
bool VoicesMix(int32_t* acc, uint32_t frames, const OutputFormat& format);
int VoicesAllocated();

// output.cpp: the device that plays the mix, in the host's thread or in virtual time.
void OutputOpen(const OutputFormat& format);
void OutputClose();
// One block of output, 16-bit, channels interleaved; lock held.
void OutputMix(int16_t* out, uint32_t frames);
void OutputStartup(); // registers the null device's clock work

// timers.cpp
void TimersReset();
void TimersStartup();

// record.cpp
void RecordReset(uint8_t* status);
bool RecordSourceExists();
int32_t RecordStart(uint32_t rate);
void RecordStop();
void RecordStartup();

// redbook.cpp
void RedbookReset();
// Adds the playing CD track's sound into acc; lock held. False when no track played (acc
// untouched).
bool RedbookMix(int32_t* acc, uint32_t frames, const OutputFormat& format);

// The host's audio devices (SDL, or none in a build without it).
struct HostAudio {
    // Opens output at that format; the callback fills 16-bit (or unsigned 8-bit) frames.
    bool (*OpenOutput)(const OutputFormat& format, void (*fill)(uint8_t* out, int bytes));
    void (*CloseOutput)();
    bool (*HasCapture)();
    // Opens unsigned 8-bit mono capture at that rate; the callback receives what came in.
    bool (*OpenCapture)(uint32_t rate, void (*take)(const uint8_t* data, int bytes));
    void (*CloseCapture)();
};
const HostAudio& Host();

} // namespace soundkit
