// Arbitrary bytes as a picture library: the game's loader registers every phase of it (the renderer
// loading every picture the phases name), and the converter converts it; whatever the converter
// writes goes through the game's loader too.
#include "base/error.h"
#include "base/files.h"
#include "base/sfs.h"
#include "platform/sys/sysfile.h"
#include "render/frame.h"
#include "render/sprites.h"
#include "shell/shared/library.h"
#include "shell/shared/services.h"
#include "tests/fuzz/fuzz_limits.h"
#include "tools/lbrconv/lbrconv.h"
#include "tools/mkdata/sfswriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A library of a few small pictures; every picture costs a resampling.
constexpr size_t kMaxInput = 16384;

// The game takes directories of up to 32768 entries and sets up room for all of them before it
// reads one; a directory far longer than the input only fails that much more slowly. Such
// inputs are left out, all others (longer than the input, or too long for the game) stay.
bool HugeDirectory(const uint8_t* data, size_t size) {
    if (size < LBR_HEADER_SIZE) {
        return false;
    }
    const int32_t count = Lbr_GetHeader(data).count;
    return count > int32_t(kMaxInput / LBR_DIRENTRY_SIZE) && count < LBR_GAME_MAX_ITEMS;
}

struct Reported {};

void Throw(FatalKind, const char*) {
    throw Reported{};
}

// The game's part: prepare the library, ask for every phase item, load them.
void GameLoads() {
    PicLoad_Reset();
    gzSpriteRegistration_Reset();
    try {
        if (LibPrepareToWork() == 1) {
            int first = 0, last = 0;
            LibPhasesRange(&first, &last);
            for (int i = first; i <= last && GetFirstFreeObjectPhase() < PHASES_MAX; i++) {
                AddObjectPhaseByName(Lbr_NameText(LibEntry(i).name).c_str());
            }
            PhasesLoadUsedPhases();
        }
    } catch (const Reported&) {
    }
    PhasesEmptyUsedList();
    try {
        LibDoneWork();
    } catch (const Reported&) {
    }
    FreeTempLoads();
}

// The converter reads "kuv.lbr" from beside the archive when the archive has none.
bool Converts() {
    char program[] = "LbrConv", archive[] = "EMPTY.SFS";
    char* argv[] = {program, archive, nullptr};
    try {
        return LbrConv_Main(2, argv) == 0;
    } catch (const Reported&) {
        return false;
    }
}

// The converter writes its library with the C library into the current folder: a folder of
// our own, in memory where the system has such a folder. The fuzzer's corpus paths are
// relative to the folder it started in, so each input goes there and back.
const fs::path& WorkDir() {
    static const fs::path dir =
        (::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        ("kuv-fuzz-lbr-" + std::to_string(::getpid()));
    return dir;
}

std::vector<uint8_t> g_empty; // an archive without a library

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    fs::create_directories(WorkDir());
    SfsArchive a;
    Sfs_AddText(a, "note.txt", "no library inside");
    g_empty = Sfs_Build(a);
    Sys_SetMemoryFile("EMPTY.SFS", g_empty.data(), g_empty.size());
    Error_SetHandler(Throw);
    Services_Start(); // the renderer reaches the library through them; no rendering context
    static std::FILE* sink = std::fopen("/dev/null", "w");
    LbrConv_SetOutput(sink);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(WorkDir(), ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput || HugeDirectory(data, size)) {
        return -1;
    }
    std::error_code failed;
    const fs::path previous = fs::current_path();
    fs::current_path(WorkDir(), failed);
    if (failed) {
        return 0;
    }
    Sys_SetMemoryFile(LibraryFName(), data, size);
    GameLoads();
    // What the converter writes goes to the disk, and the game reads it from there.
    Sys_SetMemoryFile(LibraryFName(), nullptr, 0);
    Sys_SetMemoryFile("kuv.lbr", data, size);
    if (Converts()) {
        GameLoads();
    }
    Sys_SetMemoryFile("kuv.lbr", nullptr, 0);
    fs::current_path(previous);
    return 0;
}
