// The intro-movie player: the AVF header, the compressed stream read block by block into a
// 512 KB ring, each frame's audio converted into a 16-bit stereo ring that a kit voice streams,
// the FLC frame decoded and shown in mode 13h (whole, in a window, or at half size), palette
// uploads after the retrace, and pacing by the audio still buffered or by the clock.
#include "dos/movie.h"

#include "base/error.h"
#include "base/sfsdecode.h"
#include "common/bytes.h"
#include "common/poison.h"
#include "common/untraced.h"
#include "dos/dosservices.h"
#include "dos/moviedec.h"
#include "dos/movietest.h"
#include "dos/snddriver.h"
#include "dos/sndint.h"
#include "dos/sndsettings.h"
#include "dos/vbios.h"
#include "dos/videomodes.h"
#include "platform/sys/sysfile.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"
#include "platform/win32/trace.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRingBytes = 512 * 1024; // a power of two
constexpr uint32_t kPiece = 16 * 1024;
constexpr uint32_t kChunkSlack = 1000;
// Top-up: this much beyond a picture stays buffered; above the high mark nothing more is read.
constexpr uint32_t kTopUpSlack = 44000;
constexpr uint32_t kRingHigh = 0x7BFFF;
constexpr uint32_t kAudioValues = 65536; // a power of two
constexpr uint32_t kFeedValues = 4096;
constexpr int kStartFadeSteps = 10;
// Polls without a free buffer, then BIOS ticks after them, before the audio counts as stalled.
constexpr uint32_t kStallPolls = 1000;
constexpr uint16_t kStallTicks = 22;
// A header's frame period is kept to this (a damaged header must not stop the movie for days).
constexpr uint32_t kPeriodMaxMs = 10000;
constexpr uint32_t kScreen = 0xA0000;
constexpr uint32_t kScreenWidth = 320;
constexpr uint32_t kScreenHeight = 200;
constexpr uint32_t kScreenBytes = kScreenWidth * kScreenHeight;
constexpr uint32_t kWindowWidthMax = 640;
constexpr uint32_t kWindowHeightMax = 480;
// Reads of the input status register a retrace wait gives up after (the VGA always ends it).
constexpr int kRetraceReads = 100000;
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kRetrace = 0x08;

// The 8-bit audio codes of format 2: entry 128 + i is the negative of entry i.
constexpr std::array<int16_t, 128> kExpandHalf = {
    30,    48,    69,    94,    123,   156,   193,   233,   277,   326,   378,   434,   494,   557,   625,
    696,   772,   851,   934,   1020,  1111,  1206,  1304,  1406,  1513,  1623,  1737,  1854,  1976,  2101,
    2231,  2364,  2501,  2642,  2786,  2935,  3088,  3244,  3404,  3568,  3736,  3908,  4083,  4263,  4446,
    4633,  4825,  5019,  5218,  5421,  5627,  5838,  6052,  6270,  6492,  6718,  6948,  7181,  7418,  7660,
    7905,  8154,  8407,  8663,  8924,  9188,  9457,  9729,  10005, 10284, 10568, 10856, 11147, 11442, 11742,
    12045, 12352, 12662, 12977, 13295, 13618, 13944, 14274, 14608, 14945, 15287, 15633, 15982, 16335, 16692,
    17053, 17418, 17786, 18159, 18535, 18915, 19300, 19687, 20079, 20475, 20874, 21278, 21685, 22096, 22511,
    22930, 23353, 23779, 24209, 24644, 25082, 25524, 25970, 26419, 26873, 27330, 27792, 28257, 28726, 29198,
    29675, 30156, 30640, 31128, 31621, 32117, 32617, 32767};

static_assert(kExpandHalf[0] == 30 && kExpandHalf[64] == 8924 && kExpandHalf[127] == 32767);

KUV_UNTRACED int16_t Expand(uint8_t code) {
    return code < 128 ? kExpandHalf[code] : int16_t(-kExpandHalf[code - 128u]);
}

struct Window {
    int x = 0;
    int y = 0;
    int width = int(kScreenWidth);
    int height = int(kScreenHeight);
};
Window g_window;

