// The driver's sample voices: their settings, single samples with loop blocks, double-buffered
// streams, and the mixer that resamples them into the output with volume, pan and master volume.
#include "platform/soundkit/soundkit.h"

#include "common/untraced.h"
#include "platform/soundkit/kitint.h"
#include "platform/soundkit/soundkittest.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kPoolSize = 2048;
constexpr int32_t kMaxRate = 1 << 20;
constexpr uint32_t kMaxStreamBytes = 1u << 24;

struct StreamBuffer {
    std::vector<uint8_t> data;
    uint32_t bytes = 0;
    bool full = false;
};

} // namespace

struct KitSample {
    bool allocated = false;
    uint32_t status = KitSampleFree;
    const uint8_t* data = nullptr;
    uint32_t bytes = 0;
    int32_t type = 0;
    bool isSigned = false;
    int32_t rate = 11025;
    int32_t volume = 127;
    int32_t pan = 64;
    int32_t loopStart = 0;
    int32_t loopEnd = -1;
    int32_t loopCount = 1;
    int32_t loopsLeft = 1;
    std::array<int32_t, KIT_USER_VALUES> user{};
    // The place: whole frames and a 16-bit fraction.
    uint32_t frame = 0;
    uint32_t frac = 0;
    // Streaming: two buffers, the one that plays.
    bool streaming = false;
    std::array<StreamBuffer, 2> buffers;
    int current = 0;
};

