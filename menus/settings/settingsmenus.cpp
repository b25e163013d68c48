// The settings screens' rules that every build shares.
#include "menus/settings/settingsmenus.h"

#include "menus/shared/menuscreens.h"

#include "base/cfgcommon.h"
#include "base/cfgline.h"
#include "base/gamestate.h"
#include "common/cp866.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/core/config.h"
#include "shell/core/statevars.h"

#include <algorithm>
#include <cstdio>
#include <string>

// Runs the settings menu, the video mode list with its timed test, the controls screen and the
// network player screen. Each has a routine that draws it and one that handles its keys; both get
// a form, a set of hooks and data, and the short mS_ and mH_ routines at the end pass in the
// build's own forms. Handlers change screens by writing CurMenu and return MR_STAY. Drawing goes
// through the shared MnuShw table in a fixed order: fill, shift rows, align the cursor, mark
// disabled rows, show, then add the values. Choices are stored in UserCfg or passed to the hooks.
MenuListWindow VideoModeList{};
// While active is set, the video mode screen draws the test instead of the list and its handler
// waits for the end. previous holds the mode to return to.
VideoModeTest VmTest{};
// Whether the help beside the chosen mode is shown; H switches it, and both entering from the
// picture settings and leaving with Escape turn it on again.
int VideoModeHint = 1;
// Set by a key on a name row or by a change of colour, and cleared when the screen is left, where
// the names are cleaned and sent.
int NetPlayerChanged = 0;

// The order must match the NP_ row numbers, because label i lands in MnuShw[i] and the values are
// drawn by those numbers.
const std::array<const char*, NP_ROWS> NetPlayerLabels = {
    CP866("Имя компьютера:"),  CP866("Ваше имя:"),        CP866("Ваш цвет:"),      CP866("Имена игроков:"),
    CP866("Другие игроки:"),   CP866("Маркер человека:"), CP866("Маркер 'души':"), CP866("Зачернять землю:"),
    CP866("Сетевой телефон:"), CP866("Речевые каналы:")};

