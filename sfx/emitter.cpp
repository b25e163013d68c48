// Emitters: creation and reuse per preset, buffers (made, duplicated, filled, released when
// idle for too long), playing and polling, and the placement of a sound turned into volume,
// pan, frequency and 3D position.
#include "sfx/emitter.h"

#include "sfx/sfxdevice.h"
#include "sfx/sfxint.h"
#include "sfx/wave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Most recently idle at the head; buffers are given up from the tail.
TEmitter* g_idleHead = nullptr;
TEmitter* g_idleTail = nullptr;
// Counts the buffers now held by emitters of all presets: raised when CreateBuffer makes or
// duplicates one, lowered in ReleaseBuffer. Play compares it with Device.bufferLimit.
int32_t g_buffers = 0;

DWORD ClipFrequency(float f) {
    // Written as a negated comparison so that NaN also ends here; NaN must not reach the cast
    // below, whose result would be undefined.
    if (!(f >= float(DSBFREQUENCY_MIN))) {
        return DSBFREQUENCY_MIN;
    }
    if (f >= float(DSBFREQUENCY_MAX)) {
        return DSBFREQUENCY_MAX;
    }
    return DWORD(f);
}

bool ServesAudibleClass(const SampleEntry& e) {
    return (e.classMask & Effects.audibleClass) != 0;
}

void EnterIdleList(TEmitter* e) {
    // PollStatus comes here on each poll of a stopped emitter. One already listed keeps its place,
    // so the order shows when emitters fell idle; linking it twice would break the list.
    if (e->flags & EM_IDLE) {
        return;
    }
    e->idlePrev = nullptr;
    e->idleNext = g_idleHead;
    if (g_idleHead) {
        g_idleHead->idlePrev = e;
    } else {
        g_idleTail = e;
    }
    g_idleHead = e;
    e->flags |= EM_IDLE;
}

} // namespace

// Each decibel below 70 is 100 units of output volume: 64 gives -600, and -30 or less gives the
// floor of -10000. Anything above 70 stays at full volume.
LONG Snd_LevelToVolume(float level) {
    if (level > 70.0f) {
        return 0;
    }
    float v = (level - 70.0f) * 100.0f;
    if (!(v >= float(DSBVOLUME_MIN))) {
        return DSBVOLUME_MIN; // also NaN
    }
    return LONG(v);
}

int32_t Emitter_BufferCount() {
    return g_buffers;
}

bool Emitter_AnyIdle() {
    return g_idleHead != nullptr;
}

// The sample index is used unchecked, so the caller has to rule out one past the end first. An
// emitter forced to 2D also serves 3D requests, since a new one for the same sample would be
// forced to 2D again.
bool Emitter_Fits(const TEmitter& e, uint32_t mode) {
    const SampleEntry& s = e.preset->samples[size_t(e.sampleIndex)];
    return !(e.flags & EM_PLAYING) && ServesAudibleClass(s) &&
           ((e.flags & EM_2D) == (mode & EM_2D) || (e.flags & EM_FORCED2D));
}

TEmitter::TEmitter(TPreset* owner, uint32_t mode, int32_t sample)
    : preset(owner), flags(mode), sampleIndex(sample) {}

TEmitter::~TEmitter() {
    // The sound may have been given another emitter since; its pointer is cleared only while it
    // still leads here.
    if (sound && sound->emitter == this) {
        sound->emitter = nullptr;
    }
    sound = nullptr;
    ReleaseBuffer();
    LeaveIdleList();
    if (prev) {
        // Without a predecessor the emitter is either the head or was never linked, as when
        // CreateEmitter deletes it after CreateBuffer failed. Only in the first case may the head
        // move.
        prev->next = next;
    } else if (preset && preset->emitters == this) {
        preset->emitters = next;
    }
    if (next) {
        next->prev = prev;
    }
    if (preset) {
        preset->emitterCount--;
    }
}

void Emitter_Destroy(TEmitter* emitter) {
    delete emitter;
}

const SampleEntry* TEmitter::Entry() const {
    if (!preset || sampleIndex < 0 || sampleIndex >= preset->GetNumSamples()) {
        return nullptr;
    }
    return &preset->samples[size_t(sampleIndex)];
}

