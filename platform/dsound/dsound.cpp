// Sound output stand-in: every device mixes its playing buffers in software, in floats, into
// its primary format; SDL's audio thread pulls the mix, or tests render it by hand.
#include "platform/dsound/dsound.h"

#include "platform/sdlaudio/sdlaudio.h"
#include "platform/sys/sysfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

// The interface objects sit inside the record, so pointers handed out for them stay good until
// IDirectSoundBuffer::Release deletes it. That call ends the 3D and listener pointers too.
struct DSoundBufferState {
    DSoundDevice* device = nullptr;
    bool primary = false;
    DWORD flags = 0;
    WAVEFORMATEX format{};
    // Null for a primary buffer. Duplicates share the vector, so it lives until the last buffer
    // holding it is released.
    std::shared_ptr<std::vector<uint8_t>> data;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    // Kept fractional so that resampling goes on smoothly from one mixed block to the next.
    double position = 0; // in frames
    // In hundredths of a decibel, with 0 as full level; pan uses the same unit, and its sign picks
    // the side to quieten.
    LONG volume = 0;
    LONG pan = 0;
    // Stays 0 for a primary buffer; Accumulate reads 0 as "use the format's own rate".
    DWORD frequency = 0;
    float x = 0, y = 0, z = 0;
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    DWORD mode3D = DS3DMODE_NORMAL;
    IDirectSoundBuffer iface;
    IDirectSound3DBuffer iface3D;
    IDirectSound3DListener listener;
};

// Can outlive its own Release: the object is deleted only when refs reaches 0, which waits for the
// last buffer.
struct DSoundDevice {
    IDirectSound iface;
    int index = 0;
    int refs = 1; // the object itself plus each of its buffers
    // Set by the first Release. Rendering and DSound_DeviceCount skip the device from then on,
    // even while buffers keep it in memory.
    bool released = false;
    bool cooperative = false;
    DWORD speaker = 0;
    // The primary format, which is also the format of the mix. Its fields must agree: 2 channels
    // of 16 bits make 4 bytes a frame, and 44100 frames make 176400 bytes a second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    std::vector<DSoundBufferState*> buffers;
    float lx = 0, ly = 0, lz = 0;
    // Front along z and top along y make the listener's right the x axis: top x front = (1, 0, 0).
    float fx = 0, fy = 0, fz = 1;
    float tx = 0, ty = 1, tz = 0;
    // 0 while no SDL output is open, as with the other sinks or when opening failed.
    SDL_AudioDeviceID sdl = 0;
};

// Serves only as a non-null handle; each successful load returns the same static object.
struct DSoundModule {
    int unused = 0;
};

