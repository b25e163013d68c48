// Where the mix goes: the host's audio device, which pulls blocks from its own thread, or the
// null device, which plays blocks in the machine's virtual time at its poll points.
#include "common/untraced.h"
#include "platform/soundkit/kitint.h"
#include "platform/soundkit/soundkittest.h"
#include "platform/vdos/device.h"
#include "platform/vdos/vdos.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace soundkit {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr uint32_t kNullBlockFrames = 128;
constexpr size_t kKeepMax = size_t(1) << 24;

struct Output {
    bool open = false;
    bool host = false;
    OutputFormat format;
    // The null device: when it started and the frames it has played.
    uint64_t startUs = 0;
    uint64_t frames = 0;
    std::vector<int32_t> acc;
    std::vector<int16_t> block;
};

Output g_out;
bool g_useHost = false;
bool g_keep = false;
std::vector<int16_t> g_kept;

bool HostWanted() {
    if (g_useHost) {
        return true;
    }
    // KUV_SOUND_SINK: "null" keeps the null device, "sdl" the host's device even without a window.
    const char* sink = std::getenv("KUV_SOUND_SINK");
    if (sink && std::strcmp(sink, "null") == 0) {
        return false;
    }
    if (sink && std::strcmp(sink, "sdl") == 0) {
        return true;
    }
    return !vdos::Headless();
}

uint64_t NullDue() {
    if (!g_out.open || g_out.host || KitHeld() || g_out.format.rate == 0) {
        return UINT64_MAX;
    }
    uint64_t next = g_out.frames + kNullBlockFrames;
    return g_out.startUs + (next * 1000000 + g_out.format.rate - 1) / g_out.format.rate;
}

void NullRun(uint64_t dueUs) {
    (void)dueUs;
    Guard hold(KitLock());
    const size_t samples = size_t(kNullBlockFrames) * size_t(g_out.format.channels);
    g_out.block.resize(samples);
    OutputMix(g_out.block.data(), kNullBlockFrames);
    if (g_keep && g_kept.size() + samples <= kKeepMax) {
        g_kept.insert(g_kept.end(), g_out.block.begin(), g_out.block.end());
    }
    g_out.frames += kNullBlockFrames;
}

// The program sees the null device's blocks only when it next asks after its samples: a waiting
// machine sleeps through them and the next poll point mixes what fell due.
const vdos::ClockClient kNullDevice = {.Due = NullDue, .Run = NullRun, .unseen = true};

// The host's audio thread asks for the next bytes.
void HostFill(uint8_t* out, int bytes) {
    Guard hold(KitLock());
    const int channels = g_out.format.channels;
    const int sampleBytes = g_out.format.bits16 ? 2 : 1;
    const uint32_t frames = uint32_t(bytes / (channels * sampleBytes));
    if (!g_out.open || frames == 0) {
        std::memset(out, g_out.format.bits16 ? 0 : 128, size_t(bytes));
        return;
    }
    g_out.block.resize(size_t(frames) * size_t(channels));
    OutputMix(g_out.block.data(), frames);
    if (g_out.format.bits16) {
        std::memcpy(out, g_out.block.data(), g_out.block.size() * 2);
        return;
    }
    for (size_t i = 0; i < g_out.block.size(); i++) {
        out[i] = uint8_t((g_out.block[i] >> 8) + 128);
    }
}

} // namespace

void OutputStartup() {
    vdos::AddClockClient(&kNullDevice);
}

void OutputOpen(const OutputFormat& format) {
    {
        Guard hold(KitLock());
        g_out = Output{};
        g_out.format = format;
        g_out.startUs = vdos::NowUs();
        g_out.open = true;
    }
    if (HostWanted() && Host().OpenOutput(format, HostFill)) {
        Guard hold(KitLock());
        g_out.host = true;
    }
}

void OutputClose() {
    bool host = false;
    {
        Guard hold(KitLock());
        host = g_out.host;
        g_out.open = false;
    }
    if (host) {
        Host().CloseOutput();
    }
    Guard hold(KitLock());
    g_out.host = false;
}

namespace {

// The sum of the voices as 16-bit samples, clipped: every sample of every block passes here, so
// the fuzz searches leave it untraced.
KUV_UNTRACED void Saturate(const int32_t* acc, int16_t* out, size_t samples) {
    for (size_t i = 0; i < samples; i++) {
        const int32_t v = acc[i];
        out[i] = int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }
}

} // namespace

void OutputMix(int16_t* out, uint32_t frames) {
    const OutputFormat& format = g_out.format;
    const size_t samples = size_t(frames) * size_t(format.channels);
    // The block size changes only with the format: the buffer is cleared in place, not refilled
    // element by element.
    g_out.acc.resize(samples);
    std::memset(g_out.acc.data(), 0, samples * sizeof(int32_t));
    bool sound = false;
    if (!KitOutputPaused() && !KitHeld()) {
        sound = VoicesMix(g_out.acc.data(), frames, format);
    }
    sound = RedbookMix(g_out.acc.data(), frames, format) || sound;
    if (!sound) {
        // silence, as most of the time between a game's sounds: nothing to clip
        std::memset(out, 0, samples * sizeof(int16_t));
        return;
    }
    Saturate(g_out.acc.data(), out, samples);
}

} // namespace soundkit

namespace soundkit::test {

void UseHostOutput(bool host) {
    g_useHost = host;
}

void Mix(std::span<int16_t> out, uint32_t frames) {
    Guard hold(KitLock());
    const size_t need = size_t(frames) * size_t(g_out.format.channels);
    if (!g_out.open || out.size() < need) {
        return;
    }
    OutputMix(out.data(), frames);
}

void KeepOutput(bool keep) {
    Guard hold(KitLock());
    g_keep = keep;
    g_kept.clear();
}

std::vector<int16_t> TakeOutput() {
    Guard hold(KitLock());
    std::vector<int16_t> taken;
    taken.swap(g_kept);
    return taken;
}

} // namespace soundkit::test