namespace {

// A key that changes nothing plays nothing.
constexpr int32_t kSilent = -1;
// Matches the sixteen boxes that MenuShowColourBoxes draws.
constexpr int kColours = 16;
constexpr int kMarkers = 4;
constexpr int kPhoneModes = 3;
// Channels are counted from 1, so their range is 1..4, while colours, markers and phone modes
// start at 0.
constexpr int kMaxChannels = 4;
// Enter on a value steps it up, as Right does.
constexpr int kUp = +1;
constexpr int kDown = -1;

// Down and Up over the enabled rows, going round at the ends; false for any other key.
bool StepEnabled(MenuScreen* row, int code, const uint8_t* enabled, int n) {
    if (code != MK_DOWN && code != MK_UP) {
        return false;
    }
    // The same direction serves the step and the alignment, so a disabled row is passed over
    // instead of throwing the cursor back.
    const int dir = code == MK_DOWN ? kUp : kDown;
    row->current += dir;
    AlignCurItem(row, dir, enabled, n);
    return true;
}

// Jumps to the opposite bound instead of taking a remainder: colour 15 + 1 gives 0, and channel 1
// - 1 gives 4. A stored value far out of range also ends on a bound.
int Wrap(int v, int lo, int hi) {
    return v < lo ? hi : (v > hi ? lo : v);
}

// ---- Settings menu

std::array<uint8_t, MNUSHW_MAX> MenuEnabled(const SettingsMenuForms& f) {
    std::array<uint8_t, MNUSHW_MAX> enabled{};
    // A form without the hook counts as having sound, so its rows are not switched off.
    const bool sound = f.soundAvailable == nullptr || f.soundAvailable() != 0;
    for (size_t i = 0; i < f.rows.size() && i < enabled.size(); i++) {
        // Entries past the form's rows keep 0, that is, disabled.
        enabled[i] = f.rows[i].needsSound && !sound ? 0 : 1;
    }
    return enabled;
}

// ---- Video modes

int TestedRowKind(const VideoModeForms& f, int entry) {
    // A cursor outside the list, such as -1, counts as a heading, so Enter, Space and S do nothing
    // on it and the hook never gets a bad index.
    return entry >= 0 && entry < f.count() ? f.kind(entry) : MODEROW_HEADING;
}

// The mode from before comes back, for good.
void EndTest(MenuScreen* row, const VideoModeForms& f) {
    VmTest.active = 0;
    // The hook returns the mode really in effect, which may differ from the one asked for, so that
    // result goes into the configuration and the list.
    const int mode = f.set(VmTest.previous);
    UserCfg.VideoMode = mode;
    // The list is built again because its height follows the screen height, which the change of
    // mode may have altered.
    row->current = Settings_PrepareModeList(mode, f);
}

void StartTest(MenuScreen* row, const VideoModeForms& f, int entry) {
    VmTest.active = 1;
    VmTest.entry = entry;
    // Must be read before the new mode is set, or the test would have nothing to go back to.
    VmTest.previous = f.current();
    VmTest.start = f.clock();
    VmTest.end = VmTest.start + VIDEOMODE_TEST_TIME;
    // UserCfg.VideoMode is left alone here, so a mode under test is not recorded as the chosen
    // one.
    if (f.set(entry) != entry) {
        EndTest(row, f); // the mode could not be set: no test
    }
}

// ---- Controls

void ControlsStep(const ControlsForms& f, int item, int dir) {
    // Enter and Right pass -4 to the device hooks and Left passes -3; the query used elsewhere is
    // -2.
    const int toggle = dir > 0 ? -4 : -3;
    switch (item) {
    case CTL_MOUSEX:
        f.changeMouseX(dir);
        break;
    case CTL_MOUSEY:
        f.changeMouseY(dir);
        break;
    case CTL_INVERT:
        // A switch with two states, so the direction does not matter.
        UserCfg.InvertMouse = !UserCfg.InvertMouse;
        break;
    case CTL_JOYSTICK:
        f.joystick(toggle);
        break;
    case CTL_PUCK:
        // Called without a null check: the row exists only if the form has this hook, see
        // Settings_ControlRows.
        f.puck(toggle);
        break;
    // The key set-up and calibration rows have no value to step, so Left and Right do nothing on
    // them.
    default:
        break;
    }
}

// ---- Network player

void NetPlayerStep(const NetPlayerForms& f, int item, int dir) {
    UserConfig& u = UserCfg;
    switch (item) {
    case NP_COLOUR:
        // Goes round at both ends, so Left on colour 0 gives 15.
        u.PlayerColor = Wrap(u.PlayerColor + dir, 0, kColours - 1);
        // Of the values stepped here, the colour alone marks the screen as changed; the others do
        // not cause the player data to be sent on leaving.
        NetPlayerChanged = 1;
        break;
    case NP_COLOURNAMES:
        u.ColorNames = !u.ColorNames;
        break;
    case NP_SHOWNAMES:
        u.ShowNames = !u.ShowNames;
        break;
    case NP_HUMANMARKER:
        u.HumanMarker = Wrap(u.HumanMarker + dir, 0, kMarkers - 1);
        break;
    case NP_SOULMARKER:
        u.SoulMarker = Wrap(u.SoulMarker + dir, 0, kMarkers - 1);
        break;
    case NP_BLACKLAND:
        u.BlackLand = !u.BlackLand;
        break;
    case NP_PHONE:
        f.setPhoneMode(Wrap(f.phoneMode() + dir, 0, kPhoneModes - 1));
        break;
    case NP_CHANNELS:
        // The lower bound is 1: Left on one channel goes to 4, never to 0.
        f.setChannels(Wrap(f.channels() + dir, 1, kMaxChannels));
        break;
    default:
        break;
    }
}

// Leaving after a key on a name row or a change of colour cleans both names (trimmed, an empty one
// "No Name") and tells a running network game.
void LeaveNetPlayer(const NetPlayerForms& f) {
    if (NetPlayerChanged) {
        // Trimming comes before the defaults, so a name made of blanks becomes empty first and
        // then gets its default.
        for (char* name : {UserCfg.HostName, UserCfg.PlayerName}) {
            AllTrimName(name);
        }
        Cfg_NameDefaults();
        // The cleaned names are sent only during a network game, and the host name only by the
        // server.
        if (f.gameState() == GS_NETGAME) {
            if (f.isServer()) {
                f.setHostName(UserCfg.HostName);
            }
            f.sendPlayerInfo();
        }
        NetPlayerChanged = 0;
    }
    CurMenu = MENU_OPTIONS;
}

} // namespace

