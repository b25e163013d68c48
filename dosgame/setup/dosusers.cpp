// The DOS builds' switching of players: each player's settings file with its sound settings
// handed to the sound layer, and the start with the last player.
#include "dosgame/setup/cfgsvc.h"
#include "dosgame/setup/dosconfig.h"
#include "shell/userlist/userlist.h"

namespace {

void ApplySound() {
    Snd_InitSound(DosCfg_Services().NoSoundFlag(), &CfgSound);
}

constexpr UserCfgForm kForm = {LoadDefaultConfig, ReadConfig, WriteConfig, SynchronizeCfgWithCurrentState,
                               ApplySound};

} // namespace

int UserConfig_Save(int slot) {
    return Users_SaveConfig(kForm, slot);
}

void UserConfig_Load(int slot) {
    // A missing file keeps the settings in force; the sound layer takes them either way.
    Users_TakeConfig(kForm, slot);
}

void SetCurUser(int slot, int saveOld) {
    Users_Switch(kForm, slot, saveOld);
}

int TryToActivizeLastPlayedUser() {
    CfgSound = SoundSettings{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    DosCfg_Services().ResetSngListPosition();
    return Users_ActivateLast(kForm);
}
