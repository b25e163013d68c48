// The settings files kuv.cfg and user%i.cfg: line I/O, the sections and keys, defaults,
// clamping, the serial-port tables and the start-up of all settings.
#include "shell/core/config.h"

#include "common/text.h"
#include "platform/sys/sysfile.h"
#include "render/layer2d.h"
#include "render/picsettings.h"
#include "render/screen.h"
#include "render/videomodes.h"
#include "shell/campaign.h"
#include "shell/cdaudio.h"
#include "shell/controls.h"
#include "shell/base/error.h"
#include "shell/base/files.h"
#include "shell/infomenu.h"
#include "shell/input.h"
#include "shell/menuscreens.h"
#include "shell/sndsettings.h"
#include "shell/users.h"
#include "world/core/camera.h"

#include <array>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Holds the machine-wide and per-player settings and moves them between memory and text files, one
// "section key value" line at a time. Cfg_ReadLines hands each split line to GlobalLine or
// UserLine, which find the key and store the value; the Write functions put out the same keys. A
// key missing from a file leaves its field untouched, so the defaults must be loaded before
// reading. Sound, joystick, key-binding and most graphics values go through calls to their own
// modules, and SynchronizeCfgWithCurrentState brings the running game in line with UserCfg.
GlobalConfig GlobalCfg;
UserConfig UserCfg;