namespace {

// Guards the globals below and the device and buffer fields the audio thread mixes from. It is not
// recursive, so helpers that run with it held, such as MixDevice or DropDeviceRef, must not take
// it again.
std::mutex g_lock;
DSoundMachine g_machine;
// Set once the environment is read or DSound_SetMachine is called, so later lookups cannot
// override an explicit machine.
bool g_machineFromEnv = false;
std::vector<DSoundDevice*> g_devices;
// Grows only when DSound_Render runs with the Memory sink; DSound_TakeOutput empties it.
std::vector<int16_t> g_kept;
// Kept apart from the devices so that tests can read the setting after the device is gone.
DWORD g_lastSpeaker = 0;
float g_masterGain = 1.0f;
FILE* g_wav = nullptr;
uint32_t g_wavBytes = 0;
// The format of the recording: that of the first block mixed into it (0 before it).
uint32_t g_wavChannels = 0;
uint32_t g_wavRate = 0;

void OpenWavTee(const char* path);

// Needs g_lock held. It runs lazily from the first load, create or machine query and does its work
// once.
void ApplyEnvironment() {
    if (g_machineFromEnv) {
        return;
    }
    g_machineFromEnv = true;
    if (const char* s = std::getenv("KUV_SOUND_SINK")) {
        std::string v = s;
        // A value other than "null" or "memory" selects SDL; with the variable unset, the
        // machine's own sink stays.
        g_machine.sink = v == "null"     ? DSoundSink::Null
                         : v == "memory" ? DSoundSink::Memory
                                         : DSoundSink::Sdl;
    }
    // A recording that is already open is kept rather than restarted.
    if (const char* w = std::getenv("KUV_SOUND_WAV"); w && *w && !g_wav) {
        OpenWavTee(w);
    }
}

// 16-bit stereo gives 2 * 2 = 4. An empty format gives 0, so a caller that divides by the result
// must check it first.
uint32_t FrameBytes(const WAVEFORMATEX& f) {
    return uint32_t(f.nChannels) * (f.wBitsPerSample / 8u);
}

// Limits sound data to the four layouts that MixDevice has an Accumulate variant for. Block align
// and byte rate are not checked here; SetFormat works them out itself.
bool ValidPcm(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

// Hundredths of a decibel to a linear factor: -2000 is -20 dB, and 10^(-2000/2000) = 0.1. The
// minimum gives exactly 0, so such a buffer is truly silent instead of very faint.
float Db100ToGain(LONG v) {
    return v <= DSBVOLUME_MIN ? 0.0f : std::pow(10.0f, float(v) / 2000.0f);
}

// Writes byte by byte, so the file is little-endian whatever the host's byte order.
void PutLe32(FILE* f, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

// The mix is 16-bit in the device's channels and rate: the header tells what was recorded.
void WavTeePutFormat(uint32_t channels, uint32_t rate) {
    const uint32_t align = channels * 2;
    uint8_t fmt[16] = {1, 0, uint8_t(channels), 0};
    for (int i = 0; i < 4; i++) {
        fmt[4 + i] = uint8_t(rate >> (8 * i));
        fmt[8 + i] = uint8_t((rate * align) >> (8 * i));
    }
    fmt[12] = uint8_t(align);
    fmt[14] = 16;
    // The format fields start at byte 20, after the 12-byte RIFF header and the 8-byte head of the
    // "fmt " chunk.
    std::fseek(g_wav, 20, SEEK_SET);
    std::fwrite(fmt, 1, sizeof fmt, g_wav);
    // Back to the end, or the next samples would overwrite the header.
    std::fseek(g_wav, 0, SEEK_END);
}

// Needs g_lock held. The count is in samples, not frames: 1024 stereo frames are 2048 samples and
// 4096 bytes.
void WavTeeWrite(const DSoundDevice& d, const int16_t* samples, size_t count) {
    if (!g_wav) {
        return;
    }
    const uint32_t channels = d.format.nChannels == 1 ? 1 : 2;
    // The first block fixes the recording's format and corrects the provisional header.
    if (g_wavChannels == 0) {
        g_wavChannels = channels;
        g_wavRate = d.format.nSamplesPerSec;
        WavTeePutFormat(g_wavChannels, g_wavRate);
    } else if (channels != g_wavChannels || d.format.nSamplesPerSec != g_wavRate) {
        return; // one file holds one format: what a changed device mixes is not recorded
    }
    for (size_t i = 0; i < count; i++) {
        uint8_t b[2] = {uint8_t(samples[i]), uint8_t(uint16_t(samples[i]) >> 8)};
        std::fwrite(b, 1, 2, g_wav);
    }
    g_wavBytes += uint32_t(count * 2);
}

// Fills in the two sizes that are unknown while recording. After one block of 4096 bytes they
// become 4132 and 4096.
void WavTeeClose() {
    if (!g_wav) {
        return;
    }
    std::fseek(g_wav, 4, SEEK_SET);
    // 36 is the 44-byte header less the 8 bytes that the RIFF size does not count.
    PutLe32(g_wav, 36 + g_wavBytes);
    std::fseek(g_wav, 40, SEEK_SET);
    PutLe32(g_wav, g_wavBytes);
    std::fclose(g_wav);
    g_wav = nullptr;
}

// Left and right gains of a buffer from its volume, pan and 3D placement.
void BufferGains(const DSoundDevice& d, const DSoundBufferState& b, float& gl, float& gr) {
    float g = Db100ToGain(b.volume);
    gl = gr = g;
    // A placed buffer takes its balance from its position, so pan is ignored on this path.
    if ((b.flags & DSBCAPS_CTRL3D) && b.mode3D != DS3DMODE_DISABLE) {
        float rx = b.x, ry = b.y, rz = b.z;
        // In head-relative mode the position is already in the listener's frame, so x itself is
        // the offset to the right.
        float side = rx;
        if (b.mode3D == DS3DMODE_NORMAL) {
            rx -= d.lx;
            ry -= d.ly;
            rz -= d.lz;
            // right = top x front in the left-handed frame (x right, y up, z ahead)
            float ax = d.ty * d.fz - d.tz * d.fy, ay = d.tz * d.fx - d.tx * d.fz,
                  az = d.tx * d.fy - d.ty * d.fx;
            // The caller's vectors need not have unit length, hence the division. If front and top
            // are parallel or zero, there is no right axis and the plain x offset is used.
            float an = std::sqrt(ax * ax + ay * ay + az * az);
            side = an > 0 ? (rx * ax + ry * ay + rz * az) / an : rx;
        }
        float dist = std::sqrt(rx * rx + ry * ry + rz * rz);
        // The floor keeps minD above zero for the division below.
        float minD = std::max(b.minDistance, 1.0e-6f);
        // std::clamp needs its low bound not above its high one, so a maximum below the minimum is
        // raised to it.
        float clamped = std::clamp(dist, minD, std::max(minD, b.maxDistance));
        // Level falls as the inverse of distance: with a minimum of 1, a buffer 4 away plays at
        // 0.25. Nearer than the minimum it stays at 1, and past the maximum it falls no further.
        float att = minD / clamped;
        // -1 is fully left and 1 fully right; a buffer exactly at the listener has no direction
        // and is centred.
        float s = dist > 0 ? std::clamp(side / dist, -1.0f, 1.0f) : 0.0f;
        // Only the far side is quietened: s = 0.25 gives 0.75 on the left and 1 on the right,
        // while s = 1 silences the left.
        gl = g * att * std::min(1.0f, 1.0f - s);
        gr = g * att * std::min(1.0f, 1.0f + s);
        return;
    }
    // Pan lowers the opposite channel and leaves the near one alone: 2000 keeps the right and
    // scales the left by 0.1.
    if (b.pan > 0) {
        gl *= Db100ToGain(-b.pan);
    } else if (b.pan < 0) {
        gr *= Db100ToGain(b.pan);
    }
}

// Returns both depths on the 16-bit scale so that they mix at matching levels. The index counts
// single samples, so stereo callers pass twice the frame number.
template <int Bits> float SampleAt(const uint8_t* p, uint32_t i) {
    if constexpr (Bits == 16) {
        return float(int16_t(uint16_t(p[2 * i] | (p[2 * i + 1] << 8))));
    } else {
        // 8-bit PCM is unsigned with its middle at 128: 128 becomes 0, 0 becomes -32768 and 255
        // becomes 32512.
        return float((int(p[i]) - 128) * 256);
    }
}

// Adds one buffer into acc (outChannels interleaved) with linear interpolation.
template <int Bits, int Channels>
void Accumulate(DSoundBufferState& b, float* acc, uint32_t frames, int outChannels, uint32_t outRate,
                float gl, float gr) {
    const std::vector<uint8_t>& data = *b.data;
    // Whole frames only: 1001 bytes of 16-bit stereo make 250 frames, and the odd byte is never
    // read.
    uint32_t total = uint32_t(data.size() / (Channels * (Bits / 8)));
    if (total == 0) {
        b.playing = false;
        return;
    }
    const uint8_t* p = data.data();
    // Source frames per output frame: 22050 Hz into 44100 Hz steps by 0.5, so each source frame
    // spans two output frames.
    double step = double(b.frequency ? b.frequency : b.format.nSamplesPerSec) / double(outRate);
    double pos = b.position;
    for (uint32_t k = 0; k < frames; k++) {
        // Checked before reading, since a step can land past the end.
        if (pos >= total) {
            if (!b.looping) {
                b.playing = false;
                pos = total;
                break;
            }
            // Keeps the overshoot so that a loop does not drift: at 100.5 of 100 frames, playback
            // goes on at 0.5.
            pos = std::fmod(pos, double(total));
        }
        uint32_t i0 = uint32_t(pos);
        // The last frame blends into frame 0 when looping, which avoids a click at the seam; a
        // one-shot blends it with itself, so nothing past the data is read.
        uint32_t i1 = i0 + 1 < total ? i0 + 1 : (b.looping ? 0 : i0);
        float f = float(pos - i0);
        float l0 = SampleAt<Bits>(p, i0 * Channels), l1 = SampleAt<Bits>(p, i1 * Channels);
        float left = l0 + (l1 - l0) * f;
        float right = left;
        if constexpr (Channels == 2) {
            float r0 = SampleAt<Bits>(p, i0 * 2 + 1), r1 = SampleAt<Bits>(p, i1 * 2 + 1);
            right = r0 + (r1 - r0) * f;
        }
        if (outChannels == 2) {
            acc[2 * k] += left * gl;
            acc[2 * k + 1] += right * gr;
        } else {
            // A mono device gets the average of both sides, so a centred mono sound keeps its
            // level.
            acc[k] += (left * gl + right * gr) * 0.5f;
        }
        pos += step;
    }
    b.position = pos;
}

// Needs g_lock held, and room in out for frames times the channel count. It overwrites out and
// moves each mixed buffer's position on, so calling it twice gives two successive stretches of
// sound.
void MixDevice(DSoundDevice& d, int16_t* out, uint32_t frames) {
    int ch = d.format.nChannels == 1 ? 1 : 2;
    std::vector<float> acc(size_t(frames) * ch, 0.0f);
    for (DSoundBufferState* b : d.buffers) {
        if (b->primary || !b->playing || b->lost || !b->data) {
            continue;
        }
        float gl, gr;
        BufferGains(d, *b, gl, gr);
        // Bit 1 stands for 16-bit and bit 0 for stereo, so 8-bit stereo is 1 and 16-bit mono is 2.
        int kind = (b->format.wBitsPerSample == 16 ? 2 : 0) + (b->format.nChannels == 2 ? 1 : 0);
        switch (kind) {
        case 0:
            Accumulate<8, 1>(*b, acc.data(), frames, ch, d.format.nSamplesPerSec, gl, gr);
            break;
        case 1:
            Accumulate<8, 2>(*b, acc.data(), frames, ch, d.format.nSamplesPerSec, gl, gr);
            break;
        case 2:
            Accumulate<16, 1>(*b, acc.data(), frames, ch, d.format.nSamplesPerSec, gl, gr);
            break;
        default:
            Accumulate<16, 2>(*b, acc.data(), frames, ch, d.format.nSamplesPerSec, gl, gr);
            break;
        }
    }
    for (size_t i = 0; i < acc.size(); i++) {
        float v = acc[i] * g_masterGain;
        // Clipping happens once, after all buffers are summed: two samples of 30000 give 60000 and
        // come out as 32767 instead of wrapping to a negative value.
        out[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
    }
}

// Runs on SDL's audio thread. The length is in bytes: 4096 bytes of 16-bit stereo are 1024 frames.
void SdlCallback(void* user, Uint8* stream, int len) {
    auto* d = static_cast<DSoundDevice*>(user);
    std::lock_guard<std::mutex> hold(g_lock);
    int ch = d->format.nChannels == 1 ? 1 : 2;
    uint32_t frames = uint32_t(len) / uint32_t(2 * ch);
    MixDevice(*d, reinterpret_cast<int16_t*>(stream), frames);
    WavTeeWrite(*d, reinterpret_cast<int16_t*>(stream), size_t(frames) * ch);
}

// Opens SDL output for the device in its primary format. Called without the lock held.
void OpenSdl(DSoundDevice* d) {
    SDL_AudioSpec want{};
    want.freq = int(d->format.nSamplesPerSec);
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(d->format.nChannels == 1 ? 1 : 2);
    want.samples = 1024;
    want.callback = SdlCallback;
    want.userdata = d;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SdlAudio_Open(want, &have, false);
    if (id == 0) {
        return; // no output device: the mix simply goes nowhere
    }
    {
        // The id is stored before the output is unpaused, and under the lock because Release and
        // SetFormat take it from there.
        std::lock_guard<std::mutex> hold(g_lock);
        d->sdl = id;
    }
    SDL_PauseAudioDevice(id, 0);
}

void CloseSdl(SDL_AudioDeviceID id) {
    SdlAudio_Close(id);
}

// Needs g_lock held. The device may be gone on return, so callers must not touch it afterwards.
void DropDeviceRef(DSoundDevice* d) {
    if (--d->refs == 0) {
        g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), d), g_devices.end());
        delete d;
    }
}

// Needs g_lock held. Links the embedded interfaces back to their owners and counts the buffer as a
// reference, which keeps the device alive for it.
DSoundBufferState* NewBuffer(DSoundDevice* d) {
    auto* b = new DSoundBufferState;
    b->device = d;
    b->iface.state_ = b;
    b->iface3D.buffer_ = &b->iface;
    b->listener.device_ = d;
    d->buffers.push_back(b);
    d->refs++;
    return b;
}

HRESULT EnumerateA(LPDSENUMCALLBACKA callback, void* context) {
    if (!callback) {
        return DSERR_INVALIDPARAM;
    }
    int count;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // Copied so that the callback runs without the lock and can itself call in here, for
        // example to create a device.
        count = g_machine.deviceCount;
    }
    for (int i = 0; i < count; i++) {
        GUID g{};
        // The index travels in data1, where Create reads it back. Device 0 is announced with a
        // null GUID, which Create also takes as index 0.
        g.data1 = uint32_t(i);
        g.data4[7] = 0x5D;
        std::string name = i == 0 ? "Primary Sound Driver" : "Software Mixer " + std::to_string(i);
        // A callback returning zero ends the listing early; the result is still DS_OK.
        if (!callback(i == 0 ? nullptr : &g, name.c_str(), "kuvmix", context)) {
            break;
        }
    }
    return DS_OK;
}