// Under the address sanitizer a buffer from the arena is as exact as one from the heap: the
// arena is poisoned while the player holds it, each buffer is unpoisoned alone, and a poisoned
// gap follows it.
#if defined(KUV_POISONING)
constexpr size_t kArenaGap = 16;
#else
constexpr size_t kArenaGap = 0;
#endif

// How much of the caller's arena the last movie took.
size_t g_arenaTaken = 0;

// The player's buffers: from the caller's arena in order while it lasts, else from the heap
// (the audio ring from the kit's locked memory); only what is not the arena's is freed.
struct Memory {
    std::span<uint8_t> arena;
    size_t used = 0;
    std::vector<void*> heap;
    std::vector<void*> kit;

    void Hold() { Mem_Poison(arena.data(), arena.size()); }
    uint8_t* Take(size_t bytes, bool locked) {
        const size_t start = (used + 15) & ~size_t(15);
        if (start <= arena.size() && bytes <= arena.size() - start) {
            used = std::min(arena.size(), start + bytes + kArenaGap);
            Mem_Unpoison(arena.data() + start, bytes);
            return arena.data() + start;
        }
        void* p = locked ? AIL_mem_alloc_lock(uint32_t(bytes)) : std::malloc(bytes);
        if (p) {
            (locked ? kit : heap).push_back(p);
        }
        return static_cast<uint8_t*>(p);
    }
    void Release(void* p) {
        if (auto it = std::find(heap.begin(), heap.end(), p); it != heap.end()) {
            std::free(p);
            heap.erase(it);
        }
        if (auto it = std::find(kit.begin(), kit.end(), p); it != kit.end()) {
            AIL_mem_free_lock(p);
            kit.erase(it);
        }
    }
    void FreeAll() {
        for (void* p : heap) {
            std::free(p);
        }
        for (void* p : kit) {
            AIL_mem_free_lock(p);
        }
        heap.clear();
        kit.clear();
        Mem_Unpoison(arena.data(), arena.size());
        g_arenaTaken = used;
    }
};

struct Player {
    std::FILE* file = nullptr;
    bool ended = false; // the stream has no more (end of file, a read error or a damaged block)
    // The block reader.
    uint8_t* packed = nullptr;
    uint8_t* expanded = nullptr;
    uint32_t expandedAt = 0;
    uint32_t expandedLeft = 0;
    // The stream ring.
    uint8_t* ring = nullptr;
    uint32_t readAt = 0;
    uint32_t writeAt = 0;
    uint32_t buffered = 0;
    // The picture.
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t* pixels = nullptr;
    uint8_t* chunk = nullptr;
    uint32_t chunkCapacity = 0;
    uint32_t frames = 0;
    uint32_t shown = 0;
    uint32_t due = 0;
    uint32_t displayed = 0;
    uint32_t periodMs = 1;
    uint32_t startMs = 0;
    uint32_t lastMs = 0;
    uint32_t smoothMs = 0;
    // The audio.
    uint32_t channels = 1;
    uint32_t rate = 0;
    bool table = false;
    uint32_t valuesPerFrame = 0;
    KitSample* voice = nullptr;
    int16_t* audio = nullptr;
    uint32_t audioWrite = 0;
    uint32_t audioRead = 0;
    uint32_t audioBuffered = 0;
    uint32_t audioFed = 0;
    bool audioOn = false;
    bool stalled = false;
    int feeding = 0;
    uint32_t polls = 0;
    uint16_t notedTicks = 0;
    KitTimer timer = -1;
    // The palette.
    std::array<uint8_t, 768> palette{};
    std::array<uint8_t, 768> upload{};
    std::array<uint8_t, 256> dirty{};
    std::array<int32_t, 768> fade{};
    Memory memory;
};
Player g_p;
AvfTestView g_view;

// --- the stream ---------------------------------------------------------------------------

