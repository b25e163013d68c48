// Arbitrary bytes as a player's settings file and as the global settings file.
#include "shell/config.h"
#include "shell/base/error.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {
void Throw(FatalKind, const char* text) {
    throw std::runtime_error(text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Memory-backed when possible: every run writes the input to a file.
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/") +
                                    "kuv-fuzz-config-" + std::to_string(::getpid()) + ".cfg";
    Error_SetHandler(Throw);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    LoadDefaultConfig();
    ReadConfig(path.c_str());
    LoadDefaultGlobalConfig();
    ReadGlobalConfig(path.c_str());
    ActionsAfterLoadingGlobalConfig();
    // What was read must be usable: terminated strings and values in their ranges.
    if (UserCfg.MouseSensitivityX < 0 || UserCfg.MouseSensitivityX > 11 || UserCfg.HumanMarker > 3 ||
        std::string(UserCfg.PlayerName).size() > 15 || std::string(UserCfg.Message[8]).size() > 80 ||
        std::string(GlobalCfg.ModemHangupStr).size() > 15 || GlobalCfg.ComPortAddr < 1 ||
        GlobalCfg.ComPortAddr > 0xFFFF) {
        __builtin_trap();
    }
    return 0;
}