void TEmitter::LeaveIdleList() {
    if (!(flags & EM_IDLE)) {
        return;
    }
    (idlePrev ? idlePrev->idleNext : g_idleHead) = idleNext;
    (idleNext ? idleNext->idlePrev : g_idleTail) = idlePrev;
    idlePrev = idleNext = nullptr;
    flags &= ~EM_IDLE;
}

// Gives the emitter a buffer, by duplicating that of a sibling with the same sample and 2D bit
// where there is one, otherwise a new one. Call it only while no buffer is held, as the pointer is
// overwritten. Either way EM_FILLED is not set, so the first Play copies the sample in.
int32_t TEmitter::CreateBuffer() {
    const SampleEntry* entry = Entry();
    if (!entry || !entry->sample || !entry->sample->data || entry->sample->playableBytes == 0) {
        return 0;
    }
    const WaveSample& s = *entry->sample;
    // DirectSound places only mono buffers in 3D. EM_FORCED2D records that 2D was not the
    // request's choice, which Emitter_Fits relies on.
    if (!Device.on3D || s.playback.nChannels > 1) {
        flags |= EM_2D | EM_FORCED2D;
    }
    IDirectSound* ds = Dev_DirectSound();
    if (!ds) {
        return 0;
    }
    smoothLevel = 0;
    smoothPan = 0;
    baseFrequency = frequency = float(s.playback.nSamplesPerSec) * preset->pitch;
    for (TEmitter* e = preset->emitters; e; e = e->next) {
        if (e != this && e->sampleIndex == sampleIndex && (e->flags & EM_2D) == (flags & EM_2D) &&
            e->buffer) {
            if (ds->DuplicateSoundBuffer(e->buffer, &buffer) != DS_OK) {
                buffer = nullptr;
                return 0;
            }
            g_buffers++;
            return SetMode(flags);
        }
    }
    DWORD caps = DSBCAPS_STICKYFOCUS | DSBCAPS_CTRLVOLUME;
    if ((preset->flags & (PF_DOPPLER | PF_SPEEDPITCH)) || preset->pitch != 1.0f) {
        caps |= DSBCAPS_CTRLFREQUENCY;
    }
    // DirectSound does not allow pan control and 3D control on one buffer. UpdateLocation
    // therefore pans only when there is no 3D interface.
    caps |= (Device.on3D && !(flags & EM_2D)) ? DSBCAPS_CTRL3D : DSBCAPS_CTRLPAN;
    caps |= Device.onHardware ? DSBCAPS_LOCHARDWARE : DSBCAPS_LOCSOFTWARE;
    DSBUFFERDESC desc{DSBUFFERDESC_SIZE, caps, s.playableBytes, &s.playback};
    if (ds->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK || !buffer) {
        buffer = nullptr;
        return 0;
    }
    flags &= ~EM_FILLED;
    g_buffers++;
    return SetMode(flags);
}

// The emitter itself stays with its preset, and its next Play makes a new buffer. Leaving the idle
// list here is also what lets the loop in Play come to an end.
void TEmitter::ReleaseBuffer() {
    if (buffer3D) {
        buffer3D->Release();
        buffer3D = nullptr;
    }
    if (buffer) {
        buffer->Stop();
        buffer->Release();
        buffer = nullptr;
        g_buffers--;
    }
    flags &= ~EM_FILLED;
    LeaveIdleList();
}

// Takes only the looping, head-relative and smoothed bits from the mode; the 2D bit stays as the
// buffer was made. Flags 0x48 with mode 0x10 become 0x58, still 2D. On failure the buffer is gone
// too.
int32_t TEmitter::SetMode(uint32_t mode) {
    const uint32_t kModeBits = EM_LOOPING | EM_HEADRELATIVE | EM_SMOOTHED;
    flags = (flags & ~kModeBits) | (mode & kModeBits);
    if (!buffer) {
        return 1;
    }
    if (flags & EM_2D) {
        if (buffer3D) {
            buffer3D->Release();
            buffer3D = nullptr;
        }
        return 1;
    }
    if (!buffer3D && buffer->Query3DBuffer(&buffer3D) != DS_OK) {
        buffer3D = nullptr;
        ReleaseBuffer();
        return 0;
    }
    // Every 20 decibels multiply the minimum distance by ten: level 70 gives 1, 90 gives 10, 50
    // gives 0.1. Louder presets thus carry farther, though the volume itself stops at full.
    buffer3D->SetMinDistance(std::pow(10.0f, (preset->level - 70.0f) * 0.05f), DS3D_IMMEDIATE);
    buffer3D->SetMode((flags & EM_HEADRELATIVE) ? DS3DMODE_HEADRELATIVE : DS3DMODE_NORMAL, DS3D_IMMEDIATE);
    return 1;
}

