// The menu framework: the table of screens, the menu key codes with their click sounds, the
// drawing kit every screen shares, the table of shown items, item-provider screens, the
// key-skipping delay and the connection console; also the values the menus choose.
#pragma once
#include "common/menuitem.h"

#include <array>
#include <cstdint>

// The screens, by their row in the table (menus/shared/menutable.cpp); MENU_SCREENS counts them.
enum : int {
    MENU_MAIN = 0,
    MENU_USERLIST,
    MENU_USERLISTEDIT,
    MENU_USERLISTASKDEL,
    MENU_GAME,
    MENU_BATTLES,
    MENU_SINGMISSION,
    MENU_SINGDIFFICULTY,
    MENU_MULTI,
    MENU_MULTIMEDIA,
    MENU_MULTINEWIPX,
    MENU_MULTIJOINIPX,
    MENU_MULTINEWUDP,
    MENU_MULTIJOINUDP,
    MENU_MULTICOM,
    MENU_MULTIMODEMSETUP,
    MENU_MULTIMISSION,
    MENU_MULTIPARAMS,
    MENU_MULTISTARTNEW,
    MENU_MULTISEARCH,
    MENU_MULTICONNECT,
    MENU_OPTIONS,
    MENU_GRAPHICS,
    MENU_VIDEOMODES,
    MENU_SIMULEYES,
    MENU_BIOS3D,
    MENU_VFX1MONO,
    MENU_VFX1STEREO,
    MENU_IGLASSESMONO,
    MENU_IGLASSESSTEREO,
    MENU_EYEFX,
    MENU_SOUND1,
    MENU_SOUND2,
    MENU_CONTROLS,
    MENU_MULTISETUP,
    MENU_INFO,
    MENU_INFOHELP,
    MENU_INFOWEAPONS,
    MENU_INFOCREDITS,
    MENU_MISBRIEF,
    MENU_MULTISAY,
    MENU_MULTISAYSEND,
    MENU_QUIT,
    MENU_SCREENS,
};

// Menu key codes: negative for the navigation keys, a character code for any other key.
enum : int {
    MK_NONE = 0,
    MK_BACKSPACE = 1, // characters the editors act on
    MK_DELETE = 2,
    MK_ENTER = -1,
    MK_PGUP = -2,
    MK_PGDN = -3,
    MK_UP = -4,
    MK_DOWN = -5,
    MK_LEFT = -6,
    MK_RIGHT = -7,
    MK_HOME = -8,
    MK_END = -9,
    MK_ESC = -10,
};

// The four click sounds.
enum : int { MSND_UPDOWN = 0, MSND_LEFTRIGHT = 1, MSND_ENTER = 2, MSND_ESC = 3, MSND_COUNT = 4 };

struct MenuScreen;
// Draws the screen over the current frame.
using MenuShowFn = void (*)(MenuScreen* row);
// Reacts to one menu key code; sound is in/out (a sound handle, -1 for none). Returns a menu result.
using MenuHandleFn = int (*)(MenuScreen* row, int code, int32_t* sound);

struct MenuScreen {
    MenuShowFn show;     // called once per drawn frame while the screen is current
    MenuHandleFn handle; // called once per frame while a menu is up
    int32_t current;     // the screen's cursor, kept while the screen is not shown
    int32_t spare;       // always 0
};
extern std::array<MenuScreen, MENU_SCREENS> MenuScreens;

// The values the menus choose for the game loop.
extern int MenuChosenUser;        // the user to activate on entering the menus, -1 none
extern char MenuUserEditName[16]; // the player-name editor's buffer
int Menu_DifficultyPrediction();  // the target-prediction switch of the difficulty screen

// The click sounds' handles (-1 until loaded) and their loading by name.
extern std::array<int32_t, MSND_COUNT> MenuSounds;
void LoadMenuSounds();

