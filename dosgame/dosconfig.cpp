// The DOS builds' configuration files: kuv.cfg with the COM port, the modem and the i-glasses!
// tracker port, and user%i.cfg with the shell's sections, the numeric sound section and the five
// stereo devices' sections; defaults, clamping, the level setters and the tracker port items.
#include "dosgame/dosconfig.h"

#include "common/text.h"
#include "dosgame/cfgsvc.h"
#include "dos/iglasses.h"
#include "dos/vfx1.h"
#include "dos/videomodes.h"
#include "shell/base/error.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

// Reads and writes two text files in which the line of a setting starts with its section name, so
// lines are handled one by one. Cfg_ReadLines passes the split lines to GlobalLine or UserLine,
// which send them by section to key tables or setters that fill the global records below. Defaults
// must be loaded before a file is read, since absent keys keep their old values, and the global
// file then needs ActionsAfterLoadingGlobalConfig to complete the ports. Stereo levels change
// through StereoLevel_Set, which keeps the derived values in step, and the Fill functions hand the
// settings to the video modes and trackers.
GlobalConfig GlobalCfg;
UserConfig UserCfg;
DosUserConfig DosCfg;
SoundSettings CfgSound;
// Port number 0 means that no tracker port is chosen; after loading, the address and IRQ are then
// -1.
TrackerPortConfig TrackerPort;

