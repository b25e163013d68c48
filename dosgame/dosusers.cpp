// The DOS builds' switching of players: each player's settings file with its sound settings
// handed to the sound layer, and the start with the last player.
#include "dosgame/cfgsvc.h"
#include "dosgame/dosconfig.h"
#include "shell/base/files.h"
#include "shell/users.h"

namespace {

void ApplySound() {
    InitSound(DosCfg_Services().NoSoundFlag(), &CfgSound);
}

} // namespace

int UserConfig_Save(int slot) {
    if (slot < 0) {
        return 0;
    }
    return WriteConfig(UserConfigFileName(slot));
}

void UserConfig_Load(int slot) {
    if (slot < 0) {
        LoadDefaultConfig();
        SynchronizeCfgWithCurrentState();
    } else if (FileExists(UserConfigFileName(slot))) {
        LoadDefaultConfig();
        ReadConfig(UserConfigFileName(slot));
        SynchronizeCfgWithCurrentState();
    }
    // A missing file keeps the settings in force; the sound layer takes them either way.
    ApplySound();
}

void SetCurUser(int slot, int saveOld) {
    if (slot == CurUser()) {
        return;
    }
    if (CurUser() >= 0 && saveOld) {
        UserConfig_Save(CurUser());
    }
    UserConfig_Load(slot);
    Users_SetCurrent(slot);
}

int TryToActivizeLastPlayedUser() {
    CfgSound = SoundSettings{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    DosCfg_Services().ResetSngListPosition();
    const int slot = ReadNumberOfLastPlayedUser();
    if (slot < 0) {
        ApplySound();
        return 0;
    }
    Users_SetCurrent(-1);
    SetCurUser(slot, 0);
    return 1;
}