// The frame the drawing kit draws into (set by MenuShower) and the standard list geometry.
extern uint8_t* MenuFrameBuf;
extern int MenuRowStep;      // 19
extern int MenuFirstRowY;    // 65
extern int MenuCursorUp;     // 20: from a row's baseline up to its cursor bar
extern int MenuCursorHeight; // 18
inline constexpr int MENU_ITEM_X = 31;

void MenuShower(uint8_t* frame);
int MenuKeyHandler();
void AskGeneralMenuKeyCodes(int* code, int32_t* sound);

// Drawing kit.
int MenuScreenWidth();
int MenuScreenHeight();
void ShowMenuText(int x, int y, const char* text, int selected);
void ShowMenuTextDisabled(int x, int y, const char* text);
void MenuStdHeader(const char* title, int centred);
void MenuStdLRHeader(const char* title, const char* right);
void MenuSlimHeader(const char* title, int centred);
void MenuStdShower(int width, const char* const* items, int count, int current);
void _MenuShowerRText(int x, int y, const char* text, int row, int selected);
void MenuShowerRBoxTiny(int x, int width, int row, int selected);
void MenuShowerTinyTextInBox(int x, int y, int width, const char* text, int selected);
void MenuShowerDownRightTinyText(const char* text);
void MenuShowMsg(const char* const* lines, int nLines, const char* const* options, int nOptions, int current);
int TransluOfCursor();
int LightOfCursor();
// A cursor bar in the standard look with the pulse.
void MenuCursorBar(int x, int y, int width, int height);
// The sixteen player colours as boxes 8 pixels apart from x on the row whose baseline is y, the
// chosen one framed; on the current row the frame blinks. code gives a colour's palette index.
void MenuShowColourBoxes(int x, int y, int chosen, int current, uint8_t (*code)(int colour));

// The table of shown items of the simple list screens.
struct MnuShwItem {
    int32_t kind;     // 0 normal, 2 disabled
    const char* text; // the item's string
    int32_t x;        //
    int32_t y;        // baseline of the text
    int32_t width;    // of the cursor bar
    int32_t font;     // 0..2
};
inline constexpr int MNUSHW_MAX = 20;
extern std::array<MnuShwItem, MNUSHW_MAX> MnuShw;
extern int MnuShwCount;
void FillMnuShw(const char* const* texts, int count, int font);
void ShowMnuShw(int current);

// Wraps a screen's current item into 0..n-1 and steps past disabled ones (flags 0); stops after
// one round when none is enabled.
void AlignCurItem(MenuScreen* row, int dir, const uint8_t* enabled, int n);
void AlignCurItem(MenuScreen* row, const MenuItemProvider* provider, int dir);
void MenuShow_Base(MenuScreen* row, const MenuItemProvider* provider);
int MenuHandle_Base(MenuScreen* row, const MenuItemProvider* provider, int code, int32_t* sound);

// Waits up to the time or a key; true only when Escape ended the wait.
bool delaySkipByKey(int milliseconds);

// The simple list screens' rule for Down and Up: the current item wraps over n items.
void Menu_StepWrap(MenuScreen* row, int code, int n);

// Screens of the later menu groups: the campaign list, the network screens the network
// step opens, and the command line's "Join" and "Psw".
// The disconnection notice of the network screen.
extern int MenuMultiDisconnected;
int Campaign_NumEntries();
int Campaign_NumMissions();
int Campaign_MissionNumber(int entry);
const char* Campaign_EntryTitle(int entry);
int PrepareListOfMissions();
void Menu_OpenMultiStartnew(int changeOfGame);
void Menu_OpenMultiConnect(int stage, int fallbackScreen);
void Menu_OpenMulti(int disconnected);
// The network screens' port texts (a value outside 1..65535 becomes 21000) and the rows of the
// cable and parameter screens, built on entering them.
void SyncSocketStrAndNumIPX();
void SyncSocketStrAndNumUDP();
void PrepareMultiCom();
void PrepareMultiParams();
void JoinViaCmdLine_Params(const char* address, const char* port);
void JoinViaCmdLine_Activate(int flag);
void NetPasswordFromCmdLine(const char* password);