// ---- Settings menu

void Settings_ShowMenu(MenuScreen* row, const SettingsMenuForms& f) {
    std::array<const char*, MNUSHW_MAX> texts{};
    // Limited to the size of the shown-items table.
    const int n = int(std::min(f.rows.size(), texts.size()));
    for (int i = 0; i < n; i++) {
        texts[size_t(i)] = f.rows[size_t(i)].text;
    }
    const auto enabled = MenuEnabled(f);
    MenuStdHeader(CP866("НАСТРОЙКА"), 0);
    // Filling resets each row to enabled, so the marks have to come after it. The table keeps the
    // form's string pointers, not the local array.
    FillMnuShw(texts.data(), n, 0);
    AlignCurItem(row, kUp, enabled.data(), n);
    Settings_MarkDisabled(enabled.data(), n);
    ShowMnuShw(row->current);
}

int Settings_HandleMenu(MenuScreen* row, int code, int32_t* sound, const SettingsMenuForms& f) {
    const int n = int(f.rows.size());
    const auto enabled = MenuEnabled(f);
    // Sound may have become unavailable since the last key, so the cursor is moved off a disabled
    // row before Enter can open it.
    AlignCurItem(row, kUp, enabled.data(), n);
    if (StepEnabled(row, code, enabled.data(), n)) {
        return MR_STAY;
    }
    if (code == MK_ESC) {
        CurMenu = MENU_MAIN;
        return MR_STAY;
    }
    // Other keys change nothing, so the click that came with the key is cancelled.
    if (code != MK_ENTER) {
        *sound = kSilent;
        return MR_STAY;
    }
    CurMenu = f.rows[size_t(row->current)].screen;
    return MR_STAY;
}

// ---- Picture settings

int Settings_HandlePicture(MenuScreen* row, int code, int32_t* sound, const MenuItemProvider* picture,
                           MenuScreen& videoModes) {
    // Escape is taken first because the shared provider handler has no case for it and would just
    // silence it.
    if (code == MK_ESC) {
        CurMenu = MENU_OPTIONS;
        return MR_STAY;
    }
    AlignCurItem(row, picture, kUp);
    // The provider's last item opens the mode list instead of changing a value, so a new item has
    // to be added before it.
    if (code == MK_ENTER && row->current == picture->ops->GetNumItems() - 1) {
        VideoModeHint = 1;
        // -1 puts the cursor on the mode in use now.
        videoModes.current = PrepareListOfVideoModes(-1);
        CurMenu = MENU_VIDEOMODES;
        return MR_STAY;
    }
    return MenuHandle_Base(row, picture, code, sound);
}

// ---- Video modes

int Settings_PrepareModeList(int mode, const VideoModeForms& f) {
    // three rows, and one more for every 12 lines of the screen from line 131 on
    constexpr int kFirstRows = 3, kRowsFrom = 131, kRowHeight = 12;
    MenuListWindow& w = VideoModeList;
    w.count = f.count();
    w.isSelectable = f.isListRow;
    w.height = kFirstRows;
    // A screen 200 lines high adds a row for each of 131, 143, 155, 167, 179 and 191, which makes
    // 3 + 6 = 9 rows.
    for (int y = kRowsFrom; y <= MenuScreenHeight(); y += kRowHeight) {
        w.height++;
    }
    // A list shorter than the window shrinks it, since the box and the key hints are placed by
    // this height.
    w.height = std::min(w.height, w.count);
    // A negative mode first puts the cursor on the last selectable row; it stays there if the
    // current mode turns out not to be in the list.
    if (mode < 0) {
        InitPos(&w, 0);
        mode = f.current();
    }
    if (mode >= 0 && mode < w.count) {
        // Also repairs a view whose size no longer fits the new height, even if the row itself was
        // visible.
        AlignPosIfNeed(&w, mode, 1);
    }
    return w.current;
}