HRESULT Create(const GUID* guid, IDirectSound** out, void* /*unused*/) {
    if (!out) {
        return DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    int index = guid ? int(guid->data1) : 0;
    bool sdl;
    DSoundDevice* d;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        ApplyEnvironment();
        // Indexes below failCreate are refused, so a value of 1 makes device 0 fail while device 1
        // still opens.
        if (index >= g_machine.deviceCount || index < g_machine.failCreate) {
            return DSERR_NODRIVER;
        }
        d = new DSoundDevice;
        d->index = index;
        d->iface.device_ = d;
        d->speaker = g_machine.speakerConfig;
        g_devices.push_back(d);
        sdl = g_machine.sink == DSoundSink::Sdl;
    }
    // Done after the lock is dropped, because OpenSdl takes it itself.
    if (sdl) {
        OpenSdl(d);
    }
    *out = &d->iface;
    return DS_OK;
}

// Refuses every request; DSound_GetProcAddress offers it only when the machine has capturePresent
// set.
HRESULT CaptureCreate(const GUID*, void**, void*) {
    return DSERR_NODRIVER;
}

} // namespace

// ---- library loading

DSoundModule* DSound_LoadLibrary(const char* name) {
    static DSoundModule module;
    std::lock_guard<std::mutex> hold(g_lock);
    ApplyEnvironment();
    if (!g_machine.libraryPresent || !name) {
        return nullptr;
    }
    return &module;
}