namespace soundkit {
namespace {

std::array<KitSample, kPoolSize> g_voices;
int g_handles = 0;
// One past the highest handle handed out since the pool was set up: the mixer walks no further.
// Handles go out lowest first, so the few voices a program holds lie at the pool's start while
// the driver offers hundreds.
int g_reached = 0;

// A handle of the pool that somebody holds, else null.
KitSample* Held(KitSample* s) {
    uintptr_t base = reinterpret_cast<uintptr_t>(g_voices.data());
    uintptr_t at = reinterpret_cast<uintptr_t>(s);
    if (at < base || (at - base) % sizeof(KitSample) != 0 ||
        (at - base) / sizeof(KitSample) >= size_t(g_handles)) {
        return nullptr;
    }
    KitSample& v = g_voices[(at - base) / sizeof(KitSample)];
    return v.allocated ? &v : nullptr;
}

uint32_t FrameBytes(const KitSample& s) {
    return uint32_t(((s.type & 1) ? 2 : 1) * ((s.type & 2) ? 2 : 1));
}

void Defaults(KitSample& s) {
    bool allocated = s.allocated;
    s = KitSample{};
    s.allocated = allocated;
    s.status = allocated ? KitSampleDone : KitSampleFree;
}

// One channel's value at a frame, on the 16-bit scale (per sample: untraced, as the mixing is).
KUV_UNTRACED int32_t Value(const KitSample& s, const uint8_t* p) {
    if (s.type & 1) {
        int32_t v = int32_t(p[0] | (p[1] << 8));
        return s.isSigned ? int32_t(int16_t(v)) : v - 32768;
    }
    return s.isSigned ? int32_t(int8_t(p[0])) * 256 : (int32_t(p[0]) - 128) * 256;
}

// The frames the voice plays now and where it loops.
struct Span {
    const uint8_t* data;
    uint32_t frames;    // where the data ends
    uint32_t limit;     // where play turns back or ends
    uint32_t loopStart; // where it turns back to
    bool loops;         // whether it turns back at the limit
};

Span CurrentSpan(const KitSample& s) {
    uint32_t fb = FrameBytes(s);
    if (s.streaming) {
        const StreamBuffer& b = s.buffers[size_t(s.current)];
        uint32_t frames = b.full ? b.bytes / fb : 0;
        return Span{b.data.data(), frames, frames, 0, false};
    }
    uint32_t frames = s.data ? s.bytes / fb : 0;
    uint32_t start = uint32_t(std::max(s.loopStart, 0)) / fb;
    uint32_t end = s.loopEnd < 0 ? frames : std::min(uint32_t(s.loopEnd) / fb, frames);
    bool loops = (s.loopCount == 0 || s.loopsLeft > 1) && start < end;
    return Span{s.data, frames, loops ? end : frames, start, loops};
}

// Moves the voice past the end of what it plays: turns back into its loop block, goes on into
// the next stream buffer, or ends. False when it ended.
bool Wrap(KitSample& s, Span& span) {
    while (s.frame >= span.limit) {
        if (span.loops) {
            uint32_t length = span.limit - span.loopStart;
            s.frame = span.loopStart + (s.frame - span.limit) % length;
            if (s.loopCount != 0) {
                s.loopsLeft--;
            }
            span = CurrentSpan(s);
            continue;
        }
        if (s.streaming) {
            uint32_t over = s.frame - span.limit;
            StreamBuffer& done = s.buffers[size_t(s.current)];
            done.full = false;
            done.bytes = 0;
            int next = 1 - s.current;
            if (s.buffers[size_t(next)].full) {
                s.current = next;
                s.frame = over;
                span = CurrentSpan(s);
                continue;
            }
        }
        s.status = KitSampleDone;
        s.frame = s.streaming ? 0 : span.frames;
        s.frac = 0;
        return false;
    }
    return true;
}

struct Gains {
    int64_t left;
    int64_t right;
    int64_t divisor;
};

// Linear volume and pan: pan moves one side down from full to nothing while the other stays full.
Gains VoiceGains(const KitSample& s, const OutputFormat& format) {
    int64_t master = KitMasterVolume();
    if (format.channels == 1) {
        return Gains{s.volume * master, 0, 127 * 127};
    }
    int64_t panLeft = s.pan <= 64 ? 128 : (127 - s.pan) * 128 / 63;
    int64_t panRight = s.pan >= 64 ? 128 : s.pan * 2;
    return Gains{s.volume * panLeft * master, s.volume * panRight * master, 127 * 128 * 127};
}

// What stays the same while a voice mixes one block.
struct Mixing {
    uint32_t step; // input frames per output frame, 16.16
    bool nearest;
    uint32_t frameBytes;
    uint32_t half; // bytes from a frame's left value to its right one
    bool stereoIn;
    bool monoOut;
    Gains gains;
};

// Output frames from i on until frames are done or the voice reaches the limit of its span
// (where Wrap takes over): the frame where it stopped. Every sample of every voice passes here,
// and its branches follow the voice's settings only, so the fuzz searches leave it untraced;
// the turns at a span's end stay traced in Wrap.
KUV_UNTRACED uint32_t MixStretch(KitSample& s, const Span& span, const Mixing& m, int32_t* acc, uint32_t i,
                                 uint32_t frames) {
    for (; i < frames && s.frame < span.limit; i++) {
        const uint8_t* p0 = span.data + size_t(s.frame) * m.frameBytes;
        uint32_t nextFrame = s.frame + 1 < span.limit ? s.frame + 1 : (span.loops ? span.loopStart : s.frame);
        const uint8_t* p1 = span.data + size_t(nextFrame) * m.frameBytes;
        int32_t l0 = Value(s, p0);
        int32_t r0 = m.stereoIn ? Value(s, p0 + m.half) : l0;
        if (!m.nearest && s.frac != 0) {
            int32_t l1 = Value(s, p1);
            int32_t r1 = m.stereoIn ? Value(s, p1 + m.half) : l1;
            l0 += int32_t((int64_t(l1 - l0) * s.frac) >> 16);
            r0 += int32_t((int64_t(r1 - r0) * s.frac) >> 16);
        }
        if (m.monoOut) {
            int32_t v = m.stereoIn ? (l0 + r0) / 2 : l0;
            acc[i] += int32_t(v * m.gains.left / m.gains.divisor);
        } else {
            acc[2 * i] += int32_t(l0 * m.gains.left / m.gains.divisor);
            acc[2 * i + 1] += int32_t(r0 * m.gains.right / m.gains.divisor);
        }
        uint32_t f = s.frac + m.step;
        s.frame += f >> 16;
        s.frac = f & 0xFFFF;
    }
    return i;
}

void MixVoice(KitSample& s, int32_t* acc, uint32_t frames, const OutputFormat& format) {
    const Mixing m = {.step = uint32_t((uint64_t(uint32_t(s.rate)) << 16) / format.rate),
                      .nearest = KitPreference(KitPrefNearest) == 1,
                      .frameBytes = FrameBytes(s),
                      .half = (s.type & 1) ? 2u : 1u,
                      .stereoIn = (s.type & 2) != 0,
                      .monoOut = format.channels == 1,
                      .gains = VoiceGains(s, format)};
    Span span = CurrentSpan(s);
    for (uint32_t i = 0; i < frames;) {
        if (!Wrap(s, span)) {
            return;
        }
        i = MixStretch(s, span, m, acc, i, frames);
    }
}

} // namespace

void VoicesReset(int handles) {
    for (KitSample& s : g_voices) {
        s = KitSample{};
    }
    g_handles = std::clamp(handles, 0, kPoolSize);
    g_reached = 0;
}

int VoicesAllocated() {
    int n = 0;
    for (int i = 0; i < g_handles; i++) {
        n += g_voices[size_t(i)].allocated ? 1 : 0;
    }
    return n;
}

bool VoicesMix(int32_t* acc, uint32_t frames, const OutputFormat& format) {
    if (format.rate == 0) {
        return false;
    }
    bool played = false;
    // every block of output passes over every handle handed out: by pointer, not by checked index
    KitSample* const end = g_voices.data() + g_reached;
    for (KitSample* s = g_voices.data(); s != end; s++) {
        if (s->allocated && s->status == KitSamplePlaying) {
            MixVoice(*s, acc, frames, format);
            played = true;
        }
    }
    return played;
}

} // namespace soundkit

