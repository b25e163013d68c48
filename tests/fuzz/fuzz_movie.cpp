// Intro movies (AVF) played from memory on a headless machine whose clock moves 20 ms at every
// poll: the header, the compressed blocks, each frame's audio and picture (the first 24 frames,
// enough to wrap the stream ring). Inputs of odd length play with a sound voice, the others
// silent. The player starts afresh for every input; its buffers come from one arena that holds
// the fill of a fresh heap block before every input (under the address sanitizer each buffer in
// it stays exact), so that an input costs no mapping of fresh memory. Only the part the last
// movie took is filled again: the player writes nothing beyond it.
#include "dos/movie.h"
#include "dos/movietest.h"
#include "dos/vbios.h"
#include "platform/soundkit/soundkit.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"
#include "tests/fuzz/fuzz_limits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The sample movie whole, or the header and two blocks of the largest compressed size; a short
// compressed block expands to AVF_BLOCK_MAX, so a few of them wrap the stream ring.
constexpr size_t kMaxInput = AVF_STREAM_AT + 2 * (4 + AVF_PACKED_MAX);

KitSample* g_voice = nullptr;

// More than the player takes for the largest picture: the picture, a frame's chunk, the stream
// ring, the block buffers and the audio ring.
std::array<uint8_t, 2u << 20> g_arena;
// What a fresh heap block holds under the address sanitizer.
constexpr uint8_t kFill = 0xBE;

// Once: the machine in mode 13h (the game sets it before a movie, which keeps it), the kit with
// a driver from a scratch folder, one voice, the arena filled.
void Start() {
    g_arena.fill(kFill);
    vdos::Config c;
    c.manualClock = true;
    c.headless = true;
    vdos::Boot(c);
    VBiosRegs mode;
    mode.eax = 0x0013;
    VBios_Int10(mode);
    vdos::test::SetIdleStepUs(20000);
    char dir[] = "/tmp/fuzz_movie.XXXXXX";
    if (!mkdtemp(dir)) {
        return;
    }
    const std::string driver = std::string(dir) + "/KITOUT.DIG";
    if (std::FILE* f = std::fopen(driver.c_str(), "wb")) {
        std::fputs("driver", f);
        std::fclose(f);
    }
    AIL_startup();
    AIL_set_driver_directory(dir);
    AIL_set_preference(KitPrefRate, 11025);
    KitIoParms io;
    KitDriver* d = AIL_install_DIG_driver_file("KITOUT.DIG", &io);
    g_voice = d ? AIL_allocate_sample_handle(d) : nullptr;
    std::remove(driver.c_str());
    rmdir(dir);
}

constexpr int kFramesPerInput = 24;
int g_frames = 0;

int EnoughFrames() {
    return ++g_frames > kFramesPerInput ? 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (size > kMaxInput) {
        return -1;
    }
    if (!started) {
        Start();
        started = true;
    }
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) {
        return 0;
    }
    AVF_SetWindow(0, 0, 320, 200);
    g_frames = 0;
    KitSample* voice = (size & 1) ? g_voice : nullptr;
    AVF_Play(f, voice, g_arena, EnoughFrames, 1);
    std::fclose(f);
    if (voice) {
        // The voice's stream buffers go with this input (the next movie would drop them when it
        // starts): an input that keeps memory past its end is run again by the leak search.
        AIL_init_sample(voice);
    }
    std::fill_n(g_arena.begin(), std::min(AVF_ArenaTaken(), g_arena.size()), kFill);
    return 0;
}