// A switched-off entry point looks like an export the library lacks. Capture has its own switch,
// so it can be absent while the other two are there.
void* DSound_GetProcAddress(DSoundModule* module, const char* name) {
    if (!module || !name) {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    std::string n = name;
    if (g_machine.entryPointsPresent && n == "DirectSoundCreate") {
        return reinterpret_cast<void*>(&Create);
    }
    if (g_machine.entryPointsPresent && n == "DirectSoundEnumerateA") {
        return reinterpret_cast<void*>(&EnumerateA);
    }
    if (g_machine.capturePresent && n == "DirectSoundCaptureCreate") {
        return reinterpret_cast<void*>(&CaptureCreate);
    }
    return nullptr;
}

// The module is a static object, so there is nothing to free, and devices go on working.
void DSound_FreeLibrary(DSoundModule*) {}

// ---- device

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void*) {
    if (!desc || !out || desc->dwSize != DSBUFFERDESC_SIZE) {
        return DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    DSoundDevice* d = device_;
    // SetCooperativeLevel must have succeeded on this device first.
    if (!d->cooperative) {
        return DSERR_GENERIC;
    }
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        // A primary buffer holds no samples, so a size or a format is refused; its format comes
        // from the device and is changed through SetFormat.
        if (g_machine.failPrimary || desc->dwBufferBytes != 0 || desc->lpwfxFormat) {
            return DSERR_UNSUPPORTED;
        }
        DSoundBufferState* b = NewBuffer(d);
        b->primary = true;
        b->flags = desc->dwFlags;
        b->format = d->format;
        *out = &b->iface;
        return DS_OK;
    }
    if (!desc->lpwfxFormat || !ValidPcm(*desc->lpwfxFormat) || desc->dwBufferBytes == 0 ||
        desc->dwBufferBytes > (1u << 28)) {
        return DSERR_INVALIDPARAM;
    }
    // A 3D buffer must be mono, as its left and right levels come from its placement.
    if ((desc->dwFlags & DSBCAPS_CTRL3D) && desc->lpwfxFormat->nChannels != 1) {
        return DSERR_INVALIDPARAM;
    }
    DSoundBufferState* b = NewBuffer(d);
    b->flags = desc->dwFlags;
    b->format = *desc->lpwfxFormat;
    b->data = std::make_shared<std::vector<uint8_t>>(desc->dwBufferBytes, 0);
    b->frequency = b->format.nSamplesPerSec;
    *out = &b->iface;
    return DS_OK;
}