using namespace soundkit;

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}

KitSample* AIL_allocate_sample_handle(KitDriver* driver) {
    if (!driver || !KitDriverInstalled()) {
        return nullptr;
    }
    Guard hold(KitLock());
    for (int i = 0; i < g_handles; i++) {
        KitSample& s = g_voices[size_t(i)];
        if (!s.allocated) {
            s.allocated = true;
            Defaults(s);
            g_reached = std::max(g_reached, i + 1);
            return &s;
        }
    }
    return nullptr;
}

void AIL_release_sample_handle(KitSample* sample) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample)) {
        s->allocated = false;
        Defaults(*s);
    }
}

void AIL_init_sample(KitSample* sample) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample)) {
        Defaults(*s);
    }
}

void AIL_set_sample_address(KitSample* sample, const void* data, uint32_t bytes) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample)) {
        s->data = static_cast<const uint8_t*>(data);
        s->bytes = data ? bytes : 0;
        s->streaming = false;
        s->frame = 0;
        s->frac = 0;
    }
}

void AIL_set_sample_type(KitSample* sample, int32_t format, uint32_t flags) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample)) {
        s->type = format & 3;
        s->isSigned = (flags & KIT_SAMPLE_SIGNED) != 0;
    }
}

void AIL_set_sample_playback_rate(KitSample* sample, int32_t rate) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample)) {
        s->rate = std::clamp(rate, 1, kMaxRate);
    }
}

void AIL_set_sample_volume(KitSample* sample, int32_t volume) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample)) {
        s->volume = std::clamp(volume, 0, 127);
    }
}

void AIL_set_sample_pan(KitSample* sample, int32_t pan) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample)) {
        s->pan = std::clamp(pan, 0, 127);
    }
}

void AIL_set_sample_loop_block(KitSample* sample, int32_t start, int32_t end) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample)) {
        s->loopStart = std::max(start, 0);
        s->loopEnd = end < 0 ? -1 : end;
    }
}

void AIL_set_sample_loop_count(KitSample* sample, int32_t count) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample)) {
        s->loopCount = std::max(count, 0);
        s->loopsLeft = s->loopCount;
    }
}

void AIL_set_sample_user_data(KitSample* sample, uint32_t index, int32_t value) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample); s && index < KIT_USER_VALUES) {
        s->user[index] = value;
    }
}