namespace {

void ShowModeTest(const VideoModeForms& f) {
    MenuStdHeader(CP866("ВИДЕОРЕЖИМЫ"), 1);
    SelectFont(0);
    // The whole screen is laid out around the middle line, because the tested mode may have any
    // height.
    const int h = MenuScreenHeight() / 2;
    ShowMenuText(-1, h - 35, CP866("ТЕСТИРОВАНИЕ"), 1);
    ShowMenuText(-1, h - 15, f.name(VmTest.entry), 1);
    ShowMenuText(-1, h + 5, CP866("Подождите 7 секунд"), 1);
    DrawTranslBar(MenuFrameBuf, MenuScreenWidth() / 2 - 60, h + 12, 120, 6, 2, TransluOfCursor(), 15, 0);
    char seconds[16];
    // Worked out anew from the clock for each drawn frame, so the number counts down without state
    // of its own.
    std::snprintf(seconds, sizeof seconds, "%i", f.secondsLeft(f.clock()));
    ShowMenuText(-1, h + 34, seconds, 1);
}

} // namespace

void Settings_ShowVideoModes(MenuScreen* row, const VideoModeForms& f) {
    if (VmTest.active) {
        ShowModeTest(f);
        return;
    }
    constexpr int kRowHeight = 12, kFirstBaseline = 56;
    const MenuListWindow& w = VideoModeList;
    MenuStdHeader(CP866("ВИДЕОРЕЖИМЫ"), 1);
    // Sized by the window, not by the list: 9 rows give 12 * 9 + 6 = 114 pixels.
    f.drawBox(15, 41, 270, kRowHeight * w.height + 6);
    SelectFont(2);
    int cursorY = -1;
    // Both limits are needed: an empty list has its bottom at -1, and the view must not run past
    // the last row.
    for (int e = std::max(w.top, 0); e <= w.bottom && e < w.count; e++) {
        // The view's first row has its baseline at 56; the ninth is at 8 * 12 + 56 = 152, inside
        // the box that ends at 155.
        const int y = (e - w.top) * kRowHeight + kFirstBaseline;
        const int kind = f.kind(e);
        const char* name = f.name(e);
        const bool current = e == row->current;
        if (current) {
            DrawTranslBar(MenuFrameBuf, 18, y - 11, 264, kRowHeight, 7, TransluOfCursor(), 15, 0);
            // Remembered so that the help can be drawn after the list and lie on top of it.
            cursorY = y;
        }
        // Headings stay at the left margin; notes follow the modes or the headings, as the form
        // says.
        const bool indented = kind == MODEROW_MODE || (kind == MODEROW_NOTE && f.notesIndented);
        if (!indented) {
            ShowMenuText(20, y, name, current);
            continue;
        }
        ShowMenuText(35, y, name, current);
        // The mode in use is marked by double arrows at both ends of its row, wherever the cursor
        // stands. The right pair is placed by its width so that it ends at 276 and 281.
        if (kind == MODEROW_MODE && e == f.current()) {
            ShowMenuText(19, y, ">", 1);
            ShowMenuText(24, y, ">", 1);
            ShowMenuText(276 - WidthS("<"), y, "<", 1);
            ShowMenuText(281 - WidthS("<"), y, "<", 1);
        }
    }
    if (w.count > 2) {
        const char* keys = CP866("Enter - установить режим   ESC - отказ");
        // Kept in a string of its own because the text has to live until it has been measured and
        // drawn.
        const std::string test = std::string(CP866("Space - тестировать режим   H - ")) +
                                 (VideoModeHint ? CP866("выключить подсказку") : CP866("включить подсказку"));
        // Centred on x = 150, the middle of the box that spans 15 to 285, and moving down with the
        // window's height.
        ShowMenuText(150 - WidthS(keys) / 2, kRowHeight * w.height + 67, keys, 0);
        ShowMenuText(150 - WidthS(test.c_str()) / 2, kRowHeight * w.height + 79, test.c_str(), 0);
    }
    if (cursorY >= 0 && VideoModeHint) {
        f.showHelp(row->current, cursorY);
    }
}