HRESULT IDirectSound::DuplicateSoundBuffer(IDirectSoundBuffer* source, IDirectSoundBuffer** out) {
    if (!source || !out || !source->state_) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    const DSoundBufferState& s = *source->state_;
    // Only sample buffers of this same device can be duplicated; a primary has no memory to share.
    if (s.primary || s.device != device_) {
        return DSERR_INVALIDPARAM;
    }
    // The copy starts stopped at frame 0 and from here on has its own position, volume, pan and
    // frequency. Only the samples stay common, so a write through one buffer is heard in both.
    DSoundBufferState* b = NewBuffer(device_);
    b->flags = s.flags;
    b->format = s.format;
    b->data = s.data; // a duplicate plays the same memory
    b->frequency = s.frequency;
    b->volume = s.volume;
    b->pan = s.pan;
    *out = &b->iface;
    return DS_OK;
}

HRESULT IDirectSound::SetCooperativeLevel(HWND, DWORD level) {
    std::lock_guard<std::mutex> hold(g_lock);
    // The window is ignored, and any non-zero level opens the way for CreateSoundBuffer.
    if (g_machine.failCooperative || level == 0) {
        return DSERR_GENERIC;
    }
    device_->cooperative = true;
    return DS_OK;
}

HRESULT IDirectSound::GetCaps(DSCAPS* caps) {
    // The caller must fill in dwSize before the call.
    if (!caps || caps->dwSize != DSCAPS_SIZE) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    caps->dwFlags = g_machine.capsFlags;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwMaxHw3DAllBuffers = g_machine.hw3DBuffers;
    return DS_OK;
}

HRESULT IDirectSound::GetSpeakerConfig(DWORD* config) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!config || g_machine.failSpeakerRead) {
        return DSERR_GENERIC;
    }
    *config = device_->speaker;
    return DS_OK;
}

