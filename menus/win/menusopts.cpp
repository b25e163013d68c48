// The settings menus: the settings menu (21), the picture settings (22), the video modes with a
// timed test (23), the empty stereo-display screens (24 to 30), the controls (33) and the network
// player (34).
#include "menus/win/menusopts.h"

#include "common/cp866.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/picsettings.h"
#include "render/shared/view.h"
#include "render/2d/modetable.h"
#include "shell/core/config.h"
#include "shell/core/controls.h"
#include "shell/core/statevars.h"
#include "shell/core/input.h"
#include "menus/shared/menuscreens.h"
#include "menus/shared/menusend.h"
#include "menus/kit/menuslist.h"
#include "netgame/netcli.h"
#include "netgame/netgame.h"
#include "net/net.h"
#include "shell/core/sound.h"
#include "shell/voiceoff/voicechat.h"
#include "world/core/camera.h"

#include "platform/sys/clock.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

MenuListWindow VideoModeList{};
VideoModeTest VmTest{};
int VideoModeHint = 1;
int NetPlayerChanged = 0;

namespace {

enum : int { OPT_PICTURE, OPT_VOLUME, OPT_SOUNDCARD, OPT_CONTROLS, OPT_NETWORK, OPT_ITEMS };
enum : int { CTL_KEYS, CTL_MOUSEX, CTL_MOUSEY, CTL_INVERT, CTL_JOYSTICK, CTL_CALIBRATE, CTL_ITEMS };
enum : int {
    NP_HOST,
    NP_NAME,
    NP_COLOUR,
    NP_COLOURNAMES,
    NP_SHOWNAMES,
    NP_HUMANMARKER,
    NP_SOULMARKER,
    NP_BLACKLAND,
    NP_PHONE,
    NP_CHANNELS,
    NP_ITEMS,
};
enum : int { JOY_ON = 1, JOY_ABSENT = 2 };
enum : int { MODE_TITLE = 0, MODE_COMMENT = 1, MODE_SETTABLE = 2 };
constexpr uint32_t TEST_TIME = 700; // hundredths of a second

uint32_t Now() {
    return Sys_Milliseconds() / 10;
}

const char* YesNo(int v) {
    return v ? CP866("Да") : CP866("Нет");
}

// Marks the disabled rows of the shown items and keeps the cursor on an enabled one.
void ApplyEnabled(MenuScreen* row, const uint8_t* enabled, int n) {
    AlignCurItem(row, +1, enabled, n);
    for (int i = 0; i < n && i < MnuShwCount; i++) {
        MnuShw[size_t(i)].kind = enabled[i] ? 0 : 2;
    }
}

// Down and Up over the enabled rows.
bool StepEnabled(MenuScreen* row, int code, const uint8_t* enabled, int n) {
    if (code == MK_DOWN) {
        row->current++;
        AlignCurItem(row, +1, enabled, n);
        return true;
    }
    if (code == MK_UP) {
        row->current--;
        AlignCurItem(row, -1, enabled, n);
        return true;
    }
    return false;
}

// ---- Settings menu

std::array<uint8_t, OPT_ITEMS> OptionsEnabled() {
    const uint8_t sound = Snd_SoundAvailable() ? 1 : 0;
    return {1, sound, sound, 1, 1};
}

// ---- Video modes

int ModeKind(int entry) {
    int kind = 0;
    V_GetVideoModeName(entry, kind);
    return kind;
}

int isVideoModeSelectable(int entry) {
    return ModeKind(entry) != MODE_TITLE ? 1 : 0;
}

// After a mode change during a game the water scaler follows the new view.
void AfterModeChange() {
    if (GameState != GS_MENUS && WaterLevel > 0) {
        RecomputeScalerIfNeed(CamUnderWater);
    }
}

void EndTest() {
    VmTest.active = 0;
    const int set = SetVideoMode(VmTest.previous);
    AfterModeChange();
    UserCfg.VideoMode = set;
    MenuScreens[MENU_VIDEOMODES].current = PrepareListOfVideoModes(set);
}

void ShowModeHint(int entry, int y) {
    const char* help = V_GetVideoModeHelp(entry);
    if (!VideoModeHint || help == nullptr || help[0] == 0) {
        return;
    }
    SelectFont(2);
    const int rows = TxtGab_ComputeNRows(help, 250);
    const int h = rows * 5 + 10;
    const int listBottom = 12 * VideoModeList.height + 47;
    int top = y + 4;
    if (top + h > MenuScreenHeight() || top < listBottom - 12 * VideoModeList.height) {
        top = y - 14 - h;
    }
    top = std::max(top, 0);
    DrawTranslBar(MenuFrameBuf, 30, top, 260, h, 12, 3, 8, 0);
    DrawTranslBar(MenuFrameBuf, 32, top + 2, 256, h - 4, 4, 3, 8, 0);
    BallonX = 35;
    BallonY = top + 12;
    BallonStep = 10;
    TxtGab_Put(help, 250, Ballon_PutText);
}

void ShowModeTest() {
    MenuStdHeader(CP866("ВИДЕОРЕЖИМЫ"), 1);
    SelectFont(0);
    const int h = MenuScreenHeight() / 2;
    int kind = 0;
    ShowMenuText(-1, h - 35, CP866("ТЕСТИРОВАНИЕ"), 1);
    ShowMenuText(-1, h - 15, V_GetVideoModeName(VmTest.entry, kind), 1);
    ShowMenuText(-1, h + 5, CP866("Подождите 7 секунд"), 1);
    DrawTranslBar(MenuFrameBuf, MenuScreenWidth() / 2 - 60, h + 12, 120, 6, 2, TransluOfCursor(), 15, 0);
    char seconds[16];
    const int32_t left = int32_t(VmTest.deadline - Now());
    std::snprintf(seconds, sizeof seconds, "%i", std::max(left, 0) / 100);
    ShowMenuText(-1, h + 34, seconds, 1);
}

// ---- Controls

std::array<uint8_t, CTL_ITEMS> ControlsEnabled() {
    const int joystick = Joystick_Slider_State(-2);
    return {1, 1, 1, 1, uint8_t(joystick != JOY_ABSENT), uint8_t(joystick == JOY_ON)};
}

void ControlsChange(int current, int dir) {
    switch (current) {
    case CTL_MOUSEX:
        ChangeMouseXSensitivity(dir);
        break;
    case CTL_MOUSEY:
        ChangeMouseYSensitivity(dir);
        break;
    case CTL_INVERT:
        UserCfg.InvertMouse = !UserCfg.InvertMouse;
        break;
    case CTL_JOYSTICK:
        Joystick_Slider_State(dir > 0 ? -4 : -3);
        break;
    default:
        break;
    }
}

// ---- Network player

std::array<uint8_t, NP_ITEMS> NetPlayerEnabled() {
    std::array<uint8_t, NP_ITEMS> e{};
    e.fill(1);
    if (Np_GetOptions() < 0) {
        e[NP_PHONE] = e[NP_CHANNELS] = 0;
    }
    return e;
}

int Wrap(int v, int lo, int hi) {
    return v < lo ? hi : (v > hi ? lo : v);
}

void NetPlayerChange(int current, int dir) {
    UserConfig& u = UserCfg;
    switch (current) {
    case NP_COLOUR:
        u.PlayerColor = Wrap(u.PlayerColor + dir, 0, 15);
        NetPlayerChanged = 1;
        break;
    case NP_COLOURNAMES:
        u.ColorNames = !u.ColorNames;
        break;
    case NP_SHOWNAMES:
        u.ShowNames = !u.ShowNames;
        break;
    case NP_HUMANMARKER:
        u.HumanMarker = Wrap(u.HumanMarker + dir, 0, 3);
        break;
    case NP_SOULMARKER:
        u.SoulMarker = Wrap(u.SoulMarker + dir, 0, 3);
        break;
    case NP_BLACKLAND:
        u.BlackLand = !u.BlackLand;
        break;
    case NP_PHONE: {
        const int o = Np_GetOptions();
        Np_SetOptions(dir > 0 ? (o < 2 ? o + 1 : 0) : (o > 0 ? o - 1 : 2));
        break;
    }
    case NP_CHANNELS: {
        const int e = Np_GetMaxEmitters();
        Np_SetMaxEmitters(dir > 0 ? (e < 4 ? e + 1 : 1) : (e > 1 ? e - 1 : 4));
        break;
    }
    default:
        break;
    }
}

void LeaveNetPlayer() {
    if (NetPlayerChanged) {
        AllTrimName(UserCfg.HostName);
        AllTrimName(UserCfg.PlayerName);
        for (char* name : {UserCfg.HostName, UserCfg.PlayerName}) {
            if (name[0] == 0) {
                std::snprintf(name, CFG_NAME_LEN + 1, "%s", "No Name");
            }
        }
        if (GameState == GS_NETGAME) {
            if (Net_IsServer()) {
                Net_SetHostName(UserCfg.HostName);
            }
            NetCli_SendLocPlayerInfo();
        }
        NetPlayerChanged = 0;
    }
    CurMenu = MENU_OPTIONS;
}

const char* MarkerName(int v) {
    static const std::array<const char*, 4> names = {CP866("Нет"), CP866("Стрелка"), CP866("Полоска"),
                                                     CP866("Рамка")};
    return names[size_t(std::clamp(v, 0, 3))];
}

const char* PhoneText() {
    static const std::array<const char*, 3> names = {CP866("Не использовать"), CP866("Симплекс-режим"),
                                                     CP866("Дуплекс-режим")};
    const int o = Np_GetOptions();
    return o < 0 ? CP866("НЕДОСТУПНО") : names[size_t(std::clamp(o, 0, 2))];
}

const char* ChannelsText() {
    static const std::array<const char*, 5> names = {CP866("НЕДОСТУПНО"), "1 (Internet)",
                                                     CP866("2 (лок.сеть)"), CP866("3 (лок.сеть)"),
                                                     CP866("4 (лок.сеть)")};
    if (Np_GetOptions() < 0) {
        return names[0];
    }
    return names[size_t(std::clamp(Np_GetMaxEmitters(), 0, 4))];
}

} // namespace

