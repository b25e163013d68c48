// The DOS builds' setup screens: video modes with a timed test, the stereo and head-mounted
// displays, the sound setup, the controls and the network player; drawn and driven through the
// shell's menu framework.
#include "dosgame/setup/dossetup.h"

#include "common/cp866.h"
#include "dosgame/setup/cfgsvc.h"
#include "dosgame/setup/dosconfig.h"
#include "dos/joystick.h"
#include "dos/sndsettings.h"
#include "dos/vfx1.h"
#include "dos/videomodes.h"
#include "platform/vdos/vdos.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/shared/gameloop.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

VideoModeScreen VmScreen = {.testing = 0, .tested = -1, .previous = -1, .start = 0, .end = 0, .helpShown = 1};
MenuListWindow VideoModeList{};
int SoundScreenState = 0;
int NetSetupChanged = 0;

namespace {

const DosCfgServices& Svc() {
    return DosCfg_Services();
}

constexpr uint32_t kTestTime = 700; // hundredths of a second
constexpr int kLevels = 12;

int32_t ValueSound() {
    return MenuSounds[MSND_LEFTRIGHT];
}

// Down and Up over the enabled rows; wrapping screens go round, the others stop at the ends.
void StepCursor(MenuScreen* row, int code, const uint8_t* enabled, int n, bool wrap) {
    const int dir = code == MK_DOWN ? 1 : -1;
    if (wrap) {
        row->current += dir;
        AlignCurItem(row, dir, enabled, n);
        return;
    }
    for (int i = row->current + dir; i >= 0 && i < n; i += dir) {
        if (enabled[i]) {
            row->current = i;
            return;
        }
    }
}

// The rows of these screens are in the small menu font, closer together than the framework's
// rows of the large one, so that nine and ten rows fit a 200-line screen.
constexpr int kRowStep = 14;

// Fills the shown rows in font 1 from the first row's baseline on, step pixels apart.
void FillRows(const char* const* names, int n, int first, int step) {
    const int firstRow = MenuFirstRowY;
    const int rowStep = MenuRowStep;
    MenuFirstRowY = first;
    MenuRowStep = step;
    FillMnuShw(names, n, 1);
    MenuFirstRowY = firstRow;
    MenuRowStep = rowStep;
}

// Marks the disabled rows of the shown items.
void MarkDisabled(const uint8_t* enabled, int n) {
    for (int i = 0; i < n && i < MnuShwCount; i++) {
        MnuShw[size_t(i)].kind = enabled[i] ? 0 : 2;
    }
}

// The values stand in one column after the widest label that has a value, which ends in a colon;
// a label without one ("СТАНДАРТ. ПАРАМЕТРЫ", "Датчик ориентации не обнаружен") may reach into it.
int ValueColumn() {
    SelectFont(MnuShw[0].font);
    int widest = 0;
    for (int i = 0; i < MnuShwCount; i++) {
        const std::string_view label = MnuShw[size_t(i)].text;
        if (label.ends_with(':')) {
            widest = std::max(widest, WidthS(label.data()));
        }
    }
    return MnuShw[0].x + widest + 14;
}

// A value to the right of a shown item.
void ShowValue(int item, const char* text, int selected) {
    const MnuShwItem& m = MnuShw[size_t(item)];
    const int x = ValueColumn();
    SelectFont(m.font);
    if (m.kind == 2) {
        ShowMenuTextDisabled(x, m.y, text);
    } else {
        ShowMenuText(x, m.y, text, selected);
    }
}

void ShowSlider(int item, int position, int positions, int selected) {
    std::array<char, 40> slider{};
    BuildSlider(slider.data(), position, std::clamp(positions, 1, 36));
    ShowValue(item, slider.data(), selected);
}

const char* OnOff(int v) {
    return v ? CP866("Вкл") : CP866("Выкл");
}

const char* YesNo(int v) {
    return v ? CP866("Да") : CP866("Нет");
}

// After a mode switch during a game the view's scaler follows the water.
void AfterModeSwitch() {
    if (Svc().GameState() != GS_MENUS && Svc().WaterLevelAboveZero()) {
        Svc().RecomputeScalerIfNeed();
    }
}

int SwitchMode(int mode) {
    Svc().SetVideoMode(mode);
    AfterModeSwitch();
    return V_GetCurrentMode();
}

int IsModeRow(int row) {
    return row >= 0 && row < V_GetNVideoModes() && V_GetModeType(row) == VMODE_SELECTABLE;
}

int IsListRow(int row) {
    return row >= 0 && row < V_GetNVideoModes() && V_GetModeType(row) != VMODE_HEADING ? 1 : 0;
}

void EndTest(MenuScreen* row) {
    VmScreen.testing = 0;
    const int mode = SwitchMode(VmScreen.previous);
    UserCfg.VideoMode = mode;
    row->current = PrepareListOfVideoModes(mode);
}

void ShowTest() {
    MenuStdHeader(CP866("ВИДЕОРЕЖИМЫ"), 1);
    SelectFont(0);
    const int h = MenuScreenHeight() / 2;
    int kind = 0;
    ShowMenuText(-1, h - 35, CP866("ТЕСТИРОВАНИЕ"), 1);
    ShowMenuText(-1, h - 15, V_GetVideoModeName(VmScreen.tested, &kind), 1);
    ShowMenuText(-1, h + 5, CP866("Подождите 7 секунд"), 1);
    DrawTranslBar(MenuFrameBuf, MenuScreenWidth() / 2 - 60, h + 12, 120, 6, 2, TransluOfCursor(), 15, 0);
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%i", VideoModeTestSecondsLeft(vdos::Clock100()));
    ShowMenuText(-1, h + 34, seconds, 1);
}

int g_helpTop = 0;

// One word of the help balloon, its rows 10 pixels apart.
void HelpWord(int x, int row, const char* word, int length, int highlight) {
    std::array<char, 256> text{};
    const size_t n = size_t(std::clamp(length, 0, int(text.size()) - 1));
    std::copy(word, word + n, text.begin());
    ShowMenuText(35 + x, g_helpTop + 10 * row, text.data(), highlight);
}

void ShowHelp(int row, int y) {
    const char* help = V_GetVideoModeHelp(row);
    if (!VmScreen.helpShown || help == nullptr || help[0] == 0) {
        return;
    }
    SelectFont(2);
    const int rows = TxtGab_ComputeNRows(help, 250);
    const int h = rows * 10 + 10;
    int top = y + 4;
    if (top + h > MenuScreenHeight()) {
        top = std::max(y - 14 - h, 0);
    }
    DrawTranslBar(MenuFrameBuf, 30, top, 260, h, 12, 3, 8, 0);
    g_helpTop = top + 12;
    TxtGab_Put(help, 250, HelpWord);
}

// ---- The device screens: one engine, a table of rows per screen

enum DeviceItem : int {
    DI_INTERAXIAL,
    DI_CONVERGENCE,
    DI_WEAPON,
    DI_DEFAULTS,
    DI_HEADTRACK,
    DI_BRIGHTNESS,
    DI_SMOOTH,
    DI_PORT,
    DI_IRQ,
};

struct DeviceScreen {
    const char* title;
    int device;
    bool wrap;
    int count;
    std::array<DeviceItem, 9> items;
};

const std::array<DeviceScreen, 7> kDeviceScreens = {{
    {CP866("SimulEyes(tm) VR: НАСТРОЙКА"),
     STEREO_SIMULEYES,
     true,
     4,
     {DI_INTERAXIAL, DI_CONVERGENCE, DI_WEAPON, DI_DEFAULTS}},
    {CP866("3D Stereo Set(tm): НАСТРОЙКА"),
     STEREO_3DSET,
     true,
     4,
     {DI_INTERAXIAL, DI_CONVERGENCE, DI_WEAPON, DI_DEFAULTS}},
    {CP866("VFX1(tm) HEADGEAR: НАСТРОЙКА"), STEREO_VFX1, false, 2, {DI_HEADTRACK, DI_BRIGHTNESS}},
    {CP866("VFX1(tm) HEADGEAR: НАСТРОЙКА"),
     STEREO_VFX1,
     false,
     6,
     {DI_HEADTRACK, DI_BRIGHTNESS, DI_INTERAXIAL, DI_CONVERGENCE, DI_WEAPON, DI_DEFAULTS}},
    {CP866("i-glasses!(tm): НАСТРОЙКА"),
     STEREO_IGLASSES,
     false,
     5,
     {DI_HEADTRACK, DI_SMOOTH, DI_PORT, DI_IRQ, DI_BRIGHTNESS}},
    {CP866("i-glasses!(tm): НАСТРОЙКА"),
     STEREO_IGLASSES,
     false,
     9,
     {DI_HEADTRACK, DI_SMOOTH, DI_PORT, DI_IRQ, DI_BRIGHTNESS, DI_INTERAXIAL, DI_CONVERGENCE, DI_WEAPON,
      DI_DEFAULTS}},
    {CP866("EyeFx(tm): НАСТРОЙКА"),
     STEREO_EYEFX,
     true,
     5,
     {DI_BRIGHTNESS, DI_INTERAXIAL, DI_CONVERGENCE, DI_WEAPON, DI_DEFAULTS}},
}};
static_assert(DMENU_EYEFX - DMENU_SIMULEYES + 1 == 7, "one table row per device screen");

const DeviceScreen& DeviceOf(int screen) {
    return kDeviceScreens[size_t(screen - DMENU_SIMULEYES)];
}

int LevelKindOf(DeviceItem item) {
    switch (item) {
    case DI_INTERAXIAL:
        return LEVEL_INTERAXIAL;
    case DI_CONVERGENCE:
        return LEVEL_CONVERGENCE;
    case DI_WEAPON:
        return LEVEL_WEAPON;
    case DI_BRIGHTNESS:
        return LEVEL_BRIGHTNESS;
    default:
        return -1;
    }
}

bool TrackerPortSet() {
    return iGlasses_Port(CFG_ASK) > 0;
}

// The rows that can be selected; without a tracker port the i-glasses! tracking is off.
std::array<uint8_t, 9> DeviceEnabled(const DeviceScreen& s) {
    std::array<uint8_t, 9> enabled{};
    const bool port = TrackerPortSet();
    if (s.device == STEREO_IGLASSES && !port) {
        iGlasses_SetHeadTracking(0);
    }
    for (int i = 0; i < s.count; i++) {
        const DeviceItem item = s.items[size_t(i)];
        bool on = true;
        if (item == DI_HEADTRACK && s.device == STEREO_VFX1) {
            on = VFX1_HasHeadTracker() != 0;
        } else if ((item == DI_HEADTRACK || item == DI_SMOOTH || item == DI_IRQ) &&
                   s.device == STEREO_IGLASSES) {
            on = port;
        }
        enabled[size_t(i)] = on ? 1 : 0;
    }
    return enabled;
}

const char* DeviceItemName(const DeviceScreen& s, DeviceItem item) {
    switch (item) {
    case DI_INTERAXIAL:
        return CP866("Расстояние:");
    case DI_CONVERGENCE:
        return CP866("Сведение:");
    case DI_WEAPON:
        return CP866("Оружие:");
    case DI_DEFAULTS:
        return CP866("СТАНДАРТ. ПАРАМЕТРЫ");
    case DI_HEADTRACK:
        if (s.device == STEREO_VFX1 && !VFX1_HasHeadTracker()) {
            return CP866("Датчик ориентации не обнаружен");
        }
        return CP866("Датчик ориентации:");
    case DI_BRIGHTNESS:
        return CP866("Яркость:");
    case DI_SMOOTH:
        return CP866("Гашение рывков:");
    case DI_PORT:
        return CP866("Порт датчика:");
    case DI_IRQ:
        return "IRQ:";
    }
    return "";
}

int HeadTracking(int device) {
    return device == STEREO_VFX1 ? VFX1_SetHeadTracking(CFG_ASK) : iGlasses_SetHeadTracking(CFG_ASK);
}

void ShowDevice(MenuScreen* row, int screen) {
    const DeviceScreen& s = DeviceOf(screen);
    const auto enabled = DeviceEnabled(s);
    AlignCurItem(row, +1, enabled.data(), s.count);
    std::array<const char*, 9> names{};
    for (int i = 0; i < s.count; i++) {
        names[size_t(i)] = DeviceItemName(s, s.items[size_t(i)]);
    }
    MenuStdHeader(s.title, 0);
    FillRows(names.data(), s.count, MenuFirstRowY, kRowStep);
    MarkDisabled(enabled.data(), s.count);
    ShowMnuShw(row->current);
    const bool port = TrackerPortSet();
    for (int i = 0; i < s.count; i++) {
        const DeviceItem item = s.items[size_t(i)];
        const int selected = i == row->current;
        const int kind = LevelKindOf(item);
        char text[64];
        if (kind >= 0) {
            ShowSlider(i, StereoLevel_Set(s.device, kind, CFG_ASK), kLevels, selected);
        } else if (item == DI_HEADTRACK && (enabled[size_t(i)] || s.device == STEREO_IGLASSES)) {
            // without a tracker port the i-glasses' tracking is off and reads so, dimmed; a VFX1
            // without its tracker says so in the row's name instead
            ShowValue(i, OnOff(HeadTracking(s.device)), selected);
        } else if (item == DI_SMOOTH && port) {
            ShowSlider(i, iGlasses_SetSmooth(CFG_ASK), 8, selected);
        } else if (item == DI_PORT) {
            if (port) {
                std::snprintf(text, sizeof text, CP866("COM%i  (адр.: %X)"), iGlasses_Port(CFG_ASK),
                              iGlasses_Addr(CFG_ASK));
                ShowValue(i, text, selected);
            } else {
                ShowValue(i, CP866("НЕТ"), selected);
            }
        } else if (item == DI_IRQ && port) {
            std::snprintf(text, sizeof text, "%i", iGlasses_IRQ(CFG_ASK));
            ShowValue(i, text, selected);
        }
    }
}

// One step of a row's value: -3 down, -4 up.
void StepDevice(const DeviceScreen& s, DeviceItem item, int code) {
    const int kind = LevelKindOf(item);
    if (kind >= 0) {
        StereoLevel_Set(s.device, kind, code);
        if (kind == LEVEL_BRIGHTNESS) {
            V_ReSetPal();
        }
        return;
    }
    switch (item) {
    case DI_HEADTRACK:
        if (s.device == STEREO_VFX1) {
            VFX1_SetHeadTracking(VFX1_SetHeadTracking(CFG_ASK) ? 0 : 1);
        } else {
            iGlasses_SetHeadTracking(iGlasses_SetHeadTracking(CFG_ASK) ? CFG_STEP_DOWN : CFG_STEP_UP);
        }
        break;
    case DI_SMOOTH:
        iGlasses_SetSmooth(code);
        break;
    case DI_PORT:
        iGlasses_SetHeadTracking(CFG_STEP_DOWN);
        iGlasses_Port(code);
        break;
    case DI_IRQ:
        iGlasses_SetHeadTracking(CFG_STEP_DOWN);
        iGlasses_IRQ(code);
        break;
    default:
        break;
    }
}

int HandleDevice(MenuScreen* row, int screen, int code, int32_t* sound) {
    const DeviceScreen& s = DeviceOf(screen);
    const auto enabled = DeviceEnabled(s);
    AlignCurItem(row, +1, enabled.data(), s.count);
    const DeviceItem item = s.items[size_t(row->current)];
    switch (code) {
    case MK_ESC:
        CurMenu = DMENU_VIDEOMODES;
        return MR_STAY;
    case MK_DOWN:
    case MK_UP:
        StepCursor(row, code, enabled.data(), s.count, s.wrap);
        return MR_STAY;
    case MK_LEFT:
        StepDevice(s, item, CFG_STEP_DOWN);
        return MR_STAY;
    case MK_RIGHT:
        StepDevice(s, item, CFG_STEP_UP);
        return MR_STAY;
    case MK_ENTER:
        if (item == DI_DEFAULTS) {
            for (int kind = LEVEL_INTERAXIAL; kind <= LEVEL_WEAPON; kind++) {
                StereoLevel_Set(s.device, kind, CFG_DEFAULT);
            }
            return MR_STAY;
        }
        *sound = ValueSound();
        StepDevice(s, item, CFG_STEP_UP);
        return MR_STAY;
    default:
        *sound = -1;
        return MR_STAY;
    }
}

// ---- Sound

enum : int {
    SI_QUALITY,
    SI_MASTER,
    SI_CD,
    SI_FX,
    SI_NATURE,
    SI_REDBOOK,
    SI_CONTINUOUS,
    SI_NATURESOUNDS,
    SI_REVERSE,
    SI_ITEMS,
};

bool CDVolumeAdjustable() {
    return (Snd_GetCaps() & SND_CAP_CD_VOLUME) != 0;
}

std::array<uint8_t, SI_ITEMS> SoundEnabled() {
    std::array<uint8_t, SI_ITEMS> e{};
    e.fill(1);
    e[SI_QUALITY] = Snd_GetModeCount() > 1 ? 1 : 0;
    e[SI_CD] = CDVolumeAdjustable() ? 1 : 0;
    return e;
}

bool SoundError() {
    const int status = Snd_GetStatus();
    return status >= SndStatusHardware && status <= SndStatusBank;
}

void SoundStep(int item, int dir) {
    switch (item) {
    case SI_QUALITY:
        Snd_StepMode(dir);
        break;
    case SI_MASTER:
        Snd_StepMasterVolume(dir);
        break;
    case SI_CD:
        Snd_StepCDVolume(dir);
        break;
    case SI_FX:
        Snd_StepEffectsVolume(dir);
        break;
    case SI_NATURE:
        Snd_StepNatureVolume(dir);
        break;
    case SI_REDBOOK:
        Snd_ToggleRedbook();
        break;
    case SI_CONTINUOUS:
        Snd_ToggleContinuousFX();
        break;
    case SI_NATURESOUNDS:
        Snd_ToggleNature();
        break;
    case SI_REVERSE:
        Snd_ToggleReverseStereo();
        break;
    default:
        break;
    }
}

// The sound screen's rows, and the line of the output mode under the quality's slider: its
// baseline, and the room it takes before the next row (clear of that row's cursor bar).
constexpr int kSoundRowStep = 13;
constexpr int kModeBaseline = 12;
constexpr int kModeLine = 14;

void LeaveSound() {
    Snd_BeforeExitMenu();
    if (SoundError()) {
        SoundScreenState = 2;
        return;
    }
    SoundScreenState = 0;
    CurMenu = DMENU_OPTIONS;
}

// ---- Controls

enum : int { CI_KEYS, CI_MOUSEX, CI_MOUSEY, CI_INVERT, CI_JOYSTICK, CI_CALIBRATE, CI_PUCK, CI_ITEMS };
constexpr int kAbsent = 2;

std::array<uint8_t, CI_ITEMS> ControlsEnabled() {
    const int joystick = Svc().Joystick_Slider_State(CFG_ASK);
    return {1,
            1,
            1,
            1,
            uint8_t(joystick != kAbsent),
            uint8_t(joystick == 1),
            uint8_t(CyberPuck_Slider_State(CFG_ASK) != kAbsent)};
}

void ControlsStep(int item, int dir) {
    switch (item) {
    case CI_MOUSEX:
        Svc().ChangeMouseXSensitivity(dir);
        break;
    case CI_MOUSEY:
        Svc().ChangeMouseYSensitivity(dir);
        break;
    case CI_INVERT:
        UserCfg.InvertMouse = !UserCfg.InvertMouse;
        break;
    case CI_JOYSTICK:
        Svc().Joystick_Slider_State(dir > 0 ? CFG_STEP_UP : CFG_STEP_DOWN);
        break;
    case CI_PUCK:
        CyberPuck_Slider_State(dir > 0 ? CFG_STEP_UP : CFG_STEP_DOWN);
        break;
    default:
        break;
    }
}

// ---- Network player

enum : int {
    NI_HOST,
    NI_NAME,
    NI_COLOUR,
    NI_COLOURNAMES,
    NI_SHOWNAMES,
    NI_HUMANMARKER,
    NI_SOULMARKER,
    NI_BLACKLAND,
    NI_PHONE,
    NI_CHANNELS,
    NI_ITEMS,
};

bool PhoneAvailable() {
    return Snd_GetPhoneMode() >= 0;
}

std::array<uint8_t, NI_ITEMS> NetSetupEnabled() {
    std::array<uint8_t, NI_ITEMS> e{};
    e.fill(1);
    e[NI_PHONE] = e[NI_CHANNELS] = PhoneAvailable() ? 1 : 0;
    return e;
}

int Wrap(int v, int lo, int hi) {
    return v < lo ? hi : (v > hi ? lo : v);
}

void NetSetupStep(int item, int dir) {
    UserConfig& u = UserCfg;
    switch (item) {
    case NI_COLOUR:
        u.PlayerColor = Wrap(u.PlayerColor + dir, 0, 15);
        NetSetupChanged = 1;
        break;
    case NI_COLOURNAMES:
        u.ColorNames = !u.ColorNames;
        break;
    case NI_SHOWNAMES:
        u.ShowNames = !u.ShowNames;
        break;
    case NI_HUMANMARKER:
        u.HumanMarker = Wrap(u.HumanMarker + dir, 0, 3);
        break;
    case NI_SOULMARKER:
        u.SoulMarker = Wrap(u.SoulMarker + dir, 0, 3);
        break;
    case NI_BLACKLAND:
        u.BlackLand = !u.BlackLand;
        break;
    case NI_PHONE:
        Snd_SetPhoneMode(Wrap(Snd_GetPhoneMode() + dir, 0, 2));
        break;
    case NI_CHANNELS:
        Snd_SetPhoneEmitters(Wrap(Snd_GetPhoneEmitters() + dir, 1, 4));
        break;
    default:
        break;
    }
}

void LeaveNetSetup() {
    if (NetSetupChanged) {
        for (char* name : {UserCfg.HostName, UserCfg.PlayerName}) {
            AllTrimName(name);
            if (name[0] == 0) {
                std::snprintf(name, CFG_NAME_LEN + 1, "%s", "No Name");
            }
        }
        if (Svc().GameState() == GS_NETGAME) {
            if (Svc().NetIsServer()) {
                Svc().NetSetHostName(UserCfg.HostName);
            }
            Svc().NetCli_SendLocPlayerInfo();
        }
        NetSetupChanged = 0;
    }
    CurMenu = DMENU_OPTIONS;
}

const char* MarkerName(int v) {
    static const std::array<const char*, 4> names = {CP866("Нет"), CP866("Стрелка"), CP866("Полоска"),
                                                     CP866("Рамка")};
    return names[size_t(std::clamp(v, 0, 3))];
}

} // namespace