HRESULT IDirectSound::SetSpeakerConfig(DWORD config) {
    // Only the low byte names the layout and is checked; the whole value is stored and read back,
    // upper bits included.
    DWORD kind = config & 0xFF;
    if (kind < DSSPEAKER_HEADPHONE || kind > DSSPEAKER_SURROUND) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    device_->speaker = config;
    g_lastSpeaker = config;
    return DS_OK;
}

DWORD IDirectSound::Release() {
    SDL_AudioDeviceID id;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        DSoundDevice* d = device_;
        // Reached when Release is called again while buffers still hold the device; without it the
        // reference would be dropped twice.
        if (d->released) {
            return 0;
        }
        d->released = true;
        id = d->sdl;
        d->sdl = 0;
    }
    CloseSdl(id); // outside the lock: the audio thread takes it while mixing
    std::lock_guard<std::mutex> hold(g_lock);
    // Comes after the output is closed, because the SDL callback holds a raw pointer to this
    // device.
    DropDeviceRef(device_);
    return 0;
}

// ---- buffers

HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) {
    if (!format || size < WAVEFORMATEX_FILE_SIZE) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    *format = state_->primary ? state_->device->format : state_->format;
    if (written) {
        *written = WAVEFORMATEX_FILE_SIZE;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
    if (!format || !ValidPcm(*format)) {
        return DSERR_INVALIDPARAM;
    }
    SDL_AudioDeviceID old = 0;
    DSoundDevice* d;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // Only a primary buffer can change format, and the change applies to the whole device's
        // mix.
        if (!state_->primary) {
            return DSERR_INVALIDPARAM;
        }
        d = state_->device;
        WAVEFORMATEX f = *format;
        // Derived fields are worked out here instead of taken from the caller: 16-bit mono at
        // 22050 Hz gives 2 bytes a frame and 44100 a second.
        f.nBlockAlign = WORD(FrameBytes(f));
        f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
        f.cbSize = 0;
        d->format = f;
        state_->format = f;
        old = d->sdl;
        d->sdl = 0;
    }
    // An SDL output has its format fixed when it is opened, so it is closed and opened anew, both
    // without the lock. With no output open, the next mix simply uses the new format.
    if (old) {
        CloseSdl(old);
        OpenSdl(d);
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** p1, DWORD* n1, void** p2, DWORD* n2,
                                 DWORD flags) {
    if (!p1 || !n1) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    DSoundBufferState& b = *state_;
    if (b.primary || !b.data) {
        return DSERR_INVALIDPARAM;
    }
    // Restore must be called before a lost buffer can be written again.
    if (b.lost) {
        return DSERR_BUFFERLOST;
    }
    DWORD size = DWORD(b.data->size());
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    if (offset >= size || bytes > size) {
        return DSERR_INVALIDPARAM;
    }
    // A range running past the end wraps to the start: 300 bytes at offset 800 of 1000 give 200
    // there and 100 from the beginning.
    DWORD first = std::min(bytes, size - offset);
    *p1 = b.data->data() + offset;
    *n1 = first;
    if (p2 && n2) {
        *p2 = bytes > first ? b.data->data() : nullptr;
        *n2 = bytes - first;
    }
    return DS_OK;
}

// Lock hands out the sample memory itself, so there is nothing to copy back.
HRESULT IDirectSoundBuffer::Unlock(void*, DWORD, void*, DWORD) {
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (state_->lost) {
        return DSERR_BUFFERLOST;
    }
    state_->playing = true;
    // Each call sets looping afresh, so playing again without the flag turns a loop into a
    // one-shot. The position is left as it is, so a stopped buffer resumes where it was.
    state_->looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
    std::lock_guard<std::mutex> hold(g_lock);
    state_->playing = false;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(DWORD* status) {
    if (!status) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    *status = (state_->playing ? DSBSTATUS_PLAYING : 0) |
              (state_->playing && state_->looping ? DSBSTATUS_LOOPING : 0) |
              (state_->lost ? DSBSTATUS_BUFFERLOST : 0);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(DWORD position) {
    std::lock_guard<std::mutex> hold(g_lock);
    uint32_t fb = FrameBytes(state_->format);
    // Primary buffers have no data and are refused, which also covers a format of zero bytes a
    // frame.
    if (!state_->data || fb == 0 || position > state_->data->size()) {
        return DSERR_INVALIDPARAM;
    }
    // Rounds down to a whole frame: byte 10 at 4 bytes a frame is frame 2.
    state_->position = double(position / fb);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
    std::lock_guard<std::mutex> hold(g_lock);
    // The fraction is dropped before scaling, so the offset always falls on a frame boundary. Play
    // and write cursors are reported as equal, and either pointer may be null.
    DWORD p = DWORD(state_->position) * FrameBytes(state_->format);
    if (play) {
        *play = p;
    }
    if (write) {
        *write = p;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG volume) {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    // The control must have been asked for in the flags at creation; SetPan and SetFrequency
    // follow the same rule.
    if (!(state_->flags & DSBCAPS_CTRLVOLUME)) {
        return DSERR_UNSUPPORTED;
    }
    state_->volume = volume;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(LONG* volume) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!volume) {
        return DSERR_INVALIDPARAM;
    }
    *volume = state_->volume;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(LONG pan) {
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    if (!(state_->flags & DSBCAPS_CTRLPAN)) {
        return DSERR_UNSUPPORTED;
    }
    state_->pan = pan;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetPan(LONG* pan) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!pan) {
        return DSERR_INVALIDPARAM;
    }
    *pan = state_->pan;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(DWORD frequency) {
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    if (!(state_->flags & DSBCAPS_CTRLFREQUENCY)) {
        return DSERR_UNSUPPORTED;
    }
    // Heard from the next mixed block on, since Accumulate works out its step anew for each block.
    state_->frequency = frequency;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(DWORD* frequency) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!frequency) {
        return DSERR_INVALIDPARAM;
    }
    *frequency = state_->frequency;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Restore() {
    std::lock_guard<std::mutex> hold(g_lock);
    // Clears the mark only. The samples were zeroed and playback stopped by DSound_LoseBuffers, so
    // the caller has to refill the buffer and call Play again.
    state_->lost = false;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Query3DBuffer(IDirectSound3DBuffer** out) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!out || state_->primary || !(state_->flags & DSBCAPS_CTRL3D)) {
        return DSERR_NOINTERFACE;
    }
    *out = &state_->iface3D;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::QueryListener(IDirectSound3DListener** out) {
    std::lock_guard<std::mutex> hold(g_lock);
    // The listener is reached through a primary buffer created with the 3D flag, but its values
    // live in the device, so they apply to every 3D buffer there.
    if (!out || !state_->primary || !(state_->flags & DSBCAPS_CTRL3D) || g_machine.failListener) {
        return DSERR_NOINTERFACE;
    }
    *out = &state_->listener;
    return DS_OK;
}

DWORD IDirectSoundBuffer::Release() {
    std::lock_guard<std::mutex> hold(g_lock);
    DSoundBufferState* b = state_;
    DSoundDevice* d = b->device;
    // Taken out of the list under the lock, so a mix never meets a deleted buffer. Samples shared
    // with a duplicate survive.
    d->buffers.erase(std::remove(d->buffers.begin(), d->buffers.end(), b), d->buffers.end());
    delete b;
    DropDeviceRef(d);
    return 0;
}

// ---- 3D

HRESULT IDirectSound3DBuffer::SetPosition(float x, float y, float z, DWORD) {
    std::lock_guard<std::mutex> hold(g_lock);
    DSoundBufferState& b = *buffer_->state_;
    b.x = x;
    b.y = y;
    b.z = z;
    return DS_OK;
}

HRESULT IDirectSound3DBuffer::GetPosition(float* x, float* y, float* z) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!x || !y || !z) {
        return DSERR_INVALIDPARAM;
    }
    const DSoundBufferState& b = *buffer_->state_;
    *x = b.x;
    *y = b.y;
    *z = b.z;
    return DS_OK;
}

HRESULT IDirectSound3DBuffer::SetMinDistance(float d, DWORD) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(d > 0.0f)) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    buffer_->state_->minDistance = d;
    return DS_OK;
}