// ---- Screen 21: settings

void mS_Options(MenuScreen* row) {
    static const std::array<const char*, OPT_ITEMS> items = {CP866("ИЗОБРАЖЕНИЕ"), CP866("ГРОМКОСТЬ ЗВУКА"),
                                                             CP866("УСТАНОВКА ЗВУКА"), CP866("УПРАВЛЕНИЕ"),
                                                             CP866("ИГРА ПО СЕТИ")};
    const auto enabled = OptionsEnabled();
    MenuStdHeader(CP866("НАСТРОЙКА"), 0);
    FillMnuShw(items.data(), OPT_ITEMS, 0);
    ApplyEnabled(row, enabled.data(), OPT_ITEMS);
    ShowMnuShw(row->current);
}

int mH_Options(MenuScreen* row, int code, int32_t* sound) {
    const auto enabled = OptionsEnabled();
    AlignCurItem(row, +1, enabled.data(), OPT_ITEMS);
    if (StepEnabled(row, code, enabled.data(), OPT_ITEMS)) {
        return MR_STAY;
    }
    if (code == MK_ESC) {
        CurMenu = MENU_MAIN;
        return MR_STAY;
    }
    if (code != MK_ENTER) {
        *sound = -1;
        return MR_STAY;
    }
    static constexpr std::array<int, OPT_ITEMS> next = {MENU_GRAPHICS, MENU_SOUND1, MENU_SOUND2,
                                                        MENU_CONTROLS, MENU_MULTISETUP};
    CurMenu = next[size_t(row->current)];
    return MR_STAY;
}