// The next compressed block expanded: false at the end of the file, on a read error or damage.
bool NextBlock() {
    uint8_t length[4];
    while (true) {
        if (std::fread(length, 1, 4, g_p.file) != 4) {
            return false;
        }
        const uint32_t n = GetU32(length);
        if (n == 0 || n > AVF_PACKED_MAX || std::fread(g_p.packed, 1, n, g_p.file) != n) {
            return false;
        }
        const int32_t got = SFSZip_Decode(g_p.packed, n, g_p.expanded);
        if (got < 0 || uint32_t(got) > AVF_BLOCK_MAX) {
            return false;
        }
        if (got > 0) {
            g_p.expandedAt = 0;
            g_p.expandedLeft = uint32_t(got);
            return true;
        }
    }
}

// Up to n more bytes of the stream into the ring (never beyond its free space).
void ReadStream(uint32_t n) {
    n = std::min(n, kRingBytes - g_p.buffered);
    while (n > 0 && !g_p.ended) {
        if (g_p.expandedLeft == 0 && !NextBlock()) {
            g_p.ended = true;
            break;
        }
        const uint32_t k = std::min({n, g_p.expandedLeft, kRingBytes - g_p.writeAt});
        std::memcpy(g_p.ring + g_p.writeAt, g_p.expanded + g_p.expandedAt, k);
        g_p.writeAt = (g_p.writeAt + k) & (kRingBytes - 1);
        g_p.expandedAt += k;
        g_p.expandedLeft -= k;
        g_p.buffered += k;
        n -= k;
    }
}

// At least n bytes buffered, reading more when the file has them.
bool Ensure(uint64_t n) {
    if (n > kRingBytes) {
        return false;
    }
    while (g_p.buffered < n && !g_p.ended && g_p.buffered < kRingBytes) {
        ReadStream(kPiece);
    }
    return g_p.buffered >= n;
}

// Copies n buffered bytes from offset on, joining the two parts of a wrapped range.
void RingCopy(uint32_t offset, uint8_t* out, uint32_t n) {
    const uint32_t at = (g_p.readAt + offset) & (kRingBytes - 1);
    const uint32_t first = std::min(n, kRingBytes - at);
    std::memcpy(out, g_p.ring + at, first);
    std::memcpy(out + first, g_p.ring, n - first);
}

void RingSkip(uint32_t n) {
    g_p.readAt = (g_p.readAt + n) & (kRingBytes - 1);
    g_p.buffered -= n;
}

// --- the palette --------------------------------------------------------------------------

void WaitWhileRetrace(bool set) {
    for (int i = 0; i < kRetraceReads && ((inp(kInputStatus) & kRetrace) != 0) == set; i++) {
    }
}

// Palette chunks are stored at the start of a retrace.
void RetraceStart() {
    WaitWhileRetrace(true);
    WaitWhileRetrace(false);
}

// A retrace begins and ends before the DAC is written.
void RetraceOver() {
    WaitWhileRetrace(false);
    WaitWhileRetrace(true);
}

// WriteDac and Fade loop over the palette the same way whatever the movie holds: the fuzz searches
// leave them untraced (the machine still traces each port write it takes).
KUV_UNTRACED void WriteDac(uint32_t first, uint32_t last) {
    const uint8_t* upload = g_p.upload.data();
    outp(0x3C8, uint8_t(first));
    for (uint32_t i = first * 3; i <= last * 3 + 2; i++) {
        outp(0x3C9, upload[i]);
    }
}

void UploadDirty() {
    uint32_t first = 256;
    uint32_t last = 0;
    for (uint32_t i = 0; i < 256; i++) {
        if (g_p.dirty[i]) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first > last) {
        return;
    }
    std::fill(g_p.dirty.begin() + first, g_p.dirty.begin() + last + 1, 0);
    RetraceOver();
    WriteDac(first, last);
}