int Settings_HandleVideoModes(MenuScreen* row, int code, int32_t* sound, const VideoModeForms& f) {
    if (VmTest.active) {
        // every key is swallowed; the test ends after its time, or at once when the clock went
        // back before its start
        *sound = kSilent;
        f.clearKeys();
        const uint32_t now = f.clock();
        // The differences are taken as signed numbers, so the comparison still works when the
        // 32-bit clock passes its maximum during the test. The handler runs each frame, so the
        // test ends without a key.
        if (int32_t(now - VmTest.start) < 0 || int32_t(now - VmTest.end) >= 0) {
            EndTest(row, f);
        }
        return MR_STAY;
    }
    const int entry = row->current;
    const bool mode = TestedRowKind(f, entry) == MODEROW_MODE;
    // A positive screen number from the hook means that the mode has a settings screen of its own;
    // otherwise S falls through and is silent.
    if ((code == 'S' || code == 's') && mode && f.screenOf(entry) > 0) {
        CurMenu = f.screenOf(entry);
        *sound = MenuSounds[MSND_ENTER];
        return MR_STAY;
    }
    if (code == MK_ESC) {
        CurMenu = MENU_GRAPHICS;
        VideoModeHint = 1;
        return MR_STAY;
    }
    // The codes are negative: -7 to -2 covers Right, Left, Down, Up, Page Down and Page Up,
    // leaving out Enter (-1) and Home (-8). Renumbering the MK_ codes would break this test.
    if (code >= MK_RIGHT && code <= MK_PGUP) {
        // Move works from the list's own cursor, so the screen's cursor is copied in before it and
        // back afterwards.
        VideoModeList.current = entry;
        Move(&VideoModeList, code);
        row->current = VideoModeList.current;
        return MR_STAY;
    }
    if (code == MK_ENTER && mode) {
        // Enter keeps the mode, unlike Space. The list is rebuilt around the mode the hook
        // reports, and that one is stored.
        const int set = f.set(entry);
        row->current = Settings_PrepareModeList(set, f);
        UserCfg.VideoMode = set;
        return MR_STAY;
    }
    if (code == 'H' || code == 'h') {
        VideoModeHint = !VideoModeHint;
        *sound = kSilent;
        return MR_STAY;
    }
    // On a heading or a note this fails, as it does for Enter, and the key ends in the silent case
    // below.
    if (code == ' ' && mode) {
        StartTest(row, f, entry);
        return MR_STAY;
    }
    *sound = kSilent;
    return MR_STAY;
}

// ---- Controls

int Settings_ControlRows(const ControlsForms& f) {
    // The last row's number doubles as the row count without it, so CTL_PUCK must stay the last
    // row.
    return f.puck != nullptr ? CTL_ROWS : CTL_PUCK;
}

std::array<uint8_t, CTL_ROWS> Settings_ControlsEnabled(const ControlsForms& f) {
    constexpr int kAsk = -2, kOn = 1;
    // Asks for the state without switching it: DEVICE_ABSENT, 1 when in use, or another value when
    // present but not used.
    const int joystick = f.joystick(kAsk);
    const int puck = f.puck != nullptr ? f.puck(kAsk) : DEVICE_ABSENT;
    // In the order of the CTL_ rows. Calibration needs a joystick in use, while the joystick row
    // itself needs only one that is present.
    return {1,
            1,
            1,
            1,
            uint8_t(joystick != DEVICE_ABSENT),
            uint8_t(joystick == kOn),
            uint8_t(puck != DEVICE_ABSENT)};
}