HRESULT IDirectSound3DBuffer::SetMaxDistance(float d, DWORD) {
    if (!(d > 0.0f)) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    buffer_->state_->maxDistance = d;
    return DS_OK;
}

HRESULT IDirectSound3DBuffer::SetMode(DWORD mode, DWORD) {
    if (mode > DS3DMODE_DISABLE) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    buffer_->state_->mode3D = mode;
    return DS_OK;
}

// The interface is part of its buffer, so releasing it frees nothing.
DWORD IDirectSound3DBuffer::Release() {
    return 0;
}

HRESULT IDirectSound3DListener::SetPosition(float x, float y, float z, DWORD) {
    std::lock_guard<std::mutex> hold(g_lock);
    device_->lx = x;
    device_->ly = y;
    device_->lz = z;
    return DS_OK;
}

HRESULT IDirectSound3DListener::SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz,
                                               DWORD) {
    // The vectors are stored as given; BufferGains brings the right axis to unit length when it
    // mixes.
    std::lock_guard<std::mutex> hold(g_lock);
    DSoundDevice& d = *device_;
    d.fx = fx;
    d.fy = fy;
    d.fz = fz;
    d.tx = tx;
    d.ty = ty;
    d.tz = tz;
    return DS_OK;
}

// Nothing is ever deferred: the setters ignore their last argument and store at once.
HRESULT IDirectSound3DListener::CommitDeferredSettings() {
    return DS_OK;
}

