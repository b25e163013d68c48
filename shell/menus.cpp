// The menu framework: the screen table, key translation with click sounds, the drawing kit,
// the table of shown items, provider screens, the key-skipping delay and the console.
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

int MenuChosenUser = -1;
char MenuUserEditName[16] = {};
int SkillLevel = 1;
std::array<int32_t, MSND_COUNT> MenuSounds = {-1, -1, -1, -1};
uint8_t* MenuFrameBuf = nullptr;
int MenuRowStep = 19;
int MenuFirstRowY = 65;
int MenuCursorUp = 20;
int MenuCursorHeight = 18;
std::array<MnuShwItem, MNUSHW_MAX> MnuShw{};
int MnuShwCount = 0;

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
constexpr std::array<const char*, MSND_COUNT> kSoundNames = {"MenuUpDown", "MenuLeftRight", "MenuEnter",
                                                             "MenuEsc"};

// Cursor bar geometry of ShowMnuShw by font: distance above the baseline, height.
constexpr std::array<int, 3> kBarUp = {20, 16, 11};
constexpr std::array<int, 3> kBarHeight = {18, 14, 10};

int WidestText(const char* const* texts, int count) {
    int w = 0;
    for (int i = 0; i < count; i++) {
        w = std::max(w, WidthS(texts[i]));
    }
    return w;
}

void HeaderBar(int height, int y) {
    DrawTranslBar(MenuFrameBuf, 15, y, MenuScreenWidth() - 30, height, 12, 2, 6, 0);
}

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
    if (CurMenu < 0 || CurMenu >= MENU_SCREENS) {
        InternalERROR("menu %i", CurMenu);
    }
    MenuScreen& row = MenuScreens[size_t(CurMenu)];
    row.show(&row);
}

