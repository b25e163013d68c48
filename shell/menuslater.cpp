// Screens of the later menu groups (campaign and battles, settings, information and briefing,
// chat), kept reachable until they are built: each draws
// nothing and Escape leads back to its parent screen (or closes the menus). Screens 24 to 30
// are empty in this build: they draw nothing and ignore every key.
#include "shell/gameloop.h"
#include "shell/menuscreens.h"

namespace {

// Gives the table in menus.cpp a draw and a key function for screens that show nothing. Key
// functions with a way back pass the code and their parent's number to Back, which acts on Escape
// alone and silences the click of other keys by setting sound to -1. A parent below 0 closes the
// menus: MenuMode becomes 0 and CurMenu is left on the main menu. The result is MR_STAY in each
// case, so a caller learns of the move from CurMenu and MenuMode. The queries at the end answer
// for an empty campaign list.
int Back(int code, int32_t* sound, int parent) {
    if (code != MK_ESC) {
        *sound = -1;
        return MR_STAY;
    }
    if (parent < 0) {
        CurMenu = MENU_MAIN;
        MenuMode = 0;
    } else {
        CurMenu = parent;
    }
    return MR_STAY;
}

} // namespace

void mS_Battles(MenuScreen*) {}
int mH_Battles(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_GAME);
}
void mS_SingMission(MenuScreen*) {}
int mH_SingMission(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_GAME);
}
void mS_SingDifficulty(MenuScreen*) {}
int mH_SingDifficulty(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_SINGMISSION);
}
void mS_Options(MenuScreen*) {}
int mH_Options(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_MAIN);
}
void mS_Graphics(MenuScreen*) {}
int mH_Graphics(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_OPTIONS);
}
void mS_VideoModes(MenuScreen*) {}
// Parents form a chain, one step per Escape: from here to the graphics screen, then the options,
// then the main menu.
int mH_VideoModes(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_GRAPHICS);
}
void mS_SimulEyes(MenuScreen*) {}
// Returns without touching sound, so a navigation key still plays its default click here although
// nothing moves.
int mH_SimulEyes(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_BIOS3D(MenuScreen*) {}
int mH_BIOS3D(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_VFX1mono(MenuScreen*) {}
int mH_VFX1mono(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_VFX1stereo(MenuScreen*) {}
int mH_VFX1stereo(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_iGlassesmono(MenuScreen*) {}
int mH_iGlassesmono(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_iGlassesstereo(MenuScreen*) {}
int mH_iGlassesstereo(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_EyeFx(MenuScreen*) {}
int mH_EyeFx(MenuScreen*, int, int32_t*) {
    return MR_STAY;
}
void mS_Sound1(MenuScreen*) {}
int mH_Sound1(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_OPTIONS);
}
void mS_Sound2(MenuScreen*) {}
int mH_Sound2(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_OPTIONS);
}
void mS_Controls(MenuScreen*) {}
int mH_Controls(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_OPTIONS);
}
void mS_MultiSetup(MenuScreen*) {}
int mH_MultiSetup(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_OPTIONS);
}
void mS_Info(MenuScreen*) {}
int mH_Info(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_MAIN);
}
void mS_InfoHelp(MenuScreen*) {}
int mH_InfoHelp(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_INFO);
}
void mS_InfoWeapons(MenuScreen*) {}
int mH_InfoWeapons(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_INFO);
}
void mS_InfoCredits(MenuScreen*) {}
int mH_InfoCredits(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, MENU_INFO);
}
void mS_MisBrief(MenuScreen*) {}
// Passes -1 as the parent: Escape closes the menus instead of opening another screen, and the two
// chat screens below do the same.
int mH_MisBrief(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, -1);
}
void mS_MultiSay(MenuScreen*) {}
int mH_MultiSay(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, -1);
}
void mS_MultiSaySend(MenuScreen*) {}
int mH_MultiSaySend(MenuScreen*, int code, int32_t* sound) {
    return Back(code, sound, -1);
}

int Menu_DifficultyPrediction() {
    return 1;
}
// With zero entries a loop over the campaign list runs no times, and the mission count below
// agrees with it.
int Campaign_NumEntries() {
    return 0;
}
int Campaign_NumMissions() {
    return 0;
}
// The -1 marks a heading, so no entry number leads to a mission.
int Campaign_MissionNumber(int) {
    return -1;
}
const char* Campaign_EntryTitle(int) {
    return "";
}
int PrepareListOfMissions() {
    return 0;
}