// ---- Screen 23: video modes

int VideoModeTestSecondsLeft(uint32_t now) {
    if (int32_t(now - VmScreen.start) < 0 || int32_t(VmScreen.end - now) <= 0) {
        return 0;
    }
    const int32_t left = int32_t(VmScreen.end - now);
    return ((left * 36 + 50) / 100) / 36;
}

int PrepareListOfVideoModes(int mode) {
    MenuListWindow& w = VideoModeList;
    w.count = V_GetNVideoModes();
    w.isSelectable = IsListRow;
    w.height = 3;
    for (int y = 131; y <= MenuScreenHeight(); y += 12) {
        w.height++;
    }
    w.height = std::min(w.height, w.count);
    if (mode < 0) {
        InitPos(&w, 0);
        mode = V_GetCurrentMode();
    }
    if (mode >= 0 && mode < w.count) {
        AlignPosIfNeed(&w, mode, 1);
    }
    return w.current;
}

void mS_VideoModes(MenuScreen* row) {
    if (VmScreen.testing) {
        ShowTest();
        return;
    }
    const MenuListWindow& w = VideoModeList;
    MenuStdHeader(CP866("ВИДЕОРЕЖИМЫ"), 1);
    DrawTranslBar(MenuFrameBuf, 15, 41, 270, 12 * w.height + 6, 8, 3, 15, 0);
    SelectFont(2);
    int cursorY = -1;
    for (int e = std::max(w.top, 0); e <= w.bottom && e < w.count; e++) {
        const int y = (e - w.top) * 12 + 56;
        int kind = 0;
        const char* name = V_GetVideoModeName(e, &kind);
        const bool current = e == row->current;
        if (current) {
            DrawTranslBar(MenuFrameBuf, 18, y - 11, 264, 12, 7, TransluOfCursor(), 15, 0);
            cursorY = y;
        }
        if (kind == VMODE_HEADING) {
            ShowMenuText(20, y, name, current);
            continue;
        }
        ShowMenuText(35, y, name, current);
        if (kind == VMODE_SELECTABLE && e == V_GetCurrentMode()) {
            ShowMenuText(19, y, ">", 1);
            ShowMenuText(24, y, ">", 1);
            ShowMenuText(276 - WidthS("<"), y, "<", 1);
            ShowMenuText(281 - WidthS("<"), y, "<", 1);
        }
    }
    if (w.count > 2) {
        const char* keys = CP866("Enter - установить режим   ESC - отказ");
        const std::string test =
            std::string(CP866("Space - тестировать режим   H - ")) +
            (VmScreen.helpShown ? CP866("выключить подсказку") : CP866("включить подсказку"));
        ShowMenuText(150 - WidthS(keys) / 2, 12 * w.height + 67, keys, 0);
        ShowMenuText(150 - WidthS(test.c_str()) / 2, 12 * w.height + 79, test.c_str(), 0);
    }
    if (cursorY >= 0) {
        ShowHelp(row->current, cursorY);
    }
}

