// The settings files' shared sections: the tables of their keys and the routines that read and
// write them for every build.
#include "base/cfgcommon.h"

#include "common/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds the machine's and the player's settings in two shared records, fills them from the words
// of settings lines and writes them back as section, key and value. Key tables pair each listed
// key with a cell of these records, so one search can clamp and store a value. The global file
// needs its order: Cfg_GlobalDefaults, then Cfg_GlobalNetLine for its lines, then
// Cfg_GlobalPortDefaults. For a player's file, Cfg_UserLine picks a handler by section, and
// callbacks supply what differs between builds. The write routines queue lines for the save begun
// by CreateFile; CloseFile merges them into the old file.
GlobalConfig GlobalCfg;
UserConfig UserCfg;

namespace {

// Indexed by port number less one. COM1 and COM3 share IRQ 4, COM2 and COM4 share IRQ 3.
constexpr std::array<CfgComPort, 4> kPorts = {{{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};
constexpr std::array<int32_t, 5> kIrqChoices = {2, 3, 4, 5, 7};
// A view, not a copy: the table given to Cfg_GlobalDefaults must outlive it. Until that call the
// Windows speeds apply.
std::span<const CfgComSpeed> g_speeds = CFG_COM_SPEEDS;

struct StrKey {
    const char* key;
    char* field;
    int length;
};

// ComPortIRQ must stay first. Cfg_WriteGlobalNet writes it by hand ahead of the speed and skips
// row 0 here, so another key put first would not be saved.
const CfgIntKey kGlobalInts[] = {
    {"ComPortIRQ", &GlobalCfg.ComPortIRQ, 0, 15},
    {"ComPortUse16550A", &GlobalCfg.ComPortUse16550A, 0, 1},
    {"ComPortUseCTS", &GlobalCfg.ComPortUseCTS, 0, 1},
    {"ComPortUseDSR", &GlobalCfg.ComPortUseDSR, 0, 1},
    {"ComPortUseCD", &GlobalCfg.ComPortUseCD, 0, 1},
    {"ModemTouchTone", &GlobalCfg.ModemTouchTone, 0, 1},
};
// Each length is one less than its array, because GetStrWithTrunc puts the closing zero at
// field[length] when the text is that long.
const StrKey kGlobalStrs[] = {
    {"ModemClearStr", GlobalCfg.ModemClearStr, 31},
    {"ModemInitStr", GlobalCfg.ModemInitStr, 31},
    {"ModemHangupStr", GlobalCfg.ModemHangupStr, 15},
};

const CfgIntKey kControlsInts[] = {
    {"MouseSensitivityX", &UserCfg.MouseSensitivityX, 0, 11},
    {"MouseSensitivityY", &UserCfg.MouseSensitivityY, 0, 11},
    {"InvertMouse", &UserCfg.InvertMouse, 0, 1},
};
const CfgIntKey kStateInts[] = {
    {"AlwaysRun", &UserCfg.AlwaysRun, 0, 1},
    {"AutoTarget", &UserCfg.AutoTarget, 0, 1},
};
const CfgIntKey kNetInts[] = {
    {"PlayerColor", &UserCfg.PlayerColor, 0, 15}, {"ColorNames", &UserCfg.ColorNames, 0, 1},
    {"ShowNames", &UserCfg.ShowNames, 0, 1},      {"HumanMarker", &UserCfg.HumanMarker, 0, 3},
    {"SoulMarker", &UserCfg.SoulMarker, 0, 3},    {"BlackLand", &UserCfg.BlackLand, 0, 1},
};

// The order must follow CfgUserSection: Cfg_UserLine uses the index found here to pick the
// handler.
constexpr std::array<const char*, CFG_USER_SECTIONS> kUserSections = {"controls", "action", "state",
                                                                      "net",      "sound",  "graphics"};

bool ReadStrKey(const CfgWords& w, const char* line, bool trim) {
    for (const StrKey& k : kGlobalStrs) {
        if (Cfg_SameName(k.key, w.w[1])) {
            GetStrWithTrunc(k.field, line, k.length);
            if (trim) {
                AllTrim(k.field);
            }
            return true;
        }
    }
    return false;
}

// Keys count from 1, so message 0 is "Message1" and the last of the nine is "Message9".
void MessageKey(char (&key)[16], int i) {
    std::snprintf(key, sizeof key, "Message%i", i + 1);
}

// A line without an ID matches neither build kind, so a save treats it as its own old line and
// replaces it.
bool VideoModeLine(const CfgWords& w) {
    return Cfg_SameName(w.At(0), "graphics") && Cfg_SameName(w.At(1), "VideoMode") && w.n > 2;
}

bool WindowBuildsVideoMode(const CfgWords& w) {
    return VideoModeLine(w) && Cfg_WindowModeId(w.w[2]);
}

// Any ID not of the form digits, x, digits counts as a DOS one, a misspelt ID included.
bool DosBuildsVideoMode(const CfgWords& w) {
    return VideoModeLine(w) && !Cfg_WindowModeId(w.w[2]);
}

// The keys both kinds write whose value a program adjusts to itself when it takes it: a machine
// without a joystick has it off; the DOS builds play at the rate, sample size and channels their
// card gives, which the Windows builds take as they are; the DOS builds' CD volume -1 (the drive's
// own) is none the Windows builds can take.
struct KeyName {
    const char* section;
    const char* key;
};
constexpr std::array<KeyName, 5> kAdjustedKeys = {{
    {"controls", "JoystickEnabled"},
    {"sound", "SamplingRate"},
    {"sound", "BitsPerSample"},
    {"sound", "UseStereo"},
    {"sound", "VolumeCD"},
}};

// Looks at section and key alone. Whether the value is still the one taken is decided in the
// merge, which compares the whole written line with those noted earlier.
bool AdjustedKey(const CfgWords& w) {
    return std::any_of(kAdjustedKeys.begin(), kAdjustedKeys.end(), [&](const KeyName& k) {
        return Cfg_SameName(w.At(0), k.section) && Cfg_SameName(w.At(1), k.key);
    });
}

// An empty run is refused, so "x480" and "640x" are not window sizes.
bool Digits(const char* text, size_t n) {
    return n > 0 && std::all_of(text, text + n, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// The line must have a second word, since w.w[1] is read unchecked. Out-of-range values are
// clamped, not refused: "PlayerColor 99" stores 15. Text that is no number converts to 0 before
// the clamp.
bool Cfg_ReadIntKey(std::span<const CfgIntKey> keys, const CfgWords& w) {
    for (const CfgIntKey& k : keys) {
        if (Cfg_SameName(k.key, w.w[1])) {
            *k.field = GetNumWithCheckRanges(Cfg_ToInt(w.At(2)), k.low, k.high);
            return true;
        }
    }
    return false;
}

// ---- Serial ports

CfgComPort Cfg_ComPort(int32_t port) {
    return kPorts[size_t(GetNumWithCheckRanges(port, 1, 4) - 1)];
}

// The table must not be empty, as callers index it with the result. Differences are taken in 64
// bits so that extreme values cannot overflow. A tie keeps the earlier entry: 14400 is 4800 from
// both 9600 and 19200, and gives 9600.
int Cfg_NearestComSpeed(std::span<const CfgComSpeed> speeds, int32_t speed) {
    int best = 0;
    for (int i = 1; i < int(speeds.size()); i++) {
        if (std::llabs(int64_t(speeds[size_t(i)].speed) - speed) <
            std::llabs(int64_t(speeds[size_t(best)].speed) - speed)) {
            best = i;
        }
    }
    return best;
}

int GetIndexOfNearestNet_ComPortSpeed(int32_t speed) {
    return Cfg_NearestComSpeed(g_speeds, speed);
}

int GetCodeNet_ComPortSpeed(int32_t speed) {
    return g_speeds[size_t(Cfg_NearestComSpeed(g_speeds, speed))].code;
}

int32_t ChangeNet_ComPortSpeed(int dir) {
    const int n = int(g_speeds.size());
    int i = Cfg_NearestComSpeed(g_speeds, GlobalCfg.ComPortSpeed);
    // Adding n - 1 steps back without a negative remainder: from index 0 of 5, (0 + 4) % 5 is 4,
    // so 9600 goes back to 115200. A dir of 0 also steps back.
    i = (i + (dir > 0 ? 1 : n - 1)) % n;
    GlobalCfg.ComPortSpeed = g_speeds[size_t(i)].speed;
    return GlobalCfg.ComPortSpeed;
}

// An IRQ outside the choices is first moved to the nearest, the lower one on a tie. So 6 counts as
// 5 and steps up to 7 or down to 4; 7 steps up round to 2.
int32_t Cfg_StepIrq(int32_t irq, int dir) {
    const int n = int(kIrqChoices.size());
    int i = 0;
    for (int k = 1; k < n; k++) {
        if (std::abs(kIrqChoices[size_t(k)] - irq) < std::abs(kIrqChoices[size_t(i)] - irq)) {
            i = k;
        }
    }
    i = (i + (dir > 0 ? 1 : n - 1)) % n;
    return kIrqChoices[size_t(i)];
}

void ChangeNet_ComPortNum(int dir) {
    int port = GetNumWithCheckRanges(GlobalCfg.ComPortNum, 1, 4) - 1;
    port = (port + (dir > 0 ? 1 : 3)) % 4;
    GlobalCfg.ComPortNum = port + 1;
    // The address and IRQ change with the port, so values set by hand for the old port are lost.
    GlobalCfg.ComPortAddr = kPorts[size_t(port)].addr;
    GlobalCfg.ComPortIRQ = kPorts[size_t(port)].irq;
}

void ChangeNet_ComPortIRQ(int dir) {
    GlobalCfg.ComPortIRQ = Cfg_StepIrq(GlobalCfg.ComPortIRQ, dir);
}

// ---- The global file's net section

void Cfg_GlobalDefaults(std::span<const CfgComSpeed> speeds) {
    g_speeds = speeds;
    GlobalCfg = GlobalConfig{};
    GlobalCfg.ComPortNum = 1;
    // -1 marks a value the file has not given. The reader's clamps start at 1 for the address and
    // 0 for the IRQ, so no line can produce the mark itself.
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

void Cfg_GlobalNetLine(std::span<const CfgComSpeed> speeds, const CfgWords& w, const char* line, bool trim) {
    const char* value = w.At(2);
    if (Cfg_SameName(w.w[1], "ComPortNum")) {
        GlobalCfg.ComPortNum = GetNumWithCheckRanges(Cfg_ToInt(value), 1, 4);
    } else if (Cfg_SameName(w.w[1], "ComPortAddr")) {
        // Base 0 accepts the "0x3F8" form that Cfg_WriteGlobalNet writes, as well as decimal.
        GlobalCfg.ComPortAddr = GetNumWithCheckRanges(Cfg_ToInt(value, 0), 1, 0xFFFF);
    } else if (Cfg_SameName(w.w[1], "ComPortSpeed")) {
        // The value snaps to the build's table: 38400 read with the DOS speeds becomes 34800,
        // which is 3600 away.
        GlobalCfg.ComPortSpeed = speeds[size_t(Cfg_NearestComSpeed(speeds, Cfg_ToInt(value)))].speed;
    } else if (!Cfg_ReadIntKey(kGlobalInts, w)) {
        ReadStrKey(w, line, trim);
    }
}

// Must run after the file's lines, when the port number is final. Address and IRQ are filled
// separately: COM2 with just an address given keeps it and takes IRQ 3.
void Cfg_GlobalPortDefaults() {
    const CfgComPort port = Cfg_ComPort(GlobalCfg.ComPortNum);
    if (GlobalCfg.ComPortAddr < 0) {
        GlobalCfg.ComPortAddr = port.addr;
    }
    if (GlobalCfg.ComPortIRQ < 0) {
        GlobalCfg.ComPortIRQ = port.irq;
    }
}

void Cfg_WriteGlobalNet() {
    const GlobalConfig& g = GlobalCfg;
    WriteCfgFmt("net %-20s %i", "ComPortNum", g.ComPortNum);
    // Cfg_GlobalPortDefaults must have run by now, or the -1 mark would be written as 0xFFFFFFFF
    // and read back as 0xFFFF.
    WriteCfgFmt("net %-20s 0x%X", "ComPortAddr", uint32_t(g.ComPortAddr));
    WriteCfgFmt("net %-20s %i", "ComPortIRQ", g.ComPortIRQ);
    WriteCfgFmt("net %-20s %i", "ComPortSpeed", g.ComPortSpeed);
    // the int keys after the IRQ, in their order
    for (const CfgIntKey& k : std::span(kGlobalInts).subspan(1)) {
        WriteCfgFmt("net %-20s %i", k.key, *k.field);
    }
    for (const StrKey& k : kGlobalStrs) {
        Cfg_WriteQuoted("net", k.key, k.field);
    }
    WriteCfgStr("");
}

// ---- The player's file

void Cfg_UserDefaults() {
    UserConfig& u = UserCfg;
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
    u.AlwaysRun = 1;
    u.AutoTarget = 1;
    u.VideoMode = 1;
}

// Splits at the first x of either case and wants digits alone on both sides. "640x480" passes;
// "VGA_320x200" fails on its left part, "640x480x16" on its right, and "3DSET" has no x.
bool Cfg_WindowModeId(const char* id) {
    const char* x = std::strpbrk(id, "xX");
    if (x == nullptr) {
        return false;
    }
    return Digits(id, size_t(x - id)) && Digits(x + 1, std::strlen(x + 1));
}

int Cfg_CreateUserFile(const char* name, CfgModeIds own) {
    // The predicate names the lines to leave alone, hence the crossed choice: a program with
    // window modes protects the DOS lines, and the reverse.
    return CreateFile(name, own == CFG_WINDOW_MODE_IDS ? DosBuildsVideoMode : WindowBuildsVideoMode,
                      AdjustedKey);
}

int Cfg_ReadUserFile(const char* name, void (*handler)(const CfgWords& w, const char* line)) {
    // Lines noted at an earlier reading may no longer match the file; kept, they could make the
    // next save hold back a changed value.
    Cfg_ForgetTaken(name);
    return Cfg_ReadLines(name, CFG_USER_WORDS, handler);
}

bool Cfg_UserLine(const std::array<CfgLineHandler, CFG_USER_SECTIONS>& handlers, const CfgWords& w,
                  const char* line) {
    // The handlers read word 1 without checking, so shorter lines must stop here.
    if (w.n < 2) {
        return true;
    }
    for (size_t s = 0; s < kUserSections.size(); s++) {
        if (Cfg_SameName(kUserSections[s], w.w[0])) {
            handlers[s](w, line);
            return true;
        }
    }
    return false;
}

bool Cfg_ControlsLine(const CfgWords& w, int (*joystick)(int code)) {
    if (Cfg_SameName(w.w[1], "JoystickEnabled")) {
        const int32_t v = Cfg_ToInt(w.At(2));
        // A negative value leaves the joystick switch as it was, but the key still counts as
        // handled.
        if (v >= 0) {
            joystick(v);
        }
        return true;
    }
    return Cfg_ReadIntKey(kControlsInts, w);
}

void Cfg_StateLine(const CfgWords& w, const char*) {
    Cfg_ReadIntKey(kStateInts, w);
}

void Cfg_NetLine(const CfgWords& w, const char* line, std::span<const CfgIntKey> more) {
    for (char* name : {UserCfg.HostName, UserCfg.PlayerName}) {
        if (Cfg_SameName(w.w[1], name == UserCfg.HostName ? "HostName" : "PlayerName")) {
            // The name is emptied first, so a line without two quotes leaves it empty for
            // Cfg_NameDefaults to fill.
            GetStrWithTrunc(name, line, CFG_NAME_LEN);
            AllTrimName(name);
            return;
        }
    }
    for (int i = 0; i < CFG_MESSAGES; i++) {
        char key[16];
        MessageKey(key, i);
        if (Cfg_SameName(w.w[1], key)) {
            GetStrWithTrunc(UserCfg.Message[i], line, CFG_MESSAGE_LEN);
            // Unlike names, messages keep inner quotes: the text runs from the line's first quote
            // to its last, so a message holding quotes reads back whole.
            AllTrim(UserCfg.Message[i]);
            return;
        }
    }
    // The build's own keys are tried last, so they cannot take over a shared key.
    if (!Cfg_ReadIntKey(kNetInts, w)) {
        Cfg_ReadIntKey(more, w);
    }
}

void Cfg_GraphicsLine(const CfgWords& w, int (*findMode)(const char* id),
                      int (*setParam)(const char* key, const char* value)) {
    if (Cfg_SameName(w.w[1], "VideoMode")) {
        const int mode = findMode(w.At(2));
        // An ID this build does not know leaves the current mode in place.
        if (mode >= 0) {
            UserCfg.VideoMode = mode;
        }
        return;
    }
    setParam(w.w[1], w.At(2));
}

void Cfg_WriteQuoted(const char* section, const char* key, const char* value) {
    WriteCfgFmt("%s %-20s \"%s\"", section, key, value);
}

void Cfg_WriteControls(int joystick) {
    const UserConfig& u = UserCfg;
    WriteCfgFmt("controls %-20s %6i", "MouseSensitivityX", u.MouseSensitivityX);
    WriteCfgFmt("controls %-20s %6i", "MouseSensitivityY", u.MouseSensitivityY);
    WriteCfgFmt("controls %-20s %6i", "InvertMouse", u.InvertMouse);
    WriteCfgFmt("controls %-20s %6i", "JoystickEnabled", joystick == 2 ? 0 : joystick);
}

void Cfg_WriteActions(int count, const char* (*name)(int action),
                      const char* (*keyName)(int action, int slot)) {
    for (int a = 0; a < count; a++) {
        const char* actionName = name(a);
        if (actionName == nullptr) {
            continue;
        }
        char line[128];
        int len = std::snprintf(line, sizeof line, "action %-15s", actionName);
        for (int slot = 0; slot < 4; slot++) {
            const char* key = keyName(a, slot);
            // snprintf returns the length it wanted, which may exceed the buffer. Once len reaches
            // 128 no more keys are added, which also keeps the remaining size from wrapping. Empty
            // slots leave no gap: keys in slots 0 and 2 are written side by side.
            if (key != nullptr && len > 0 && len < int(sizeof line)) {
                len += std::snprintf(line + len, sizeof line - size_t(len), " %-8s", key);
            }
        }
        WriteCfgStr(line);
    }
    WriteCfgStr("");
}

void Cfg_WriteState() {
    WriteCfgFmt("state %-16s %6i", "AlwaysRun", UserCfg.AlwaysRun);
    WriteCfgFmt("state %-16s %6i", "AutoTarget", UserCfg.AutoTarget);
    WriteCfgStr("");
}

void Cfg_WriteNet(void (*more)()) {
    const UserConfig& u = UserCfg;
    Cfg_WriteQuoted("net", "HostName", u.HostName);
    Cfg_WriteQuoted("net", "PlayerName", u.PlayerName);
    for (const CfgIntKey& k : kNetInts) {
        WriteCfgFmt("net %-20s %i", k.key, *k.field);
    }
    if (more != nullptr) {
        more();
    }
    for (int i = 0; i < CFG_MESSAGES; i++) {
        char key[16];
        MessageKey(key, i);
        Cfg_WriteQuoted("net", key, u.Message[i]);
    }
    WriteCfgStr("");
}

void Cfg_WriteGraphics(const char* videoModeId, void (*start)(),
                       int (*next)(const char** key, const char** value)) {
    WriteCfgFmt("graphics %-20s %s", "VideoMode", videoModeId != nullptr ? videoModeId : "");
    const char *key = nullptr, *value = nullptr;
    // start must come before the first next, which then fills key and value until it returns 0.
    start();
    while (next(&key, &value)) {
        WriteCfgFmt("graphics %-20s %s", key, value);
    }
    WriteCfgStr("");
}

// Call it after the file is read, since a name line of blanks or without quotes empties the field
// again.
void Cfg_NameDefaults() {
    for (char* name : {UserCfg.HostName, UserCfg.PlayerName}) {
        if (name[0] == 0) {
            StrCopyN(name, "No Name", CFG_NAME_LEN + 1);
        }
    }
}
