// Test aid for the replay runs: writes a recording every program plays with KUV_DEMO_PLAY as FILE and
// prints its length in ticks.
//   demofile Meshes FILE   the mission beside the sample set that places the barrel, the energy
//                          station, the depot and the factory (tools/mkdata): the hero takes the gun
//                          and fires at them
//   demofile Convoy FILE   the sample set's convoy mission with its thunderstorm: the hero stands at
//                          his start and looks about while the storm strikes, whatever else the
//                          mission holds
// Exit 0, or 2 on bad use or a failed write.
#include "platform/sys/sysfile.h"
#include "tools/mkdata/missions.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kRecordBytes = 10; // a tick's record
constexpr size_t kHeaderBytes = 24;

std::vector<uint8_t> ConvoyDemo() {
    // Twenty seconds: the storm's first point is chosen within its period of ten seconds. Standing
    // keeps the hero away from the exit ahead of him, wherever the mission opens it.
    // clang-format off
    static constexpr MkDemoRun kRuns[] = {
        {240, 0, 0, 0, 0, 0x20}, // standing
        {240, 6, 0, 0, 0, 0x20}, // turning about on the spot
        {240, 0, 0, 0, 0, 0x20}, // standing
    };
    // clang-format on
    return Mk_DemoFile("Convoy", 1, Mk_DemoRuns(kRuns));
}

struct Recording {
    const char* name;
    std::vector<uint8_t> (*make)();
};
constexpr Recording kRecordings[] = {{"Meshes", Mk_MeshDemo}, {"Convoy", ConvoyDemo}};

} // namespace

int main(int argc, char** argv) {
    const Recording* chosen = nullptr;
    for (const Recording& r : kRecordings) {
        if (argc == 3 && std::strcmp(argv[1], r.name) == 0) {
            chosen = &r;
        }
    }
    if (chosen == nullptr) {
        std::fprintf(stderr, "usage: demofile Meshes|Convoy FILE\n");
        return 2;
    }
    const std::vector<uint8_t> demo = chosen->make();
    // saved as the game saves its recordings: whole, never through a link at the name
    if (Sys_SaveWhole(argv[2], demo.data(), demo.size()) != 0) {
        std::fprintf(stderr, "demofile: %s cannot be written\n", argv[2]);
        return 2;
    }
    std::printf("%zu\n", (demo.size() - kHeaderBytes) / kRecordBytes);
    return 0;
}