int mH_VideoModes(MenuScreen* row, int code, int32_t* sound) {
    if (VmScreen.testing) {
        *sound = -1;
        Svc().ControlClearAllWas();
        const uint32_t now = vdos::Clock100();
        if (int32_t(now - VmScreen.start) < 0 || int32_t(now - VmScreen.end) >= 0) {
            EndTest(row);
        }
        return MR_STAY;
    }
    const int entry = row->current;
    if ((code == 'S' || code == 's') && IsModeRow(entry) && V_MenuToConfigureMode(entry) > 0) {
        *sound = MenuSounds[MSND_ENTER];
        CurMenu = V_MenuToConfigureMode(entry);
        return MR_STAY;
    }
    if (code == MK_ESC) {
        CurMenu = DMENU_GRAPHICS;
        VmScreen.helpShown = 1;
        return MR_STAY;
    }
    if (code >= MK_RIGHT && code <= MK_PGUP) {
        VideoModeList.current = entry;
        Move(&VideoModeList, code);
        row->current = VideoModeList.current;
        return MR_STAY;
    }
    if (code == MK_ENTER && IsModeRow(entry)) {
        const int mode = SwitchMode(entry);
        row->current = PrepareListOfVideoModes(mode);
        UserCfg.VideoMode = mode;
        return MR_STAY;
    }
    if (code == 'H' || code == 'h') {
        VmScreen.helpShown = !VmScreen.helpShown;
        *sound = -1;
        return MR_STAY;
    }
    if (code == ' ' && IsModeRow(entry)) {
        VmScreen.previous = V_GetCurrentMode();
        VmScreen.tested = entry;
        VmScreen.start = vdos::Clock100();
        VmScreen.end = VmScreen.start + kTestTime;
        VmScreen.testing = 1;
        if (SwitchMode(entry) != entry) {
            // The mode could not be set: no test, the mode from before is back.
            VmScreen.testing = 0;
            SwitchMode(VmScreen.previous);
        }
        return MR_STAY;
    }
    *sound = -1;
    return MR_STAY;
}