void Settings_ShowControls(MenuScreen* row, const ControlsForms& f) {
    constexpr int kAsk = -2, kRowStep = 14, kLevels = 12;
    // the table of shown items keeps the labels past this frame; both forms of each, without and
    // with the space before the arrows
    static const std::array<std::string, 2> mouseXs = {std::string(CP866("Чувствит. мыши")) + "\x1B\x1A:",
                                                       std::string(CP866("Чувствит. мыши ")) + "\x1B\x1A:"};
    static const std::array<std::string, 2> mouseYs = {std::string(CP866("Чувствит. мыши")) + "\x18\x19:",
                                                       std::string(CP866("Чувствит. мыши ")) + "\x18\x19:"};
    static const std::array<std::string, 2> inverts = {std::string(CP866("Инвертировать мышь")) + "\x18\x19:",
                                                       std::string(CP866("Инвертировать мышь ")) +
                                                           "\x18\x19:"};
    // Picks the label form by the build's flag; both forms exist from the first call on, so
    // switching never leaves the table with a dead pointer.
    const size_t spaced = f.arrowsSpaced ? 1 : 0;
    const std::string& mouseX = mouseXs[spaced];
    const std::string& mouseY = mouseYs[spaced];
    const std::string& invert = inverts[spaced];
    const int n = Settings_ControlRows(f);
    const auto enabled = Settings_ControlsEnabled(f);
    const int joystick = f.joystick(kAsk);
    const int puck = f.puck != nullptr ? f.puck(kAsk) : DEVICE_ABSENT;
    // A label ends in a colon only when a value follows it, so an absent device has none.
    const std::array<const char*, CTL_ROWS> names = {CP866("НАСТРОЙКА КЛАВИШ..."),
                                                     mouseX.c_str(),
                                                     mouseY.c_str(),
                                                     invert.c_str(),
                                                     joystick == DEVICE_ABSENT ? CP866("Джойстик")
                                                                               : CP866("Джойстик:"),
                                                     CP866("КАЛИБРОВКА ДЖОЙСТИКА"),
                                                     puck == DEVICE_ABSENT ? "CyberPuck" : "CyberPuck:"};
    MenuStdHeader(CP866("НАСТРОЙКА УПРАВЛЕНИЯ"), 0);
    // the groups: the key set-up, the mouse, then the devices
    Settings_FillRows(names.data(), n, MenuFirstRowY, kRowStep);
    for (int i = CTL_MOUSEX; i < n; i++) {
        // Opens 6 pixels before the mouse group and 6 more before the devices: with the first
        // baseline at 65, row 1 moves from 79 to 85 and row 4 from 121 to 133.
        MnuShw[size_t(i)].y += i >= CTL_JOYSTICK ? 12 : 6;
    }
    AlignCurItem(row, kUp, enabled.data(), n);
    Settings_MarkDisabled(enabled.data(), n);
    ShowMnuShw(row->current);
    const SettingsLook& look = *f.look;
    auto sel = [&](int i) { return i == row->current ? 1 : 0; };
    // The look's sliders and values come after the table, over rows that have already been
    // shifted.
    look.showSlider(CTL_MOUSEX, f.mouseX(), kLevels, sel(CTL_MOUSEX));
    look.showSlider(CTL_MOUSEY, f.mouseY(), kLevels, sel(CTL_MOUSEY));
    look.showValue(CTL_INVERT, Settings_YesNo(UserCfg.InvertMouse), sel(CTL_INVERT));
    auto use = [](int on) { return on ? CP866("Использовать") : CP866("Не использ."); };
    // An absent device gets no value, to match its label without the colon.
    if (joystick != DEVICE_ABSENT) {
        look.showValue(CTL_JOYSTICK, use(joystick), sel(CTL_JOYSTICK));
    }
    if (puck != DEVICE_ABSENT) {
        look.showValue(CTL_PUCK, use(puck), sel(CTL_PUCK));
    }
}

int Settings_HandleControls(MenuScreen* row, int code, int32_t* sound, const ControlsForms& f) {
    const int n = Settings_ControlRows(f);
    const auto enabled = Settings_ControlsEnabled(f);
    AlignCurItem(row, kUp, enabled.data(), n);
    // Up and Down are dealt with here, so the switch below sees only keys that act on the row or
    // leave the screen.
    if (StepEnabled(row, code, enabled.data(), n)) {
        return MR_STAY;
    }
    switch (code) {
    case MK_ESC:
        CurMenu = MENU_OPTIONS;
        return MR_STAY;
    case MK_ENTER:
        // These two rows start something instead of holding a value, and keep the sound that came
        // with the key.
        if (row->current == CTL_KEYS) {
            f.keyEditor();
        } else if (row->current == CTL_CALIBRATE) {
            f.calibrate();
        } else {
            *sound = MenuSounds[MSND_LEFTRIGHT];
            ControlsStep(f, row->current, kUp);
        }
        return MR_STAY;
    case MK_RIGHT:
    case MK_LEFT:
        // Right steps up and Left down; the incoming sound is kept, while Enter above chooses the
        // left/right click itself.
        ControlsStep(f, row->current, code == MK_RIGHT ? kUp : kDown);
        return MR_STAY;
    default:
        *sound = kSilent;
        return MR_STAY;
    }
}

// ---- Network player

std::array<uint8_t, NP_ROWS> Settings_NetPlayerEnabled(const NetPlayerForms& f) {
    std::array<uint8_t, NP_ROWS> e{};
    e.fill(1);
    // A negative mode means the phone is unavailable, and both its rows are skipped. Mode 0, not
    // used, leaves them reachable, so that it can be switched on.
    if (f.phoneMode() < 0) {
        e[NP_PHONE] = e[NP_CHANNELS] = 0;
    }
    return e;
}

