// Arbitrary bytes as a picture library: the game's loader registers every phase of it (the renderer
// loading every picture the phases name), and the converter converts it; whatever the converter
// writes goes through the game's loader too.
#include "render/sprites.h"
#include "shell/base/error.h"
#include "shell/base/files.h"
#include "shell/library.h"
#include "shell/base/sfs.h"
#include "shell/services.h"
#include "tools/lbrconv/lbrconv.h"
#include "tools/mkdata/sfswriter.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Reported {};

void Throw(FatalKind, const char*) {
    throw Reported{};
}

void WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// The game's part: prepare the library, ask for every phase item, load them.
void GameLoads() {
    SFS_Begin();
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
    SFS_End();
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

// A folder of our own: the game and the converter work in the current folder. The fuzzer's
// corpus paths are relative to the folder it started in, so each input goes there and back.
const fs::path& WorkDir() {
    static const fs::path dir = fs::temp_directory_path() / ("kuv-fuzz-lbr-" + std::to_string(::getpid()));
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path& dir = WorkDir();
    fs::create_directories(dir);
    SfsArchive a;
    Sfs_AddText(a, "note.txt", "no library inside");
    Sfs_Write(a, (dir / "EMPTY.SFS").string());
    Error_SetHandler(Throw);
    Services_Start(); // the renderer reaches the library through them; no rendering context
    static std::FILE* sink = std::fopen("/dev/null", "w");
    LbrConv_SetOutput(sink);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path previous = fs::current_path();
    fs::current_path(WorkDir());
    WriteFile("kuvgl.lbr", data, size);
    GameLoads();
    WriteFile("kuv.lbr", data, size);
    if (Converts()) {
        GameLoads();
    }
    fs::current_path(previous);
    return 0;
}
