// The Windows builds' switching of the current player and of the player's settings.
#include "shell/userlist/userlist.h"

#include "menus/shared/campaign.h"
#include "shell/core/config.h"
#include "shell/shared/sfxclient.h"

namespace {

constexpr UserCfgForm kForm = {LoadDefaultConfig, ReadConfig, WriteConfig, SynchronizeCfgWithCurrentState,
                               [] { InitSound(NoSound); }};

} // namespace

int UserConfig_Save(int slot) {
    return Users_SaveConfig(kForm, slot);
}

void UserConfig_Load(int slot) {
    // A missing file keeps the settings in force; the sound starts again with them either way. The
    // loading alone brings the player's sound settings into force too, as the DOS programs' loading
    // does: the file's sound section is saved from the settings in force, so a player whose settings
    // were loaded without them would have the sound settings of the one before saved as his.
    Users_TakeConfig(kForm, slot);
}

void SetCurUser(int slot, int saveOld) {
    Users_Switch(kForm, slot, saveOld);
}

int TryToActivizeLastPlayedUser() {
    ResetSngListPosition();
    return Users_ActivateLast(kForm);
}