// ---- Screens 24 to 30: stereo and head-mounted displays

void mS_SimulEyes(MenuScreen* row) {
    ShowDevice(row, DMENU_SIMULEYES);
}
int mH_SimulEyes(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, DMENU_SIMULEYES, code, sound);
}
void mS_BIOS3D(MenuScreen* row) {
    ShowDevice(row, DMENU_BIOS3D);
}
int mH_BIOS3D(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, DMENU_BIOS3D, code, sound);
}
void mS_VFX1mono(MenuScreen* row) {
    ShowDevice(row, DMENU_VFX1MONO);
}
int mH_VFX1mono(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, DMENU_VFX1MONO, code, sound);
}
void mS_VFX1stereo(MenuScreen* row) {
    ShowDevice(row, DMENU_VFX1STEREO);
}
int mH_VFX1stereo(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, DMENU_VFX1STEREO, code, sound);
}
void mS_iGlassesmono(MenuScreen* row) {
    ShowDevice(row, DMENU_IGLASSESMONO);
}
int mH_iGlassesmono(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, DMENU_IGLASSESMONO, code, sound);
}
void mS_iGlassesstereo(MenuScreen* row) {
    ShowDevice(row, DMENU_IGLASSESSTEREO);
}
int mH_iGlassesstereo(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, DMENU_IGLASSESSTEREO, code, sound);
}
void mS_EyeFx(MenuScreen* row) {
    ShowDevice(row, DMENU_EYEFX);
}
int mH_EyeFx(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, DMENU_EYEFX, code, sound);
}

