// Preset files: reading and writing back what was read.
#include "sfx/preset.h"
#include "sfx/sfx.h"
#include "shell/base/sfs.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
void Quiet(const char*, ...) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string name = "/tmp/kuv_fuzz_prs_" + std::to_string(getpid());
    static bool ready = [] {
        SFS_Begin();
        SetExternalHandler(1, Quiet);
        SetBankDirectory("");
        return true;
    }();
    (void)ready;
    FILE* f = std::fopen((name + ".prs").c_str(), "wb");
    if (!f) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    TPreset p;
    if (p.LoadFromFile(name.c_str())) {
        std::vector<uint8_t> back = Preset_Serialize(p);
        (void)back;
    }
    return 0;
}
