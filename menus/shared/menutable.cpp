// The Windows builds' menu screen table: the shell's screens and the Windows settings screens.
#include "menus/kit/menus.h"
#include "menus/shared/menuscreens.h"

std::array<MenuScreen, MENU_SCREENS> MenuScreens = {{
    {.show = mS_Main, .handle = mH_Main, .current = 0, .spare = 0},                       // 0
    {.show = mS_UserList, .handle = mH_UserList, .current = 0, .spare = 0},               // 1
    {.show = mS_UserListEdit, .handle = mH_UserListEdit, .current = 0, .spare = 0},       // 2
    {.show = mS_UserListAskDel, .handle = mH_UserListAskDel, .current = 0, .spare = 0},   // 3
    {.show = mS_Game, .handle = mH_Game, .current = 0, .spare = 0},                       // 4
    {.show = mS_Battles, .handle = mH_Battles, .current = 0, .spare = 0},                 // 5
    {.show = mS_SingMission, .handle = mH_SingMission, .current = 0, .spare = 0},         // 6
    {.show = mS_SingDifficulty, .handle = mH_SingDifficulty, .current = 0, .spare = 0},   // 7
    {.show = mS_Multi, .handle = mH_Multi, .current = 0, .spare = 0},                     // 8
    {.show = mS_MultiMedia, .handle = mH_MultiMedia, .current = 0, .spare = 0},           // 9
    {.show = mS_MultiNewIPX, .handle = mH_MultiNewIPX, .current = 0, .spare = 0},         // 10
    {.show = mS_MultiJoinIPX, .handle = mH_MultiJoinIPX, .current = 0, .spare = 0},       // 11
    {.show = mS_MultiNewUDP, .handle = mH_MultiNewUDP, .current = 0, .spare = 0},         // 12
    {.show = mS_MultiJoinUDP, .handle = mH_MultiJoinUDP, .current = 0, .spare = 0},       // 13
    {.show = mS_MultiCom, .handle = mH_MultiCom, .current = 0, .spare = 0},               // 14
    {.show = mS_MultiModemSetup, .handle = mH_MultiModemSetup, .current = 0, .spare = 0}, // 15
    {.show = mS_MultiMission, .handle = mH_MultiMission, .current = 0, .spare = 0},       // 16
    {.show = mS_MultiParams, .handle = mH_MultiParams, .current = 0, .spare = 0},         // 17
    {.show = mS_MultiStartnew, .handle = mH_MultiStartnew, .current = 0, .spare = 0},     // 18
    {.show = mS_MultiSearch, .handle = mH_MultiSearch, .current = 0, .spare = 0},         // 19
    {.show = mS_MultiConnect, .handle = mH_MultiConnect, .current = 0, .spare = 0},       // 20
    {.show = mS_Options, .handle = mH_Options, .current = 0, .spare = 0},                 // 21
    {.show = mS_Graphics, .handle = mH_Graphics, .current = 0, .spare = 0},               // 22
    {.show = mS_VideoModes, .handle = mH_VideoModes, .current = 0, .spare = 0},           // 23
    {.show = mS_SimulEyes, .handle = mH_SimulEyes, .current = 0, .spare = 0},             // 24
    {.show = mS_BIOS3D, .handle = mH_BIOS3D, .current = 0, .spare = 0},                   // 25
    {.show = mS_VFX1mono, .handle = mH_VFX1mono, .current = 0, .spare = 0},               // 26
    {.show = mS_VFX1stereo, .handle = mH_VFX1stereo, .current = 0, .spare = 0},           // 27
    {.show = mS_iGlassesmono, .handle = mH_iGlassesmono, .current = 0, .spare = 0},       // 28
    {.show = mS_iGlassesstereo, .handle = mH_iGlassesstereo, .current = 0, .spare = 0},   // 29
    {.show = mS_EyeFx, .handle = mH_EyeFx, .current = 0, .spare = 0},                     // 30
    {.show = mS_Sound1, .handle = mH_Sound1, .current = 0, .spare = 0},                   // 31
    {.show = mS_Sound2, .handle = mH_Sound2, .current = 0, .spare = 0},                   // 32
    {.show = mS_Controls, .handle = mH_Controls, .current = 0, .spare = 0},               // 33
    {.show = mS_MultiSetup, .handle = mH_MultiSetup, .current = 0, .spare = 0},           // 34
    {.show = mS_Info, .handle = mH_Info, .current = 0, .spare = 0},                       // 35
    {.show = mS_InfoHelp, .handle = mH_InfoHelp, .current = 0, .spare = 0},               // 36
    {.show = mS_InfoWeapons, .handle = mH_InfoWeapons, .current = 0, .spare = 0},         // 37
    {.show = mS_InfoCredits, .handle = mH_InfoCredits, .current = 0, .spare = 0},         // 38
    {.show = mS_MisBrief, .handle = mH_MisBrief, .current = 0, .spare = 0},               // 39
    {.show = mS_MultiSay, .handle = mH_MultiSay, .current = 0, .spare = 0},               // 40
    {.show = mS_MultiSaySend, .handle = mH_MultiSaySend, .current = 0, .spare = 0},       // 41
    {.show = mS_Quit, .handle = mH_Quit, .current = 0, .spare = 0},                       // 42
}};
static_assert(MENU_SCREENS == 43, "the table has 43 screens");