// From the levels the DAC holds to the target in n steps of 8.8 fixed point, uploading all
// 256 entries at each step. A step that leaves every level as the step before it did waits for
// its retrace but writes nothing: the DAC already holds those levels. The opening fade, from
// black to black, is such steps after its first.
KUV_UNTRACED void Fade(const std::array<uint8_t, 768>& target, int n) {
    std::array<int16_t, 768> steps{};
    int16_t* step = steps.data();
    int32_t* fade = g_p.fade.data();
    uint8_t* upload = g_p.upload.data();
    const uint8_t* to = target.data();
    bool moves = false;
    for (size_t i = 0; i < 768; i++) {
        fade[i] = upload[i] * 256;
        step[i] = int16_t((fade[i] - to[i] * 256) / n);
        moves |= step[i] != 0;
    }
    for (int s = 0; s < n; s++) {
        bool changed = false;
        // with no step to take, the levels stay as the first step left them
        if (s == 0 || moves) {
            for (size_t i = 0; i < 768; i++) {
                fade[i] -= step[i];
                const uint8_t level = uint8_t((fade[i] >> 8) & 0x3F);
                changed |= level != upload[i];
                upload[i] = level;
            }
        }
        RetraceOver();
        if (s == 0 || changed) {
            WriteDac(0, 255);
        }
    }
}

// --- the screen ---------------------------------------------------------------------------

bool DefaultWindow() {
    return g_window.x == 0 && g_window.y == 0 && g_window.width == int(kScreenWidth) &&
           g_window.height == int(kScreenHeight);
}

// Rows of a window at x, y of the screen with the movie's width as both strides; what lies
// beyond the picture or the screen is left out.
void ShowWindow() {
    const uint64_t stride = g_p.width;
    const uint32_t rows = std::min<uint32_t>(uint32_t(g_window.height), g_p.height);
    const uint32_t cols = std::min<uint32_t>(uint32_t(g_window.width), g_p.width);
    for (uint32_t i = 0; i < rows; i++) {
        const uint64_t to = (uint64_t(g_window.y) + i) * stride + uint64_t(g_window.x);
        if (to + cols > kScreenBytes) {
            break;
        }
        vdos::MemWrite(kScreen + uint32_t(to), g_p.pixels + size_t(i) * stride, cols);
    }
}

void ShowHalf() {
    std::array<uint8_t, kScreenWidth> line{};
    for (uint32_t row = 0; row < kScreenHeight; row++) {
        const uint8_t* from = g_p.pixels + size_t(2 * row) * g_p.width;
        for (uint32_t x = 0; x < kScreenWidth; x++) {
            line[x] = from[2 * x];
        }
        vdos::MemWrite(kScreen + row * kScreenWidth, line.data(), kScreenWidth);
    }
}

void ShowFrame() {
    if (!DefaultWindow()) {
        ShowWindow();
    } else if (g_p.width <= kScreenWidth && g_p.height <= kScreenHeight) {
        // A smaller picture keeps its rows: placed at the top left of the screen.
        for (uint32_t y = 0; y < g_p.height; y++) {
            vdos::MemWrite(kScreen + y * kScreenWidth, g_p.pixels + size_t(y) * g_p.width, g_p.width);
        }
    } else if (g_p.width == 2 * kScreenWidth && g_p.height >= 2 * kScreenHeight) {
        ShowHalf();
    } else {
        return; // decoded, but no way to show it
    }
    g_p.displayed++;
}

// --- the audio ----------------------------------------------------------------------------

void Stall() {
    g_p.audioOn = false;
    g_p.stalled = true;
    // The clock takes over where the movie is: the frames shown so far count as on time.
    g_p.startMs = AIL_ms_count() - g_p.shown * g_p.periodMs;
    AIL_end_sample(g_p.voice);
    g_p.memory.Release(g_p.audio);
    g_p.audio = nullptr;
    g_p.audioBuffered = 0;
}

