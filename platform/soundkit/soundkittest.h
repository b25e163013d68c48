// Test controls of the sound kit: the driver's formats, forced failures, the recording feed, the
// virtual disc, direct mixing, and a look at what the driver and the CD drive were told.
#pragma once
#include "platform/soundkit/soundkit.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace soundkit::test {

// Back to the defaults: every control below off, formats and disc from the defaults.
void Reset();

// The formats the next installed driver offers (null: all four codes at 5000..50000 Hz, full
// duplex when a recording source exists).
void SetFormats(const KitFormat* formats);
// Timer registration answers -1.
void FailTimers(bool fail);
// Whether a recording source exists without a host capture device.
void SetCaptureSource(bool present);
// Unsigned 8-bit samples the recording takes in order, one record half at a time at the
// recording rate; when they run out the driver records nothing more.
void FeedCapture(std::span<const uint8_t> samples);
// Output through SDL (its dummy driver in tests) instead of the null device.
void UseHostOutput(bool host);

// The virtual disc: track lengths in ms and optional WAV files (empty: none); null: the track
// list file. A disc that rejects volume changes keeps its volume.
struct Disc {
    std::vector<uint32_t> lengthMs;
    std::vector<std::string> wavFiles;
    uint32_t volume = 96;
    bool rejectsVolume = false;
};
void SetDisc(const Disc* disc);
struct DriveState {
    bool open = false;
    bool playing = false;
    uint32_t fromMs = 0;
    uint32_t toMs = 0;
    uint32_t volume = 0;
};
DriveState Drive();

// The installed driver, null for none.
KitDriver* InstalledDriver();
// The driver calls made since the driver was installed.
struct DriverCall {
    int32_t function;
    KitCall regs;
};
std::vector<DriverCall> DriverCalls();

// Mixes frames of the driver's output into out (channels interleaved, 16-bit) as the device
// would, moving the voices on.
void Mix(std::span<int16_t> out, uint32_t frames);
// The null device keeps what it plays (16-bit, channels interleaved) until taken.
void KeepOutput(bool keep);
std::vector<int16_t> TakeOutput();

// What a voice was told: type and signed flag, rate, volume, pan and loop count.
struct VoiceSettings {
    int32_t type = 0;
    bool isSigned = false;
    int32_t rate = 0;
    int32_t volume = 0;
    int32_t pan = 0;
    int32_t loopCount = 0;
};
VoiceSettings Voice(KitSample* sample);

// A voice's user value; the voices the driver holds.
int32_t SampleUser(KitSample* sample, uint32_t index);
int SamplesAllocated();
// The master volume in force, and whether the output is paused by a driver call.
int32_t MasterVolume();
bool OutputPaused();

} // namespace soundkit::test