// ---- Screen 31: sound

void mS_Sound1(MenuScreen* row) {
    MenuStdHeader(CP866("НАСТРОЙКА ЗВУКА"), 0);
    if (SoundScreenState == 1) {
        SelectFont(0);
        ShowMenuText(-1, MenuScreenHeight() / 2, CP866("НАСТРОЙКА ЗВУКА. ПОДОЖДИТЕ."), 1);
        return;
    }
    static const std::array<const char*, SI_ITEMS> names = {
        CP866("Качество:"),       CP866("Общая громкость:"),   CP866("Громкость CD:"),
        CP866("Громкость FX:"),   CP866("Громкость природы:"), CP866("CD музыка:"),
        CP866("Непрерывные FX:"), CP866("Звуки природы:"),     CP866("Поменять каналы:")};
    const auto enabled = SoundEnabled();
    const bool error = SoundError();
    AlignCurItem(row, +1, enabled.data(), SI_ITEMS);
    // The output mode's line is too long for the quality row: it stands under the slider.
    FillRows(names.data(), SI_ITEMS, MenuFirstRowY, kSoundRowStep);
    for (int i = SI_MASTER; i < SI_ITEMS; i++) {
        MnuShw[size_t(i)].y += kModeLine;
    }
    MarkDisabled(enabled.data(), SI_ITEMS);
    ShowMnuShw(error ? -1 : row->current);
    auto selected = [&](int i) { return !error && i == row->current ? 1 : 0; };
    ShowSlider(SI_QUALITY, Snd_GetModeIndex(), Snd_GetModeCount(), selected(SI_QUALITY));
    char mode[48];
    std::snprintf(mode, sizeof mode, CP866("%s %iКГц, %iбит"),
                  Snd_GetModeStereo() ? CP866("Стерео") : CP866("Моно"), Snd_GetModeRateKHz(),
                  Snd_GetModeBits());
    const int modeX = ValueColumn();
    SelectFont(2);
    ShowMenuText(modeX, MnuShw[SI_QUALITY].y + kModeBaseline, mode, 0);
    ShowSlider(SI_MASTER, Snd_GetMasterVolume(), 16, selected(SI_MASTER));
    if (CDVolumeAdjustable()) {
        ShowSlider(SI_CD, Snd_GetCDVolume(), 16, selected(SI_CD));
    } else {
        ShowValue(SI_CD, CP866("недоступно"), 0);
    }
    ShowSlider(SI_FX, Snd_GetEffectsVolume(), 16, selected(SI_FX));
    ShowSlider(SI_NATURE, Snd_GetNatureVolume(), 16, selected(SI_NATURE));
    ShowValue(SI_REDBOOK, YesNo(Snd_GetRedbook()), selected(SI_REDBOOK));
    ShowValue(SI_CONTINUOUS, YesNo(Snd_GetContinuousFX()), selected(SI_CONTINUOUS));
    ShowValue(SI_NATURESOUNDS, YesNo(Snd_GetNature()), selected(SI_NATURESOUNDS));
    ShowValue(SI_REVERSE, YesNo(Snd_GetReverseStereo()), selected(SI_REVERSE));
    if (error) {
        static const std::array<const char*, 3> texts = {CP866("Ошибка аппаратуры при настройке звука."),
                                                         CP866("Не хватает памяти для звуковых эффектов."),
                                                         CP866("Ошибка при загрузке звуковых эффектов.")};
        const char* line = texts[size_t(Snd_GetStatus() - 1)];
        static const char* ok = "OK";
        MenuShowMsg(&line, 1, &ok, 1, 0);
    }
}