// Hands full buffers of the ring to the voice: 1 when the ring ran low (frames must come),
// else 0. A voice that takes nothing for long is declared stalled.
int Feed() {
    if (!g_p.audioOn) {
        return 0;
    }
    g_p.feeding++;
    int result = 0;
    bool took = false;
    for (int32_t buffer = AIL_sample_buffer_ready(g_p.voice); buffer >= 0;
         buffer = AIL_sample_buffer_ready(g_p.voice)) {
        took = true;
        if (g_p.audioBuffered < kFeedValues) {
            result = 1;
            break;
        }
        AIL_load_sample_buffer(g_p.voice, uint32_t(buffer), g_p.audio + g_p.audioRead, kFeedValues * 2);
        g_p.audioRead = (g_p.audioRead + kFeedValues) & (kAudioValues - 1);
        g_p.audioBuffered -= kFeedValues;
        g_p.audioFed += kFeedValues;
    }
    if (took) {
        g_p.polls = 0;
    } else {
        g_p.polls++;
        const uint16_t ticks = vdos::MemRead16(vdos::BIOS_TICKS);
        if (g_p.polls == kStallPolls - 1) {
            g_p.notedTicks = ticks;
        }
        if (g_p.polls > kStallPolls && uint16_t(ticks - g_p.notedTicks) > kStallTicks) {
            Stall();
        }
    }
    g_p.feeding--;
    return result;
}

// The kit's 100 Hz timer keeps the voice fed between frames.
void FeedTimer(uint32_t user) {
    (void)user;
    if (g_p.feeding == 0 && g_p.audioOn) {
        Feed();
    }
}

KUV_UNTRACED void PutValue(int16_t v) {
    g_p.audio[g_p.audioWrite] = v;
    g_p.audioWrite = (g_p.audioWrite + 1) & (kAudioValues - 1);
}

// One run of audio bytes into the audio ring, a mono value twice. Its steps are the same for any
// sound: the fuzz searches leave it untraced (QueueAudio branches on the format).
template <bool kTable, bool kMono> KUV_UNTRACED void ConvertAudio(const uint8_t* from, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
        const int16_t v = kTable ? Expand(from[i]) : int16_t(uint16_t(from[i] << 8));
        PutValue(v);
        if (kMono) {
            PutValue(v);
        }
    }
}

template <bool kTable> void ConvertAudioRun(const uint8_t* from, uint32_t n) {
    if (g_p.channels == 1) {
        ConvertAudio<kTable, true>(from, n);
    } else {
        ConvertAudio<kTable, false>(from, n);
    }
}

// The frame's audio bytes (at offset 4 of the ring) into the audio ring when they fit; the bytes
// are in the ring (Ensure), in at most two runs when they wrap its end.
void QueueAudio(uint32_t bytes) {
    const uint64_t values = uint64_t(bytes) * (g_p.channels == 1 ? 2 : 1);
    if (values > kAudioValues - g_p.audioBuffered) {
        return;
    }
    const uint32_t at = (g_p.readAt + 4) & (kRingBytes - 1);
    const uint32_t first = std::min(bytes, kRingBytes - at);
    const auto convert = g_p.table ? ConvertAudioRun<true> : ConvertAudioRun<false>;
    convert(g_p.ring + at, first);
    convert(g_p.ring, bytes - first);
    g_p.audioBuffered += uint32_t(values);
}

// --- pacing -------------------------------------------------------------------------------

bool Allow(uint32_t now) {
    g_p.smoothMs = (now - g_p.lastMs + 15 * g_p.smoothMs) / 16;
    g_p.lastMs = now;
    return true;
}

// Whether the next frame may come now.
bool Pace() {
    const uint32_t now = AIL_ms_count();
    if (g_p.audioOn) {
        if (Feed() == 1) {
            return Allow(now);
        }
    }
    if (g_p.audioOn) {
        const int64_t b = g_p.audioBuffered;
        const int64_t r = g_p.rate;
        if (b <= 4 * r - 4096 || (b < 4 * r + 4096 && now - g_p.lastMs >= g_p.smoothMs)) {
            return Allow(now);
        }
        return false;
    }
    g_p.due = (now - g_p.startMs) / g_p.periodMs;
    if (g_p.shown > g_p.due) {
        return false;
    }
    if (g_p.shown < g_p.due) {
        // Late frames are not made up: the clock moves to the frame that comes now.
        g_p.startMs = now - g_p.shown * g_p.periodMs;
    } else if (g_p.audio && g_p.audioBuffered > 0) {
        const uint32_t drop = std::min(g_p.audioBuffered, g_p.valuesPerFrame);
        g_p.audioRead = (g_p.audioRead + drop) & (kAudioValues - 1);
        g_p.audioBuffered -= drop;
    }
    return true;
}