// ---- Screen 22: picture

void mS_Graphics(MenuScreen* row) {
    MenuShow_Base(row, Graphics_GetMenu());
}

int mH_Graphics(MenuScreen* row, int code, int32_t* sound) {
    const MenuItemProvider* p = Graphics_GetMenu();
    if (code == MK_ESC) {
        CurMenu = MENU_OPTIONS;
        return MR_STAY;
    }
    AlignCurItem(row, p, +1);
    if (code == MK_ENTER && row->current == p->ops->GetNumItems() - 1) {
        VideoModeHint = 1;
        MenuScreens[MENU_VIDEOMODES].current = PrepareListOfVideoModes(-1);
        CurMenu = MENU_VIDEOMODES;
        return MR_STAY;
    }
    return MenuHandle_Base(row, p, code, sound);
}

// ---- Screen 23: video modes

int PrepareListOfVideoModes(int mode) {
    MenuListWindow& w = VideoModeList;
    w.count = V_GetNVideoModes();
    w.isSelectable = isVideoModeSelectable;
    w.height = 3;
    for (int y = 131; y <= MenuScreenHeight(); y += 12) {
        w.height++;
    }
    w.height = std::min(w.height, w.count);
    if (mode < 0) {
        InitPos(&w, 0);
        mode = GetVideoMode();
    }
    if (mode >= 0 && mode < w.count) {
        AlignPosIfNeed(&w, mode, 1);
    }
    return w.current;
}