void AskGeneralMenuKeyCodes(int* code, int32_t* sound) {
    for (const NavKey& k : kNavKeys) {
        if (!KeyWasPressed(k.scan)) {
            continue;
        }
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

int MenuScreenWidth() {
    int w = 0, h = 0;
    _2D_GetScrSize(w, h);
    return w;
}

int MenuScreenHeight() {
    int w = 0, h = 0;
    _2D_GetScrSize(w, h);
    return h;
}

void ShowMenuText(int x, int y, const char* text, int selected) {
    if (selected) {
        ShowText(MenuFrameBuf, x, y, text, 15, 15, 2);
    } else {
        ShowText(MenuFrameBuf, x, y, text, 15, -10, 0);
    }
}

void ShowMenuTextDisabled(int x, int y, const char* text) {
    ShowTextGrid(MenuFrameBuf, x, y, text, 15, -10, 1);
}

void MenuStdHeader(const char* title, int centred) {
    if (title == nullptr) {
        return;
    }
    SelectFont(0);
    HeaderBar(22, 14);
    ShowText(MenuFrameBuf, centred ? -1 : 24, 36, title, 15, -15, 0);
}

void MenuStdLRHeader(const char* title, const char* right) {
    SelectFont(0);
    HeaderBar(22, 14);
    ShowText(MenuFrameBuf, 24, 36, title, 15, -15, 0);
    ShowText(MenuFrameBuf, MenuScreenWidth() - 24 - WidthS(right), 36, right, 15, -15, 0);
}

void MenuSlimHeader(const char* title, int centred) {
    SelectFont(1);
    HeaderBar(15, 4);
    ShowText(MenuFrameBuf, centred ? -1 : 19, 20, title, 15, -15, 0);
}

void MenuCursorBar(int x, int y, int width, int height) {
    DrawTranslBar(MenuFrameBuf, x, y, width, height, 3, TransluOfCursor(), 15, 0);
}

void MenuStdShower(int width, const char* const* items, int count, int current) {
    SelectFont(0);
    if (width <= 0) {
        width = std::max(70, WidestText(items, count) + 14);
    }
    MenuCursorBar(24, MenuFirstRowY - MenuCursorUp + current * MenuRowStep, width, MenuCursorHeight);
    for (int i = 0; i < count; i++) {
        ShowMenuText(MENU_ITEM_X, MenuFirstRowY + i * MenuRowStep, items[i], i == current);
    }
}

void _MenuShowerRText(int x, int y, const char* text, int row, int selected) {
    if (y < 0) {
        y = MenuFirstRowY + row * MenuRowStep;
    }
    ShowMenuText(x, y, text, selected);
    if (selected) {
        const char cursor[2] = {char(253), 0};
        const int light = LightOfCursor();
        ShowText(MenuFrameBuf, GetPosX(), y, cursor, 15, light, light);
    }
}

void MenuShowerRBoxTiny(int x, int width, int row, int selected) {
    const int y = MenuFirstRowY + row * MenuRowStep;
    DrawTranslBorder(MenuFrameBuf, x - 2, y - 13, width + 4, 13, selected ? 15 : 5, 15, 0);
}

void MenuShowerTinyTextInBox(int x, int y, int width, const char* text, int selected) {
    SelectFont(2);
    DrawTranslBorder(MenuFrameBuf, x - 2, y - 13, width + 4, 13, selected ? 15 : 5, 15, 0);
    _MenuShowerRText(x, y, text, 0, selected);
}

void MenuShowerDownRightTinyText(const char* text) {
    SelectFont(2);
    ShowText(MenuFrameBuf, MenuScreenWidth() - 4 - WidthS(text), MenuScreenHeight() - 2, text, 15, 15, 0);
}

char* BuildSlider(char* buffer, int position, int length) {
    int n = 0;
    buffer[n++] = char(242);
    for (int i = 0; i < length; i++) {
        buffer[n++] = char(i == position ? 241 : 240);
    }
    buffer[n++] = char(243);
    buffer[n] = 0;
    return buffer;
}

void MenuShowMsg(const char* const* lines, int nLines, const char* const* options, int nOptions,
                 int current) {
    SelectFont(1);
    const int optionWidth = WidestText(options, nOptions) + 20;
    const int w = std::max(WidestText(lines, nLines), optionWidth) + 24;
    const int h = nLines * 15 + nOptions * 16 + 24;
    const int left = (MenuScreenWidth() - w) / 2;
    const int top = (MenuScreenHeight() - h) / 2;
    DrawTranslBar(MenuFrameBuf, left, top, w, h, 12, 3, 6, 0);
    for (int i = 0; i < nLines; i++) {
        ShowMenuText(-1, top + 20 + 15 * i, lines[i], 1);
    }
    for (int k = 0; k < nOptions; k++) {
        const int y = top + nLines * 15 + 32 + 16 * k;
        if (k == current) {
            MenuCursorBar((MenuScreenWidth() - optionWidth) / 2, y - kBarUp[1], optionWidth, kBarHeight[1]);
        }
        ShowMenuText(-1, y, options[k], k == current);
    }
}

int TransluOfCursor() {
    const int a = int((CurrentTick() / 2) % 32);
    return a < 16 ? a : 31 - a;
}

int LightOfCursor() {
    return (CurrentTick() & 16) ? 15 : 7;
}

void FillMnuShw(const char* const* texts, int count, int font) {
    count = std::clamp(count, 0, MNUSHW_MAX);
    SelectFont(font);
    const int width = WidestText(texts, count) + 14;
    for (int i = 0; i < count; i++) {
        MnuShw[size_t(i)] =
            MnuShwItem{0, texts[i], MENU_ITEM_X, MenuFirstRowY + i * MenuRowStep, width, font};
    }
    MnuShwCount = count;
}

void ShowMnuShw(int current) {
    if (current >= 0 && current < MnuShwCount) {
        const MnuShwItem& c = MnuShw[size_t(current)];
        const size_t f = size_t(std::clamp(c.font, 0, 2));
        MenuCursorBar(c.x - 7, c.y - kBarUp[f], c.width, kBarHeight[f]);
    }
    for (int i = 0; i < MnuShwCount; i++) {
        const MnuShwItem& m = MnuShw[size_t(i)];
        SelectFont(std::clamp(m.font, 0, 2));
        if (m.kind == 2) {
            ShowMenuTextDisabled(m.x, m.y, m.text);
        } else {
            ShowMenuText(m.x, m.y, m.text, i == current);
        }
    }
}

void AlignCurItem(MenuScreen* row, int dir, const uint8_t* enabled, int n) {
    if (n <= 0) {
        row->current = 0;
        return;
    }
    auto wrap = [n](int v) { return v < 0 ? n - 1 : (v >= n ? 0 : v); };
    row->current = wrap(row->current);
    for (int tries = 0; tries < n && enabled[row->current] == 0; tries++) {
        row->current = wrap(row->current + (dir < 0 ? -1 : 1));
    }
}

void AlignCurItem(MenuScreen* row, const MenuItemProvider* provider, int dir) {
    const int n = std::clamp(provider->ops->GetNumItems(), 0, 256);
    std::array<uint8_t, 256> enabled{};
    for (int i = 0; i < n; i++) {
        enabled[size_t(i)] = (provider->ops->GetItemInfo(i) & MENU_ITEM_DISABLED) ? 0 : 1;
    }
    AlignCurItem(row, dir, enabled.data(), n);
}

void MenuShow_Base(MenuScreen* row, const MenuItemProvider* provider) {
    const MenuItemOps& p = *provider->ops;
    AlignCurItem(row, provider, +1);
    MenuStdHeader(p.GetTitle(), 0);
    SelectFont(1);
    const int n = p.GetNumItems();
    int widest = 0;
    for (int i = 0; i < n; i++) {
        widest = std::max(widest, WidthS(p.GetItemName(i)));
    }
    int y = MenuFirstRowY;
    for (int i = 0; i < n; i++) {
        const int info = p.GetItemInfo(i);
        if (i > 0) {
            y += 13 + ((info & MENU_ITEM_GAP) ? 5 : 0);
        }
        if (i == row->current) {
            MenuCursorBar(24, y - 15, widest + 14, 13);
        }
        ShowMenuText(MENU_ITEM_X, y, p.GetItemName(i), i == row->current);
        const char* value = p.GetItemValue(i);
        if (value == nullptr || value[0] == 0) {
            continue;
        }
        if (info & MENU_ITEM_DISABLED) {
            ShowMenuTextDisabled(widest + 45, y, value);
        } else {
            ShowMenuText(widest + 45, y, value, i == row->current);
        }
    }
}

int MenuHandle_Base(MenuScreen* row, const MenuItemProvider* provider, int code, int32_t* sound) {
    const MenuItemOps& p = *provider->ops;
    AlignCurItem(row, provider, +1);
    switch (code) {
    case MK_DOWN:
        row->current++;
        AlignCurItem(row, provider, +1);
        break;
    case MK_UP:
        row->current--;
        AlignCurItem(row, provider, -1);
        break;
    case MK_ENTER:
        *sound = MenuSounds[MSND_LEFTRIGHT];
        p.ChangeItemValue(row->current, +1);
        break;
    case MK_RIGHT:
        p.ChangeItemValue(row->current, +1);
        break;
    case MK_LEFT:
        p.ChangeItemValue(row->current, -1);
        break;
    default:
        *sound = -1;
        break;
    }
    return MR_STAY;
}

bool delaySkipByKey(int milliseconds) {
    ControlClearAllWas();
    const int tenths = (milliseconds + 50) / 100;
    const int ticks = (tenths * 36 + 5) / 10;
    const uint32_t wait = uint32_t((ticks * 100 + 18) / 36);
    const uint32_t start = Sys_Milliseconds() / 10;
    int key = 0;
    while ((key = KeySomethingWasPressed()) == 0 && Sys_Milliseconds() / 10 - start < wait) {
        Sys_Sleep(10);
    }
    ControlClearAllWas();
    return key == 2;
}

void Cons_SetWindow() {
    Msg_SetWindow(MenuScreenWidth() / 2 - 147, 90, 294, 104, 10);
}

void Cons_Reset() {
    Msg_Reset(1);
    Cons_SetWindow();
}

void Cons_AddMsg(const char* text) {
    Cons_SetWindow();
    ShowMsg("%s", text);
}

void Menu_StepWrap(MenuScreen* row, int code, int n) {
    if (code == MK_DOWN) {
        row->current = row->current + 1 >= n ? 0 : row->current + 1;
    } else if (code == MK_UP) {
        row->current = row->current <= 0 ? n - 1 : row->current - 1;
    }
}