// Reads more of the stream while the next frame is not yet due: true when the pacing test
// already allowed it.
bool TopUp() {
    const uint32_t need = g_p.width * g_p.height + kTopUpSlack;
    while (!g_p.ended && g_p.buffered < kRingBytes) {
        if (g_p.buffered >= need) {
            if (g_p.due >= g_p.shown || g_p.buffered > kRingHigh || g_p.shown == 0) {
                return false;
            }
            if (Pace()) {
                return true;
            }
        }
        ReadStream(kPiece);
    }
    return false;
}

// --- one frame ----------------------------------------------------------------------------

// Decodes the next frame of the ring: false when the movie ends here (cut or damaged).
bool TakeFrame(MovieFrame& frame) {
    if (!Ensure(4)) {
        return false;
    }
    uint8_t word[4];
    RingCopy(0, word, 4);
    const uint32_t audioBytes = GetU32(word);
    if (!Ensure(uint64_t(4) + audioBytes + MOVIE_FRAME_HEADER)) {
        return false;
    }
    if (g_p.audioOn) {
        QueueAudio(audioBytes);
    }
    RingSkip(4 + audioBytes);
    uint8_t header[MOVIE_FRAME_HEADER];
    RingCopy(0, header, MOVIE_FRAME_HEADER);
    const uint32_t size = GetU32(header);
    const uint16_t type = GetU16(header + 4);
    if (size < MOVIE_FRAME_HEADER || !Ensure(size)) {
        return false;
    }
    frame.paletteChanged = false;
    if (type == MovieFrameChunk) {
        if (size > g_p.chunkCapacity) {
            return false;
        }
        RingCopy(0, g_p.chunk, size);
        if (!Movie_DecodeFrame(std::span<const uint8_t>(g_p.chunk, size), frame)) {
            return false;
        }
    }
    if (g_p.shown >= g_p.due || frame.paletteChanged) {
        UploadDirty();
        ShowFrame();
    }
    if (g_p.shown == 0) {
        Fade(g_p.palette, 1);
    }
    RingSkip(size);
    g_p.shown++;
    return true;
}

// --- start and end ------------------------------------------------------------------------

int KeyWaiting() {
    vdos::Regs r;
    r.eax = 0x0B00;
    vdos::SoftInt(0x21, r);
    return (r.eax & 0xFF) != 0 ? 1 : 0;
}

// The game is to end (a stop signal, the window closed): the movie ends as on a key, whatever the
// caller's abort test, and the request stays for the game.
bool StopRequested() {
    const auto requested = Dos_Services().StopRequested;
    return requested != nullptr && requested() != 0;
}

// Until the pacing test allows the next frame: false when the game is to end meanwhile (a header's
// frame period may be seconds long).
bool WaitForPace() {
    while (!Pace()) {
        if (StopRequested()) {
            return false;
        }
        vdos::Idle();
    }
    return true;
}

// The header: false for a file that is no movie this player can show.
bool ReadHeader() {
    uint8_t h[AVF_HEADER_BYTES];
    uint8_t flc[AVF_FLC_HEADER_BYTES];
    if (std::fread(h, 1, sizeof h, g_p.file) != sizeof h ||
        (std::memcmp(h, "AVF3", 4) != 0 && std::memcmp(h, "AVF2", 4) != 0)) {
        return false;
    }
    g_p.channels = GetU32(h + 4);
    g_p.rate = GetU32(h + 8);
    g_p.table = GetU32(h + 12) == AvfAudioTable || GetU32(h + 24) != 0;
    g_p.valuesPerFrame = GetU32(h + 16);
    const uint32_t total = GetU32(h + 20);
    if (std::fread(flc, 1, sizeof flc, g_p.file) != sizeof flc) {
        return false;
    }
    g_p.frames = GetU16(flc + 6);
    g_p.width = GetU16(flc + 8);
    g_p.height = GetU16(flc + 10);
    // The rate divides the frame period and the channels size the audio: both must make sense.
    if (g_p.width == 0 || g_p.height == 0 || g_p.width * g_p.height > AVF_PICTURE_MAX || g_p.rate == 0 ||
        g_p.rate > INT32_MAX || (g_p.channels != 1 && g_p.channels != 2)) {
        return false;
    }
    uint64_t period = 1;
    if (g_p.frames > 0) {
        period = g_p.frames < g_p.rate ? uint64_t(total / g_p.frames) * 1000 / g_p.rate
                                       : uint64_t(total / g_p.rate) * 1000 / g_p.frames;
    }
    g_p.periodMs = uint32_t(std::clamp<uint64_t>(period, 1, kPeriodMaxMs));
    return true;
}