namespace {

const DosCfgServices& Svc() {
    return DosCfg_Services();
}

struct PortDefaults {
    int32_t addr, irq;
};
// Indexed by port number minus 1: port 2 takes entry 1, address 0x2F8 and IRQ 3.
constexpr std::array<PortDefaults, 4> kPorts = {{{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};
// The third speed is 34800, not 38400: its divisor 3 gives 38400 bits per second on the line.
struct SpeedEntry {
    int32_t speed, code;
};
// The code is the serial port's divisor of 115200, so 9600 has 115200 / 9600 = 12. The steppers
// move by index, so the entries must stay in rising order for a step up to mean a faster speed.
constexpr std::array<SpeedEntry, 5> kSpeeds = {{{9600, 12}, {19200, 6}, {34800, 3}, {57600, 2}, {115200, 1}}};
// Kept in rising order, because both IRQ steppers find the nearest entry and then move to its
// neighbour.
constexpr std::array<int32_t, 5> kIrqChoices = {2, 3, 4, 5, 7};

// ---- Stereo levels

// The level keys each section has, with their defaults (-1: no such key).
constexpr std::array<std::array<int32_t, LEVEL_KINDS>, STEREO_DEVICES> kLevelDefaults = {{
    {5, 8, 0, -1}, // SimulEyes
    {5, 8, 0, -1}, // 3DSET
    {3, 10, 1, 4}, // VFX1
    {1, 11, 1, 4}, // iGlasses
    {1, 11, 1, 4}, // EyeFx
}};
constexpr int32_t kLevelTop = 11;
constexpr int32_t kSmoothTop = 7;
constexpr int32_t kSmoothDefault = 4;

// The shared rule of the level setters: -4 up to the top, -3 down to 0, -2 nothing, -1 the
// default, a value in range taken, any other the default.
int32_t StepLevel(int32_t level, int code, int32_t top, int32_t def) {
    // The codes are negative, so they can't collide with a level. With top 11 and default 5, a
    // step up from 11 stays at 11, a plain 7 gives 7, and a plain 12 gives the default 5 rather
    // than 11.
    switch (code) {
    case CFG_STEP_UP:
        return level < top ? level + 1 : level;
    case CFG_STEP_DOWN:
        return level > 0 ? level - 1 : level;
    case CFG_ASK:
        return level;
    case CFG_DEFAULT:
        return def;
    default:
        return code >= 0 && code <= top ? code : def;
    }
}

// StereoLevel_Set calls this after each change so that the video modes read values that match the
// level. Brightness has no derived value, so for that kind nothing is stored.
void SetDerived(int device, int kind, int32_t level) {
    StereoValues& d = DosCfg.derived[size_t(device)];
    if (kind == LEVEL_INTERAXIAL) {
        d.interaxial = StereoLevel_Derived(kind, level);
    } else if (kind == LEVEL_CONVERGENCE) {
        d.convergence = StereoLevel_Derived(kind, level);
    } else if (kind == LEVEL_WEAPON) {
        d.weapon = StereoLevel_Derived(kind, level);
    }
}

// ---- Reading

int32_t Num(const CfgWords& w) {
    // Word 0 of a line is the section, word 1 the key and word 2 the value.
    return Cfg_ToInt(w.At(2));
}

// A key whose value goes through a setter: a negative number is ignored, so that a file cannot
// pass a code.
bool SetterValue(const CfgWords& w, int32_t* value) {
    *value = Num(w);
    return *value >= 0;
}

// One numeric key: where its value goes and the limits it is checked against. The field pointers
// lead straight into the global records, which works because loading the defaults assigns to those
// records in place and never moves them.
struct IntKey {
    const char* key;
    int32_t* field;
    int32_t low, high;
};

// Returns whether the table knows the key, not whether the value was good, so that a caller can
// try another table after false.
bool ReadIntKey(const IntKey* keys, size_t count, const CfgWords& w) {
    for (size_t i = 0; i < count; i++) {
        if (StrIEq(keys[i].key, w.w[1])) {
            *keys[i].field = GetNumWithCheckRanges(Num(w), keys[i].low, keys[i].high);
            return true;
        }
    }
    return false;
}

struct StrKey {
    const char* key;
    char* field;
    int length;
};

// Takes the raw line besides the words, because a text value may contain spaces and would then be
// spread over several words. The length is the longest text kept, and the trimming is done in the
// field itself.
bool ReadStrKey(const StrKey* keys, size_t count, const CfgWords& w, const char* line) {
    for (size_t i = 0; i < count; i++) {
        if (StrIEq(keys[i].key, w.w[1])) {
            GetStrWithTrunc(keys[i].field, line, keys[i].length);
            AllTrim(keys[i].field);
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
const StrKey kGlobalStrs[] = {
    {"ModemClearStr", GlobalCfg.ModemClearStr, 31},
    {"ModemInitStr", GlobalCfg.ModemInitStr, 31},
    {"ModemHangupStr", GlobalCfg.ModemHangupStr, 15},
};
const IntKey kTrackerInts[] = {
    {"ComPortIRQ", &TrackerPort.irq, 0, 15},
    {"ComPortUse16550A", &TrackerPort.use16550A, 0, 1},
};

void GlobalNetLine(const CfgWords& w, const char* line) {
    if (StrIEq(w.w[1], "ComPortNum")) {
        GlobalCfg.ComPortNum = GetNumWithCheckRanges(Num(w), 1, 4);
    } else if (StrIEq(w.w[1], "ComPortAddr")) {
        // WriteGlobalConfig writes the address in hexadecimal with 0x in front, so it is converted
        // with a second argument of 0 instead of through Num.
        GlobalCfg.ComPortAddr = GetNumWithCheckRanges(Cfg_ToInt(w.At(2), 0), 1, 0xFFFF);
    } else if (StrIEq(w.w[1], "ComPortSpeed")) {
        // Only speeds from the table are stored, so other code can find the exact entry again. A
        // file value of 38400 is 3600 away from 34800 and 19200 away from 57600, so it becomes
        // 34800.
        GlobalCfg.ComPortSpeed = kSpeeds[size_t(GetIndexOfNearestNet_ComPortSpeed(Num(w)))].speed;
    } else if (!ReadIntKey(kGlobalInts, std::size(kGlobalInts), w)) {
        ReadStrKey(kGlobalStrs, std::size(kGlobalStrs), w, line);
    }
}

void GlobalTrackerLine(const CfgWords& w) {
    if (StrIEq(w.w[1], "ComPortNum")) {
        const int32_t v = Num(w);
        // A number outside 1..4 is dropped rather than moved into range. The -1 that
        // WriteGlobalConfig writes for no port therefore leaves the default 0 in place instead of
        // choosing a port.
        if (v >= 1 && v <= 4) {
            TrackerPort.num = v;
        }
    } else if (StrIEq(w.w[1], "ComPortAddr")) {
        TrackerPort.addr = GetNumWithCheckRanges(Cfg_ToInt(w.At(2), 0), 1, 0xFFFF);
    } else {
        ReadIntKey(kTrackerInts, std::size(kTrackerInts), w);
    }
}

void GlobalLine(const CfgWords& w, const char* line) {
    // A line without a key has no word 1 to compare, so it is skipped here and the section
    // routines need not check.
    if (w.n < 2) {
        return;
    }
    if (StrIEq(w.w[0], "net")) {
        GlobalNetLine(w, line);
    } else if (StrIEq(w.w[0], "iGlasses")) {
        GlobalTrackerLine(w);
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
    {"PhoneMode", &CfgSound.phoneMode, 0, 2},     {"PhoneNEmit", &CfgSound.phoneNEmit, 1, 4},
};
const IntKey kSoundInts[] = {
    {"SamplingRate", &CfgSound.samplingRate, 5000, 50000},
    {"UseStereo", &CfgSound.useStereo, 0, 1},
    {"Redbook", &CfgSound.redbook, 0, 1},
    {"ContinuousFX", &CfgSound.continuousFX, 0, 1},
    {"Nature", &CfgSound.nature, 0, 1},
    {"ReverseStereo", &CfgSound.reverseStereo, 0, 1},
    {"VolumeMaster", &CfgSound.volumeMaster, 0, 15},
    {"VolumeCD", &CfgSound.volumeCD, 0, 15},
    {"VolumeFX", &CfgSound.volumeFX, 0, 15},
    {"VolumeNature", &CfgSound.volumeNature, 0, 15},
};

void ControlsLine(const CfgWords& w, const char*) {
    int32_t v = 0;
    if (StrIEq(w.w[1], "JoystickEnabled")) {
        if (SetterValue(w, &v)) {
            Svc().Joystick_Slider_State(v);
        }
        return;
    }
    if (StrIEq(w.w[1], "CyberPuckEnabled")) {
        if (SetterValue(w, &v)) {
            CyberPuck_Slider_State(v);
        }
        return;
    }
    ReadIntKey(kControlsInts, std::size(kControlsInts), w);
}

void ActionLine(const CfgWords& w, const char*) {
    // Words 2 to 5 are the keys of the action's four slots, the same four that WriteActions puts
    // on the line.
    Svc().ParseAction(w.w[1], w.Or(2), w.Or(3), w.Or(4), w.Or(5));
}

void StateLine(const CfgWords& w, const char*) {
    ReadIntKey(kStateInts, std::size(kStateInts), w);
}

void NetLine(const CfgWords& w, const char* line) {
    if (StrIEq(w.w[1], "HostName") || StrIEq(w.w[1], "PlayerName")) {
        char* field = StrIEq(w.w[1], "HostName") ? UserCfg.HostName : UserCfg.PlayerName;
        // Both names are cut to CFG_NAME_LEN characters; the field has one more byte for the
        // closing zero.
        GetStrWithTrunc(field, line, CFG_NAME_LEN);
        AllTrimName(field);
        return;
    }
    for (int i = 0; i < CFG_MESSAGES; i++) {
        // Keys count from 1 and the array from 0, so Message1 fills Message[0]. WriteNet builds
        // the same keys, and the two must stay alike.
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

void SoundLine(const CfgWords& w, const char*) {
    if (StrIEq(w.w[1], "BitsPerSample")) {
        // Only 8 and 16 can be stored: a value of 12 is within the limits but is not 16, so it
        // becomes 8.
        CfgSound.bitsPerSample = GetNumWithCheckRanges(Num(w), 8, 16) == 16 ? 16 : 8;
        return;
    }
    ReadIntKey(kSoundInts, std::size(kSoundInts), w);
}

void GraphicsLine(const CfgWords& w, const char*) {
    if (StrIEq(w.w[1], "VideoMode")) {
        // The file names the mode by its ID, because the list is built from what the machine
        // offers and an index could mean another mode next time. The list must therefore exist
        // before the user file is read; an ID that isn't found leaves the earlier choice, normally
        // the default.
        const int mode = V_FindModeByID(w.At(2));
        if (mode >= 0) {
            UserCfg.VideoMode = mode;
        }
        return;
    }
    // Keys other than VideoMode belong to the graphics code, which gets them as text.
    Svc().Graphics_SetParam(w.w[1], w.At(2));
}

// The level keys of the stereo sections, and the device a section names.
constexpr std::array<const char*, LEVEL_KINDS> kLevelKeys = {"Interaxial", "Convergence", "Weapon",
                                                             "Brightness"};
// Indexed by the StereoDevice numbers: UserLine passes the position of a match on as the device,
// so the order must follow that enum.
constexpr std::array<const char*, STEREO_DEVICES> kDeviceSections = {"SimulEyes", "3DSET", "VFX1", "iGlasses",
                                                                     "EyeFx"};

// Returns true once the key is recognised, even when a negative value is ignored, so that
// DeviceLine stops looking. A level the device lacks, such as Brightness under SimulEyes, counts
// as unknown and gives false.
bool LevelLine(int device, const CfgWords& w) {
    for (int kind = 0; kind < LEVEL_KINDS; kind++) {
        if (StereoLevel_Exists(device, kind) && StrIEq(w.w[1], kLevelKeys[size_t(kind)])) {
            int32_t v = 0;
            if (SetterValue(w, &v)) {
                StereoLevel_Set(device, kind, v);
            }
            return true;
        }
    }
    return false;
}

// The head-tracker keys of VFX1 and iGlasses.
bool TrackerLine(int device, const CfgWords& w) {
    int32_t v = 0;
    if (StrIEq(w.w[1], "HeadTracking")) {
        if (SetterValue(w, &v)) {
            // The setters act at once, so this line can start or stop a tracker while the file is
            // still being read.
            device == STEREO_VFX1 ? VFX1_SetHeadTracking(v) : iGlasses_SetHeadTracking(v);
        }
        return true;
    }
    if (device == STEREO_IGLASSES && StrIEq(w.w[1], "HTrackingSmooth")) {
        if (SetterValue(w, &v)) {
            iGlasses_SetSmooth(v);
        }
        return true;
    }
    if (StrIEq(w.w[1], "HTrackCenterYaw")) {
        DosCfg.centerYaw[size_t(device)] = GetNumWithCheckRanges(Num(w), 0, 32767);
        return true;
    }
    if (StrIEq(w.w[1], "HTrackCenterPitch")) {
        DosCfg.centerPitch[size_t(device)] = GetNumWithCheckRanges(Num(w), 0, 32767);
        return true;
    }
    return false;
}

// Levels are tried first because they are common to the five devices; after them come the keys
// that only some devices have. An unknown key is ignored.
void DeviceLine(int device, const CfgWords& w) {
    if (LevelLine(device, w)) {
        return;
    }
    if (device == STEREO_SIMULEYES && StrIEq(w.w[1], "HiRefresh")) {
        DosCfg.simulEyesHiRefresh = GetNumWithCheckRanges(Num(w), 0, 1);
        return;
    }
    if (device == STEREO_VFX1 || device == STEREO_IGLASSES) {
        TrackerLine(device, w);
    }
}

// Ties a section name to the routine for its lines. The routines share one signature, so those
// that need only the words leave the raw line unnamed.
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
    if (w.n < 2) {
        return;
    }
    for (const Section& s : kUserSections) {
        if (StrIEq(s.name, w.w[0])) {
            s.Line(w, line);
            return;
        }
    }
    // The stereo sections are kept out of the table above because their shared handler also needs
    // the device number.
    for (int device = 0; device < STEREO_DEVICES; device++) {
        if (StrIEq(kDeviceSections[size_t(device)], w.w[0])) {
            DeviceLine(device, w);
            return;
        }
    }
}

// ---- Writing

void WriteQuoted(const char* section, const char* key, const char* value) {
    WriteCfgFmt("%s %-20s \"%s\"", section, key, value);
}

// A device switch as its setter reports it; 2 (no such device) is written as 0.
int32_t SwitchForFile(int32_t state) {
    return state == 2 ? 0 : state;
}

void WriteControls() {
    const UserConfig& u = UserCfg;
    WriteCfgFmt("controls %-20s %6i", "MouseSensitivityX", u.MouseSensitivityX);
    WriteCfgFmt("controls %-20s %6i", "MouseSensitivityY", u.MouseSensitivityY);
    WriteCfgFmt("controls %-20s %6i", "InvertMouse", u.InvertMouse);
    WriteCfgFmt("controls %-20s %6i", "JoystickEnabled", SwitchForFile(Svc().Joystick_Slider_State(CFG_ASK)));
    WriteCfgFmt("controls %-20s %6i", "CyberPuckEnabled", SwitchForFile(CyberPuck_Slider_State(CFG_ASK)));
    WriteCfgStr("");
}

void WriteActions() {
    for (int a = 0; a < DOSCFG_ACTIONS; a++) {
        const char* name = Svc().NameOfAction(a);
        if (name == nullptr) {
            continue;
        }
        char line[128];
        // snprintf returns the length the text would need, even when it was cut. That is why the
        // loop checks len against the buffer before it appends; otherwise the remaining size could
        // wrap round. Usual lines stay far below the limit: 7 + 15 characters for the name part
        // and 4 * 9 for the keys make 58.
        int len = std::snprintf(line, sizeof line, "action %-15s", name);
        for (int slot = 0; slot < 4; slot++) {
            const char* key = Svc().KeyNameForAction(a, slot);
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
    // The phone settings are stored with the sound settings but written under net. They are
    // fetched afresh so that the file gets the sound code's current values, not those last read
    // from a file.
    Snd_GetSettings(&CfgSound);
    WriteCfgFmt("net %-20s %i", "PhoneMode", CfgSound.phoneMode);
    WriteCfgFmt("net %-20s %i", "PhoneNEmit", CfgSound.phoneNEmit);
    for (int i = 0; i < CFG_MESSAGES; i++) {
        char key[16];
        std::snprintf(key, sizeof key, "Message%i", i + 1);
        WriteQuoted("net", key, u.Message[i]);
    }
    WriteCfgStr("");
}

void WriteSound() {
    Snd_GetSettings(&CfgSound);
    const SoundSettings& s = CfgSound;
    const struct {
        const char* key;
        int32_t value;
    } keys[] = {
        {"SamplingRate", s.samplingRate},   {"BitsPerSample", s.bitsPerSample},
        {"UseStereo", s.useStereo},         {"VolumeMaster", s.volumeMaster},
        {"VolumeCD", s.volumeCD},           {"VolumeFX", s.volumeFX},
        {"VolumeNature", s.volumeNature},   {"Redbook", s.redbook},
        {"ContinuousFX", s.continuousFX},   {"Nature", s.nature},
        {"ReverseStereo", s.reverseStereo},
    };
    for (const auto& k : keys) {
        WriteCfgFmt("sound %-20s %6i", k.key, k.value);
    }
    WriteCfgStr("");
}

void WriteGraphics() {
    // Written as an ID to match GraphicsLine. The lookup can give null, and passing that to %s
    // would be undefined, so an empty text is written instead.
    const char* id = V_GetVideoModeID(UserCfg.VideoMode);
    WriteCfgFmt("graphics %-20s %s", "VideoMode", id != nullptr ? id : "");
    const char *key = nullptr, *value = nullptr;
    // Starts the walk over the graphics settings; it must come before the first
    // Graphics_GetNextParam, which then delivers a key and value per call until it returns 0.
    Svc().Graphics_GetParamStart();
    while (Svc().Graphics_GetNextParam(&key, &value)) {
        WriteCfgFmt("graphics %-20s %s", key, value);
    }
    WriteCfgStr("");
}

// The format must take one string and one integer, in that order. Brightness is left out because
// SimulEyes and 3DSET have no such level; WriteDevices writes it separately for the other three.
void WriteLevels(const char* format, int device) {
    for (int kind = LEVEL_INTERAXIAL; kind <= LEVEL_WEAPON; kind++) {
        WriteCfgFmt(format, kLevelKeys[size_t(kind)], DosCfg.level[size_t(device)][size_t(kind)]);
    }
}

void WriteDevices() {
    const DosUserConfig& d = DosCfg;
    WriteLevels("SimulEyes %-15s %6i", STEREO_SIMULEYES);
    WriteCfgFmt("SimulEyes %-15s %6i", "HiRefresh", d.simulEyesHiRefresh);
    WriteCfgStr("");
    WriteLevels("3DSET %-15s %6i", STEREO_3DSET);
    WriteCfgStr("");
    WriteCfgFmt("VFX1 %-18s %6i", "HeadTracking", d.vfx1HeadTracking);
    WriteCfgFmt("VFX1 %-18s %6i", "HTrackCenterYaw", d.centerYaw[STEREO_VFX1]);
    WriteCfgFmt("VFX1 %-18s %6i", "HTrackCenterPitch", d.centerPitch[STEREO_VFX1]);
    WriteCfgFmt("VFX1 %-18s %6i", "Brightness", d.level[STEREO_VFX1][LEVEL_BRIGHTNESS]);
    WriteLevels("VFX1 %-18s %6i", STEREO_VFX1);
    WriteCfgStr("");
    WriteCfgFmt("iGlasses %-18s %i", "HeadTracking", d.iGlassesHeadTracking);
    WriteCfgFmt("iGlasses %-18s %i", "HTrackingSmooth", d.iGlassesSmooth);
    WriteCfgFmt("iGlasses %-18s %i", "HTrackCenterYaw", d.centerYaw[STEREO_IGLASSES]);
    WriteCfgFmt("iGlasses %-18s %i", "HTrackCenterPitch", d.centerPitch[STEREO_IGLASSES]);
    WriteCfgFmt("iGlasses %-18s %i", "Brightness", d.level[STEREO_IGLASSES][LEVEL_BRIGHTNESS]);
    WriteLevels("iGlasses %-18s %i", STEREO_IGLASSES);
    WriteCfgStr("");
    WriteCfgFmt("EyeFx %-18s %i", "Brightness", d.level[STEREO_EYEFX][LEVEL_BRIGHTNESS]);
    WriteLevels("EyeFx %-18s %i", STEREO_EYEFX);
    WriteCfgStr("");
}

// ---- Services for the video modes and trackers

int DeviceBrightness(int device) {
    // A device without its own Brightness level gets the top level 11, the same value the default
    // service table gives.
    if (device < 0 || device >= STEREO_DEVICES || !StereoLevel_Exists(device, LEVEL_BRIGHTNESS)) {
        return kLevelTop;
    }
    return DosCfg.level[size_t(device)][LEVEL_BRIGHTNESS];
}

StereoValues Stereo(int device) {
    // An unknown device gets zeros. Its weapon value 0 is not the same as -1, which is what hides
    // the weapon.
    if (device < 0 || device >= STEREO_DEVICES) {
        return StereoValues{};
    }
    return DosCfg.derived[size_t(device)];
}

int SimulEyesHiRefresh() {
    return DosCfg.simulEyesHiRefresh;
}

int TrackerNum() {
    return TrackerPort.num;
}
int TrackerAddr() {
    return TrackerPort.addr;
}
int TrackerIRQ() {
    return TrackerPort.irq;
}
int TrackerUse16550A() {
    return TrackerPort.use16550A;
}

// Gives the tracker code direct access to the stored centre, so a value put there is the one
// WriteDevices saves. Devices other than VFX1 and iGlasses have no centre and get null. PitchCell
// works the same way.
int32_t* YawCell(int device) {
    return device == STEREO_VFX1 || device == STEREO_IGLASSES ? &DosCfg.centerYaw[size_t(device)] : nullptr;
}

int32_t* PitchCell(int device) {
    return device == STEREO_VFX1 || device == STEREO_IGLASSES ? &DosCfg.centerPitch[size_t(device)] : nullptr;
}

} // namespace

// ---- Level setters

bool StereoLevel_Exists(int device, int kind) {
    // The range tests come first, so the table is never indexed with a bad device or kind. A
    // default of -1 marks a level the device does not have.
    return device >= 0 && device < STEREO_DEVICES && kind >= 0 && kind < LEVEL_KINDS &&
           kLevelDefaults[size_t(device)][size_t(kind)] >= 0;
}

// Turns a menu level into the number the stereo drawing uses. Interaxial 3 gives 5000 * 4 = 20000
// and convergence 10 gives 20. Weapon 0 gives -1 for no weapon, so that level 1 can use 0; level 4
// gives 12 and level 11 gives 40.
int32_t StereoLevel_Derived(int kind, int level) {
    switch (kind) {
    case LEVEL_INTERAXIAL:
        return 5000 * (level + 1);
    case LEVEL_CONVERGENCE:
        return 2 * level;
    case LEVEL_WEAPON:
        return level == 0 ? -1 : 4 * (level - 1);
    default:
        return 0;
    }
}

// Takes either a step code or a plain level and returns the level in force; CFG_ASK leaves it as
// it is. The configuration reader and the defaults use it too, so limits and derived values follow
// one path.
int StereoLevel_Set(int device, int kind, int code) {
    if (!StereoLevel_Exists(device, kind)) {
        InternalERROR("stereo level %i/%i", device, kind);
    }
    int32_t& level = DosCfg.level[size_t(device)][size_t(kind)];
    level = StepLevel(level, code, kLevelTop, kLevelDefaults[size_t(device)][size_t(kind)]);
    SetDerived(device, kind, level);
    return level;
}

// Only two states exist, so a step up means on, a step down means off, and any plain value but 0
// means on. The default is on. The driver is called only when the state changes, so asking or
// repeating a setting has no effect on it.
int VFX1_SetHeadTracking(int code) {
    int32_t want = DosCfg.vfx1HeadTracking;
    if (code == CFG_STEP_DOWN) {
        want = 0;
    } else if (code == CFG_STEP_UP || code == CFG_DEFAULT) {
        want = 1;
    } else if (code != CFG_ASK) {
        want = code == 0 ? 0 : 1;
    }
    if (want != DosCfg.vfx1HeadTracking) {
        DosCfg.vfx1HeadTracking = want;
        want ? VFX1_HeadTrackOn() : VFX1_HeadTrackOff();
    }
    return DosCfg.vfx1HeadTracking;
}

// Differs from the VFX1 setter in two ways: the default is off, and only a plain 1 turns tracking
// on, so 2 means off. The result is the state reached, which can be 0 after a request for 1.
int iGlasses_SetHeadTracking(int code) {
    int32_t want = DosCfg.iGlassesHeadTracking;
    if (code == CFG_STEP_UP) {
        want = 1;
    } else if (code == CFG_STEP_DOWN || code == CFG_DEFAULT) {
        want = 0;
    } else if (code != CFG_ASK) {
        want = code == 1 ? 1 : 0;
    }
    if (want != DosCfg.iGlassesHeadTracking) {
        // The tracker may not answer: the setting then stays off.
        DosCfg.iGlassesHeadTracking = want ? (iGlasses_On() != 0 ? 1 : 0) : 0;
        // Stopping is needed only when tracking was on before. After a failed start the setting is
        // still 0, so a later request for on tries the start again.
        if (!want) {
            iGlasses_Off();
        }
    }
    return DosCfg.iGlassesHeadTracking;
}

// Uses the level rule with top 7 and default 4, so a plain 9 gives 4. The tracker code is told
// only when the value really changes.
int iGlasses_SetSmooth(int code) {
    const int32_t before = DosCfg.iGlassesSmooth;
    DosCfg.iGlassesSmooth = StepLevel(before, code, kSmoothTop, kSmoothDefault);
    if (DosCfg.iGlassesSmooth != before) {
        iGlasses_SetSmoothing(DosCfg.iGlassesSmooth);
    }
    return DosCfg.iGlassesSmooth;
}

// Steps through no port and ports 1 to 4 as a ring and returns the new number. Only stepping and
// asking are accepted; a plain port number is treated as an internal error.
int iGlasses_Port(int code) {
    if (code == CFG_ASK) {
        return TrackerPort.num;
    }
    if (code != CFG_STEP_UP && code != CFG_STEP_DOWN) {
        InternalERROR("i-glasses! port");
    }
    int32_t port = TrackerPort.num + (code == CFG_STEP_UP ? 1 : -1);
    // Closes the ring: a step up from 4 gives 5 and then 0, and a step down from 0 gives -1 and
    // then 4.
    port = port < 0 ? 4 : (port > 4 ? 0 : port);
    TrackerPort.num = port;
    // A newly chosen port brings its usual address and IRQ, replacing any set before. Port 0 has
    // no table entry, so index port - 1 would be out of range.
    if (port > 0) {
        TrackerPort.addr = kPorts[size_t(port - 1)].addr;
        TrackerPort.irq = kPorts[size_t(port - 1)].irq;
    }
    return port;
}

int iGlasses_Addr(int code) {
    if (code != CFG_ASK) {
        InternalERROR("i-glasses! addr");
    }
    return TrackerPort.addr;
}

// Steps from the choice nearest to the present IRQ, which may be a file value outside the list.
// For 6, both 5 and 7 are 1 away and the earlier 5 wins, so a step up gives 7.
int iGlasses_IRQ(int code) {
    if (code == CFG_ASK) {
        return TrackerPort.irq;
    }
    if (code != CFG_STEP_UP && code != CFG_STEP_DOWN) {
        InternalERROR("i-glasses! IRQ");
    }
    const int n = int(kIrqChoices.size());
    int i = 0;
    for (int k = 1; k < n; k++) {
        if (std::abs(kIrqChoices[size_t(k)] - TrackerPort.irq) <
            std::abs(kIrqChoices[size_t(i)] - TrackerPort.irq)) {
            i = k;
        }
    }
    // Adding n - 1 before the remainder steps back by one without going negative: from index 0 it
    // gives 4 % 5 = 4, the last choice.
    i = (i + (code == CFG_STEP_UP ? 1 : n - 1)) % n;
    TrackerPort.irq = kIrqChoices[size_t(i)];
    return TrackerPort.irq;
}

// Sets only the entries that depend on the configuration and leaves the rest of the table as it
// was, so the caller must fill in the others.
void DosCfg_FillVideoServices(DosVideoServices* services) {
    services->DeviceBrightness = DeviceBrightness;
    services->Stereo = Stereo;
    services->SimulEyesHiRefresh = SimulEyesHiRefresh;
    services->VFX1_SetHeadTracking = VFX1_SetHeadTracking;
    services->iGlasses_SetHeadTracking = iGlasses_SetHeadTracking;
}

// The routines read TrackerPort and DosCfg when they are called, so later changes to the port are
// seen without filling the table again.
void DosCfg_FillTrackServices(DosTrackServices* services) {
    services->TrackerPortNum = TrackerNum;
    services->TrackerPortAddr = TrackerAddr;
    services->TrackerPortIRQ = TrackerIRQ;
    services->TrackerPortUse16550A = TrackerUse16550A;
    services->CenterYawCell = YawCell;
    services->CenterPitchCell = PitchCell;
}

// The index is held within the table: -1 gives 9600 and 9 gives 115200.
int32_t DosCfg_ComSpeed(int index) {
    return kSpeeds[size_t(std::clamp(index, 0, int(kSpeeds.size()) - 1))].speed;
}

// ---- Serial ports

int GetIndexOfNearestNet_ComPortSpeed(int32_t speed) {
    int best = 0;
    for (int i = 1; i < int(kSpeeds.size()); i++) {
        // The difference is taken in 64 bits, since an extreme speed could overflow 32 bits.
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

// Moves one entry up when dir is above 0 and one down otherwise, wrapping at both ends: up from
// 115200 gives 9600.
int32_t ChangeNet_ComPortSpeed(int dir) {
    const int n = int(kSpeeds.size());
    int i = GetIndexOfNearestNet_ComPortSpeed(GlobalCfg.ComPortSpeed);
    i = (i + (dir > 0 ? 1 : n - 1)) % n;
    GlobalCfg.ComPortSpeed = kSpeeds[size_t(i)].speed;
    return GlobalCfg.ComPortSpeed;
}

void ChangeNet_ComPortNum(int dir) {
    // The range check keeps the table index valid even if the stored number is out of range.
    // Counting from 0 lets the remainder do the wrapping: down from port 1 is (0 + 3) % 4 = 3,
    // which is port 4.
    int port = GetNumWithCheckRanges(GlobalCfg.ComPortNum, 1, 4) - 1;
    port = (port + (dir > 0 ? 1 : 3)) % 4;
    GlobalCfg.ComPortNum = port + 1;
    // Address and IRQ follow the port, so values set by hand for the earlier port are lost.
    GlobalCfg.ComPortAddr = kPorts[size_t(port)].addr;
    GlobalCfg.ComPortIRQ = kPorts[size_t(port)].irq;
}

// Works like iGlasses_IRQ, but takes a direction: up from 7 wraps to 2, and down from 2 wraps to
// 7.
void ChangeNet_ComPortIRQ(int dir) {
    const int n = int(kIrqChoices.size());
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
    // The -1 in address and IRQ means not given; ActionsAfterLoadingGlobalConfig later replaces it
    // with the values of the chosen port.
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
    TrackerPort = TrackerPortConfig{.num = 0, .addr = -1, .irq = -1, .use16550A = 1};
}

int ReadGlobalConfig(const char* name) {
    return Cfg_ReadLines(name, CFG_GLOBAL_WORDS, GlobalLine);
}

// Must run after the file is read, because the missing values depend on the port number found
// there. With ComPortNum 2 and no other port keys, the address becomes 0x2F8 and the IRQ 3. Values
// from the file are kept.
void ActionsAfterLoadingGlobalConfig() {
    const PortDefaults& port = kPorts[size_t(GetNumWithCheckRanges(GlobalCfg.ComPortNum, 1, 4) - 1)];
    if (GlobalCfg.ComPortAddr < 0) {
        GlobalCfg.ComPortAddr = port.addr;
    }
    if (GlobalCfg.ComPortIRQ < 0) {
        GlobalCfg.ComPortIRQ = port.irq;
    }
    // The tracker port gets no values from the table: it is either complete or switched off as a
    // whole. Testing the number matters, because a file saved without a port holds -1 for address
    // and IRQ, and the range checks may already have changed those.
    if (TrackerPort.num <= 0 || TrackerPort.addr < 0 || TrackerPort.irq < 0) {
        TrackerPort.num = 0;
        TrackerPort.addr = -1;
        TrackerPort.irq = -1;
    }
}

// Returns 0 when the file can't be created, otherwise what CloseFile reports. The port values must
// be complete by now, since an address still at -1 would be written as 0xFFFFFFFF.
int WriteGlobalConfig(const char* name) {
    if (!CreateFile(name)) {
        return 0;
    }
    const GlobalConfig& g = GlobalCfg;
    WriteCfgFmt("net %-20s %i", "ComPortNum", g.ComPortNum);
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
    // Without a port, -1 is written for number, address and IRQ, whatever the record still holds.
    // The reader rejects that number and so keeps no port.
    const bool port = TrackerPort.num > 0;
    WriteCfgFmt("iGlasses %-18s %i", "ComPortNum", port ? TrackerPort.num : -1);
    if (port && TrackerPort.addr > 0) {
        WriteCfgFmt("iGlasses %-18s 0x%X", "ComPortAddr", uint32_t(TrackerPort.addr));
    } else {
        WriteCfgFmt("iGlasses %-18s %i", "ComPortAddr", port ? TrackerPort.addr : -1);
    }
    WriteCfgFmt("iGlasses %-18s %i", "ComPortIRQ", port ? TrackerPort.irq : -1);
    WriteCfgFmt("iGlasses %-18s %i", "ComPortUse16550A", TrackerPort.use16550A);
    WriteCfgStr("");
    return CloseFile();
}

// ---- User file

void LoadDefaultConfig() {
    UserConfig& u = UserCfg;
    // Empties the names and messages too; SynchronizeCfgWithCurrentState later fills in a name
    // that is still empty.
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
    CyberPuck_Slider_State(CFG_DEFAULT);
    u.AlwaysRun = 1;
    u.AutoTarget = 1;
    Svc().InitControlsAsDefault();
    // An index into the video-mode list, used unless the file names a mode that is found.
    u.VideoMode = 1;
    Svc().Graphics_SetDefaultParams();
    for (int device = 0; device < STEREO_DEVICES; device++) {
        for (int kind = 0; kind < LEVEL_KINDS; kind++) {
            if (StereoLevel_Exists(device, kind)) {
                // Going through the setter also brings the derived values up to date.
                StereoLevel_Set(device, kind, CFG_DEFAULT);
            }
        }
    }
    DosCfg.simulEyesHiRefresh = 1;
    // DosCfg is not cleared as a whole, because these setters compare with the old state to decide
    // whether a tracker must be started or stopped.
    VFX1_SetHeadTracking(CFG_DEFAULT);
    iGlasses_SetHeadTracking(CFG_DEFAULT);
    iGlasses_SetSmooth(CFG_DEFAULT);
    DosCfg.centerYaw.fill(0);
    DosCfg.centerPitch.fill(0);
    // One -1 for each sound setting. A key missing from the file stays at -1, which lies outside
    // the limits of the sound keys and so can be told from a value that was read.
    CfgSound = SoundSettings{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
}

// Changes only the settings named in the file, so LoadDefaultConfig must come first to give the
// others a known value.
int ReadConfig(const char* name) {
    return Cfg_ReadLines(name, CFG_USER_WORDS, UserLine);
}

// Writes the sections in a fixed order and returns 0 if the file can't be created. Sound and phone
// settings are fetched again on the way, so CfgSound is overwritten as well.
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
    WriteSound();
    WriteGraphics();
    WriteDevices();
    return CloseFile();
}

void SynchronizeCfgWithCurrentState() {
    for (char* name : {UserCfg.HostName, UserCfg.PlayerName}) {
        if (name[0] == 0) {
            // The loop variable is a plain pointer, so sizeof would give the pointer's size; the
            // buffer size is therefore spelled out as the name length plus the closing zero.
            StrCopyN(name, "No Name", CFG_NAME_LEN + 1);
        }
    }
    Svc().SynchronizeCfgWithCurrentState();
}
