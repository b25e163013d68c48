// The Windows builds' menu screen table, key translation with click sounds, the key-skipping
// delay and the console.
#include "shell/menus.h"

#include "render/fonts.h"
#include "render/layer2d.h"
#include "shell/controls.h"
#include "shell/base/error.h"
#include "shell/gameloop.h"
#include "shell/input.h"
#include "shell/menuscreens.h"
#include "shell/msglog.h"
#include "shell/sound.h"
#include "shell/base/timerwin.h"

#include "platform/sys/clock.h"

#include <algorithm>
#include <cstring>

// Holds the table of menu screens and drives it: MenuShower draws the row numbered CurMenu, and
// MenuKeyHandler passes that row one key code, then plays the click the handler left. The position
// in the table is the screen number, so rows must not be reordered. While the controls menu is
// active, both functions hand over to it and leave the table alone. LoadMenuSounds fills the
// MenuSounds entries that key translation reads, so the clicks need it first.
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
// A short initialiser list would still compile and leave null functions in the last rows, so
// MENU_SCREENS and the list have to grow together.
static_assert(MENU_SCREENS == 43, "the table has 43 screens");

int MenuChosenUser = -1;
char MenuUserEditName[16] = {};
int SkillLevel = 1;
namespace {

struct NavKey {
    int scan; // keyboard code whose was-pressed bit gives the code
    int code;
    int sound; // the default click
};
// In the order they are tested: the last pressed in this order wins.
constexpr std::array<NavKey, 10> kNavKeys = {{
    {80, MK_DOWN, MSND_UPDOWN},
    {72, MK_UP, MSND_UPDOWN},
    {81, MK_PGDN, MSND_UPDOWN},
    {73, MK_PGUP, MSND_UPDOWN},
    {75, MK_LEFT, MSND_LEFTRIGHT},
    {77, MK_RIGHT, MSND_LEFTRIGHT},
    {71, MK_HOME, MSND_LEFTRIGHT},
    {79, MK_END, MSND_LEFTRIGHT},
    {28, MK_ENTER, MSND_ENTER},
    {1, MK_ESC, MSND_ESC},
}};
// Entry i names the sound stored in MenuSounds[i], so the order must follow the MSND_ numbers.
constexpr std::array<const char*, MSND_COUNT> kSoundNames = {"MenuUpDown", "MenuLeftRight", "MenuEnter",
                                                             "MenuEsc"};

} // namespace

void LoadMenuSounds() {
    for (int i = 0; i < MSND_COUNT; i++) {
        MenuSounds[size_t(i)] = LoadSoundByName(kSoundNames[size_t(i)]);
    }
}

void MenuShower(uint8_t* frame) {
    MenuFrameBuf = frame;
    if (ControlsMenuIsActive()) {
        ControlsMenuShower();
        return;
    }
    // CurMenu is checked before the table is indexed, since a number outside 0..42 would call a
    // function pointer read from outside it.
    if (CurMenu < 0 || CurMenu >= MENU_SCREENS) {
        InternalERROR("menu %i", CurMenu);
    }
    MenuScreen& row = MenuScreens[size_t(CurMenu)];
    row.show(&row);
}

// Leaves code and sound as they were when no key matches, so the caller sets its defaults first.
// With Down and Enter both pressed, Down is stored first and then overwritten, and the caller gets
// MK_ENTER with the enter click.
void AskGeneralMenuKeyCodes(int* code, int32_t* sound) {
    for (const NavKey& k : kNavKeys) {
        if (!KeyWasPressed(k.scan)) {
            continue;
        }
        // A pressed key is cleared even if a later one overrides it, so it is not reported again
        // on the next call.
        KeyClearWas(k.scan);
        *code = k.code;
        *sound = MenuSounds[size_t(k.sound)];
    }
}

int MenuKeyHandler() {
    if (ControlsMenuIsActive()) {
        ControlsMenuActor();
        return MR_STAY;
    }
    int code = 0;
    int32_t sound = -1;
    AskGeneralMenuKeyCodes(&code, &sound);
    if (CurMenu == MENU_MISBRIEF && KeySomethingWasPressed()) {
        code |= 1; // any key answers the briefing
    }
    // Typed characters are read only when no code is set yet, so a navigation key goes before a
    // character. A character brings no default click: sound is still -1 unless the handler sets
    // it.
    if (code == 0) {
        code = GetAPressedASCIIKey();
    }
    if (CurMenu < 0 || CurMenu >= MENU_SCREENS) {
        InternalERROR("menu %i", CurMenu);
    }
    MenuScreen& row = MenuScreens[size_t(CurMenu)];
    const int result = row.handle(&row, code, &sound);
    if (sound >= 0) {
        SoundFXmono(sound);
    }
    return result;
}

// Waits in hundredths of a second, reached by rounding to tenths and then to ticks of 36 a second:
// 250 ms gives 3 tenths, 11 ticks and a wait of 31, about 310 ms. From 0 to 49 ms the wait is 0,
// but the keys are still tested once.
bool delaySkipByKey(int milliseconds) {
    // Earlier key presses are dropped, or one of them would end the delay at once.
    ControlClearAllWas();
    const int tenths = (milliseconds + 50) / 100;
    const int ticks = (tenths * 36 + 5) / 10;
    const uint32_t wait = uint32_t((ticks * 100 + 18) / 36);
    const uint32_t start = Sys_Milliseconds() / 10;
    int key = 0;
    while ((key = KeySomethingWasPressed()) == 0 && Sys_Milliseconds() / 10 - start < wait) {
        Sys_Sleep(10);
    }
    // Clears the key that ended the delay, so that the menus do not take it as their own.
    ControlClearAllWas();
    // True only when KeySomethingWasPressed returned 2; another key value or the end of the time
    // gives false.
    return key == 2;
}

void Cons_SetWindow() {
    // 147 is half of 294, which centres the window: a menu width of 640 puts its left edge at 173.
    Msg_SetWindow(MenuScreenWidth() / 2 - 147, 90, 294, 104, 10);
}

void Cons_Reset() {
    Msg_Reset(1);
    Cons_SetWindow();
}

// Sets the window again for each message, so it follows a changed menu width. The text goes
// through %s, so a percent sign in it is not taken as a format.
void Cons_AddMsg(const char* text) {
    Cons_SetWindow();
    ShowMsg("%s", text);
}
