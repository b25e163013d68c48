// The host's audio devices through SDL: output at the driver's format (SDL converts to what the
// device plays) and unsigned 8-bit mono capture at the recording rate.
#include "platform/soundkit/kitint.h"

#include "platform/sdlaudio/sdlaudio.h"

namespace soundkit {
namespace {

// Puts SDL audio devices behind the HostAudio table that Host() hands out. There is at most one
// output and one capture device; an id of 0 means closed, and an open is refused while its id is
// non-zero. SDL's callbacks pass their buffers on to the plain function pointers given at the
// open, on SDL's audio thread.
SDL_AudioDeviceID g_output = 0;
SDL_AudioDeviceID g_capture = 0;
void (*g_fill)(uint8_t*, int) = nullptr;
void (*g_take)(const uint8_t*, int) = nullptr;

void OutputCallback(void*, Uint8* stream, int len) {
    g_fill(stream, len);
}

void CaptureCallback(void*, Uint8* stream, int len) {
    g_take(stream, len);
}

bool OpenOutput(const OutputFormat& format, void (*fill)(uint8_t* out, int bytes)) {
    if (g_output != 0) {
        return false;
    }
    // Stored before the device opens, because the callback calls g_fill without a null check.
    g_fill = fill;
    SDL_AudioSpec want{};
    want.freq = int(format.rate);
    want.format = format.bits16 ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = Uint8(format.channels);
    // Counted in frames: 1024 at 22050 Hz is a block of about 46 ms.
    want.samples = 1024;
    want.callback = OutputCallback;
    g_output = SdlAudio_Open(want, nullptr, false);
    if (g_output == 0) {
        return false;
    }
    // SDL opens devices paused; without this the callback would not run.
    SDL_PauseAudioDevice(g_output, 0);
    return true;
}

void CloseOutput() {
    SdlAudio_Close(g_output);
    g_output = 0;
}

bool HasCapture() {
    return SdlAudio_HasCapture();
}

bool OpenCapture(uint32_t rate, void (*take)(const uint8_t* data, int bytes)) {
    if (g_capture != 0) {
        return false;
    }
    g_take = take;
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 512;
    want.callback = CaptureCallback;
    g_capture = SdlAudio_Open(want, nullptr, true);
    if (g_capture == 0) {
        return false;
    }
    SDL_PauseAudioDevice(g_capture, 0);
    return true;
}

void CloseCapture() {
    SdlAudio_Close(g_capture);
    // Back to 0, or the next OpenCapture would be refused.
    g_capture = 0;
}

const HostAudio kSdl = {
    .OpenOutput = OpenOutput,
    .CloseOutput = CloseOutput,
    .HasCapture = HasCapture,
    .OpenCapture = OpenCapture,
    .CloseCapture = CloseCapture,
};

} // namespace

const HostAudio& Host() {
    return kSdl;
}

} // namespace soundkit