void Settings_ShowNetPlayer(MenuScreen* row, const NetPlayerForms& f) {
    constexpr int kFirstBaseline = 56, kRowStep = 13;
    const auto enabled = Settings_NetPlayerEnabled(f);
    MenuStdHeader(CP866("НАСТРОЙКА ИГРЫ ПО СЕТИ"), 0);
    // the groups: the player, the names, the markers, the land, the phone
    Settings_FillRows(NetPlayerLabels.data(), NP_ROWS, kFirstBaseline, kRowStep);
    for (int i = NP_COLOURNAMES; i < NP_ROWS; i++) {
        // The gaps add up: rows from NP_COLOURNAMES move by 4, from NP_BLACKLAND by 8 and from
        // NP_PHONE by 12, so row 8 goes from 56 + 104 = 160 to 172.
        MnuShw[size_t(i)].y += 4 + (i >= NP_BLACKLAND ? 4 : 0) + (i >= NP_PHONE ? 4 : 0);
    }
    AlignCurItem(row, kUp, enabled.data(), NP_ROWS);
    Settings_MarkDisabled(enabled.data(), NP_ROWS);
    ShowMnuShw(row->current);
    const SettingsLook& look = *f.look;
    const UserConfig& u = UserCfg;
    auto sel = [&](int i) { return i == row->current ? 1 : 0; };
    look.showName(NP_HOST, u.HostName, sel(NP_HOST));
    look.showName(NP_NAME, u.PlayerName, sel(NP_NAME));
    // Takes its baseline from the table, so it has to come after the rows have been shifted.
    MenuShowColourBoxes(look.valueX(), MnuShw[NP_COLOUR].y, u.PlayerColor, sel(NP_COLOUR), f.colourCode);
    look.showValue(NP_COLOURNAMES, u.ColorNames ? CP866("Цветные") : CP866("Черно-белые"),
                   sel(NP_COLOURNAMES));
    look.showValue(NP_SHOWNAMES, u.ShowNames ? CP866("Показывать имена") : CP866("Не показывать имена"),
                   sel(NP_SHOWNAMES));
    look.showValue(NP_HUMANMARKER, Settings_MarkerName(u.HumanMarker), sel(NP_HUMANMARKER));
    look.showValue(NP_SOULMARKER, Settings_MarkerName(u.SoulMarker), sel(NP_SOULMARKER));
    look.showValue(NP_BLACKLAND, Settings_YesNo(u.BlackLand), sel(NP_BLACKLAND));
    const int mode = f.phoneMode();
    look.showValue(NP_PHONE, Settings_PhoneText(mode), sel(NP_PHONE));
    // Needs the phone mode as well, because the channel count is not shown while the phone is off.
    look.showValue(NP_CHANNELS, Settings_ChannelsText(mode, f.channels()), sel(NP_CHANNELS));
}

int Settings_HandleNetPlayer(MenuScreen* row, int code, int32_t* sound, const NetPlayerForms& f) {
    const auto enabled = Settings_NetPlayerEnabled(f);
    AlignCurItem(row, kUp, enabled.data(), NP_ROWS);
    // Escape, Up and Down are taken before the name editor, which would otherwise swallow them and
    // trap the cursor on the name rows.
    if (code == MK_ESC) {
        LeaveNetPlayer(f);
        return MR_STAY;
    }
    if (StepEnabled(row, code, enabled.data(), NP_ROWS)) {
        return MR_STAY;
    }
    if (row->current == NP_HOST || row->current == NP_NAME) {
        // every other key goes to the name's editor and marks the screen changed, whether the
        // editor took it or not: leaving cleans the name and tells a running game
        *sound = kSilent;
        // The empty set accepts any character, and the last argument takes it from the keyboard
        // layout in use, so national letters can be typed. The editor ignores Left and Right.
        Menu_EditStr(code, row->current == NP_HOST ? UserCfg.HostName : UserCfg.PlayerName, CFG_NAME_LEN, "",
                     1);
        NetPlayerChanged = 1;
        return MR_STAY;
    }
    switch (code) {
    case MK_ENTER:
        *sound = MenuSounds[MSND_LEFTRIGHT];
        // Reached only on the rows below the names; Enter steps the value up as Right does, with
        // the left/right click.
        NetPlayerStep(f, row->current, kUp);
        return MR_STAY;
    case MK_RIGHT:
    case MK_LEFT:
        NetPlayerStep(f, row->current, code == MK_RIGHT ? kUp : kDown);
        return MR_STAY;
    default:
        *sound = kSilent;
        return MR_STAY;
    }
}