int mH_Sound1(MenuScreen* row, int code, int32_t* sound) {
    if (SoundScreenState == 1) {
        Snd_BeforeExitMenu();
        SoundScreenState = 2;
        Svc().ControlClearAllWas();
        *sound = -1;
        return MR_STAY;
    }
    if (SoundError()) {
        if (code == MK_ESC || code == MK_ENTER) {
            Snd_ResetStatus();
            Svc().ControlClearAllWas();
        } else {
            *sound = -1;
        }
        return MR_STAY;
    }
    if (SoundScreenState == 2) {
        SoundScreenState = 0;
        CurMenu = DMENU_OPTIONS;
        return MR_STAY;
    }
    const auto enabled = SoundEnabled();
    AlignCurItem(row, +1, enabled.data(), SI_ITEMS);
    switch (code) {
    case MK_ESC:
        if (Snd_GetStatus() == SndStatusPending) {
            SoundScreenState = 1;
        } else {
            LeaveSound();
        }
        return MR_STAY;
    case MK_DOWN:
    case MK_UP:
        StepCursor(row, code, enabled.data(), SI_ITEMS, true);
        return MR_STAY;
    case MK_ENTER:
        *sound = ValueSound();
        SoundStep(row->current, +1);
        return MR_STAY;
    case MK_LEFT:
        SoundStep(row->current, -1);
        return MR_STAY;
    case MK_RIGHT:
        SoundStep(row->current, +1);
        return MR_STAY;
    default:
        *sound = -1;
        return MR_STAY;
    }
}