bool TEmitter::Fill() {
    const SampleEntry* entry = Entry();
    if (!entry || !entry->sample || !entry->sample->data) {
        return false;
    }
    const WaveSample& s = *entry->sample;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    HRESULT hr = Device.level >= DSLEVEL_5 ? buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER)
                                           : buffer->Lock(0, s.playableBytes, &p1, &n1, &p2, &n2, 0);
    if (hr != DS_OK) {
        return false;
    }
    // The buffer was made for the playable bytes; never copy more than either holds.
    DWORD first = std::min<DWORD>(n1, s.playableBytes);
    std::memcpy(p1, s.data.get(), first);
    DWORD second = p2 ? std::min<DWORD>(n2, s.playableBytes - first) : 0;
    if (second) {
        std::memcpy(p2, s.data.get() + first, second);
    }
    if (buffer->Unlock(p1, first, p2, second) != DS_OK) {
        return false;
    }
    flags |= EM_FILLED;
    return true;
}

int32_t TEmitter::Play() {
    if (!preset || !Dev_DirectSound()) {
        return 0;
    }
    // Gives up the longest idle buffers first, possibly this emitter's own, so the buffer is
    // tested only afterwards. With nothing idle left, a new buffer is made even at the limit.
    while (g_idleTail && g_buffers >= Device.bufferLimit) {
        g_idleTail->ReleaseBuffer();
    }
    if (!buffer && !CreateBuffer()) {
        return 0;
    }
    bool looping = (flags & EM_LOOPING) != 0;
    if (!looping) {
        buffer->SetCurrentPosition(0);
    }
    ApplyVolume();
    // Needs a sound, so AttachSound has to come before Play. Volume and place are set before the
    // start, so that nothing is heard with the values of the last use.
    UpdateLocation();
    DWORD playFlags = looping ? DSBPLAY_LOOPING : 0;
    HRESULT hr = DSERR_GENERIC;
    if (flags & EM_FILLED) {
        hr = buffer->Play(0, 0, playFlags);
        // Restore brings back the memory but not the contents, so the cleared flag sends the
        // buffer through Fill below, as if it were new.
        if (hr == DSERR_BUFFERLOST) {
            buffer->Restore();
            flags &= ~EM_FILLED;
        }
    }
    if (!(flags & EM_FILLED)) {
        if (!Fill()) {
            LeaveIdleList();
            return 0;
        }
        if (!looping) {
            buffer->SetCurrentPosition(0);
        }
        hr = buffer->Play(0, 0, playFlags);
    }
    LeaveIdleList();
    if (hr != DS_OK) {
        return 0;
    }
    // Marked at once, so that a second request of the same preset in the same schedule gets an
    // emitter of its own instead of taking this one before the next poll.
    flags |= EM_PLAYING;
    return 1;
}

void TEmitter::Stop() {
    if (buffer) {
        buffer->Stop();
    }
    flags &= ~EM_PLAYING;
}

// Returns 2 while playing and 0 otherwise, and a failed status query counts as stopped. A stopped
// emitter enters the idle list only if it has a buffer to give up.
int32_t TEmitter::PollStatus() {
    flags &= ~EM_PLAYING;
    if (!buffer) {
        return 0;
    }
    DWORD status = 0;
    if (buffer->GetStatus(&status) == DS_OK && (status & DSBSTATUS_PLAYING)) {
        flags |= EM_PLAYING;
        return 2;
    }
    EnterIdleList(this);
    return 0;
}

void TEmitter::AttachSound(TSoundObject* s) {
    if (sound && sound->emitter == this) {
        sound->emitter = nullptr;
    }
    sound = s;
    if (s) {
        s->emitter = this;
    }
}