bool Allocate() {
    Memory& m = g_p.memory;
    m.Hold();
    const uint32_t picture = g_p.width * g_p.height;
    g_p.chunkCapacity = picture + kChunkSlack;
    g_p.pixels = m.Take(picture, false);
    g_p.chunk = m.Take(g_p.chunkCapacity, false);
    g_p.ring = m.Take(kRingBytes, false);
    g_p.expanded = m.Take(AVF_BLOCK_MAX, false);
    g_p.packed = m.Take(AVF_PACKED_MAX, false);
    return g_p.pixels && g_p.chunk && g_p.ring && g_p.expanded && g_p.packed;
}

void StartAudio(KitSample* voice) {
    g_p.audio = reinterpret_cast<int16_t*>(g_p.memory.Take(kAudioValues * 2, true));
    if (!g_p.audio) {
        return; // no memory for the sound: the movie runs silent
    }
    std::memset(g_p.audio, 0, kAudioValues * 2);
    g_p.voice = voice;
    AIL_init_sample(voice);
    AIL_set_sample_type(voice, 3, KIT_SAMPLE_SIGNED);
    AIL_set_sample_playback_rate(voice, int32_t(g_p.rate));
    g_p.timer = AIL_register_timer(FeedTimer);
    if (g_p.timer != -1) {
        AIL_set_timer_frequency(g_p.timer, 100);
        AIL_vmm_lock(reinterpret_cast<const void*>(&FeedTimer), 4096);
        AIL_start_timer(g_p.timer);
    }
    g_p.audioOn = true;
}

void Snapshot() {
    g_view.framesDecoded = g_p.shown;
    g_view.framesDisplayed = g_p.displayed;
    g_view.frameCount = g_p.frames;
    g_view.periodMs = g_p.periodMs;
    g_view.audioActive = g_p.audioOn;
    g_view.audioStalled = g_p.stalled;
    g_view.audioWrite = g_p.audioWrite;
    g_view.audioRead = g_p.audioRead;
    g_view.audioBuffered = g_p.audioBuffered;
    g_view.audioFed = g_p.audioFed;
    if (!g_p.audio) {
        g_view.audio.clear();
        return;
    }
    // into the storage of the last copy, by a plain copy: this runs at the end of every movie
    g_view.audio.assign(g_p.audio, g_p.audio + kAudioValues);
}

void Finish() {
    if (g_p.voice) {
        AIL_end_sample(g_p.voice);
    }
    if (g_p.timer != -1) {
        AIL_stop_timer(g_p.timer);
        AIL_release_timer_handle(g_p.timer);
        AIL_vmm_unlock(reinterpret_cast<const void*>(&FeedTimer), 4096);
        g_p.timer = -1;
    }
    Snapshot();
    g_p.audioOn = false;
    g_p.memory.FreeAll();
    g_p = Player{};
}