void mS_VideoModes(MenuScreen* row) {
    if (VmTest.active) {
        ShowModeTest();
        return;
    }
    const MenuListWindow& w = VideoModeList;
    MenuStdHeader(CP866("ВИДЕОРЕЖИМЫ"), 1);
    DrawTranslBorder(MenuFrameBuf, 15, 41, 270, 12 * w.height + 6, 3, 15, 0);
    SelectFont(2);
    int cursorY = -1;
    for (int e = std::max(w.top, 0); e <= w.bottom && e < w.count; e++) {
        const int y = (e - w.top) * 12 + 56;
        int kind = 0;
        const char* name = V_GetVideoModeName(e, kind);
        const bool current = e == row->current;
        if (current) {
            DrawTranslBar(MenuFrameBuf, 18, y - 11, 264, 12, 7, TransluOfCursor(), 15, 0);
            cursorY = y;
        }
        if (kind != MODE_SETTABLE) {
            ShowMenuText(20, y, name, current);
            continue;
        }
        ShowMenuText(35, y, name, current);
        if (e == GetVideoMode()) {
            ShowMenuText(19, y, ">", 1);
            ShowMenuText(24, y, ">", 1);
            ShowMenuText(276 - WidthS("<"), y, "<", 1);
            ShowMenuText(281 - WidthS("<"), y, "<", 1);
        }
    }
    if (w.count > 2) {
        const char* keys = CP866("Enter - установить режим   ESC - отказ");
        const std::string test = std::string(CP866("Space - тестировать режим   H - ")) +
                                 (VideoModeHint ? CP866("выключить подсказку") : CP866("включить подсказку"));
        ShowMenuText(150 - WidthS(keys) / 2, 12 * w.height + 67, keys, 0);
        ShowMenuText(150 - WidthS(test.c_str()) / 2, 12 * w.height + 79, test.c_str(), 0);
    }
    if (cursorY >= 0) {
        ShowModeHint(row->current, cursorY);
    }
}

int mH_VideoModes(MenuScreen* row, int code, int32_t* sound) {
    if (VmTest.active) {
        *sound = -1;
        ControlClearAllWas();
        if (int32_t(Now() - VmTest.deadline) >= 0) {
            EndTest();
        }
        return MR_STAY;
    }
    const int entry = row->current;
    const int kind = entry >= 0 && entry < V_GetNVideoModes() ? ModeKind(entry) : MODE_TITLE;
    if ((code == 'S' || code == 's') && kind == MODE_SETTABLE && V_MenuToConfigureMode(entry) > 0) {
        CurMenu = V_MenuToConfigureMode(entry);
        *sound = MenuSounds[MSND_ENTER];
        return MR_STAY;
    }
    if (code == MK_ESC) {
        CurMenu = MENU_GRAPHICS;
        VideoModeHint = 1;
        return MR_STAY;
    }
    if (code >= MK_RIGHT && code <= MK_PGUP) {
        VideoModeList.current = entry;
        Move(&VideoModeList, code);
        row->current = VideoModeList.current;
        return MR_STAY;
    }
    if (code == MK_ENTER && kind == MODE_SETTABLE) {
        const int set = SetVideoMode(entry);
        AfterModeChange();
        row->current = PrepareListOfVideoModes(set);
        UserCfg.VideoMode = set;
        return MR_STAY;
    }
    if (code == 'H' || code == 'h') {
        VideoModeHint = !VideoModeHint;
        *sound = -1;
        return MR_STAY;
    }
    if (code == ' ' && kind == MODE_SETTABLE) {
        VmTest.active = 1;
        VmTest.entry = entry;
        VmTest.previous = GetVideoMode();
        VmTest.deadline = Now() + TEST_TIME;
        const int set = SetVideoMode(entry);
        AfterModeChange();
        if (set != entry) {
            EndTest();
        }
        return MR_STAY;
    }
    *sound = -1;
    return MR_STAY;
}

