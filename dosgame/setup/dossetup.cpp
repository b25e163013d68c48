// The DOS builds' setup screens: the stereo and head-mounted displays and the sound setup, and this
// build's forms of the video modes, the controls and the network player (their rules are the shared
// settings screens'); drawn with the menus' kit (menus/kit) and driven by the menu framework
// (menus/shared/menus.cpp).
#include "dosgame/setup/dossetup.h"

#include "common/cp866.h"
#include "dos/joystick.h"
#include "dos/sndsettings.h"
#include "dos/vfx1.h"
#include "dos/videomodes.h"
#include "dosgame/setup/cfgsvc.h"
#include "dosgame/setup/dosconfig.h"
#include "platform/vdos/vdos.h"
#include "platform/win32/trace.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/shared/gameloop.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

int SoundScreenState = 0;

namespace {

const DosCfgServices& Svc() {
    return DosCfg_Services();
}

constexpr int kLevels = 12;
constexpr int kSmoothPositions = 8;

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

// The space between the widest label with a value and the values: the cursor bar's margins, 7
// pixels on either side of the label.
constexpr int kValueGap = 14;

bool HasValue(std::string_view label) {
    return label.ends_with(':');
}

// The values stand in one column after the widest label that has a value, which ends in a colon;
// a label without one ("СТАНДАРТ. ПАРАМЕТРЫ", "Датчик ориентации не обнаружен") may reach into it.
int ValueColumn() {
    SelectFont(MnuShw[0].font);
    int widest = 0;
    for (int i = 0; i < MnuShwCount; i++) {
        const std::string_view label = MnuShw[size_t(i)].text;
        if (HasValue(label)) {
            widest = std::max(widest, WidthS(label.data()));
        }
    }
    return MnuShw[0].x + widest + kValueGap;
}

// The rows' cursor bars, which the rows' filling makes as wide as the widest label: a row with a
// value has its bar end its margin short of the values' column, a row without one keeps its bar
// round its own label where that reaches into the column.
void FitBarsToValueColumn() {
    const int column = ValueColumn();
    for (int i = 0; i < MnuShwCount; i++) {
        MnuShwItem& m = MnuShw[size_t(i)];
        SelectFont(m.font);
        const int own = WidthS(m.text) + kValueGap;
        m.width = HasValue(m.text) ? column - m.x : std::max(column - m.x, own);
    }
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

// The values stand dimmed beside a dimmed row; a name is a value like any other.
const SettingsLook kLook = {
    .showValue = ShowValue,
    .showSlider = ShowSlider,
    .showName = ShowValue,
    .valueX = ValueColumn,
};

const char* OnOff(int v) {
    return v ? CP866("Вкл") : CP866("Выкл");
}

// After a mode switch during a game the view's scaler follows the water.
int SwitchMode(int mode) {
    Svc().SetVideoMode(mode);
    if (Svc().GameState() != GS_MENUS && Svc().WaterLevelAboveZero()) {
        Svc().RecomputeScalerIfNeed();
    }
    return V_GetCurrentMode();
}

int IsListRow(int row) {
    return row >= 0 && row < V_GetNVideoModes() && V_GetModeType(row) != VMODE_HEADING ? 1 : 0;
}

static_assert(int(VMODE_HEADING) == int(MODEROW_HEADING) && int(VMODE_NOTE) == int(MODEROW_NOTE) &&
              int(VMODE_SELECTABLE) == int(MODEROW_MODE));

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
    if (help == nullptr || help[0] == 0) {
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

const char* ModeName(int entry) {
    int kind = 0;
    return V_GetVideoModeName(entry, &kind);
}

void DrawListBox(int x, int y, int w, int h) {
    DrawTranslBar(MenuFrameBuf, x, y, w, h, 8, 3, 15, 0);
}

// ---- The settings menu: one sound screen in this build

constexpr std::array<SettingsRow, 4> kSettingsRows = {{
    {.text = CP866("ИЗОБРАЖЕНИЕ"), .screen = MENU_GRAPHICS, .needsSound = 0},
    {.text = CP866("УСТАНОВКА ЗВУКА"), .screen = MENU_SOUND1, .needsSound = 0},
    {.text = CP866("УПРАВЛЕНИЕ"), .screen = MENU_CONTROLS, .needsSound = 0},
    {.text = CP866("ИГРА ПО СЕТИ"), .screen = MENU_MULTISETUP, .needsSound = 0},
}};

} // namespace

const SettingsMenuForms SettingsMenuForm = {.rows = kSettingsRows, .soundAvailable = nullptr};

const VideoModeForms VideoModeForm = {
    .count = V_GetNVideoModes,
    .kind = V_GetModeType,
    .current = V_GetCurrentMode,
    .set = SwitchMode,
    .screenOf = V_MenuToConfigureMode,
    .clock = vdos::Clock100,
    .clearKeys = [] { Svc().ControlClearAllWas(); },
    .isListRow = IsListRow,
    .name = ModeName,
    .drawBox = DrawListBox,
    .notesIndented = 1,
    .showHelp = ShowHelp,
    .secondsLeft = VideoModeTestSecondsLeft,
};

namespace {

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

// The most rows a device screen has (the i-glasses! stereo screen's).
constexpr size_t kDeviceRows = 9;

struct DeviceScreen {
    const char* title;
    int device;
    bool wrap;
    int count;
    std::array<DeviceItem, kDeviceRows> items;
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
static_assert(MENU_EYEFX - MENU_SIMULEYES + 1 == 7, "one table row per device screen");

const DeviceScreen& DeviceOf(int screen) {
    return kDeviceScreens[size_t(screen - MENU_SIMULEYES)];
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
std::array<uint8_t, kDeviceRows> DeviceEnabled(const DeviceScreen& s) {
    std::array<uint8_t, kDeviceRows> enabled{};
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

// What a row shows beside its name: a text, a slider's position, or nothing.
struct DeviceValue {
    std::string text{};
    int position = -1; // a slider's, when 0 or more
    int positions = 0;
};

DeviceValue DeviceValueOf(const DeviceScreen& s, DeviceItem item, bool enabled, bool port) {
    const int kind = LevelKindOf(item);
    if (kind >= 0) {
        return {.position = StereoLevel_Set(s.device, kind, CFG_ASK), .positions = kLevels};
    }
    char text[64];
    switch (item) {
    case DI_HEADTRACK:
        // without a tracker port the i-glasses' tracking is off and reads so, dimmed; a VFX1
        // without its tracker says so in the row's name instead
        if (enabled || s.device == STEREO_IGLASSES) {
            return {.text = OnOff(HeadTracking(s.device))};
        }
        return {};
    case DI_SMOOTH:
        return port ? DeviceValue{.position = iGlasses_SetSmooth(CFG_ASK), .positions = kSmoothPositions}
                    : DeviceValue{};
    case DI_PORT:
        if (!port) {
            return {.text = CP866("НЕТ")};
        }
        std::snprintf(text, sizeof text, CP866("COM%i  (адр.: %X)"), iGlasses_Port(CFG_ASK),
                      iGlasses_Addr(CFG_ASK));
        return {.text = text};
    case DI_IRQ:
        if (!port) {
            return {};
        }
        std::snprintf(text, sizeof text, "%i", iGlasses_IRQ(CFG_ASK));
        return {.text = text};
    default:
        return {};
    }
}

// The trace's line of a device screen (KUV_TRACE), written when the screen opens and when what it
// shows changes: each row's name and value, a slider as its position of its positions, the
// cursor's row marked with ">" and a row that cannot be selected with "(dim)".
std::string g_traced;

void TraceDevice(int screen, const std::array<const char*, kDeviceRows>& names,
                 const std::array<DeviceValue, kDeviceRows>& values,
                 const std::array<uint8_t, kDeviceRows>& enabled, int count, int current) {
    std::string line = "setup " + std::to_string(screen) + ":";
    for (int i = 0; i < count; i++) {
        const DeviceValue& v = values[size_t(i)];
        line += std::string(i == 0 ? " " : " | ") + (i == current ? ">" : "") + names[size_t(i)];
        if (v.position >= 0) {
            line += " " + std::to_string(v.position) + "/" + std::to_string(v.positions);
        } else if (!v.text.empty()) {
            line += " " + v.text;
        }
        if (!enabled[size_t(i)]) {
            line += " (dim)";
        }
    }
    if (line != g_traced) {
        g_traced = line;
        Win32_Trace("%s", line.c_str());
    }
}

void ShowDevice(MenuScreen* row, int screen) {
    const DeviceScreen& s = DeviceOf(screen);
    const auto enabled = DeviceEnabled(s);
    AlignCurItem(row, +1, enabled.data(), s.count);
    std::array<const char*, kDeviceRows> names{};
    for (int i = 0; i < s.count; i++) {
        names[size_t(i)] = DeviceItemName(s, s.items[size_t(i)]);
    }
    MenuStdHeader(s.title, 0);
    Settings_FillRows(names.data(), s.count, MenuFirstRowY, kRowStep);
    Settings_MarkDisabled(enabled.data(), s.count);
    FitBarsToValueColumn();
    ShowMnuShw(row->current);
    const bool port = TrackerPortSet();
    std::array<DeviceValue, kDeviceRows> values{};
    for (int i = 0; i < s.count; i++) {
        const DeviceValue& v = values[size_t(i)] =
            DeviceValueOf(s, s.items[size_t(i)], enabled[size_t(i)] != 0, port);
        const int selected = i == row->current;
        if (v.position >= 0) {
            ShowSlider(i, v.position, v.positions, selected);
        } else if (!v.text.empty()) {
            ShowValue(i, v.text.c_str(), selected);
        }
    }
    TraceDevice(screen, names, values, enabled, s.count, row->current);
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
        CurMenu = MENU_VIDEOMODES;
        g_traced.clear();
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
    CurMenu = MENU_OPTIONS;
}

} // namespace

// ---- Controls, with the CyberPuck

const ControlsForms ControlsForm = {
    .joystick = [](int code) { return Svc().Joystick_Slider_State(code); },
    .puck = CyberPuck_Slider_State,
    .changeMouseX = [](int step) { return Svc().ChangeMouseXSensitivity(step); },
    .changeMouseY = [](int step) { return Svc().ChangeMouseYSensitivity(step); },
    .keyEditor = [] { Svc().ActivizeControlsMenu(); },
    .calibrate = Joystick_Calibrate,
    .mouseX = [] { return Svc().GetMouseXSensitivity(); },
    .mouseY = [] { return Svc().GetMouseYSensitivity(); },
    .arrowsSpaced = 1,
    .look = &kLook,
};

// ---- Network player, with the phone over the DOS sound layer

const NetPlayerForms NetPlayerForm = {
    .phoneMode = Snd_GetPhoneMode,
    .setPhoneMode = Snd_SetPhoneMode,
    .channels = Snd_GetPhoneEmitters,
    .setChannels = Snd_SetPhoneEmitters,
    .gameState = [] { return Svc().GameState(); },
    .isServer = [] { return Svc().NetIsServer(); },
    .setHostName = [](const char* name) { Svc().NetSetHostName(name); },
    .sendPlayerInfo = [] { Svc().NetCli_SendLocPlayerInfo(); },
    .colourCode = [](int colour) { return Svc().PlayerColourCode(colour); },
    .look = &kLook,
};

// ---- Video modes: the test's seconds in the clock's own steps

int VideoModeTestSecondsLeft(uint32_t now) {
    if (int32_t(now - VmTest.start) < 0 || int32_t(VmTest.end - now) <= 0) {
        return 0;
    }
    const int32_t left = int32_t(VmTest.end - now);
    return ((left * 36 + 50) / 100) / 36;
}

// ---- Screens 24 to 30: stereo and head-mounted displays

void mS_SimulEyes(MenuScreen* row) {
    ShowDevice(row, MENU_SIMULEYES);
}
int mH_SimulEyes(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, MENU_SIMULEYES, code, sound);
}
void mS_BIOS3D(MenuScreen* row) {
    ShowDevice(row, MENU_BIOS3D);
}
int mH_BIOS3D(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, MENU_BIOS3D, code, sound);
}
void mS_VFX1mono(MenuScreen* row) {
    ShowDevice(row, MENU_VFX1MONO);
}
int mH_VFX1mono(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, MENU_VFX1MONO, code, sound);
}
void mS_VFX1stereo(MenuScreen* row) {
    ShowDevice(row, MENU_VFX1STEREO);
}
int mH_VFX1stereo(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, MENU_VFX1STEREO, code, sound);
}
void mS_iGlassesmono(MenuScreen* row) {
    ShowDevice(row, MENU_IGLASSESMONO);
}
int mH_iGlassesmono(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, MENU_IGLASSESMONO, code, sound);
}
void mS_iGlassesstereo(MenuScreen* row) {
    ShowDevice(row, MENU_IGLASSESSTEREO);
}
int mH_iGlassesstereo(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, MENU_IGLASSESSTEREO, code, sound);
}
void mS_EyeFx(MenuScreen* row) {
    ShowDevice(row, MENU_EYEFX);
}
int mH_EyeFx(MenuScreen* row, int code, int32_t* sound) {
    return HandleDevice(row, MENU_EYEFX, code, sound);
}

// ---- Screens 31 and 32: the one sound screen of this build, on both of the table's sound rows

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
    Settings_FillRows(names.data(), SI_ITEMS, MenuFirstRowY, kSoundRowStep);
    for (int i = SI_MASTER; i < SI_ITEMS; i++) {
        MnuShw[size_t(i)].y += kModeLine;
    }
    Settings_MarkDisabled(enabled.data(), SI_ITEMS);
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
    ShowValue(SI_REDBOOK, Settings_YesNo(Snd_GetRedbook()), selected(SI_REDBOOK));
    ShowValue(SI_CONTINUOUS, Settings_YesNo(Snd_GetContinuousFX()), selected(SI_CONTINUOUS));
    ShowValue(SI_NATURESOUNDS, Settings_YesNo(Snd_GetNature()), selected(SI_NATURESOUNDS));
    ShowValue(SI_REVERSE, Settings_YesNo(Snd_GetReverseStereo()), selected(SI_REVERSE));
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
        CurMenu = MENU_OPTIONS;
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

void mS_Sound2(MenuScreen* row) {
    mS_Sound1(row);
}

int mH_Sound2(MenuScreen* row, int code, int32_t* sound) {
    return mH_Sound1(row, code, sound);
}
