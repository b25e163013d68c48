// The players' list in users.dat, the current player's number and lastuser.dat: the part every
// build shares (each build switches players and their settings in its own form).
#include "shell/userlist/userlist.h"

#include "base/cfgcommon.h"
#include "base/cfgline.h"
#include "base/error.h"
#include "base/files.h"
#include "common/bytes.h"
#include "platform/sys/sysfile.h"

#include <cstring>

std::array<UserRecord, USERS_MAX> Users;

namespace {

// The program's own constants of the check value and of the progress scramble. A
// users.dat is readable only by a build with the same three values: never change them.
constexpr uint32_t kCheckStart = 0x4B555631u;
constexpr uint8_t kKeyA = 0x5Bu;
constexpr uint8_t kKeyB = 0xC3u;

constexpr uint32_t kFileSize = USERS_MAX * USER_RECORD_SIZE;

void CheckSlot(int slot) {
    if (slot < 0 || slot >= USERS_MAX) {
        InternalERROR("Users: bad slot %i", slot);
    }
}

void CheckMission(int mission, int difficulty) {
    if (mission < 0 || mission >= USER_MISSIONS || difficulty < 0 || difficulty > 2) {
        InternalERROR("Users: bad mission %i (%i)", mission, difficulty);
    }
}

uint8_t ScrambleKey(const UserRecord& record, int slot) {
    uint8_t sum = 0;
    for (char c : record.name) {
        sum = uint8_t(sum + uint8_t(c));
    }
    return uint8_t((sum ^ uint8_t(slot + kKeyA)) + kKeyB);
}

void Clear(UserRecord& record) {
    record = UserRecord{};
}

// Terminates and cleans the name; false (and a cleared record) when it is empty.
bool CleanName(UserRecord& record) {
    record.name[15] = 0;
    AllTrimName(record.name.data());
    size_t len = std::strlen(record.name.data());
    std::memset(record.name.data() + len, 0, record.name.size() - len);
    if (len == 0) {
        Clear(record);
        return false;
    }
    return true;
}

bool ValidProgress(const UserRecord& record) {
    bool seenZero = false;
    for (uint8_t p : record.progress) {
        if (p > 7 || (p != 0 && seenZero)) {
            return false;
        }
        seenZero = seenZero || p == 0;
    }
    return true;
}

} // namespace

int g_curUser = -1;

// The players' files are saved again from what was read of them: never read through a link.
int32_t ReadSome(const char* name, void* data, uint32_t size) {
    int fd = Sys_Open(name, SYS_O_RDONLY | SYS_O_BINARY | SYS_O_OWN);
    if (fd < 0) {
        return -1;
    }
    int32_t got = Sys_Read(fd, data, size);
    Sys_Close(fd);
    return got;
}

int UserIsEmpty(int slot) {
    CheckSlot(slot);
    return Users[size_t(slot)].name[0] == 0 ? 1 : 0;
}

const char* UserName(int slot) {
    CheckSlot(slot);
    return Users[size_t(slot)].name.data();
}

void UserChangeName(int slot, const char* name) {
    CheckSlot(slot);
    UserRecord& r = Users[size_t(slot)];
    if (name == nullptr || name[0] == 0) {
        Clear(r);
        return;
    }
    r.name.fill(0);
    std::strncpy(r.name.data(), name, 15);
}

int UserGetDiffic_Passed(int slot, int mission, int difficulty) {
    CheckSlot(slot);
    CheckMission(mission, difficulty);
    return (Users[size_t(slot)].progress[size_t(mission)] >> difficulty) & 1;
}

int UserGetDiffic_AnyPassed(int slot, int mission) {
    CheckSlot(slot);
    CheckMission(mission, 0);
    return Users[size_t(slot)].progress[size_t(mission)];
}

void UserSetDiffic_Passed(int slot, int mission, int difficulty) {
    CheckSlot(slot);
    CheckMission(mission, difficulty);
    Users[size_t(slot)].progress[size_t(mission)] |= uint8_t(1u << difficulty);
}

void UserRecordToBytes(const UserRecord& record, uint8_t* out) {
    std::memcpy(out, record.name.data(), 16);
    std::memcpy(out + 16, record.progress.data(), 64);
    PutU32(out + 80, record.check);
}

void UserRecordFromBytes(UserRecord& record, const uint8_t* in) {
    std::memcpy(record.name.data(), in, 16);
    std::memcpy(record.progress.data(), in + 16, 64);
    record.check = GetU32(in + 80);
}

uint32_t ComputeCRC(const UserRecord& record) {
    uint32_t sum = kCheckStart;
    for (char c : record.name) {
        sum += uint8_t(c);
    }
    for (uint8_t p : record.progress) {
        sum += p;
    }
    return sum;
}

void EncodeUser(UserRecord& record, int slot) {
    if (!CleanName(record)) {
        return;
    }
    record.check = ComputeCRC(record);
    uint8_t k = ScrambleKey(record, slot);
    for (size_t i = 0; i < record.progress.size(); i++) {
        record.progress[i] ^= uint8_t(k + i);
    }
}

