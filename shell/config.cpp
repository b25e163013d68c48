// The settings files kuv.cfg and user%i.cfg: line I/O, the sections and keys, defaults,
// clamping, the serial-port tables and the start-up of all settings.
#include "shell/config.h"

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
#include "shell/netmaps.h"
#include "shell/sndsettings.h"
#include "shell/users.h"
#include "world/camera.h"

#include <array>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

GlobalConfig GlobalCfg;
UserConfig UserCfg;

namespace {

// ---- Line I/O state: one handle and an 80-byte read buffer.
int g_fd = -1;
bool g_writing = false;
bool g_writeFailed = false;
std::string g_target, g_temp;
std::array<uint8_t, 80> g_readBuf;
int g_readLeft = 0, g_readNext = 0;

constexpr int kWords = 6;
constexpr int kWordLen = 20;

struct PortDefaults {
    int32_t addr, irq;
};
constexpr std::array<PortDefaults, 4> kPorts = {{{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};
struct SpeedEntry {
    int32_t speed, code;
};
constexpr std::array<SpeedEntry, 5> kSpeeds = {{{9600, 12}, {19200, 6}, {38400, 3}, {57600, 2}, {115200, 1}}};
constexpr std::array<int32_t, 5> kIrqChoices = {2, 3, 4, 5, 7};

// A line cut into words of at most 20 characters (longer words lose their tail).
struct Words {
    char w[kWords][kWordLen + 1] = {};
    int n = 0;
    const char* Or(int i) const { return i < n ? w[i] : nullptr; }
};

Words SplitWords(const char* line) {
    Words words;
    const char* p = line;
    while (words.n < kWords) {
        while (*p == ' ') {
            p++;
        }
        if (*p == 0) {
            break;
        }
        int len = 0;
        while (*p != 0 && *p != ' ') {
            if (len < kWordLen) {
                words.w[words.n][len++] = *p;
            }
            p++;
        }
        words.w[words.n][len] = 0;
        words.n++;
    }
    return words;
}

// A whole number: leading blanks, optional sign, decimal (or 0x hex and 0 octal with
// base 0); stops at the first other byte; held inside 32 bits.
int32_t ToInt(const char* text, int base = 10) {
    errno = 0;
    long long v = std::strtoll(text, nullptr, base);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return int32_t(v);
}

// An int key of a section: where it lives and how it is held.
struct IntKey {
    const char* key;
    int32_t* field;
    int32_t low, high;
};

bool ReadIntKey(const IntKey* keys, size_t count, const Words& w) {
    for (size_t i = 0; i < count; i++) {
        if (StrIEq(keys[i].key, w.w[1])) {
            *keys[i].field = GetNumWithCheckRanges(ToInt(w.Or(2) ? w.w[2] : ""), keys[i].low, keys[i].high);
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
    int length;
};

const StrKey kGlobalStrs[] = {
    {"ModemClearStr", GlobalCfg.ModemClearStr, 31},
    {"ModemInitStr", GlobalCfg.ModemInitStr, 31},
    {"ModemHangupStr", GlobalCfg.ModemHangupStr, 15},
};

bool ReadStrKey(const StrKey* keys, size_t count, const Words& w, const char* line) {
    for (size_t i = 0; i < count; i++) {
        if (StrIEq(keys[i].key, w.w[1])) {
            GetStrWithTrunc(keys[i].field, line, keys[i].length);
            return true;
        }
    }
    return false;
}

void GlobalLine(const Words& w, const char* line) {
    if (w.n < 2 || !StrIEq(w.w[0], "net")) {
        return;
    }
    const char* value = w.Or(2) ? w.w[2] : "";
    if (StrIEq(w.w[1], "ComPortNum")) {
        GlobalCfg.ComPortNum = GetNumWithCheckRanges(ToInt(value), 1, 4);
    } else if (StrIEq(w.w[1], "ComPortAddr")) {
        GlobalCfg.ComPortAddr = GetNumWithCheckRanges(ToInt(value, 0), 1, 0xFFFF);
    } else if (StrIEq(w.w[1], "ComPortSpeed")) {
        GlobalCfg.ComPortSpeed = kSpeeds[size_t(GetIndexOfNearestNet_ComPortSpeed(ToInt(value)))].speed;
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

void ControlsLine(const Words& w, const char*) {
    if (StrIEq(w.w[1], "JoystickEnabled")) {
        int32_t v = ToInt(w.Or(2) ? w.w[2] : "");
        if (v >= 0) {
            Joystick_Slider_State(v);
        }
        return;
    }
    ReadIntKey(kControlsInts, std::size(kControlsInts), w);
}

void ActionLine(const Words& w, const char*) {
    CfgParseAction(w.w[1], w.Or(2), w.Or(3), w.Or(4), w.Or(5));
}

void StateLine(const Words& w, const char*) {
    ReadIntKey(kStateInts, std::size(kStateInts), w);
}

void NetLine(const Words& w, const char* line) {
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
        std::snprintf(key, sizeof key, "Message%i", i + 1);
        if (StrIEq(w.w[1], key)) {
            GetStrWithTrunc(UserCfg.Message[i], line, CFG_MESSAGE_LEN);
            AllTrim(UserCfg.Message[i]);
            return;
        }
    }
    ReadIntKey(kNetInts, std::size(kNetInts), w);
}

void SoundLine(const Words& w, const char*) {
    Sound_SetParam(w.w[1], w.Or(2) ? w.w[2] : "");
}

void GraphicsLine(const Words& w, const char*) {
    const char* value = w.Or(2) ? w.w[2] : "";
    if (StrIEq(w.w[1], "VideoMode")) {
        int mode = V_FindModeByID(value);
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
    void (*Line)(const Words& w, const char* line);
};
constexpr std::array<Section, 6> kUserSections = {{
    {.name = "controls", .Line = ControlsLine},
    {.name = "action", .Line = ActionLine},
    {.name = "state", .Line = StateLine},
    {.name = "net", .Line = NetLine},
    {.name = "sound", .Line = SoundLine},
    {.name = "graphics", .Line = GraphicsLine},
}};

void UserLine(const Words& w, const char* line) {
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

// Reads every line of an open file through handler; a read error ends the reading.
int ReadLines(const char* name, void (*handler)(const Words& w, const char* line)) {
    if (!OpenFile(name)) {
        return 0;
    }
    char line[CFG_LINE_MAX + 1];
    for (;;) {
        int r = ReadStr(line, CFG_LINE_MAX);
        if (r < 0) {
            break;
        }
        handler(SplitWords(line), line);
        if (r == 0) {
            break;
        }
    }
    CloseFile();
    return 1;
}

void Writef(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Writef(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    WriteCfgStr(text);
}

void WriteQuoted(const char* section, const char* key, const char* value) {
    Writef("%s %-20s \"%s\"", section, key, value);
}

} // namespace

// ---- Line I/O

int OpenFile(const char* name) {
    CloseFile();
    g_fd = Sys_Open(name, SYS_O_RDONLY | SYS_O_BINARY);
    g_readLeft = g_readNext = 0;
    return g_fd >= 0 ? 1 : 0;
}

int CreateFile(const char* name) {
    CloseFile();
    g_target = Sys_ResolvePath(name);
    g_temp = g_target + ".tmp";
    g_fd = Sys_Create(g_temp.c_str());
    if (g_fd < 0) {
        return 0;
    }
    g_writing = true;
    g_writeFailed = false;
    return 1;
}

int WriteCfgStr(const char* text) {
    if (!g_writing) {
        return 0;
    }
    uint32_t n = uint32_t(std::strlen(text));
    if (Sys_Write(g_fd, text, n) != int32_t(n) || Sys_Write(g_fd, "\r\n", 2) != 2) {
        g_writeFailed = true;
        return 0;
    }
    return 1;
}

int CloseFile() {
    if (g_fd < 0) {
        return 1;
    }
    int fd = g_fd;
    g_fd = -1;
    if (!g_writing) {
        Sys_Close(fd);
        return 1;
    }
    g_writing = false;
    bool ok = !g_writeFailed && Sys_Sync(fd) == 0;
    ok = Sys_Close(fd) == 0 && ok;
    ok = ok && Sys_Rename(g_temp.c_str(), g_target.c_str()) == 0;
    if (!ok) {
        Sys_Remove(g_temp.c_str());
    }
    return ok ? 1 : 0;
}

int ReadStr(char* line, int maxLength) {
    int n = 0;
    line[0] = 0;
    for (;;) {
        if (g_readLeft == 0) {
            int32_t got = g_fd < 0 ? -1 : Sys_Read(g_fd, g_readBuf.data(), uint32_t(g_readBuf.size()));
            if (got < 0) {
                return -1;
            }
            if (got == 0) {
                return 0;
            }
            g_readLeft = got;
            g_readNext = 0;
        }
        uint8_t c = g_readBuf[size_t(g_readNext++)];
        g_readLeft--;
        if (c == 26) {
            g_readLeft = 0;
            Sys_Seek(g_fd, 0, 2);
            return 0;
        }
        if (c == 10) {
            return 1;
        }
        if (c == 13) {
            continue;
        }
        if (c == 9) {
            c = ' ';
        }
        if (n < maxLength) {
            line[n++] = char(c);
            line[n] = 0;
        }
    }
}

// ---- String helpers

void AllTrim(char* text) {
    size_t start = 0;
    while (text[start] != 0 && uint8_t(text[start]) <= 32) {
        start++;
    }
    size_t end = std::strlen(text + start) + start;
    while (end > start && uint8_t(text[end - 1]) <= 32) {
        end--;
    }
    std::memmove(text, text + start, end - start);
    text[end - start] = 0;
}

void AllTrimName(char* text) {
    AllTrim(text);
    char* out = text;
    for (const char* p = text; *p; p++) {
        if (uint8_t(*p) >= 32 && *p != '"') {
            *out++ = *p;
        }
    }
    *out = 0;
}

void AllTrimNameSafe(char* field, int length) {
    field[length] = 0;
    AllTrimName(field);
}

void GetStrWithTrunc(char* destination, const char* line, int length) {
    destination[0] = 0;
    const char* first = std::strchr(line, '"');
    const char* last = std::strrchr(line, '"');
    if (first == nullptr || first == last) {
        return;
    }
    size_t n = std::min(size_t(last - first - 1), size_t(length));
    std::memcpy(destination, first + 1, n);
    destination[n] = 0;
}

int32_t GetNumWithCheckRanges(int32_t value, int32_t low, int32_t high) {
    if (value < low) {
        value = low;
    }
    if (value > high) {
        value = high;
    }
    return value;
}

// ---- Serial ports

int GetIndexOfNearestNet_ComPortSpeed(int32_t speed) {
    int best = 0;
    for (int i = 1; i < int(kSpeeds.size()); i++) {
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

int32_t ChangeNet_ComPortSpeed(int dir) {
    int n = int(kSpeeds.size());
    int i = GetIndexOfNearestNet_ComPortSpeed(GlobalCfg.ComPortSpeed);
    i = (i + (dir > 0 ? 1 : n - 1)) % n;
    GlobalCfg.ComPortSpeed = kSpeeds[size_t(i)].speed;
    return GlobalCfg.ComPortSpeed;
}

void ChangeNet_ComPortNum(int dir) {
    int port = GetNumWithCheckRanges(GlobalCfg.ComPortNum, 1, 4) - 1;
    port = (port + (dir > 0 ? 1 : 3)) % 4;
    GlobalCfg.ComPortNum = port + 1;
    GlobalCfg.ComPortAddr = kPorts[size_t(port)].addr;
    GlobalCfg.ComPortIRQ = kPorts[size_t(port)].irq;
}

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
    return ReadLines(name, GlobalLine);
}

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
    Writef("net %-20s %i", "ComPortNum", g.ComPortNum);
    Writef("net %-20s 0x%X", "ComPortAddr", uint32_t(g.ComPortAddr));
    Writef("net %-20s %i", "ComPortIRQ", g.ComPortIRQ);
    Writef("net %-20s %i", "ComPortSpeed", g.ComPortSpeed);
    Writef("net %-20s %i", "ComPortUse16550A", g.ComPortUse16550A);
    Writef("net %-20s %i", "ComPortUseCTS", g.ComPortUseCTS);
    Writef("net %-20s %i", "ComPortUseDSR", g.ComPortUseDSR);
    Writef("net %-20s %i", "ComPortUseCD", g.ComPortUseCD);
    Writef("net %-20s %i", "ModemTouchTone", g.ModemTouchTone);
    WriteQuoted("net", "ModemClearStr", g.ModemClearStr);
    WriteQuoted("net", "ModemInitStr", g.ModemInitStr);
    WriteQuoted("net", "ModemHangupStr", g.ModemHangupStr);
    WriteCfgStr("");
    return CloseFile();
}

// ---- User file

void LoadDefaultConfig() {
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
    InitControlsAsDefault();
    u.AlwaysRun = 1;
    u.AutoTarget = 1;
    u.VideoMode = 1;
    Graphics_SetDefaultParams();
}

int ReadConfig(const char* name) {
    return ReadLines(name, UserLine);
}

namespace {

void WriteControls() {
    const UserConfig& u = UserCfg;
    Writef("controls %-20s %6i", "MouseSensitivityX", u.MouseSensitivityX);
    Writef("controls %-20s %6i", "MouseSensitivityY", u.MouseSensitivityY);
    Writef("controls %-20s %6i", "InvertMouse", u.InvertMouse);
    int joystick = Joystick_Slider_State(-2);
    Writef("controls %-20s %6i", "JoystickEnabled", joystick == 2 ? 0 : joystick);
    WriteCfgStr("");
}

void WriteActions() {
    for (int a = 0; a < NUM_ACTIONS; a++) {
        char line[128];
        int len = std::snprintf(line, sizeof line, "action %-15s", CfgNameOfAction(a));
        for (int slot = 0; slot < 4; slot++) {
            const char* key = CfgGetKeyNameForAction(Controls_BindingCopy(), a, slot);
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
    Writef("net %-20s %i", "PlayerColor", u.PlayerColor);
    Writef("net %-20s %i", "ColorNames", u.ColorNames);
    Writef("net %-20s %i", "ShowNames", u.ShowNames);
    Writef("net %-20s %i", "HumanMarker", u.HumanMarker);
    Writef("net %-20s %i", "SoulMarker", u.SoulMarker);
    Writef("net %-20s %i", "BlackLand", u.BlackLand);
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
    while (Sound_GetNextParam(&key, &value)) {
        Writef("sound %-20s %s", key, value);
    }
    WriteCfgStr("");
    Writef("graphics %-20s %s", "VideoMode", V_GetVideoModeID(UserCfg.VideoMode));
    Graphics_GetParamStart();
    while (Graphics_GetNextParam(&key, &value)) {
        Writef("graphics %-20s %s", key, value);
    }
    WriteCfgStr("");
}

} // namespace

int WriteConfig(const char* name) {
    if (!CreateFile(name)) {
        return 0;
    }
    WriteControls();
    WriteActions();
    Writef("state %-16s %6i", "AlwaysRun", UserCfg.AlwaysRun);
    Writef("state %-16s %6i", "AutoTarget", UserCfg.AutoTarget);
    WriteCfgStr("");
    WriteNet();
    WriteSoundAndGraphics();
    return CloseFile();
}

void SynchronizeCfgWithCurrentState() {
    UserConfig& u = UserCfg;
    if (u.HostName[0] == 0) {
        StrCopyN(u.HostName, "No Name", sizeof u.HostName);
    }
    if (u.PlayerName[0] == 0) {
        StrCopyN(u.PlayerName, "No Name", sizeof u.PlayerName);
    }
    if (u.MouseSensitivityX != GetMouseXSensitivity()) {
        u.MouseSensitivityX = ChangeMouseXSensitivity(u.MouseSensitivityX - GetMouseXSensitivity());
    }
    if (u.MouseSensitivityY != GetMouseYSensitivity()) {
        u.MouseSensitivityY = ChangeMouseYSensitivity(u.MouseSensitivityY - GetMouseYSensitivity());
    }
    ActivizeControlsAfterReadCfg();
    if (u.VideoMode != GetCurrentVideoMode()) {
        u.VideoMode = SetVideoMode(u.VideoMode);
    }
    Graphics_SyncCfgWithCurrentAfterVMode();
}

void InitWithDefaultConfiguration() {
    NoCurrentUser();
    ResetSngListPosition();
    if (!SetKeyboardHandler()) {
        ERROR("Keyboard error");
    }
    SetMouseHandler();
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
    LoadDefaultConfig();
    ActivizeControlsAfterReadCfg();
    UserCfg.VideoMode = InitScr(UserCfg.VideoMode);
    InitCam();
}
