// Arbitrary bytes as the players' files: users.dat (the list every build reads alike), then
// lastuser.dat, then the settings file of whichever player the DOS builds start with.
#include "base/error.h"
#include "dosgame/setup/cfgsvc.h"
#include "dosgame/setup/dosconfig.h"
#include "platform/sys/sysfile.h"
#include "shell/userlist/userlist.h"
#include "tests/fuzz/fuzz_doscheck.h"
#include "tests/fuzz/fuzz_limits.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

constexpr size_t kListSize = USERS_MAX * USER_RECORD_SIZE;
constexpr size_t kLastSize = 4;
// The two binary files whole, and a settings file of a few dozen lines after them.
constexpr size_t kMaxInput = kListSize + kLastSize + 4096;

void Throw(FatalKind, const char* text) {
    throw std::runtime_error(text);
}

int SoundOff() {
    return 1;
}

DosCfgServices g_services;

// A record as the list keeps it: a clean, zero-padded name with progress that passed its check,
// or nothing at all.
bool RecordOk(const UserRecord& r, int slot) {
    const size_t n = ::strnlen(r.name.data(), r.name.size());
    if (n == r.name.size() ||
        std::any_of(r.name.begin() + ptrdiff_t(n), r.name.end(), [](char c) { return c; })) {
        return false;
    }
    if (n == 0) {
        return r.check == 0 &&
               std::all_of(r.progress.begin(), r.progress.end(), [](uint8_t p) { return p == 0; });
    }
    if (!Fuzz_CleanName(r.name.data()) || r.check != ComputeCRC(r)) {
        return false;
    }
    for (uint8_t p : r.progress) {
        if (p > 7) {
            return false;
        }
    }
    // What the list would write reads back the same.
    UserRecord copy = r;
    EncodeUser(copy, slot);
    uint8_t bytes[USER_RECORD_SIZE];
    UserRecordToBytes(copy, bytes);
    UserRecordFromBytes(copy, bytes);
    DecodeUser(copy, slot);
    return copy.name == r.name && copy.progress == r.progress && copy.check == r.check;
}

bool ListOk() {
    for (int slot = 0; slot < USERS_MAX; slot++) {
        if (!RecordOk(Users[size_t(slot)], slot)) {
            return false;
        }
    }
    return true;
}

int FirstPlayer() {
    for (int slot = 0; slot < USERS_MAX; slot++) {
        if (!UserIsEmpty(slot)) {
            return slot;
        }
    }
    return -1;
}

// The player to start with holds a player, and there is one whenever the list has any.
bool StartOk(int last) {
    if (last < -1 || last >= USERS_MAX) {
        return false;
    }
    return last == -1 ? FirstPlayer() == -1 : !UserIsEmpty(last);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(Throw);
    DosCfg_SetServices(nullptr);
    g_services = DosCfg_Services();
    g_services.NoSoundFlag = SoundOff;
    fuzzdos::StartVideoModes(&g_services);
    DosCfg_SetServices(&g_services);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    const size_t list = std::min(size, kListSize);
    const size_t last = std::min(size - list, kLastSize);
    Sys_SetMemoryFile("users.dat", data, list);
    Sys_SetMemoryFile("lastuser.dat", data + list, last);
    for (int slot = 0; slot < USERS_MAX; slot++) {
        Sys_SetMemoryFile(UserConfigFileName(slot), data + list + last, size - list - last);
    }
    NoCurrentUser();
    LoadDefaultConfig();
    LoadUsersList();
    const int start = ReadNumberOfLastPlayedUser();
    const int activated = TryToActivizeLastPlayedUser();
    Sys_ClearMemoryFiles();
    const bool settings = fuzzdos::UserOk() && fuzzdos::SoundOk() && fuzzdos::DevicesOk();
    if (!ListOk() || !StartOk(start) || activated != (start >= 0 ? 1 : 0) || CurUser() != start ||
        (start >= 0 && !settings)) {
        __builtin_trap();
    }
    return 0;
}
