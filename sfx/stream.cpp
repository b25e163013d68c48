// The sound stream: one looping buffer used as a ring that a caller fills as it produces sound.
// The ring always keeps one frame unwritten, so a full ring never reads as an empty one and an
// upload never overwrites sound not yet played.
#include "sfx/sfx.h"
#include "sfx/sfxdevice.h"
#include "sfx/sfxint.h"

#include <cstring>
#include <mutex>

namespace {

// The largest ring made (the output refuses bigger buffers anyway).
constexpr uint64_t kMaxRing = uint64_t(1) << 28;

struct SoundStream {
    IDirectSoundBuffer* buffer = nullptr;
    uint32_t write = 0;
    uint32_t size = 32768;
    int32_t state = 0; // 0 no buffer, 2 made and not playing, 4 playing
    int32_t duration = 2000;
    bool startOnFill = true; // no export starts a new ring, so filling it does
    uint32_t filled = 0;
    uint32_t frame = 1; // bytes kept free so that write never catches up with play
};
SoundStream g_stream;
std::mutex g_streamLock;

void Release() {
    if (g_stream.buffer) {
        g_stream.buffer->Stop();
        g_stream.buffer->Release();
        g_stream.buffer = nullptr;
    }
    g_stream.state = 0;
}

// Bytes queued ahead of the play cursor; false when the cursor cannot be read.
bool Queued(uint32_t& queued, uint32_t& play) {
    DWORD p = 0, w = 0;
    if (g_stream.buffer->GetCurrentPosition(&p, &w) != DS_OK) {
        return false;
    }
    play = p;
    queued = (g_stream.write - play) & (g_stream.size - 1);
    return true;
}

uint32_t FreeSpace(uint32_t queued) {
    uint32_t used = queued + g_stream.frame;
    return used >= g_stream.size ? 0 : g_stream.size - used;
}

} // namespace

void Stream_Delete() {
    std::lock_guard<std::mutex> hold(g_streamLock);
    if (!Dev_DirectSound()) {
        g_stream.buffer = nullptr; // went with its device
        g_stream.state = 0;
        return;
    }
    Release();
}

extern "C" {

SFX_API int32_t Sound_CreateStream(const WAVEFORMATEX* format, int32_t milliseconds) {
    std::lock_guard<std::mutex> hold(g_streamLock);
    g_stream.duration = milliseconds;
    IDirectSound* ds = Dev_DirectSound();
    if (!ds || !format || milliseconds <= 0) {
        return 0;
    }
    bool wasLooping = false;
    if (g_stream.buffer) {
        DWORD status = 0;
        wasLooping = g_stream.buffer->GetStatus(&status) == DS_OK && (status & DSBSTATUS_LOOPING);
        Release();
    }
    uint64_t bitsPerSecond = uint64_t(format->nChannels) * format->wBitsPerSample * format->nSamplesPerSec;
    uint64_t frame = uint64_t(format->nChannels) * format->wBitsPerSample / 8;
    if (bitsPerSecond < 8 || frame == 0) {
        return 0;
    }
    uint64_t needed = bitsPerSecond * uint64_t(milliseconds) / 8000;
    uint64_t size = 1;
    while (size < needed && size <= kMaxRing) {
        size <<= 1;
    }
    if (size > kMaxRing || size <= frame) {
        return 0;
    }
    g_stream.size = uint32_t(size);
    g_stream.frame = uint32_t(frame);
    g_stream.duration = int32_t(size * 1000 / (bitsPerSecond / 8));
    g_stream.filled = g_stream.size;
    g_stream.write = 0;
    DSBUFFERDESC desc{DSBUFFERDESC_SIZE,
                      DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_STICKYFOCUS | DSBCAPS_LOCSOFTWARE, g_stream.size,
                      format};
    if (ds->CreateSoundBuffer(&desc, &g_stream.buffer, nullptr) != DS_OK || !g_stream.buffer) {
        g_stream.buffer = nullptr;
        return 0;
    }
    g_stream.state = 2;
    if (wasLooping) {
        g_stream.write = 0;
        g_stream.buffer->SetCurrentPosition(0);
        if (g_stream.buffer->Play(0, 0, DSBPLAY_LOOPING) == DS_OK) {
            g_stream.state = 4;
        }
    }
    return 1;
}

SFX_API int32_t Sound_UploadStream(const void* data, int32_t bytes) {
    std::lock_guard<std::mutex> hold(g_streamLock);
    if (!g_stream.buffer || !Dev_DirectSound() || !data || bytes <= 0) {
        return 0;
    }
    uint32_t queued = 0, play = 0;
    if (!Queued(queued, play) || uint32_t(bytes) > FreeSpace(queued)) {
        return 0;
    }
    uint32_t count = uint32_t(bytes);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    HRESULT hr = g_stream.buffer->Lock(g_stream.write, count, &p1, &n1, &p2, &n2, 0);
    if (hr == DSERR_BUFFERLOST) {
        g_stream.buffer->Restore();
        hr = g_stream.buffer->Lock(g_stream.write, count, &p1, &n1, &p2, &n2, 0);
    }
    if (hr == DS_OK) {
        n1 = n1 < count ? n1 : count;
        n2 = p2 ? (n2 < count - n1 ? n2 : count - n1) : 0;
        std::memcpy(p1, data, n1);
        if (n2) {
            std::memcpy(p2, static_cast<const uint8_t*>(data) + n1, n2);
        }
        hr = g_stream.buffer->Unlock(p1, n1, p2, n2);
    }
    if (hr != DS_OK) {
        Release();
        return -1;
    }
    g_stream.write = (g_stream.write + n1 + n2) & (g_stream.size - 1);
    g_stream.filled = (g_stream.write - play) & (g_stream.size - 1);
    if (g_stream.startOnFill && g_stream.state == 2 &&
        uint64_t(g_stream.filled) + uint64_t(count) * 5 / 4 >= g_stream.size) {
        g_stream.buffer->SetCurrentPosition(0);
        if (g_stream.buffer->Play(0, 0, DSBPLAY_LOOPING) == DS_OK) {
            g_stream.state = 4;
        }
    }
    return int32_t(n1 + n2);
}

SFX_API int32_t Sound_GetStreamFreeSpace() {
    std::lock_guard<std::mutex> hold(g_streamLock);
    uint32_t queued = 0, play = 0;
    if (!g_stream.buffer || !Queued(queued, play)) {
        return 0;
    }
    return int32_t(FreeSpace(queued));
}

SFX_API void Sound_DeleteStream() {
    Stream_Delete();
}

} // extern "C"
