// Drawing in bands of rows on worker threads: the recorded calls, the band split and the workers.
#include "platform/directx/rasterbands.h"

#include "platform/directx/ddrawctl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// A band is at least this many rows: each band walks the whole list of recorded calls.
constexpr int32_t kMinBandRows = 16;
// Bands per thread: enough that a thread done with cheap rows (sky) takes some of the busy ones.
constexpr int32_t kBandsPerThread = 4;
// Rows a primitive may reach beyond its vertices' own rows (snapping, lines' rounding).
constexpr int32_t kRowMargin = 2;
// A flush whose calls reach at most this many pixels (the sum of their rectangles, clipped to the
// target) is drawn by the flushing thread alone: a menu frame (a clear, the screen's picture and some
// text) takes it a few milliseconds, and waking the workers each frame would cost more than it saves.
constexpr int64_t kSoloPixels = 3 * 640 * 480;

// A state entry: what Raster_Prepare takes, kept by value (the texture record too).
struct BandState {
    RasterTarget target;
    RasterState state;
    RasterTexture texture;
    bool textured = false;
};

struct BandClear {
    RasterTarget target;
    int32_t x1, y1, x2, y2;
    bool color;
    D3DCOLOR value;
    bool depth;
};

enum class BandKind : uint8_t { Draw, Clear };

// One recorded call and the rows top .. bottom - 1 it may touch.
struct BandCommand {
    BandKind kind;
    D3DPRIMITIVETYPE type;
    uint32_t item;  // draw: its state entry; clear: its clear entry
    uint32_t first; // draw: its first vertex
    uint32_t count; // draw: its vertices
    int32_t top, bottom;
};

} // namespace

struct RasterBands {
    // recorded by the owning thread; read by all while a flush draws
    std::vector<BandCommand> commands;
    std::vector<D3DTLVERTEX> vertices;
    std::vector<BandState> states;
    std::vector<BandClear> clears;
    // one pipeline for each thread: index 0 is the flushing thread's
    std::vector<std::unique_ptr<RasterPipeline>> pipelines;
    std::vector<std::thread> workers;
    // the current flush: its bands and the next one to take
    int32_t bandRows = 0, bandCount = 0;
    std::atomic<int32_t> nextBand{0};
    std::mutex lock;
    std::condition_variable wake, done;
    // Under the lock: a new flush; whether a worker that wakes may still join it; the workers
    // drawing it. A flush never waits for a worker to wake: on a busy machine that can take a
    // scheduler's time slice, and the threads already awake draw every band meanwhile.
    uint64_t generation = 0;
    bool open = false;
    int32_t drawing = 0;
    bool stop = false;
    uint64_t flushes = 0;
    uint64_t sharedFlushes = 0;
    // the pixels the recorded calls may reach, and the most a flush draws alone
    int64_t work = 0;
    int64_t soloPixels = kSoloPixels;
};

namespace {

bool SameEntry(const BandState& e, const RasterTarget& t, const RasterState& s) {
    if (!(e.target == t)) {
        return false;
    }
    RasterState a = e.state, b = s;
    a.texture = b.texture = nullptr;
    if (!(a == b) || e.textured != (s.texture != nullptr)) {
        return false;
    }
    return !e.textured || e.texture == *s.texture;
}

uint32_t StateFor(RasterBands& b, const RasterTarget& t, const RasterState& s) {
    if (!b.states.empty() && SameEntry(b.states.back(), t, s)) {
        return static_cast<uint32_t>(b.states.size() - 1);
    }
    BandState e;
    e.target = t;
    e.state = s;
    e.textured = s.texture != nullptr;
    if (e.textured) {
        e.texture = *s.texture;
    }
    b.states.push_back(e);
    return static_cast<uint32_t>(b.states.size() - 1);
}

// The rows the vertices from `first` on can reach. A vertex that is not finite draws nothing: every
// primitive it belongs to is dropped.
// Also returns how many pixels of the target the vertices' rectangle covers.
int64_t RowsOf(const RasterBands& b, uint32_t first, const RasterTarget& target, BandCommand& c) {
    c.top = 0;
    c.bottom = target.height;
    float lo = INFINITY, hi = -INFINITY, left = INFINITY, right = -INFINITY;
    for (size_t i = first; i < b.vertices.size(); ++i) {
        const D3DTLVERTEX& v = b.vertices[i];
        if (!std::isfinite(v.sy) || !std::isfinite(v.sx)) {
            continue;
        }
        lo = std::min(lo, v.sy);
        hi = std::max(hi, v.sy);
        left = std::min(left, v.sx);
        right = std::max(right, v.sx);
    }
    if (lo > hi) {
        c.bottom = 0;
        return 0;
    }
    const auto clamp = [](float f, int32_t margin, int32_t most) {
        return static_cast<int32_t>(
            std::clamp(static_cast<double>(f) + margin, 0.0, static_cast<double>(most)));
    };
    c.top = clamp(std::floor(lo), -kRowMargin, target.height);
    c.bottom = clamp(std::ceil(hi), kRowMargin, target.height);
    const int32_t x1 = clamp(std::floor(left), -kRowMargin, target.width);
    const int32_t x2 = clamp(std::ceil(right), kRowMargin, target.width);
    return static_cast<int64_t>(c.bottom - c.top) * (x2 - x1);
}

void Prepare(RasterPipeline& p, const BandState& e) {
    RasterState s = e.state;
    s.texture = e.textured ? &e.texture : nullptr;
    Raster_Prepare(p, e.target, s);
}

// Every recorded call that reaches rows top .. bottom - 1, drawn there.
void DrawBand(const RasterBands& b, RasterPipeline& p, int32_t top, int32_t bottom) {
    p.bandTop = top;
    p.bandBottom = bottom;
    uint32_t prepared = UINT32_MAX;
    for (const BandCommand& c : b.commands) {
        if (c.bottom <= top || c.top >= bottom) {
            continue;
        }
        if (c.kind == BandKind::Clear) {
            const BandClear& k = b.clears[c.item];
            Raster_Clear(k.target, k.x1, std::max(k.y1, top), k.x2, std::min(k.y2, bottom), k.color, k.value,
                         k.depth);
            continue;
        }
        if (c.item != prepared) {
            Prepare(p, b.states[c.item]);
            prepared = c.item;
        }
        const D3DTLVERTEX* v = &b.vertices[c.first];
        Raster_DrawPrimitive(p, c.type, c.count, [v](DWORD i) -> const D3DTLVERTEX& { return v[i]; });
    }
}

void DrawBands(RasterBands& b, RasterPipeline& p) {
    for (;;) {
        int32_t k = b.nextBand.fetch_add(1, std::memory_order_relaxed);
        if (k >= b.bandCount) {
            return;
        }
        DrawBand(b, p, k * b.bandRows, (k + 1) * b.bandRows);
    }
}

void Work(RasterBands* b, size_t index) {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(b->lock);
            b->wake.wait(hold, [&] { return b->stop || b->generation != seen; });
            if (b->stop) {
                return;
            }
            seen = b->generation;
            if (!b->open) {
                continue; // woke too late: the flush's bands were all taken
            }
            ++b->drawing;
        }
        DrawBands(*b, *b->pipelines[index]);
        std::lock_guard<std::mutex> hold(b->lock);
        if (--b->drawing == 0) {
            b->done.notify_one();
        }
    }
}

