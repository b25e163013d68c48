// The Windows builds' switching of the current player and of the player's settings.
#include "shell/users.h"

#include "menus/campaign.h"
#include "shell/core/config.h"
#include "shell/base/files.h"
#include "shell/sound.h"

// Keeps the settings in step with the current player: a switch saves the old player's settings if
// asked, loads the new player's, and changes the current number last. A negative slot stands for
// no player.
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
        return;
    }
    const char* name = UserConfigFileName(slot);
    // Without a file the settings in force stay. With one, defaults go in first, so keys it lacks
    // don't keep the previous player's values.
    if (FileExists(name)) {
        LoadDefaultConfig();
        ReadConfig(UserConfigFileName(slot));
        SynchronizeCfgWithCurrentState();
    }
}

void SetCurUser(int slot, int saveOld) {
    if (slot == CurUser()) {
        return;
    }
    if (CurUser() >= 0 && saveOld) {
        UserConfig_Save(CurUser());
    }
    UserConfig_Load(slot);
    InitSound(NoSound);
    Users_SetCurrent(slot);
}

int TryToActivizeLastPlayedUser() {
    ResetSngListPosition();
    const int slot = ReadNumberOfLastPlayedUser();
    if (slot < 0) {
        InitSound(NoSound);
        return 0;
    }
    // SetCurUser returns at once for the slot already current; -1 makes it load.
    Users_SetCurrent(-1);
    SetCurUser(slot, 0);
    return 1;
}