// ---- Screen 32: controls

void mS_Controls(MenuScreen* row) {
    static const std::string mouseX = std::string(CP866("Чувствит. мыши ")) + char(0x1B) + char(0x1A) + ":";
    static const std::string mouseY = std::string(CP866("Чувствит. мыши ")) + char(0x18) + char(0x19) + ":";
    static const std::string invert =
        std::string(CP866("Инвертировать мышь ")) + char(0x18) + char(0x19) + ":";
    const auto enabled = ControlsEnabled();
    const int joystick = Svc().Joystick_Slider_State(CFG_ASK);
    const int puck = CyberPuck_Slider_State(CFG_ASK);
    const std::array<const char*, CI_ITEMS> names = {CP866("НАСТРОЙКА КЛАВИШ..."),
                                                     mouseX.c_str(),
                                                     mouseY.c_str(),
                                                     invert.c_str(),
                                                     joystick == kAbsent ? CP866("Джойстик")
                                                                         : CP866("Джойстик:"),
                                                     CP866("КАЛИБРОВКА ДЖОЙСТИКА"),
                                                     puck == kAbsent ? "CyberPuck" : "CyberPuck:"};
    AlignCurItem(row, +1, enabled.data(), CI_ITEMS);
    MenuStdHeader(CP866("НАСТРОЙКА УПРАВЛЕНИЯ"), 0);
    // The shell's groups: the key set-up, the mouse, then the joystick and the CyberPuck.
    FillRows(names.data(), CI_ITEMS, MenuFirstRowY, kRowStep);
    for (int i = CI_MOUSEX; i < CI_ITEMS; i++) {
        MnuShw[size_t(i)].y += i >= CI_JOYSTICK ? 12 : 6;
    }
    MarkDisabled(enabled.data(), CI_ITEMS);
    ShowMnuShw(row->current);
    ShowSlider(CI_MOUSEX, Svc().GetMouseXSensitivity(), kLevels, row->current == CI_MOUSEX);
    ShowSlider(CI_MOUSEY, Svc().GetMouseYSensitivity(), kLevels, row->current == CI_MOUSEY);
    ShowValue(CI_INVERT, YesNo(UserCfg.InvertMouse), row->current == CI_INVERT);
    if (joystick != kAbsent) {
        ShowValue(CI_JOYSTICK, joystick ? CP866("Использовать") : CP866("Не использ."),
                  row->current == CI_JOYSTICK);
    }
    if (puck != kAbsent) {
        ShowValue(CI_PUCK, puck ? CP866("Использовать") : CP866("Не использ."), row->current == CI_PUCK);
    }
}