// ---- Screens 24 to 30: stereo displays this build does not offer

void mS_SimulEyes(MenuScreen*) {}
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

// ---- Screen 33: controls

void mS_Controls(MenuScreen* row) {
    static const std::string mouseX = std::string(CP866("Чувствит. мыши")) + char(27) + char(26) + ":";
    static const std::string mouseY = std::string(CP866("Чувствит. мыши")) + char(24) + char(25) + ":";
    static const std::string invert = std::string(CP866("Инвертировать мышь")) + char(24) + char(25) + ":";
    const auto enabled = ControlsEnabled();
    const bool absent = Joystick_Slider_State(-2) == JOY_ABSENT;
    const std::array<const char*, CTL_ITEMS> items = {CP866("НАСТРОЙКА КЛАВИШ..."),
                                                      mouseX.c_str(),
                                                      mouseY.c_str(),
                                                      invert.c_str(),
                                                      absent ? CP866("Джойстик") : CP866("Джойстик:"),
                                                      CP866("КАЛИБРОВКА ДЖОЙСТИКА")};
    MenuStdHeader(CP866("НАСТРОЙКА УПРАВЛЕНИЯ"), 0);
    const int step = MenuRowStep;
    MenuRowStep = 14;
    FillMnuShw(items.data(), CTL_ITEMS, 1);
    MenuRowStep = step;
    for (int i = 1; i < CTL_ITEMS; i++) {
        MnuShw[size_t(i)].y += i >= 4 ? 12 : 6;
    }
    ApplyEnabled(row, enabled.data(), CTL_ITEMS);
    ShowMnuShw(row->current);
    const int x = MnuShw[0].x + MnuShw[0].width;
    char slider[24];
    SelectFont(1);
    ShowMenuText(x, MnuShw[1].y, BuildSlider(slider, GetMouseXSensitivity(), 12), row->current == 1);
    ShowMenuText(x, MnuShw[2].y, BuildSlider(slider, GetMouseYSensitivity(), 12), row->current == 2);
    ShowMenuText(x, MnuShw[3].y, YesNo(UserCfg.InvertMouse), row->current == 3);
    if (!absent) {
        const char* use = Joystick_Slider_State(-2) == JOY_ON ? CP866("Использовать") : CP866("Не использ.");
        ShowMenuText(x, MnuShw[4].y, use, row->current == 4);
    }
}

int mH_Controls(MenuScreen* row, int code, int32_t* sound) {
    const auto enabled = ControlsEnabled();
    AlignCurItem(row, +1, enabled.data(), CTL_ITEMS);
    if (StepEnabled(row, code, enabled.data(), CTL_ITEMS)) {
        return MR_STAY;
    }
    switch (code) {
    case MK_ESC:
        CurMenu = MENU_OPTIONS;
        return MR_STAY;
    case MK_ENTER:
        if (row->current == CTL_KEYS) {
            ActivizeControlsMenu();
        } else if (row->current == CTL_CALIBRATE) {
            Joystick_Calibrate();
        } else {
            *sound = MenuSounds[MSND_LEFTRIGHT];
            ControlsChange(row->current, +1);
        }
        return MR_STAY;
    case MK_RIGHT:
    case MK_LEFT:
        ControlsChange(row->current, code == MK_RIGHT ? +1 : -1);
        return MR_STAY;
    default:
        *sound = -1;
        return MR_STAY;
    }
}