const char* Settings_MarkerName(int marker) {
    static const std::array<const char*, kMarkers> names = {CP866("Нет"), CP866("Стрелка"), CP866("Полоска"),
                                                            CP866("Рамка")};
    // Clamped, so a marker out of range in the configuration still gives a valid name: 7 shows the
    // last one.
    return names[size_t(std::clamp(marker, 0, kMarkers - 1))];
}

const char* Settings_PhoneText(int mode) {
    static const std::array<const char*, kPhoneModes> names = {
        CP866("Не использовать"), CP866("Симплекс-режим"), CP866("Дуплекс-режим")};
    // The negative case has to be tested before the clamp, which would turn it into mode 0.
    return mode < 0 ? CP866("НЕДОСТУПНО") : names[size_t(std::clamp(mode, 0, kPhoneModes - 1))];
}

const char* Settings_ChannelsText(int mode, int channels) {
    static const std::array<const char*, kMaxChannels> names = {"1 (Internet)", CP866("2 (лок.сеть)"),
                                                                CP866("3 (лок.сеть)"), CP866("4 (лок.сеть)")};
    // no channels to speak on while the phone is unavailable or off
    if (mode <= 0 || channels <= 0) {
        return CP866("НЕДОСТУПНО");
    }
    // Channels count from 1 and the names from 0: 1 gives the first name, and more than 4 gives
    // the last.
    return names[size_t(std::min(channels, kMaxChannels) - 1)];
}

// ---- Drawing

void Settings_MarkDisabled(const uint8_t* enabled, int n) {
    // Stops at the table's own count as well, since filling may have dropped rows beyond its size.
    for (int i = 0; i < n && i < MnuShwCount; i++) {
        MnuShw[size_t(i)].kind = enabled[i] ? 0 : 2;
    }
}

// FillMnuShw takes its geometry from the globals, so they are replaced for the call and put back
// afterwards; left changed, they would shift the other list screens. Each item has its baseline
// stored by then, so restoring them does not move the rows.
void Settings_FillRows(const char* const* names, int n, int first, int step) {
    const int firstRow = MenuFirstRowY;
    const int rowStep = MenuRowStep;
    MenuFirstRowY = first;
    MenuRowStep = step;
    FillMnuShw(names, n, 1);
    MenuFirstRowY = firstRow;
    MenuRowStep = rowStep;
}

const char* Settings_YesNo(int v) {
    return v ? CP866("Да") : CP866("Нет");
}

// ---- The screens' routines over the build's forms

void mS_Options(MenuScreen* row) {
    Settings_ShowMenu(row, SettingsMenuForm);
}

int mH_Options(MenuScreen* row, int code, int32_t* sound) {
    return Settings_HandleMenu(row, code, sound, SettingsMenuForm);
}

// Ties the list to the build's form, so callers such as the picture settings need not know it. The
// result is the row for the screen's cursor.
int PrepareListOfVideoModes(int mode) {
    return Settings_PrepareModeList(mode, VideoModeForm);
}

void mS_VideoModes(MenuScreen* row) {
    Settings_ShowVideoModes(row, VideoModeForm);
}

int mH_VideoModes(MenuScreen* row, int code, int32_t* sound) {
    return Settings_HandleVideoModes(row, code, sound, VideoModeForm);
}

void mS_Controls(MenuScreen* row) {
    Settings_ShowControls(row, ControlsForm);
}

int mH_Controls(MenuScreen* row, int code, int32_t* sound) {
    return Settings_HandleControls(row, code, sound, ControlsForm);
}

void mS_MultiSetup(MenuScreen* row) {
    Settings_ShowNetPlayer(row, NetPlayerForm);
}

int mH_MultiSetup(MenuScreen* row, int code, int32_t* sound) {
    return Settings_HandleNetPlayer(row, code, sound, NetPlayerForm);
}