int mH_Controls(MenuScreen* row, int code, int32_t* sound) {
    const auto enabled = ControlsEnabled();
    AlignCurItem(row, +1, enabled.data(), CI_ITEMS);
    switch (code) {
    case MK_ESC:
        CurMenu = DMENU_OPTIONS;
        return MR_STAY;
    case MK_DOWN:
    case MK_UP:
        StepCursor(row, code, enabled.data(), CI_ITEMS, true);
        return MR_STAY;
    case MK_ENTER:
        if (row->current == CI_KEYS) {
            Svc().ActivizeControlsMenu();
        } else if (row->current == CI_CALIBRATE) {
            Joystick_Calibrate();
        } else {
            *sound = ValueSound();
            ControlsStep(row->current, +1);
        }
        return MR_STAY;
    case MK_LEFT:
        ControlsStep(row->current, -1);
        return MR_STAY;
    case MK_RIGHT:
        ControlsStep(row->current, +1);
        return MR_STAY;
    default:
        *sound = -1;
        return MR_STAY;
    }
}

// ---- Screen 33: network player

void mS_MultiSetup(MenuScreen* row) {
    static const std::array<const char*, NI_ITEMS> names = {
        CP866("Имя компьютера:"), CP866("Ваше имя:"),        CP866("Ваш цвет:"),
        CP866("Имена игроков:"),  CP866("Другие игроки:"),   CP866("Маркер человека:"),
        CP866("Маркер 'души':"),  CP866("Зачернять землю:"), CP866("Сетевой телефон:"),
        CP866("Речевые каналы:")};
    const auto enabled = NetSetupEnabled();
    AlignCurItem(row, +1, enabled.data(), NI_ITEMS);
    MenuStdHeader(CP866("НАСТРОЙКА ИГРЫ ПО СЕТИ"), 0);
    // The shell's groups: the player, the names, the markers, the land, the phone.
    FillRows(names.data(), NI_ITEMS, 56, 13);
    for (int i = NI_COLOURNAMES; i < NI_ITEMS; i++) {
        MnuShw[size_t(i)].y += 4 + (i >= NI_BLACKLAND ? 4 : 0) + (i >= NI_PHONE ? 4 : 0);
    }
    MarkDisabled(enabled.data(), NI_ITEMS);
    ShowMnuShw(row->current);
    const UserConfig& u = UserCfg;
    auto sel = [&](int i) { return i == row->current ? 1 : 0; };
    ShowValue(NI_HOST, u.HostName, sel(NI_HOST));
    ShowValue(NI_NAME, u.PlayerName, sel(NI_NAME));
    MenuShowColourBoxes(ValueColumn(), MnuShw[NI_COLOUR].y, u.PlayerColor, sel(NI_COLOUR),
                        Svc().PlayerColourCode);
    ShowValue(NI_COLOURNAMES, u.ColorNames ? CP866("Цветные") : CP866("Черно-белые"), sel(NI_COLOURNAMES));
    ShowValue(NI_SHOWNAMES, u.ShowNames ? CP866("Показывать имена") : CP866("Не показывать имена"),
              sel(NI_SHOWNAMES));
    ShowValue(NI_HUMANMARKER, MarkerName(u.HumanMarker), sel(NI_HUMANMARKER));
    ShowValue(NI_SOULMARKER, MarkerName(u.SoulMarker), sel(NI_SOULMARKER));
    ShowValue(NI_BLACKLAND, YesNo(u.BlackLand), sel(NI_BLACKLAND));
    static const std::array<const char*, 3> phone = {CP866("Не использовать"), CP866("Симплекс-режим"),
                                                     CP866("Дуплекс-режим")};
    static const std::array<const char*, 4> channels = {"1 (Internet)", CP866("2 (лок.сеть)"),
                                                        CP866("3 (лок.сеть)"), CP866("4 (лок.сеть)")};
    const int mode = Snd_GetPhoneMode();
    ShowValue(NI_PHONE, mode < 0 ? CP866("НЕДОСТУПНО") : phone[size_t(std::clamp(mode, 0, 2))],
              sel(NI_PHONE));
    ShowValue(NI_CHANNELS,
              mode <= 0 ? CP866("НЕДОСТУПНО")
                        : channels[size_t(std::clamp(Snd_GetPhoneEmitters(), 1, 4) - 1)],
              sel(NI_CHANNELS));
}

int mH_MultiSetup(MenuScreen* row, int code, int32_t* sound) {
    const auto enabled = NetSetupEnabled();
    AlignCurItem(row, +1, enabled.data(), NI_ITEMS);
    switch (code) {
    case MK_ESC:
        LeaveNetSetup();
        return MR_STAY;
    case MK_DOWN:
    case MK_UP:
        StepCursor(row, code, enabled.data(), NI_ITEMS, true);
        return MR_STAY;
    default:
        break;
    }
    if (row->current == NI_HOST || row->current == NI_NAME) {
        Menu_EditStr(code, row->current == NI_HOST ? UserCfg.HostName : UserCfg.PlayerName, CFG_NAME_LEN, "",
                     1);
        NetSetupChanged = 1;
        *sound = -1;
        return MR_STAY;
    }
    switch (code) {
    case MK_ENTER:
        *sound = ValueSound();
        NetSetupStep(row->current, +1);
        break;
    case MK_LEFT:
        NetSetupStep(row->current, -1);
        break;
    case MK_RIGHT:
        NetSetupStep(row->current, +1);
        break;
    default:
        *sound = -1;
        break;
    }
    return MR_STAY;
}