void DecodeUser(UserRecord& record, int slot) {
    if (!CleanName(record)) {
        return;
    }
    uint8_t k = ScrambleKey(record, slot);
    for (size_t i = 0; i < record.progress.size(); i++) {
        record.progress[i] ^= uint8_t(k + i);
    }
    if (!ValidProgress(record) || ComputeCRC(record) != record.check) {
        Clear(record);
    }
}

void LoadUsersList() {
    for (UserRecord& r : Users) {
        Clear(r);
    }
    std::array<uint8_t, kFileSize> bytes{};
    if (ReadSome("users.dat", bytes.data(), kFileSize) != int32_t(kFileSize)) {
        return;
    }
    for (int slot = 0; slot < USERS_MAX; slot++) {
        UserRecordFromBytes(Users[size_t(slot)], bytes.data() + slot * USER_RECORD_SIZE);
        DecodeUser(Users[size_t(slot)], slot);
    }
}

void SaveUsersList() {
    std::array<uint8_t, kFileSize> bytes{};
    for (int slot = 0; slot < USERS_MAX; slot++) {
        UserRecord& r = Users[size_t(slot)];
        EncodeUser(r, slot);
        UserRecordToBytes(r, bytes.data() + slot * USER_RECORD_SIZE);
        DecodeUser(r, slot);
    }
    Sys_SaveWhole("users.dat", bytes.data(), kFileSize);
}

int Users_SaveConfig(const UserCfgForm& form, int slot) {
    if (slot < 0) {
        return 0;
    }
    return form.write(UserConfigFileName(slot));
}

namespace {

// The player's settings over the defaults (Users_TakeConfig without the sound); 1 when his file
// was read.
int LoadConfig(const UserCfgForm& form, int slot) {
    if (slot < 0) {
        form.loadDefault();
        form.synchronize();
        return 0;
    }
    // a folder, a pipe or a symbolic link in his file's place is passed over as a missing file, with
    // its line: what a link names (another user's planting) must not become his settings
    if (!Sys_PassedOver(UserConfigFileName(slot), SYS_O_OWN) && FileExists(UserConfigFileName(slot))) {
        form.loadDefault();
        const int read = form.read(UserConfigFileName(slot));
        form.synchronize();
        return read;
    }
    // A new player keeps the settings in force, which may be the start-up's defaults that no file
    // went through: his names become at once what his file gives back on the next start, so that
    // a game he serves now answers a search with a name. So does a player whose file cannot be read.
    Cfg_NameDefaults();
    return 0;
}

} // namespace

void Users_TakeConfig(const UserCfgForm& form, int slot) {
    const int read = LoadConfig(form, slot);
    form.applySound();
    if (read) {
        Cfg_NoteTaken(UserConfigFileName(slot), form.write);
    }
}

void Users_SyncConfig(const CfgSyncForm& form) {
    UserConfig& u = UserCfg;
    Cfg_NameDefaults();
    if (u.MouseSensitivityX != form.mouseX()) {
        u.MouseSensitivityX = form.changeMouseX(u.MouseSensitivityX - form.mouseX());
    }
    if (u.MouseSensitivityY != form.mouseY()) {
        u.MouseSensitivityY = form.changeMouseY(u.MouseSensitivityY - form.mouseY());
    }
    form.activizeControls();
    form.beforeMode();
    if (u.VideoMode != form.currentMode()) {
        u.VideoMode = form.setMode(u.VideoMode);
    }
    form.afterMode();
}

void Users_Switch(const UserCfgForm& form, int slot, int saveOld) {
    if (slot == CurUser()) {
        return;
    }
    if (CurUser() >= 0 && saveOld) {
        Users_SaveConfig(form, CurUser());
    }
    Users_TakeConfig(form, slot);
    Users_SetCurrent(slot);
}

int Users_ActivateLast(const UserCfgForm& form) {
    const int slot = ReadNumberOfLastPlayedUser();
    if (slot < 0) {
        form.applySound();
        return 0;
    }
    Users_SetCurrent(-1);
    Users_Switch(form, slot, 0);
    return 1;
}

char* UserConfigFileName(int slot) {
    return BuildFileName("user%i.cfg", slot + 1);
}

void UserConfig_Erase(int slot) {
    if (slot < 0) {
        return;
    }
    Sys_Remove(UserConfigFileName(slot));
}

int CurUser() {
    return g_curUser;
}

void NoCurrentUser() {
    g_curUser = -1;
}

void Users_SetCurrent(int slot) {
    g_curUser = slot;
}

void SaveNumberOfLastPlayedUser() {
    uint8_t bytes[4];
    PutU32(bytes, uint32_t(g_curUser));
    Sys_SaveWhole("lastuser.dat", bytes, sizeof bytes);
}

int ReadNumberOfLastPlayedUser() {
    uint8_t bytes[4];
    const int32_t last = ReadSome("lastuser.dat", bytes, 4) == 4 ? GetI32(bytes) : -1;
    if (last >= 0 && last < USERS_MAX && !UserIsEmpty(last)) {
        return last;
    }
    for (int i = 0; i < USERS_MAX; i++) {
        if (!UserIsEmpty(i)) {
            return i;
        }
    }
    return -1;
}