namespace {

struct PortDefaults {
    int32_t addr, irq;
};
// Usual PC address and IRQ of COM1 to COM4, indexed by port number minus one, so port 2 is 0x2F8
// with IRQ 3.
constexpr std::array<PortDefaults, 4> kPorts = {{{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};
// The code is the serial chip's rate divisor, 115200 / speed: 9600 gives 12 and 38400 gives 3.
struct SpeedEntry {
    int32_t speed, code;
};
constexpr std::array<SpeedEntry, 5> kSpeeds = {{{9600, 12}, {19200, 6}, {38400, 3}, {57600, 2}, {115200, 1}}};
// The IRQs that ChangeNet_ComPortIRQ steps through, in this order; the file itself may give other
// values from 0 to 15.
constexpr std::array<int32_t, 5> kIrqChoices = {2, 3, 4, 5, 7};

// An int key of a section: where it lives and how it is held.
struct IntKey {
    const char* key;
    int32_t* field;
    // Both ends are allowed values.
    int32_t low, high;
};

// True means the key belongs to this table, whatever its value was, so a caller can go on to
// another table on false. A line without a value is converted from an empty string and still goes
// through the range check.
bool ReadIntKey(const IntKey* keys, size_t count, const CfgWords& w) {
    for (size_t i = 0; i < count; i++) {
        if (StrIEq(keys[i].key, w.w[1])) {
            *keys[i].field =
                GetNumWithCheckRanges(Cfg_ToInt(w.Or(2) ? w.w[2] : ""), keys[i].low, keys[i].high);
            return true;
        }
    }
    return false;
}

// ---- Global file

const IntKey kGlobalInts[] = {
    {"ComPortIRQ", &GlobalCfg.ComPortIRQ, 0, 15},
    {"ComPortUse16550A", &GlobalCfg.ComPortUse16550A, 0, 1},
    {"ComPortUseCTS", &GlobalCfg.ComPortUseCTS, 0, 1},
    {"ComPortUseDSR", &GlobalCfg.ComPortUseDSR, 0, 1},
    {"ComPortUseCD", &GlobalCfg.ComPortUseCD, 0, 1},
    {"ModemTouchTone", &GlobalCfg.ModemTouchTone, 0, 1},
};

struct StrKey {
    const char* key;
    char* field;
    // Limit handed to GetStrWithTrunc, so it has to fit the buffer behind field.
    int length;
};

const StrKey kGlobalStrs[] = {
    {"ModemClearStr", GlobalCfg.ModemClearStr, 31},
    {"ModemInitStr", GlobalCfg.ModemInitStr, 31},
    {"ModemHangupStr", GlobalCfg.ModemHangupStr, 15},
};

// Takes the text from the whole line rather than from the split words, because these values are
// written in quotes and may hold spaces.
bool ReadStrKey(const StrKey* keys, size_t count, const CfgWords& w, const char* line) {
    for (size_t i = 0; i < count; i++) {
        if (StrIEq(keys[i].key, w.w[1])) {
            GetStrWithTrunc(keys[i].field, line, keys[i].length);
            return true;
        }
    }
    return false;
}

// Lines of other sections, lines without a key and unknown keys are skipped without a report.
void GlobalLine(const CfgWords& w, const char* line) {
    if (w.n < 2 || !StrIEq(w.w[0], "net")) {
        return;
    }
    const char* value = w.Or(2) ? w.w[2] : "";
    if (StrIEq(w.w[1], "ComPortNum")) {
        GlobalCfg.ComPortNum = GetNumWithCheckRanges(Cfg_ToInt(value), 1, 4);
    } else if (StrIEq(w.w[1], "ComPortAddr")) {
        GlobalCfg.ComPortAddr = GetNumWithCheckRanges(Cfg_ToInt(value, 0), 1, 0xFFFF);
    } else if (StrIEq(w.w[1], "ComPortSpeed")) {
        // Snapped to a table speed, so the field never holds a rate without a divisor: 50000
        // becomes 57600.
        GlobalCfg.ComPortSpeed = kSpeeds[size_t(GetIndexOfNearestNet_ComPortSpeed(Cfg_ToInt(value)))].speed;
    } else if (!ReadIntKey(kGlobalInts, std::size(kGlobalInts), w)) {
        ReadStrKey(kGlobalStrs, std::size(kGlobalStrs), w, line);
    }
}

// ---- User file sections

const IntKey kControlsInts[] = {
    {"MouseSensitivityX", &UserCfg.MouseSensitivityX, 0, 11},
    {"MouseSensitivityY", &UserCfg.MouseSensitivityY, 0, 11},
    {"InvertMouse", &UserCfg.InvertMouse, 0, 1},
};
const IntKey kStateInts[] = {
    {"AlwaysRun", &UserCfg.AlwaysRun, 0, 1},
    {"AutoTarget", &UserCfg.AutoTarget, 0, 1},
};
const IntKey kNetInts[] = {
    {"PlayerColor", &UserCfg.PlayerColor, 0, 15}, {"ColorNames", &UserCfg.ColorNames, 0, 1},
    {"ShowNames", &UserCfg.ShowNames, 0, 1},      {"HumanMarker", &UserCfg.HumanMarker, 0, 3},
    {"SoulMarker", &UserCfg.SoulMarker, 0, 3},    {"BlackLand", &UserCfg.BlackLand, 0, 1},
};

void ControlsLine(const CfgWords& w, const char*) {
    if (StrIEq(w.w[1], "JoystickEnabled")) {
        int32_t v = Cfg_ToInt(w.Or(2) ? w.w[2] : "");
        // The joystick state is not kept in UserCfg. Negative numbers are held back because this
        // call also takes a request: WriteControls passes -2 to get the state.
        if (v >= 0) {
            Joystick_Slider_State(v);
        }
        return;
    }
    ReadIntKey(kControlsInts, std::size(kControlsInts), w);
}

// Words 2 to 5 are up to four key names, matching the four slots WriteActions goes through.
void ActionLine(const CfgWords& w, const char*) {
    CfgParseAction(w.w[1], w.Or(2), w.Or(3), w.Or(4), w.Or(5));
}

void StateLine(const CfgWords& w, const char*) {
    ReadIntKey(kStateInts, std::size(kStateInts), w);
}

void NetLine(const CfgWords& w, const char* line) {
    if (StrIEq(w.w[1], "HostName")) {
        GetStrWithTrunc(UserCfg.HostName, line, CFG_NAME_LEN);
        AllTrimName(UserCfg.HostName);
        return;
    }
    if (StrIEq(w.w[1], "PlayerName")) {
        GetStrWithTrunc(UserCfg.PlayerName, line, CFG_NAME_LEN);
        AllTrimName(UserCfg.PlayerName);
        return;
    }
    for (int i = 0; i < CFG_MESSAGES; i++) {
        char key[16];
        // Keys count from 1 and the array from 0: Message1 fills Message[0].
        std::snprintf(key, sizeof key, "Message%i", i + 1);
        if (StrIEq(w.w[1], key)) {
            GetStrWithTrunc(UserCfg.Message[i], line, CFG_MESSAGE_LEN);
            AllTrim(UserCfg.Message[i]);
            return;
        }
    }
    ReadIntKey(kNetInts, std::size(kNetInts), w);
}

void SoundLine(const CfgWords& w, const char*) {
    Sound_SetParam(w.w[1], w.Or(2) ? w.w[2] : "");
}

void GraphicsLine(const CfgWords& w, const char*) {
    const char* value = w.Or(2) ? w.w[2] : "";
    if (StrIEq(w.w[1], "VideoMode")) {
        int mode = V_FindModeByID(value);
        // The file names the mode by its ID while UserCfg holds an index; an ID that is not found
        // keeps the mode set before, normally the default.
        if (mode >= 0) {
            UserCfg.VideoMode = mode;
        }
        return;
    }
    Graphics_SetParam(w.w[1], value);
}

// The sections of a player's file: the handler of each gets the words and the whole line.
struct Section {
    const char* name;
    void (*Line)(const CfgWords& w, const char* line);
};
constexpr std::array<Section, 6> kUserSections = {{
    {.name = "controls", .Line = ControlsLine},
    {.name = "action", .Line = ActionLine},
    {.name = "state", .Line = StateLine},
    {.name = "net", .Line = NetLine},
    {.name = "sound", .Line = SoundLine},
    {.name = "graphics", .Line = GraphicsLine},
}};

void UserLine(const CfgWords& w, const char* line) {
    // The handlers read w.w[1] without checking, so a line must have a section and a key before it
    // reaches them.
    if (w.n < 2) {
        return;
    }
    for (const Section& s : kUserSections) {
        if (StrIEq(s.name, w.w[0])) {
            s.Line(w, line);
            return;
        }
    }
}

void WriteQuoted(const char* section, const char* key, const char* value) {
    WriteCfgFmt("%s %-20s \"%s\"", section, key, value);
}

} // namespace

// ---- Serial ports

int GetIndexOfNearestNet_ComPortSpeed(int32_t speed) {
    int best = 0;
    for (int i = 1; i < int(kSpeeds.size()); i++) {
        // The strict comparison leaves a tie with the earlier, slower entry: 14400 is 4800 away
        // from both 9600 and 19200 and gives 9600. The 64-bit difference cannot overflow, whatever
        // number the file held.
        if (std::llabs(int64_t(kSpeeds[size_t(i)].speed) - speed) <
            std::llabs(int64_t(kSpeeds[size_t(best)].speed) - speed)) {
            best = i;
        }
    }
    return best;
}

int GetCodeNet_ComPortSpeed(int32_t speed) {
    return kSpeeds[size_t(GetIndexOfNearestNet_ComPortSpeed(speed))].code;
}

// Steps to the neighbouring table speed and wraps at both ends: up from 115200 gives 9600, down
// from 9600 gives 115200. A dir of 0 counts as down.
int32_t ChangeNet_ComPortSpeed(int dir) {
    int n = int(kSpeeds.size());
    int i = GetIndexOfNearestNet_ComPortSpeed(GlobalCfg.ComPortSpeed);
    i = (i + (dir > 0 ? 1 : n - 1)) % n;
    GlobalCfg.ComPortSpeed = kSpeeds[size_t(i)].speed;
    return GlobalCfg.ComPortSpeed;
}

// Choosing another port also replaces the address and IRQ with that port's usual ones, so custom
// values are lost. Adding 3 modulo 4 is one step back: port 1 goes to index 3, which is port 4.
void ChangeNet_ComPortNum(int dir) {
    int port = GetNumWithCheckRanges(GlobalCfg.ComPortNum, 1, 4) - 1;
    port = (port + (dir > 0 ? 1 : 3)) % 4;
    GlobalCfg.ComPortNum = port + 1;
    GlobalCfg.ComPortAddr = kPorts[size_t(port)].addr;
    GlobalCfg.ComPortIRQ = kPorts[size_t(port)].irq;
}

// Starts from the choice nearest to the current IRQ, the lower one on a tie, then steps with
// wrap-around. IRQ 6 counts as 5, so up gives 7 and down gives 4.
void ChangeNet_ComPortIRQ(int dir) {
    int n = int(kIrqChoices.size());
    int i = 0;
    for (int k = 1; k < n; k++) {
        if (std::abs(kIrqChoices[size_t(k)] - GlobalCfg.ComPortIRQ) <
            std::abs(kIrqChoices[size_t(i)] - GlobalCfg.ComPortIRQ)) {
            i = k;
        }
    }
    i = (i + (dir > 0 ? 1 : n - 1)) % n;
    GlobalCfg.ComPortIRQ = kIrqChoices[size_t(i)];
}

// ---- Global file

void LoadDefaultGlobalConfig() {
    GlobalCfg = GlobalConfig{};
    GlobalCfg.ComPortNum = 1;
    // -1 marks address and IRQ as not given. The ranges used in reading exclude it, so it survives
    // only when the file lacks the key.
    GlobalCfg.ComPortAddr = -1;
    GlobalCfg.ComPortIRQ = -1;
    GlobalCfg.ComPortSpeed = 9600;
    GlobalCfg.ComPortUse16550A = 1;
    GlobalCfg.ComPortUseCTS = 1;
    GlobalCfg.ComPortUseDSR = 1;
    GlobalCfg.ComPortUseCD = 1;
    GlobalCfg.ModemTouchTone = 1;
    StrCopyN(GlobalCfg.ModemClearStr, "ATZ", sizeof GlobalCfg.ModemClearStr);
    StrCopyN(GlobalCfg.ModemHangupStr, "ATH", sizeof GlobalCfg.ModemHangupStr);
}

int ReadGlobalConfig(const char* name) {
    return Cfg_ReadLines(name, CFG_USER_WORDS, GlobalLine);
}

// Must run after reading, when the port number is final: a file with just ComPortNum 2 ends up
// with 0x2F8 and IRQ 3, while an address or IRQ from the file is kept.
void ActionsAfterLoadingGlobalConfig() {
    const PortDefaults& port = kPorts[size_t(GetNumWithCheckRanges(GlobalCfg.ComPortNum, 1, 4) - 1)];
    if (GlobalCfg.ComPortAddr < 0) {
        GlobalCfg.ComPortAddr = port.addr;
    }
    if (GlobalCfg.ComPortIRQ < 0) {
        GlobalCfg.ComPortIRQ = port.irq;
    }
}

int WriteGlobalConfig(const char* name) {
    if (!CreateFile(name)) {
        return 0;
    }
    const GlobalConfig& g = GlobalCfg;
    WriteCfgFmt("net %-20s %i", "ComPortNum", g.ComPortNum);
    // Needs ActionsAfterLoadingGlobalConfig to have run, or an unset address would be saved as
    // 0xFFFFFFFF.
    WriteCfgFmt("net %-20s 0x%X", "ComPortAddr", uint32_t(g.ComPortAddr));
    WriteCfgFmt("net %-20s %i", "ComPortIRQ", g.ComPortIRQ);
    WriteCfgFmt("net %-20s %i", "ComPortSpeed", g.ComPortSpeed);
    WriteCfgFmt("net %-20s %i", "ComPortUse16550A", g.ComPortUse16550A);
    WriteCfgFmt("net %-20s %i", "ComPortUseCTS", g.ComPortUseCTS);
    WriteCfgFmt("net %-20s %i", "ComPortUseDSR", g.ComPortUseDSR);
    WriteCfgFmt("net %-20s %i", "ComPortUseCD", g.ComPortUseCD);
    WriteCfgFmt("net %-20s %i", "ModemTouchTone", g.ModemTouchTone);
    WriteQuoted("net", "ModemClearStr", g.ModemClearStr);
    WriteQuoted("net", "ModemInitStr", g.ModemInitStr);
    WriteQuoted("net", "ModemHangupStr", g.ModemHangupStr);
    WriteCfgStr("");
    return CloseFile();
}

// ---- User file

void LoadDefaultConfig() {
    UserConfig& u = UserCfg;
    // Clears the names too; SynchronizeCfgWithCurrentState fills them in if no file supplies any.
    u = UserConfig{};
    u.PlayerColor = 0;
    u.ColorNames = 1;
    u.ShowNames = 1;
    u.HumanMarker = 1;
    u.SoulMarker = 0;
    u.BlackLand = 0;
    u.MouseSensitivityX = 5;
    u.MouseSensitivityY = 5;
    u.InvertMouse = 0;
    InitControlsAsDefault();
    u.AlwaysRun = 1;
    u.AutoTarget = 1;
    u.VideoMode = 1;
    Graphics_SetDefaultParams();
}

int ReadConfig(const char* name) {
    return Cfg_ReadLines(name, CFG_USER_WORDS, UserLine);
}

namespace {

void WriteControls() {
    const UserConfig& u = UserCfg;
    WriteCfgFmt("controls %-20s %6i", "MouseSensitivityX", u.MouseSensitivityX);
    WriteCfgFmt("controls %-20s %6i", "MouseSensitivityY", u.MouseSensitivityY);
    WriteCfgFmt("controls %-20s %6i", "InvertMouse", u.InvertMouse);
    int joystick = Joystick_Slider_State(-2);
    // State 2 is saved as 0, so it does not come back at the next load.
    WriteCfgFmt("controls %-20s %6i", "JoystickEnabled", joystick == 2 ? 0 : joystick);
    WriteCfgStr("");
}

// A slot without a key name leaves no gap in the line, so later keys move up: names in slots 0 and
// 2 are read back as the first and second key.
void WriteActions() {
    for (int a = 0; a < NUM_ACTIONS; a++) {
        char line[128];
        int len = std::snprintf(line, sizeof line, "action %-15s", CfgNameOfAction(a));
        for (int slot = 0; slot < 4; slot++) {
            const char* key = CfgGetKeyNameForAction(Controls_BindingCopy(), a, slot);
            // snprintf returns the length it wanted, which can exceed the buffer; without this
            // test the remaining size would wrap to a huge number. Names within their columns need
            // 22 + 4 * 9 = 58 characters.
            if (key != nullptr && len > 0 && len < int(sizeof line)) {
                len += std::snprintf(line + len, sizeof line - size_t(len), " %-8s", key);
            }
        }
        WriteCfgStr(line);
    }
    WriteCfgStr("");
}

void WriteNet() {
    const UserConfig& u = UserCfg;
    WriteQuoted("net", "HostName", u.HostName);
    WriteQuoted("net", "PlayerName", u.PlayerName);
    WriteCfgFmt("net %-20s %i", "PlayerColor", u.PlayerColor);
    WriteCfgFmt("net %-20s %i", "ColorNames", u.ColorNames);
    WriteCfgFmt("net %-20s %i", "ShowNames", u.ShowNames);
    WriteCfgFmt("net %-20s %i", "HumanMarker", u.HumanMarker);
    WriteCfgFmt("net %-20s %i", "SoulMarker", u.SoulMarker);
    WriteCfgFmt("net %-20s %i", "BlackLand", u.BlackLand);
    for (int i = 0; i < CFG_MESSAGES; i++) {
        char key[16];
        std::snprintf(key, sizeof key, "Message%i", i + 1);
        WriteQuoted("net", key, u.Message[i]);
    }
    WriteCfgStr("");
}

void WriteSoundAndGraphics() {
    const char *key, *value;
    Sound_GetParamStart();
    // The sound module supplies its own keys, so a new sound setting needs no change here; the
    // Start call must come before the loop.
    while (Sound_GetNextParam(&key, &value)) {
        WriteCfgFmt("sound %-20s %s", key, value);
    }
    WriteCfgStr("");
    WriteCfgFmt("graphics %-20s %s", "VideoMode", V_GetVideoModeID(UserCfg.VideoMode));
    Graphics_GetParamStart();
    while (Graphics_GetNextParam(&key, &value)) {
        WriteCfgFmt("graphics %-20s %s", key, value);
    }
    WriteCfgStr("");
}

} // namespace

// Returns 0 when the file cannot be created, otherwise the result of CloseFile. Sections are found
// by name on reading, so their order here is free.
int WriteConfig(const char* name) {
    if (!CreateFile(name)) {
        return 0;
    }
    WriteControls();
    WriteActions();
    WriteCfgFmt("state %-16s %6i", "AlwaysRun", UserCfg.AlwaysRun);
    WriteCfgFmt("state %-16s %6i", "AutoTarget", UserCfg.AutoTarget);
    WriteCfgStr("");
    WriteNet();
    WriteSoundAndGraphics();
    return CloseFile();
}

// Run it after UserCfg has been loaded, as it carries the settings over to the running game.
void SynchronizeCfgWithCurrentState() {
    UserConfig& u = UserCfg;
    if (u.HostName[0] == 0) {
        StrCopyN(u.HostName, "No Name", sizeof u.HostName);
    }
    if (u.PlayerName[0] == 0) {
        StrCopyN(u.PlayerName, "No Name", sizeof u.PlayerName);
    }
    if (u.MouseSensitivityX != GetMouseXSensitivity()) {
        // The call takes a step, not a value: with 8 wanted and 5 in force it gets 3. Its result
        // is stored back, so UserCfg shows the sensitivity really in force.
        u.MouseSensitivityX = ChangeMouseXSensitivity(u.MouseSensitivityX - GetMouseXSensitivity());
    }
    if (u.MouseSensitivityY != GetMouseYSensitivity()) {
        u.MouseSensitivityY = ChangeMouseYSensitivity(u.MouseSensitivityY - GetMouseYSensitivity());
    }
    ActivizeControlsAfterReadCfg();
    if (u.VideoMode != GetCurrentVideoMode()) {
        u.VideoMode = SetVideoMode(u.VideoMode);
    }
    // Comes after the mode switch, since it works with the graphics state that the new mode
    // leaves.
    Graphics_SyncCfgWithCurrentAfterVMode();
}

void InitWithDefaultConfiguration() {
    NoCurrentUser();
    ResetSngListPosition();
    if (!SetKeyboardHandler()) {
        ERROR("Keyboard error");
    }
    SetMouseHandler();
    // These three calls depend on their order: defaults, then the file over them, then the port
    // values still marked -1.
    LoadDefaultGlobalConfig();
    ReadGlobalConfig("kuv.cfg");
    ActionsAfterLoadingGlobalConfig();
    V_Init();
    ReadDataFromFile("Soul.pip", SoulImage.data(), 8, uint32_t(SoulImage.size()));
    LoadRedbookCDTracksAssignments();
    Help_Load();
    Credits_Load();
    LoadAndPrepareSngMissions();
    LoadAndPrepareNetMissions();
    LoadAndPrepareBattleMissions();
    LoadUsersList();
    // No player's file is read during start-up; the game comes up with the default player
    // settings.
    LoadDefaultConfig();
    ActivizeControlsAfterReadCfg();
    // The mode InitScr returns replaces the requested one, so UserCfg follows its answer.
    UserCfg.VideoMode = InitScr(UserCfg.VideoMode);
    InitCam();
}
