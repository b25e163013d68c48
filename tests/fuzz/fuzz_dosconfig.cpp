// Arbitrary bytes as the DOS builds' player settings file and as their global settings file: the
// shell's line form with the stereo devices, the numeric sound section and the tracker port.
#include "base/error.h"
#include "dosgame/setup/cfgsvc.h"
#include "dosgame/setup/dosconfig.h"
#include "platform/sys/sysfile.h"
#include "tests/fuzz/fuzz_doscheck.h"
#include "tests/fuzz/fuzz_limits.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr size_t kMaxInput = 8192;
constexpr char kName[] = "FUZZ.CFG";

void Throw(FatalKind, const char* text) {
    throw std::runtime_error(text);
}

DosCfgServices g_services;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(Throw);
    DosCfg_SetServices(nullptr);
    g_services = DosCfg_Services();
    fuzzdos::StartVideoModes(&g_services);
    DosCfg_SetServices(&g_services);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    LoadDefaultConfig();
    LoadDefaultGlobalConfig();
    Sys_SetMemoryFile(kName, data, size);
    const int user = ReadConfig(kName);
    SynchronizeCfgWithCurrentState();
    const int global = ReadGlobalConfig(kName);
    ActionsAfterLoadingGlobalConfig();
    Sys_SetMemoryFile(kName, nullptr, 0);
    // What was read must be usable: terminated strings, values in their ranges, a tracker port
    // that is either whole or none.
    if (user != 1 || global != 1 || !fuzzdos::UserOk() || !fuzzdos::SoundOk() || !fuzzdos::DevicesOk() ||
        !fuzzdos::GlobalOk()) {
        __builtin_trap();
    }
    return 0;
}
