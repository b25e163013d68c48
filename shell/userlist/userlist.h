// The players' files: the list of eight in users.dat with their campaign progress, the number
// of the last player in lastuser.dat, and the players' settings files. What the menus read and
// change of the players is in shell/userlist/users.h. Each is read only as a plain file at its name:
// a symbolic link there is passed over as a missing file, with one line naming it (SYS_O_OWN).
#pragma once
#include "shell/userlist/users.h"

#include <array>
#include <cstdint>

inline constexpr uint32_t USER_RECORD_SIZE = 84;

// One player. In users.dat: name (16), progress (64, scrambled), check value (u32 LE).
struct UserRecord {
    std::array<char, 16> name;        // NUL-padded, byte 15 always 0; empty = free slot
    std::array<uint8_t, 64> progress; // per campaign mission: bit d = completed at difficulty d
    uint32_t check;                   // ComputeCRC of the plain record
};

extern std::array<UserRecord, USERS_MAX> Users;

uint32_t ComputeCRC(const UserRecord& record);
void EncodeUser(UserRecord& record, int slot);
void DecodeUser(UserRecord& record, int slot);
// The 84 bytes of a record in file order, and back.
void UserRecordToBytes(const UserRecord& record, uint8_t* out);
void UserRecordFromBytes(UserRecord& record, const uint8_t* in);

void LoadUsersList();

char* UserConfigFileName(int slot);
// Each build's own forms.
// 1 when the file was written (a negative slot writes nothing: 0).
int UserConfig_Save(int slot);
void UserConfig_Load(int slot);

// No player is current (start-up).
void NoCurrentUser();
// Only the number of the current player (the switching routines' last step).
void Users_SetCurrent(int slot);
void SaveNumberOfLastPlayedUser();
// The player to start with: the one lastuser.dat names when that slot holds a player, else the
// first slot that does; -1 when there is none.
int ReadNumberOfLastPlayedUser();

int TryToActivizeLastPlayedUser();

// What both builds' forms of these routines share, over the build's own routines for the player's
// settings file (shell/win/config.cpp, dosgame/setup/dosconfig.cpp) and for the sound.
struct UserCfgForm {
    void (*loadDefault)();
    int (*read)(const char* name);
    int (*write)(const char* name);
    void (*synchronize)(); // the settings read made the ones in force
    void (*applySound)();  // the sound started again with the settings in force
};
// The player's file written; a negative slot writes nothing (0).
int Users_SaveConfig(const UserCfgForm& form, int slot);
// A negative slot: the defaults; else the player's file over the defaults, when it exists (a
// missing one keeps the settings in force, an empty name made "No Name"); then the sound applied.
// A file read is noted as what this program made of it (Cfg_NoteTaken), so that the values it only
// adjusted to itself are saved as the file had them.
void Users_TakeConfig(const UserCfgForm& form, int slot);
// The switch to slot (nothing when it is current already): the current player's file saved when
// saveOld asks, the new player's taken (Users_TakeConfig), the slot made current.
void Users_Switch(const UserCfgForm& form, int slot, int saveOld);
// The start with the player lastuser.dat names (or the first there is): 1 with that player
// current; 0, the sound applied to the settings in force, when there is no player.
int Users_ActivateLast(const UserCfgForm& form);

// What bringing the settings just read into force takes from the program: the input layer's mouse
// sensitivities and their steps (each the value in force afterwards), the key bindings' start, the
// video mode in force and the switch of the video-mode screen (the mode in force afterwards: the
// one asked for, or another when that one cannot be set here), and the picture settings brought in
// line before and after the switch.
struct CfgSyncForm {
    int (*mouseX)();
    int (*mouseY)();
    int (*changeMouseX)(int step);
    int (*changeMouseY)(int step);
    void (*activizeControls)();
    int (*currentMode)();
    int (*setMode)(int mode);
    void (*beforeMode)();
    void (*afterMode)();
};
// The settings read made the ones in force: an empty name "No Name"; the mouse sensitivities and
// the video mode changed where they differ from the ones in force, each then holding what the
// program put in force; the key bindings started; the picture settings around the mode.
void Users_SyncConfig(const CfgSyncForm& form);
