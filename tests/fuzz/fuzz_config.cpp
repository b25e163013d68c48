// Arbitrary bytes as a player's settings file and as the global settings file.
#include "base/error.h"
#include "platform/sys/sysfile.h"
#include "render/picsettings.h"
#include "shell/core/config.h"
#include "shell/shared/controllers.h"
#include "shell/shared/inputdev.h"
#include "tests/fuzz/fuzz_limits.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

constexpr size_t kMaxInput = 8192;
constexpr char kName[] = "FUZZ.CFG";

void Throw(FatalKind, const char* text) {
    throw std::runtime_error(text);
}

// The defaults, taken once: building the key bindings by name is the slow part of a reset.
UserConfig g_user;
GlobalConfig g_global;
ControlStructure g_binding;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(Throw);
    LoadDefaultConfig();
    g_user = UserCfg;
    g_binding = *Controls_BindingCopy();
    LoadDefaultGlobalConfig();
    g_global = GlobalCfg;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    UserCfg = g_user;
    *Controls_BindingCopy() = g_binding;
    Graphics_SetDefaultParams();
    Joystick_Reset();
    GlobalCfg = g_global;
    Sys_SetMemoryFile(kName, data, size);
    ReadConfig(kName);
    ReadGlobalConfig(kName);
    ActionsAfterLoadingGlobalConfig();
    Sys_SetMemoryFile(kName, nullptr, 0);
    // What was read must be usable: terminated strings and values in their ranges.
    if (UserCfg.MouseSensitivityX < 0 || UserCfg.MouseSensitivityX > 11 || UserCfg.HumanMarker > 3 ||
        std::string(UserCfg.PlayerName).size() > 15 || std::string(UserCfg.Message[8]).size() > 80 ||
        std::string(GlobalCfg.ModemHangupStr).size() > 15 || GlobalCfg.ComPortAddr < 1 ||
        GlobalCfg.ComPortAddr > 0xFFFF) {
        __builtin_trap();
    }
    return 0;
}
