// The show and handle routines of the menu screens, for the framework's one table. The screens
// whose look or devices differ by build each build defines in its own form: the picture settings
// and the stereo displays (24 to 30) and the sound screens (31, 32); the settings screens with rules
// both builds share go by each build's forms (menus/settings/settingsmenus.h).
#pragma once
#include "menus/kit/menus.h"
#include "menus/kit/menuslist.h"

void mS_Main(MenuScreen* row);
int mH_Main(MenuScreen* row, int code, int32_t* sound);
void mS_UserList(MenuScreen* row);
int mH_UserList(MenuScreen* row, int code, int32_t* sound);
void mS_UserListEdit(MenuScreen* row);
int mH_UserListEdit(MenuScreen* row, int code, int32_t* sound);
void mS_UserListAskDel(MenuScreen* row);
int mH_UserListAskDel(MenuScreen* row, int code, int32_t* sound);
void mS_Game(MenuScreen* row);
int mH_Game(MenuScreen* row, int code, int32_t* sound);
void mS_Battles(MenuScreen* row);
int mH_Battles(MenuScreen* row, int code, int32_t* sound);
void mS_SingMission(MenuScreen* row);
int mH_SingMission(MenuScreen* row, int code, int32_t* sound);
void mS_SingDifficulty(MenuScreen* row);
int mH_SingDifficulty(MenuScreen* row, int code, int32_t* sound);
void mS_Multi(MenuScreen* row);
int mH_Multi(MenuScreen* row, int code, int32_t* sound);
void mS_MultiMedia(MenuScreen* row);
int mH_MultiMedia(MenuScreen* row, int code, int32_t* sound);
void mS_MultiNewIPX(MenuScreen* row);
int mH_MultiNewIPX(MenuScreen* row, int code, int32_t* sound);
void mS_MultiJoinIPX(MenuScreen* row);
int mH_MultiJoinIPX(MenuScreen* row, int code, int32_t* sound);
void mS_MultiNewUDP(MenuScreen* row);
int mH_MultiNewUDP(MenuScreen* row, int code, int32_t* sound);
void mS_MultiJoinUDP(MenuScreen* row);
int mH_MultiJoinUDP(MenuScreen* row, int code, int32_t* sound);
void mS_MultiCom(MenuScreen* row);
int mH_MultiCom(MenuScreen* row, int code, int32_t* sound);
void mS_MultiModemSetup(MenuScreen* row);
int mH_MultiModemSetup(MenuScreen* row, int code, int32_t* sound);
void mS_MultiMission(MenuScreen* row);
int mH_MultiMission(MenuScreen* row, int code, int32_t* sound);
void mS_MultiParams(MenuScreen* row);
int mH_MultiParams(MenuScreen* row, int code, int32_t* sound);
void mS_MultiStartnew(MenuScreen* row);
int mH_MultiStartnew(MenuScreen* row, int code, int32_t* sound);
void mS_MultiSearch(MenuScreen* row);
int mH_MultiSearch(MenuScreen* row, int code, int32_t* sound);
void mS_MultiConnect(MenuScreen* row);
int mH_MultiConnect(MenuScreen* row, int code, int32_t* sound);
void mS_Options(MenuScreen* row);
int mH_Options(MenuScreen* row, int code, int32_t* sound);
void mS_Graphics(MenuScreen* row);
int mH_Graphics(MenuScreen* row, int code, int32_t* sound);
void mS_VideoModes(MenuScreen* row);
int mH_VideoModes(MenuScreen* row, int code, int32_t* sound);
void mS_SimulEyes(MenuScreen* row);
int mH_SimulEyes(MenuScreen* row, int code, int32_t* sound);
void mS_BIOS3D(MenuScreen* row);
int mH_BIOS3D(MenuScreen* row, int code, int32_t* sound);
void mS_VFX1mono(MenuScreen* row);
int mH_VFX1mono(MenuScreen* row, int code, int32_t* sound);
void mS_VFX1stereo(MenuScreen* row);
int mH_VFX1stereo(MenuScreen* row, int code, int32_t* sound);
void mS_iGlassesmono(MenuScreen* row);
int mH_iGlassesmono(MenuScreen* row, int code, int32_t* sound);
void mS_iGlassesstereo(MenuScreen* row);
int mH_iGlassesstereo(MenuScreen* row, int code, int32_t* sound);
void mS_EyeFx(MenuScreen* row);
int mH_EyeFx(MenuScreen* row, int code, int32_t* sound);
void mS_Sound1(MenuScreen* row);
int mH_Sound1(MenuScreen* row, int code, int32_t* sound);
void mS_Sound2(MenuScreen* row);
int mH_Sound2(MenuScreen* row, int code, int32_t* sound);
void mS_Controls(MenuScreen* row);
int mH_Controls(MenuScreen* row, int code, int32_t* sound);
void mS_MultiSetup(MenuScreen* row);
int mH_MultiSetup(MenuScreen* row, int code, int32_t* sound);
void mS_Info(MenuScreen* row);
int mH_Info(MenuScreen* row, int code, int32_t* sound);
void mS_InfoHelp(MenuScreen* row);
int mH_InfoHelp(MenuScreen* row, int code, int32_t* sound);
void mS_InfoWeapons(MenuScreen* row);
int mH_InfoWeapons(MenuScreen* row, int code, int32_t* sound);
void mS_InfoCredits(MenuScreen* row);
int mH_InfoCredits(MenuScreen* row, int code, int32_t* sound);
void mS_MisBrief(MenuScreen* row);
int mH_MisBrief(MenuScreen* row, int code, int32_t* sound);
void mS_MultiSay(MenuScreen* row);
int mH_MultiSay(MenuScreen* row, int code, int32_t* sound);
void mS_MultiSaySend(MenuScreen* row);
int mH_MultiSaySend(MenuScreen* row, int code, int32_t* sound);
void mS_Quit(MenuScreen* row);
int mH_Quit(MenuScreen* row, int code, int32_t* sound);

// The network map list read at start-up, with the map screen's cursor on its first row.
void LoadAndPrepareNetMissions();
// The map screen's list window: sized to the screen height, the current row in view (or the
// first map chosen). Returns the current row.
extern MenuListWindow NetMissionList;
int PrepareListOfNetMissions();