DWORD IDirectSound3DListener::Release() {
    return 0;
}

// ---- machine, sinks and test access

void DSound_SetMachine(const DSoundMachine& machine) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_machine = machine;
    // Keeps the environment from overriding this machine later. Devices already created keep the
    // speaker setting and output they started with.
    g_machineFromEnv = true;
}

DSoundMachine DSound_GetMachine() {
    std::lock_guard<std::mutex> hold(g_lock);
    ApplyEnvironment();
    return g_machine;
}

// Mixes the first unreleased device straight into the caller's memory, without adding to the
// recording or to the kept output.
void DSound_MixInto(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (DSoundDevice* d : g_devices) {
        if (!d->released) {
            MixDevice(*d, out, frames);
            return;
        }
    }
    // With no device the result is silence, at 4 bytes a frame for 16-bit stereo.
    std::memset(out, 0, size_t(frames) * 4);
}

// Mixes the first unreleased device by hand and moves its playback on as the audio thread would.
// The result has one or two samples a frame, by the device's channels, and is empty if there is no
// device.
std::vector<int16_t> DSound_Render(uint32_t frames) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (DSoundDevice* d : g_devices) {
        if (d->released) {
            continue;
        }
        std::vector<int16_t> out(size_t(frames) * (d->format.nChannels == 1 ? 1 : 2));
        MixDevice(*d, out.data(), frames);
        WavTeeWrite(*d, out.data(), out.size());
        if (g_machine.sink == DSoundSink::Memory) {
            g_kept.insert(g_kept.end(), out.begin(), out.end());
        }
        return out;
    }
    return {};
}

std::vector<int16_t> DSound_TakeOutput() {
    std::lock_guard<std::mutex> hold(g_lock);
    std::vector<int16_t> out;
    out.swap(g_kept);
    return out;
}

// Buffers of a released device still count until they are released themselves, which lets a test
// find leaks; primaries are left out.
int DSound_BufferCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    int n = 0;
    for (DSoundDevice* d : g_devices) {
        for (DSoundBufferState* b : d->buffers) {
            n += b->primary ? 0 : 1;
        }
    }
    return n;
}

int DSound_DeviceCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    int n = 0;
    for (DSoundDevice* d : g_devices) {
        n += d->released ? 0 : 1;
    }
    return n;
}

DWORD DSound_CurrentSpeakerConfig() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_lastSpeaker;
}

// Imitates the loss of sound memory: afterwards Play and Lock return DSERR_BUFFERLOST until
// Restore is called on the buffer.
void DSound_LoseBuffers() {
    std::lock_guard<std::mutex> hold(g_lock);
    for (DSoundDevice* d : g_devices) {
        for (DSoundBufferState* b : d->buffers) {
            if (b->primary) {
                continue;
            }
            b->lost = true;
            b->playing = false;
            if (b->data) {
                std::fill(b->data->begin(), b->data->end(), uint8_t(0));
            }
        }
    }
}

void DSound_SetMasterGain(float gain) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Scales the final mix of every device; the limit of 1 means it can only lower the level.
    g_masterGain = std::clamp(gain, 0.0f, 1.0f);
}

// Starts a new recording, finishing any current one first; a null or empty path only finishes it.
void DSound_SetWavTee(const char* path) {
    std::lock_guard<std::mutex> hold(g_lock);
    OpenWavTee(path);
}

namespace {

// Without this, a recording still open at exit would keep the empty sizes its header started with.
void CloseAtExit() {
    std::lock_guard<std::mutex> hold(g_lock);
    WavTeeClose();
}

// The header's format is the default output's (16-bit stereo, 44100 Hz) until the first block
// is mixed, which writes the device's own.
void OpenWavTee(const char* path) {
    WavTeeClose();
    if (!path || !*path) {
        return;
    }
    // a link at the name is refused with its line: whatever it names is not emptied
    g_wav = Sys_OpenStream(path, "wb", SYS_O_OWN);
    if (!g_wav) {
        return;
    }
    g_wavBytes = 0;
    g_wavChannels = 0;
    g_wavRate = 0;
    std::fwrite("RIFF", 1, 4, g_wav);
    PutLe32(g_wav, 36);
    std::fwrite("WAVEfmt ", 1, 8, g_wav);
    PutLe32(g_wav, 16);
    const uint8_t fmt[16] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    std::fwrite(fmt, 1, 16, g_wav);
    std::fwrite("data", 1, 4, g_wav);
    PutLe32(g_wav, 0);
    // Reopening must not add further exit handlers; one is enough, as it closes whatever recording
    // is open by then.
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(CloseAtExit);
    }
}

} // namespace
