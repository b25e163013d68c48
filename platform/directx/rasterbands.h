// Drawing on several threads (internal to the Direct3D stand-in): a device with more than one drawing
// thread records its draw calls and clears, and draws them all when something needs their pixels. The
// target is then cut into bands of rows; each thread takes band after band and draws into it every
// recorded call that reaches it, in the recorded order. A pixel's value depends only on its own
// position and the calls before it, so the picture is the one a single thread draws.
#pragma once
#include "platform/directx/raster.h"

#include <span>

struct RasterBands;

// The drawing threads for a setting: 0 means one for each processor this program may run on.
int32_t RasterBands_Threads(uint32_t setting);

// Starts `threads` - 1 workers (the thread that flushes draws too); `threads` is at least 2. The owner
// ends them with RasterBands_End, which first draws what is still recorded.
RasterBands* RasterBands_Start(int32_t threads);
void RasterBands_End(RasterBands* bands);

// Records a primitive of vertices[indices[i]] (or vertices[i] without indices), i < count, drawn into
// `target` with `state` (its texture is copied: the texels must stay until the flush).
void RasterBands_Draw(RasterBands& bands, const RasterTarget& target, const RasterState& state,
                      D3DPRIMITIVETYPE type, std::span<const D3DTLVERTEX> vertices, const WORD* indices,
                      DWORD count);
// Records a clear, as Raster_Clear takes it.
void RasterBands_Clear(RasterBands& bands, const RasterTarget& target, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, bool color, D3DCOLOR value, bool depth);
// Draws everything recorded and returns when all of it is in the target. Calls that reach few pixels
// are drawn by the calling thread alone, without waking the workers.
void RasterBands_Flush(RasterBands& bands);
// How many flushes drew something since the start (for tests and benchmarks).
uint64_t RasterBands_Flushes(const RasterBands& bands);
// How many of them woke the workers.
uint64_t RasterBands_SharedFlushes(const RasterBands& bands);
// The most pixels a flush draws on the calling thread alone (tests set 0: every flush is shared).
void RasterBands_SetSoloPixels(RasterBands& bands, int64_t pixels);
