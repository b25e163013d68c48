// The players as the menus see them: the eight slots with their names and campaign progress, the
// current player and the switch to another.
#pragma once

inline constexpr int USERS_MAX = 8;
inline constexpr int USER_MISSIONS = 64;

int UserIsEmpty(int slot);
const char* UserName(int slot);
void UserChangeName(int slot, const char* name);
int UserGetDiffic_Passed(int slot, int mission, int difficulty);
int UserGetDiffic_AnyPassed(int slot, int mission);
void UserSetDiffic_Passed(int slot, int mission, int difficulty);
// Writes the list to users.dat.
void SaveUsersList();
// Removes the player's settings file.
void UserConfig_Erase(int slot);

int CurUser();
// Each build's own form: the switch to another player with that player's settings.
void SetCurUser(int slot, int saveOld);