void AIL_start_sample(KitSample* sample) {
    Guard hold(KitLock());
    KitSample* s = Held(sample);
    if (!s) {
        return;
    }
    if (s->streaming) {
        if (s->buffers[0].full || s->buffers[1].full) {
            if (!s->buffers[size_t(s->current)].full) {
                s->current = 1 - s->current;
            }
            s->status = KitSamplePlaying;
        }
        return;
    }
    s->frame = 0;
    s->frac = 0;
    s->loopsLeft = s->loopCount;
    s->status = KitSamplePlaying;
}

void AIL_stop_sample(KitSample* sample) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample); s && s->status == KitSamplePlaying) {
        s->status = KitSampleStopped;
    }
}

void AIL_end_sample(KitSample* sample) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample)) {
        s->status = KitSampleDone;
        for (StreamBuffer& b : s->buffers) {
            b.full = false;
            b.bytes = 0;
        }
    }
}

uint32_t AIL_sample_status(KitSample* sample) {
    Guard hold(KitLock());
    KitSample* s = Held(sample);
    return s ? s->status : uint32_t(KitSampleFree);
}

uint32_t AIL_sample_position(KitSample* sample) {
    Guard hold(KitLock());
    KitSample* s = Held(sample);
    return s ? s->frame * FrameBytes(*s) : 0;
}

void AIL_set_sample_position(KitSample* sample, uint32_t position) {
    Guard hold(KitLock());
    if (KitSample* s = Held(sample)) {
        s->frame = position / FrameBytes(*s);
        s->frac = 0;
    }
}

int32_t AIL_active_sample_count(KitDriver* driver) {
    if (!driver || !KitDriverInstalled()) {
        return 0;
    }
    Guard hold(KitLock());
    int32_t n = 0;
    for (int i = 0; i < g_handles; i++) {
        const KitSample& s = g_voices[size_t(i)];
        n += (s.allocated && s.status == KitSamplePlaying) ? 1 : 0;
    }
    return n;
}

int32_t AIL_sample_buffer_ready(KitSample* sample) {
    Guard hold(KitLock());
    KitSample* s = Held(sample);
    if (!s) {
        return -1;
    }
    if (!s->streaming) {
        // A voice that played single samples turns to streaming here.
        s->streaming = true;
        s->data = nullptr;
        s->bytes = 0;
        s->buffers = {};
        s->current = 0;
        s->frame = 0;
        s->frac = 0;
        if (s->status == KitSamplePlaying) {
            s->status = KitSampleDone;
        }
    }
    if (!s->buffers[size_t(s->current)].full) {
        return s->current;
    }
    if (!s->buffers[size_t(1 - s->current)].full) {
        return 1 - s->current;
    }
    return -1;
}

void AIL_load_sample_buffer(KitSample* sample, uint32_t buffer, const void* data, uint32_t bytes) {
    Guard hold(KitLock());
    KitSample* s = Held(sample);
    if (!s || buffer > 1) {
        return;
    }
    if (!s->streaming) {
        AIL_sample_buffer_ready(sample);
    }
    StreamBuffer& b = s->buffers[buffer];
    bytes = data ? std::min(bytes, kMaxStreamBytes) : 0;
    b.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    b.bytes = bytes;
    b.full = bytes >= FrameBytes(*s);
    if (b.full && s->status == KitSampleDone) {
        s->current = int(buffer);
        s->frame = 0;
        s->frac = 0;
        s->status = KitSamplePlaying;
    }
}

namespace soundkit::test {

int32_t SampleUser(KitSample* sample, uint32_t index) {
    Guard hold(KitLock());
    KitSample* s = Held(sample);
    return s && index < KIT_USER_VALUES ? s->user[index] : 0;
}

VoiceSettings Voice(KitSample* sample) {
    Guard hold(KitLock());
    KitSample* s = Held(sample);
    if (!s) {
        return VoiceSettings{};
    }
    return VoiceSettings{.type = s->type,
                         .isSigned = s->isSigned,
                         .rate = s->rate,
                         .volume = s->volume,
                         .pan = s->pan,
                         .loopCount = s->loopCount};
}

int SamplesAllocated() {
    Guard hold(KitLock());
    return VoicesAllocated();
}

} // namespace soundkit::test
