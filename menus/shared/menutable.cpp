// The one menu screen table of every build: each screen's show and handle routines, by its MENU_*
// number. A screen whose look differs by build has one routine of each build's form
// (menus/shared/menuscreens.h), which the program links.
#include "menus/kit/menus.h"
#include "menus/shared/menuscreens.h"

#include <cstddef>

namespace {

struct ScreenRow {
    int id;
    MenuShowFn show;
    MenuHandleFn handle;
};

// Columns: screen, show routine, handle routine.
constexpr ScreenRow kScreenRows[] = {
    {MENU_MAIN, mS_Main, mH_Main},
    {MENU_USERLIST, mS_UserList, mH_UserList},
    {MENU_USERLISTEDIT, mS_UserListEdit, mH_UserListEdit},
    {MENU_USERLISTASKDEL, mS_UserListAskDel, mH_UserListAskDel},
    {MENU_GAME, mS_Game, mH_Game},
    {MENU_BATTLES, mS_Battles, mH_Battles},
    {MENU_SINGMISSION, mS_SingMission, mH_SingMission},
    {MENU_SINGDIFFICULTY, mS_SingDifficulty, mH_SingDifficulty},
    {MENU_MULTI, mS_Multi, mH_Multi},
    {MENU_MULTIMEDIA, mS_MultiMedia, mH_MultiMedia},
    {MENU_MULTINEWIPX, mS_MultiNewIPX, mH_MultiNewIPX},
    {MENU_MULTIJOINIPX, mS_MultiJoinIPX, mH_MultiJoinIPX},
    {MENU_MULTINEWUDP, mS_MultiNewUDP, mH_MultiNewUDP},
    {MENU_MULTIJOINUDP, mS_MultiJoinUDP, mH_MultiJoinUDP},
    {MENU_MULTICOM, mS_MultiCom, mH_MultiCom},
    {MENU_MULTIMODEMSETUP, mS_MultiModemSetup, mH_MultiModemSetup},
    {MENU_MULTIMISSION, mS_MultiMission, mH_MultiMission},
    {MENU_MULTIPARAMS, mS_MultiParams, mH_MultiParams},
    {MENU_MULTISTARTNEW, mS_MultiStartnew, mH_MultiStartnew},
    {MENU_MULTISEARCH, mS_MultiSearch, mH_MultiSearch},
    {MENU_MULTICONNECT, mS_MultiConnect, mH_MultiConnect},
    {MENU_OPTIONS, mS_Options, mH_Options},
    {MENU_GRAPHICS, mS_Graphics, mH_Graphics},
    {MENU_VIDEOMODES, mS_VideoModes, mH_VideoModes},
    {MENU_SIMULEYES, mS_SimulEyes, mH_SimulEyes},
    {MENU_BIOS3D, mS_BIOS3D, mH_BIOS3D},
    {MENU_VFX1MONO, mS_VFX1mono, mH_VFX1mono},
    {MENU_VFX1STEREO, mS_VFX1stereo, mH_VFX1stereo},
    {MENU_IGLASSESMONO, mS_iGlassesmono, mH_iGlassesmono},
    {MENU_IGLASSESSTEREO, mS_iGlassesstereo, mH_iGlassesstereo},
    {MENU_EYEFX, mS_EyeFx, mH_EyeFx},
    {MENU_SOUND1, mS_Sound1, mH_Sound1},
    {MENU_SOUND2, mS_Sound2, mH_Sound2},
    {MENU_CONTROLS, mS_Controls, mH_Controls},
    {MENU_MULTISETUP, mS_MultiSetup, mH_MultiSetup},
    {MENU_INFO, mS_Info, mH_Info},
    {MENU_INFOHELP, mS_InfoHelp, mH_InfoHelp},
    {MENU_INFOWEAPONS, mS_InfoWeapons, mH_InfoWeapons},
    {MENU_INFOCREDITS, mS_InfoCredits, mH_InfoCredits},
    {MENU_MISBRIEF, mS_MisBrief, mH_MisBrief},
    {MENU_MULTISAY, mS_MultiSay, mH_MultiSay},
    {MENU_MULTISAYSEND, mS_MultiSaySend, mH_MultiSaySend},
    {MENU_QUIT, mS_Quit, mH_Quit},
};

// Each row sits at its own screen's number and every screen has a row.
constexpr bool RowsInOrder() {
    if (std::size(kScreenRows) != MENU_SCREENS) {
        return false;
    }
    for (size_t i = 0; i < std::size(kScreenRows); i++) {
        if (size_t(kScreenRows[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInOrder(), "a row for every screen, in MENU_* order");

constexpr std::array<MenuScreen, MENU_SCREENS> ScreenTable() {
    std::array<MenuScreen, MENU_SCREENS> t{};
    for (size_t i = 0; i < t.size(); i++) {
        t[i] = MenuScreen{
            .show = kScreenRows[i].show, .handle = kScreenRows[i].handle, .current = 0, .spare = 0};
    }
    return t;
}

} // namespace

// Built while compiling; the cursors change at run time.
constinit std::array<MenuScreen, MENU_SCREENS> MenuScreens = ScreenTable();