void TEmitter::ApplyVolume() {
    // Only 3D buffers get their volume here, with distance left to DirectSound. For 2D ones
    // UpdateLocation sets it from the sound's own level.
    if (buffer3D) {
        float level = preset->level - (sound ? sound->attenuation : 0.0f);
        buffer->SetVolume(Snd_LevelToVolume(level));
    }
    if (buffer) {
        buffer->SetFrequency(ClipFrequency(frequency));
    }
}

void TEmitter::UpdateLocation() {
    if (!sound) {
        Sfx_Error("Set location, but object not assigned");
        return;
    }
    if (!buffer) {
        return;
    }
    const TSoundObject& s = *sound;
    bool reverse = Options.reverseStereo != 0;
    if (buffer3D) {
        float a = s.rx, b = s.rz;
        if (reverse) {
            a = -a;
            b = -b;
        }
        // The last two axes change places: DirectSound has its second axis pointing up, while here
        // height is the third.
        buffer3D->SetPosition(a, b, s.ry, DS3D_IMMEDIATE);
    } else {
        float c = std::cos(s.bearing), sn = std::sin(s.bearing);
        float level = 0;
        float pan = 0;
        // A negative cosine means the sound is behind the listener, which costs up to 6 decibels.
        // A bearing of a quarter turn to the left gives a pan of -600, the right channel 6
        // decibels down.
        if (!(flags & EM_SMOOTHED)) {
            level = s.level + (c < 0 ? 6.0f * c : 0.0f);
            pan = sn * 100.0f * (reverse ? 6.0f : -6.0f);
        } else {
            // Each call goes a tenth of the way to the unsmoothed result, so the pace depends on
            // the number of calls. From 0 toward a steady 70 in front, the level runs 7, 13.3,
            // 18.97.
            smoothLevel = s.level * 0.1f + smoothLevel * 0.9f + (c < 0 ? 0.6f * c : 0.0f);
            smoothPan = sn * -0.6f + smoothPan * 0.9f;
            level = smoothLevel;
            pan = smoothPan * 100.0f * (reverse ? -1.0f : 1.0f);
        }
        buffer->SetVolume(Snd_LevelToVolume(level - s.attenuation));
        buffer->SetPan(std::isfinite(pan) ? LONG(std::clamp(pan, -600.0f, 600.0f)) : 0);
    }
    if (preset->flags & (PF_DOPPLER | PF_SPEEDPITCH)) {
        // Starts from the base rate each time, so shifts do not add up over calls. At 22050 Hz and
        // speed 0.1, Doppler gives 24255 and the speed pitch adds 661.5.
        float f = baseFrequency;
        if (preset->flags & PF_DOPPLER) {
            f += s.speed * baseFrequency;
        }
        if (preset->flags & PF_SPEEDPITCH) {
            f += std::fabs(s.speed) * baseFrequency * 0.3f;
        }
        frequency = f;
        buffer->SetFrequency(ClipFrequency(f));
    }
}

// ---- presets' emitters

TEmitter* TPreset::CreateEmitter(uint32_t mode) {
    int32_t index = -1;
    for (int32_t i = 0; i < GetNumSamples(); i++) {
        if (ServesAudibleClass(samples[size_t(i)])) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> hold(Sfx_EmitterLock());
    auto* e = new TEmitter(this, mode, index);
    emitterCount++; // the destructor lowers it
    // Linked only once it has a buffer; a failed emitter is deleted without ever being seen in the
    // preset's list.
    if (!e->CreateBuffer()) {
        delete e;
        return nullptr;
    }
    e->next = emitters;
    if (emitters) {
        emitters->prev = e;
    }
    emitters = e;
    return e;
}

// The emitter returned has no sound attached; the caller must attach one before Play.
TEmitter* TPreset::GetFreeEmitter(uint32_t mode) {
    for (TEmitter* e = emitters; e; e = e->next) {
        if (e->sampleIndex >= GetNumSamples()) {
            break;
        }
        if (Emitter_Fits(*e, mode)) {
            e->SetMode(mode);
            e->AttachSound(nullptr);
            return e;
        }
    }
    return CreateEmitter(mode);
}

void TPreset::FreeEmitters() {
    std::lock_guard<std::recursive_mutex> hold(Sfx_EmitterLock());
    // The destructor moves the head on to the next emitter, which ends the loop.
    while (emitters) {
        Emitter_Destroy(emitters);
    }
}