// ---- Screen 34: network player

void mS_MultiSetup(MenuScreen* row) {
    static const std::array<const char*, NP_ITEMS> items = {
        CP866("Имя компьютера:"), CP866("Ваше имя:"),        CP866("Ваш цвет:"),
        CP866("Имена игроков:"),  CP866("Другие игроки:"),   CP866("Маркер человека:"),
        CP866("Маркер 'души':"),  CP866("Зачернять землю:"), CP866("Сетевой телефон:"),
        CP866("Речевые каналы:")};
    const auto enabled = NetPlayerEnabled();
    MenuStdHeader(CP866("НАСТРОЙКА ИГРЫ ПО СЕТИ"), 0);
    const int first = MenuFirstRowY, step = MenuRowStep;
    MenuFirstRowY = 56;
    MenuRowStep = 13;
    FillMnuShw(items.data(), NP_ITEMS, 1);
    MenuFirstRowY = first;
    MenuRowStep = step;
    for (int i = NP_COLOURNAMES; i < NP_ITEMS; i++) {
        MnuShw[size_t(i)].y += 4 + (i >= NP_BLACKLAND ? 4 : 0) + (i >= NP_PHONE ? 4 : 0);
    }
    ApplyEnabled(row, enabled.data(), NP_ITEMS);
    ShowMnuShw(row->current);
    const UserConfig& u = UserCfg;
    const int x = MnuShw[0].x + MnuShw[0].width;
    auto y = [](int i) { return MnuShw[size_t(i)].y; };
    auto value = [&](int i, const char* text) { ShowMenuText(x, y(i), text, row->current == i); };
    SelectFont(1);
    _MenuShowerRText(x, y(NP_HOST), u.HostName, 0, row->current == NP_HOST);
    _MenuShowerRText(x, y(NP_NAME), u.PlayerName, 0, row->current == NP_NAME);
    MenuShowColourBoxes(x, y(NP_COLOUR), u.PlayerColor, row->current == NP_COLOUR, NetCli_ColourCode);
    value(NP_COLOURNAMES, u.ColorNames ? CP866("Цветные") : CP866("Черно-белые"));
    value(NP_SHOWNAMES, u.ShowNames ? CP866("Показывать имена") : CP866("Не показывать имена"));
    value(NP_HUMANMARKER, MarkerName(u.HumanMarker));
    value(NP_SOULMARKER, MarkerName(u.SoulMarker));
    value(NP_BLACKLAND, YesNo(u.BlackLand));
    value(NP_PHONE, PhoneText());
    value(NP_CHANNELS, ChannelsText());
}

int mH_MultiSetup(MenuScreen* row, int code, int32_t* sound) {
    const auto enabled = NetPlayerEnabled();
    AlignCurItem(row, +1, enabled.data(), NP_ITEMS);
    if (code == MK_ESC) {
        LeaveNetPlayer();
        return MR_STAY;
    }
    if (StepEnabled(row, code, enabled.data(), NP_ITEMS)) {
        return MR_STAY;
    }
    if (row->current == NP_HOST || row->current == NP_NAME) {
        *sound = -1;
        char* name = row->current == NP_HOST ? UserCfg.HostName : UserCfg.PlayerName;
        char before[CFG_NAME_LEN + 1];
        std::memcpy(before, name, sizeof before);
        Menu_EditStr(code, name, CFG_NAME_LEN, "", 1);
        if (std::memcmp(before, name, sizeof before) != 0) {
            NetPlayerChanged = 1;
        }
        return MR_STAY;
    }
    switch (code) {
    case MK_ENTER:
        *sound = MenuSounds[MSND_LEFTRIGHT];
        NetPlayerChange(row->current, +1);
        return MR_STAY;
    case MK_RIGHT:
    case MK_LEFT:
        NetPlayerChange(row->current, code == MK_RIGHT ? +1 : -1);
        return MR_STAY;
    default:
        *sound = -1;
        return MR_STAY;
    }
}