// A flush drawn: its calls are done with.
void Forget(RasterBands& b) {
    ++b.flushes;
    b.work = 0;
    b.commands.clear();
    b.vertices.clear();
    b.states.clear();
    b.clears.clear();
}

int32_t UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
}

} // namespace

int32_t RasterBands_Threads(uint32_t setting) {
    return setting == 0 ? UsableProcessors()
                        : static_cast<int32_t>(std::min(setting, DX_MOST_RASTER_THREADS));
}

RasterBands* RasterBands_Start(int32_t threads) {
    auto* b = new RasterBands;
    for (int32_t i = 0; i < threads; ++i) {
        b->pipelines.push_back(std::make_unique<RasterPipeline>());
    }
    for (int32_t i = 1; i < threads; ++i) {
        b->workers.emplace_back(Work, b, static_cast<size_t>(i));
    }
    return b;
}

void RasterBands_End(RasterBands* b) {
    if (!b) {
        return;
    }
    RasterBands_Flush(*b);
    {
        std::lock_guard<std::mutex> hold(b->lock);
        b->stop = true;
    }
    b->wake.notify_all();
    for (std::thread& t : b->workers) {
        t.join();
    }
    delete b;
}

void RasterBands_Draw(RasterBands& b, const RasterTarget& target, const RasterState& state,
                      D3DPRIMITIVETYPE type, std::span<const D3DTLVERTEX> vertices, const WORD* indices,
                      DWORD count) {
    BandCommand c{};
    c.kind = BandKind::Draw;
    c.type = type;
    c.item = StateFor(b, target, state);
    c.first = static_cast<uint32_t>(b.vertices.size());
    c.count = count;
    for (DWORD i = 0; i < count; ++i) {
        b.vertices.push_back(vertices[indices ? indices[i] : i]);
    }
    const int64_t pixels = RowsOf(b, c.first, target, c);
    if (c.top < c.bottom) {
        b.commands.push_back(c);
        b.work += pixels;
    }
}

void RasterBands_Clear(RasterBands& b, const RasterTarget& target, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, bool color, D3DCOLOR value, bool depth) {
    BandCommand c{};
    c.kind = BandKind::Clear;
    c.item = static_cast<uint32_t>(b.clears.size());
    c.top = std::clamp(y1, 0, target.height);
    c.bottom = std::clamp(y2, 0, target.height);
    if (c.top >= c.bottom) {
        return;
    }
    b.clears.push_back(BandClear{target, x1, y1, x2, y2, color, value, depth});
    b.commands.push_back(c);
    b.work += static_cast<int64_t>(c.bottom - c.top) *
              (std::clamp(x2, 0, target.width) - std::clamp(x1, 0, target.width));
}

void RasterBands_Flush(RasterBands& b) {
    if (b.commands.empty()) {
        return;
    }
    int32_t rows = 0;
    for (const BandCommand& c : b.commands) {
        rows = std::max(rows, c.bottom);
    }
    if (b.work <= b.soloPixels) {
        DrawBand(b, *b.pipelines[0], 0, rows);
        Forget(b);
        return;
    }
    const auto threads = static_cast<int32_t>(b.pipelines.size());
    b.bandRows = std::max(kMinBandRows, (rows + threads * kBandsPerThread - 1) / (threads * kBandsPerThread));
    b.bandCount = (rows + b.bandRows - 1) / b.bandRows;
    b.nextBand.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> hold(b.lock);
        ++b.generation;
        b.open = true;
    }
    b.wake.notify_all();
    DrawBands(b, *b.pipelines[0]);
    {
        // every band is taken: what remains is the bands other threads are still drawing
        std::unique_lock<std::mutex> hold(b.lock);
        b.open = false;
        b.done.wait(hold, [&] { return b.drawing == 0; });
    }
    ++b.sharedFlushes;
    Forget(b);
}

uint64_t RasterBands_Flushes(const RasterBands& b) {
    return b.flushes;
}

uint64_t RasterBands_SharedFlushes(const RasterBands& b) {
    return b.sharedFlushes;
}

void RasterBands_SetSoloPixels(RasterBands& b, int64_t pixels) {
    b.soloPixels = pixels;
}
