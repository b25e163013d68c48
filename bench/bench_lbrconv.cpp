// Converting the sample picture library: whole LbrConv runs on the sample archive, reported
// as pictures converted per second.
#include "base/lbrformat.h"
#include "tools/lbrconv/lbrconv.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/sfswriter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The sample archive in a folder of its own, made current while the benchmark runs.
struct Fixture {
    // The process id keeps runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("kuv-bench-lbr-" + std::to_string(::getpid()));
    // Member initialisers run before the constructor's body, so this is the folder from before the
    // switch.
    fs::path previous = fs::current_path();
    int pictures = 0;
    Fixture() {
        fs::create_directories(dir);
        std::vector<uint8_t> library = Mk_PictureLibrary();
        SfsArchive a;
        Sfs_AddFile(a, "KUV.LBR", library);
        Sfs_Write(a, (dir / "KUV0.SFS").string());
        fs::current_path(dir);
        LibHeader h = Lbr_GetHeader(library.data());
        bool inPics = false;
        // Counts the names between the markers, not the markers themselves: S_PICS, two pictures,
        // E_PICS gives 2. Directory entries are 16 bytes apart.
        for (int32_t i = 0; i < h.count; i++) {
            std::string name =
                Lbr_NameText(Lbr_GetDirEntry(library.data() + h.dirOffset + size_t(i) * 16).name);
            if (name == "S_PICS" || name == "E_PICS") {
                inPics = name == "S_PICS";
            } else if (inPics) {
                pictures++;
            }
        }
    }
    ~Fixture() {
        // Leaves the folder before deleting it.
        fs::current_path(previous);
        fs::remove_all(dir);
    }
};

void BM_ConvertSampleLibrary(benchmark::State& state) {
    Fixture fixture;
    std::FILE* sink = std::fopen("/dev/null", "w");
    LbrConv_SetOutput(sink);
    // A relative name, which works because the fixture has made its folder current.
    char program[] = "LbrConv", archive[] = "KUV0.SFS";
    char* argv[] = {program, archive, nullptr};
    for (auto _ : state) {
        benchmark::DoNotOptimize(LbrConv_Main(2, argv));
    }
    // The converter must let go of the sink before it is closed.
    LbrConv_SetOutput(nullptr);
    std::fclose(sink);
    // Pictures in the library times whole runs, divided by CPU time, as UseRealTime isn't set.
    state.counters["pictures/s"] = benchmark::Counter(double(fixture.pictures) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertSampleLibrary)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
