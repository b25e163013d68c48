// Arbitrary bytes as a demo file "KUV1%04i.dem": its header is checked, its mission name must be a
// file name of letters, digits, '_' and '-', and its recorded input is read within its bounds.
#include "shell/base/error.h"
#include "shell/base/sfs.h"
#include "shell/misdemo.h"
#include "shell/mission.h"
#include "world/environ.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
struct Fatal {};
void ThrowFatal(FatalKind, const char*) {
    throw Fatal{};
}

void StartOnce() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    Error_SetHandler(ThrowFatal);
    SFS_Begin(); // no archive: the demo is read as a plain file
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    static const std::string path = "/tmp/kuv-fuzz-demo-" + std::to_string(::getpid()) + ".dem";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    char name[MISSION_NAME_MAX + 1];
    int skill = -1;
    try {
        LoadDemoFile(path.c_str(), name, &skill);
        // a demo that was accepted names a mission file safely, at a level the game has
        if (!MissionNameValid(name) || skill < 0 || skill > 2 || Demo.data.empty() ||
            Demo.data.size() % DEMO_RECORD != 0 || Demo.data.size() > DEMO_DATA_MAX) {
            __builtin_trap();
        }
    } catch (const Fatal&) {
    }
    FreeDemoData();
    return 0;
}