void Play(AvfAbort abort, int keepMode) {
    std::memset(g_p.pixels, 0, size_t(g_p.width) * g_p.height);
    vdos::MemFill(kScreen, 0, kScreenBytes);
    g_p.palette.fill(0);
    g_p.upload.fill(0);
    Fade(g_p.palette, kStartFadeSteps);
    if (!keepMode) {
        VBiosRegs r;
        r.eax = 0x0013;
        VBios_Int10(r);
    }
    vdos::MemFill(kScreen, 0, kScreenBytes);
    g_p.startMs = AIL_ms_count();
    g_p.lastMs = g_p.startMs;
    g_p.smoothMs = g_p.periodMs;
    MovieFrame frame;
    frame.pixels = g_p.pixels;
    frame.width = int(g_p.width);
    frame.height = int(g_p.height);
    frame.palette = g_p.palette.data();
    frame.upload = g_p.upload.data();
    frame.dirty = g_p.dirty.data();
    frame.BeforePalette = RetraceStart;
    ReadStream(kRingBytes);
    // scripted runs stop the program while the movie plays
    Win32_Trace("movie: %u frames, one every %u ms", g_p.frames, g_p.periodMs);
    while (g_p.shown < g_p.frames) {
        if (StopRequested() || (abort ? abort : KeyWaiting)() != 0) {
            break;
        }
        const bool allowed = TopUp();
        if (g_p.shown > 0 && !allowed && !WaitForPace()) {
            break;
        }
        if (g_p.buffered == 0 || !TakeFrame(frame)) {
            break;
        }
    }
    // scripted runs check that the movie ran rather than ended at once
    Win32_Trace("movie: %u of %u frames decoded, %u shown", g_p.shown, g_p.frames, g_p.displayed);
}

} // namespace

int AVF_Play(std::FILE* file, KitSample* voice, std::span<uint8_t> arena, AvfAbort abort, int keepMode) {
    g_p = Player{};
    std::vector<int16_t> audio = std::move(g_view.audio);
    audio.clear();
    g_view = AvfTestView{};
    g_view.audio = std::move(audio);
    g_p.file = file;
    g_p.memory.arena = arena;
    g_arenaTaken = 0;
    if (!file || !ReadHeader()) {
        return 0;
    }
    if (!Allocate()) {
        g_p.memory.FreeAll();
        g_p = Player{};
        return 0;
    }
    if (voice) {
        StartAudio(voice);
    }
    Play(abort, keepMode);
    Finish();
    return 1;
}

void AVF_SetWindow(int x, int y, int width, int height) {
    if (x < 0 || y < 0 || width < 0 || height < 0 || int64_t(x) + width > int64_t(kWindowWidthMax) ||
        int64_t(y) + height > int64_t(kWindowHeightMax)) {
        return;
    }
    g_window = Window{x, y, width, height};
}

int PlayMovieFile(const char* name) {
    std::string dosName = name ? name : "";
    const size_t base = dosName.find_last_of("\\/:");
    if (dosName.find('.', base == std::string::npos ? 0 : base + 1) == std::string::npos) {
        dosName += ".AVF";
    }
    std::FILE* file = Sys_OpenStream(vdos::HostPath(dosName.c_str()).c_str(), "rb");
    if (!file) {
        ERROR("M: Can't find %s", dosName.c_str());
    }
    SoundSettings saved;
    Snd_GetSettings(&saved);
    SoundSettings movie;
    std::memset(&movie, 0xFF, sizeof movie); // every field unset
    movie.samplingRate = 11025;
    movie.bitsPerSample = 16;
    movie.useStereo = 1;
    movie.redbook = 0;
    movie.continuousFX = 0;
    movie.nature = 0;
    g_sndCore.eightBitOverride = true;
    Snd_InitSound(-1, &movie);
    AVF_SetWindow(0, 0, int(kScreenWidth), int(kScreenHeight));
    AVF_Play(file, Snd_GetEffectVoice(nullptr), {}, nullptr, 1);
    std::fclose(file);
    g_sndCore.eightBitOverride = false;
    Snd_InitSound(-1, &saved);
    return 1;
}

void PlayMovie(const char* name, int mode) {
    (void)mode;
    if (V_RunInVGAMode(name, PlayMovieFile)) {
        return;
    }
    V_MakeCurrent(-1);
    if (Dos_Services().SetVideoMode) {
        Dos_Services().SetVideoMode(1);
    }
}

AvfTestView AVF_TestView() {
    if (g_p.ring) {
        Snapshot();
    }
    return g_view;
}

size_t AVF_ArenaTaken() {
    return g_arenaTaken;
}
