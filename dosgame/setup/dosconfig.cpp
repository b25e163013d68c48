// The DOS builds' configuration files: kuv.cfg with the COM port, the modem and the i-glasses!
// tracker port, and user%i.cfg with the shell's sections, the numeric sound section and the five
// stereo devices' sections; defaults, clamping, the level setters and the tracker port items.
#include "dosgame/setup/dosconfig.h"

#include "base/error.h"
#include "dos/iglasses.h"
#include "dos/vfx1.h"
#include "dos/videomodes.h"
#include "dosgame/setup/cfgsvc.h"
#include "shell/userlist/userlist.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

// Moves settings between two text files and the globals DosCfg, CfgSound and TrackerPort. Lines
// read arrive at GlobalLine or UserLine, which pick a handler by the first word; the handler picks
// a field by the second and stores the value after a range check or through a setter. Defaults
// have to be loaded before a file is read, because a key the file lacks leaves its field as it
// was. ActionsAfterLoadingGlobalConfig then completes the global settings, and
// SynchronizeCfgWithCurrentState puts the user's in force. The setters also serve interactive
// steps, and some of them switch tracker hardware at once, even during reading.
DosUserConfig DosCfg;
SoundSettings CfgSound;
TrackerPortConfig TrackerPort;

namespace {

const DosCfgServices& Svc() {
    return DosCfg_Services();
}

// ---- Stereo levels

// The level keys each section has, with their defaults (-1: no such key).
constexpr std::array<std::array<int32_t, LEVEL_KINDS>, STEREO_DEVICES> kLevelDefaults = {{
    {5, 8, 0, -1}, // SimulEyes
    {5, 8, 0, -1}, // 3DSET
    {3, 10, 1, 4}, // VFX1
    {1, 11, 1, 4}, // iGlasses
    {1, 11, 1, 4}, // EyeFx
}};
// One top serves every level kind, and it is also the full brightness reported for a device that
// has no brightness level.
constexpr int32_t kLevelTop = 11;
constexpr int32_t kSmoothTop = 7;
constexpr int32_t kSmoothDefault = 4;

// The shared rule of the level setters: -4 up to the top, -3 down to 0, -2 nothing, -1 the
// default, a value in range taken, any other the default.
int32_t StepLevel(int32_t level, int code, int32_t top, int32_t def) {
    // With top 11 and default 5, a step up from 11 stays at 11 and a step down from 0 stays at 0;
    // steps do not wrap.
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
        // Out of range means the default, not the nearest end: code 12 with top 11 and default 5
        // gives 5.
        return code >= 0 && code <= top ? code : def;
    }
}

// Keeps the derived stereo value in step with its level. Brightness has none; DeviceBrightness
// reads that level directly.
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
    // Word 0 is the section and word 1 the key, so the value is word 2.
    return Cfg_ToInt(w.At(2));
}

// A key whose value goes through a setter: a negative number is ignored, so that a file cannot
// pass a code.
bool SetterValue(const CfgWords& w, int32_t* value) {
    *value = Num(w);
    // The value is stored even when this is false, so callers may use it only after true. Without
    // the test, -4 in a file would step a level up by one.
    return *value >= 0;
}

// ---- Global file

const CfgIntKey kTrackerInts[] = {
    {"ComPortIRQ", &TrackerPort.irq, 0, 15},
    {"ComPortUse16550A", &TrackerPort.use16550A, 0, 1},
};

void GlobalTrackerLine(const CfgWords& w) {
    if (Cfg_SameName(w.w[1], "ComPortNum")) {
        const int32_t v = Num(w);
        // A number outside 1..4 leaves the port as it was. The -1 that WriteGlobalConfig writes
        // for no port therefore keeps the default 0.
        if (v >= 1 && v <= 4) {
            TrackerPort.num = v;
        }
    } else if (Cfg_SameName(w.w[1], "ComPortAddr")) {
        // WriteGlobalConfig writes a positive address in hexadecimal, unlike the other numbers,
        // hence the extra argument that Num does not pass.
        TrackerPort.addr = GetNumWithCheckRanges(Cfg_ToInt(w.At(2), 0), 1, 0xFFFF);
    } else {
        Cfg_ReadIntKey(kTrackerInts, w);
    }
}

void GlobalLine(const CfgWords& w, const char* line) {
    // A line without a key is dropped before word 1 is compared.
    if (w.n < 2) {
        return;
    }
    if (Cfg_SameName(w.w[0], "net")) {
        Cfg_GlobalNetLine(CFG_DOS_COM_SPEEDS, w, line, true);
    } else if (Cfg_SameName(w.w[0], "iGlasses")) {
        GlobalTrackerLine(w);
    }
}

// ---- User file sections

const CfgIntKey kPhoneInts[] = {
    {"PhoneMode", &CfgSound.phoneMode, 0, 2},
    {"PhoneNEmit", &CfgSound.phoneNEmit, 1, 4},
};
constexpr int32_t kCdVolumeUnset = -1;
// Each row ties a key to its CfgSound field and accepted range. BitsPerSample is not here because
// only 8 and 16 are valid, which a range cannot express; SoundLine handles it.
const CfgIntKey kSoundInts[] = {
    {"SamplingRate", &CfgSound.samplingRate, 5000, 50000},
    {"UseStereo", &CfgSound.useStereo, 0, 1},
    {"Redbook", &CfgSound.redbook, 0, 1},
    {"ContinuousFX", &CfgSound.continuousFX, 0, 1},
    {"Nature", &CfgSound.nature, 0, 1},
    {"ReverseStereo", &CfgSound.reverseStereo, 0, 1},
    {"VolumeMaster", &CfgSound.volumeMaster, 0, 15},
    // -1, the drive's own volume, as the sound layer writes it while no CD track has set one
    {"VolumeCD", &CfgSound.volumeCD, kCdVolumeUnset, 15},
    {"VolumeFX", &CfgSound.volumeFX, 0, 15},
    {"VolumeNature", &CfgSound.volumeNature, 0, 15},
};

void ControlsLine(const CfgWords& w, const char*) {
    int32_t v = 0;
    if (Cfg_SameName(w.w[1], "CyberPuckEnabled")) {
        if (SetterValue(w, &v)) {
            CyberPuck_Slider_State(v);
        }
        // The key is consumed even if its value was ignored, so it does not go on to the shared
        // handler.
        return;
    }
    Cfg_ControlsLine(w, Svc().Joystick_Slider_State);
}

void ActionLine(const CfgWords& w, const char*) {
    // Word 1 names the action and words 2 to 5 are its up to four keys, with null for the missing
    // ones.
    Svc().ParseAction(w.w[1], w.Or(2), w.Or(3), w.Or(4), w.Or(5));
}

void NetLine(const CfgWords& w, const char* line) {
    // The phone keys stand in the file's net section although their fields live in CfgSound, so
    // their table is passed along to the shared handler.
    Cfg_NetLine(w, line, kPhoneInts);
}

void SoundLine(const CfgWords& w, const char*) {
    if (Cfg_SameName(w.w[1], "BitsPerSample")) {
        // Only 16 selects 16 bits; a value in between, such as 12, becomes 8.
        CfgSound.bitsPerSample = GetNumWithCheckRanges(Num(w), 8, 16) == 16 ? 16 : 8;
        return;
    }
    Cfg_ReadIntKey(kSoundInts, w);
}

void GraphicsLine(const CfgWords& w, const char*) {
    // The file names the video mode by its ID, which V_FindModeByID looks up again; WriteConfig
    // does the reverse with V_GetVideoModeID.
    Cfg_GraphicsLine(w, V_FindModeByID, Svc().Graphics_SetParam);
}

// The level keys of the stereo sections, and the device a section names.
constexpr std::array<const char*, LEVEL_KINDS> kLevelKeys = {"Interaxial", "Convergence", "Weapon",
                                                             "Brightness"};
constexpr std::array<const char*, STEREO_DEVICES> kDeviceSections = {"SimulEyes", "3DSET", "VFX1", "iGlasses",
                                                                     "EyeFx"};

bool LevelLine(int device, const CfgWords& w) {
    for (int kind = 0; kind < LEVEL_KINDS; kind++) {
        // The existence test comes first, so Brightness under SimulEyes or 3DSET is not taken as a
        // level and cannot reach the internal error in StereoLevel_Set.
        if (StereoLevel_Exists(device, kind) && Cfg_SameName(w.w[1], kLevelKeys[size_t(kind)])) {
            int32_t v = 0;
            if (SetterValue(w, &v)) {
                StereoLevel_Set(device, kind, v);
            }
            // True means the key was recognised, even when a negative value left the level alone.
            return true;
        }
    }
    return false;
}

// The head-tracker keys of VFX1 and iGlasses.
bool TrackerLine(int device, const CfgWords& w) {
    int32_t v = 0;
    if (Cfg_SameName(w.w[1], "HeadTracking")) {
        if (SetterValue(w, &v)) {
            // This acts on the hardware while the file is being read: a 1 for iGlasses that are
            // off tries to start the tracker right away.
            device == STEREO_VFX1 ? VFX1_SetHeadTracking(v) : iGlasses_SetHeadTracking(v);
        }
        return true;
    }
    if (device == STEREO_IGLASSES && Cfg_SameName(w.w[1], "HTrackingSmooth")) {
        if (SetterValue(w, &v)) {
            iGlasses_SetSmooth(v);
        }
        return true;
    }
    if (Cfg_SameName(w.w[1], "HTrackCenterYaw")) {
        DosCfg.centerYaw[size_t(device)] = GetNumWithCheckRanges(Num(w), 0, 32767);
        return true;
    }
    if (Cfg_SameName(w.w[1], "HTrackCenterPitch")) {
        DosCfg.centerPitch[size_t(device)] = GetNumWithCheckRanges(Num(w), 0, 32767);
        return true;
    }
    return false;
}

void DeviceLine(int device, const CfgWords& w) {
    // Levels are tried first because all five devices share those keys; what remains is particular
    // to one device or to the two with head trackers.
    if (LevelLine(device, w)) {
        return;
    }
    if (device == STEREO_SIMULEYES && Cfg_SameName(w.w[1], "HiRefresh")) {
        DosCfg.simulEyesHiRefresh = GetNumWithCheckRanges(Num(w), 0, 1);
        return;
    }
    if (device == STEREO_VFX1 || device == STEREO_IGLASSES) {
        TrackerLine(device, w);
    }
}

// The handlers carry no section names, so their positions must match the section order that
// Cfg_UserLine works with.
constexpr std::array<CfgLineHandler, CFG_USER_SECTIONS> kUserLines = {ControlsLine, ActionLine, Cfg_StateLine,
                                                                      NetLine,      SoundLine,  GraphicsLine};

void UserLine(const CfgWords& w, const char* line) {
    // The shared sections go first; only a line they did not take is compared with the device
    // names, and a section unknown to both is ignored.
    if (Cfg_UserLine(kUserLines, w, line)) {
        return;
    }
    for (int device = 0; device < STEREO_DEVICES; device++) {
        if (Cfg_SameName(kDeviceSections[size_t(device)], w.w[0])) {
            DeviceLine(device, w);
            return;
        }
    }
}

// ---- Writing

// A device switch as its setter reports it; 2 (no such device) is written as 0.
int32_t SwitchForFile(int32_t state) {
    return state == 2 ? 0 : state;
}

void WriteControls() {
    // The setters double as getters: CFG_ASK reports the state without changing it.
    Cfg_WriteControls(Svc().Joystick_Slider_State(CFG_ASK));
    WriteCfgFmt("controls %-20s %6i", "CyberPuckEnabled", SwitchForFile(CyberPuck_Slider_State(CFG_ASK)));
    WriteCfgStr("");
}

void WritePhone() {
    // Fetches the sound layer's settings first, so the file gets those in force. The table's
    // pointers lead into CfgSound, so the loop below sees the fetched values.
    Snd_GetSettings(&CfgSound);
    for (const CfgIntKey& k : kPhoneInts) {
        WriteCfgFmt("net %-20s %i", k.key, *k.field);
    }
}

void WriteSound() {
    Snd_GetSettings(&CfgSound);
    const SoundSettings& s = CfgSound;
    // This list is separate from kSoundInts and sets the order in the file. A new sound key needs
    // an entry in both, or it will be read but not saved, or saved but not read.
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

void WriteLevels(const char* format, int device) {
    // Brightness is left out because SimulEyes and 3DSET have none; WriteDevices writes it
    // separately for the other three. The format must take a string and then an integer.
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
    // This is the state in force: if the tracker did not answer when switched on, 0 is saved.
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
    // Any device number is accepted, including a negative one for no device. SimulEyes gives 11
    // here, while VFX1 gives its own level, 4 by default.
    if (device < 0 || device >= STEREO_DEVICES || !StereoLevel_Exists(device, LEVEL_BRIGHTNESS)) {
        return kLevelTop;
    }
    return DosCfg.level[size_t(device)][LEVEL_BRIGHTNESS];
}

StereoValues Stereo(int device) {
    if (device < 0 || device >= STEREO_DEVICES) {
        return StereoValues{};
    }
    // Returned by value, so the caller holds a snapshot and must ask again after a level changes.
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

int32_t* YawCell(int device) {
    // The pointer leads into DosCfg, so a centre written through it is the one WriteDevices saves.
    // It is null for devices without a head tracker, which callers have to allow for.
    return device == STEREO_VFX1 || device == STEREO_IGLASSES ? &DosCfg.centerYaw[size_t(device)] : nullptr;
}

int32_t* PitchCell(int device) {
    return device == STEREO_VFX1 || device == STEREO_IGLASSES ? &DosCfg.centerPitch[size_t(device)] : nullptr;
}

} // namespace

// ---- Level setters

bool StereoLevel_Exists(int device, int kind) {
    // The bounds are tested before the table is indexed, so any pair of numbers may be asked
    // about. A default of -1 marks a missing level, such as 3DSET's brightness.
    return device >= 0 && device < STEREO_DEVICES && kind >= 0 && kind < LEVEL_KINDS &&
           kLevelDefaults[size_t(device)][size_t(kind)] >= 0;
}

int32_t StereoLevel_Derived(int kind, int level) {
    switch (kind) {
    case LEVEL_INTERAXIAL:
        // Levels 0..11 give 5000 to 60000; the SimulEyes default of 5 gives 30000.
        return 5000 * (level + 1);
    case LEVEL_CONVERGENCE:
        return 2 * level;
    case LEVEL_WEAPON:
        // Level 0 is a case of its own, as the formula would give -4. Level 1 gives 0, the VFX1
        // default of 1 therefore 0 as well, and level 11 gives 40.
        return level == 0 ? -1 : 4 * (level - 1);
    default:
        return 0;
    }
}

int StereoLevel_Set(int device, int kind, int code) {
    // A missing level is an internal error and not ignored, so callers that loop over kinds or
    // read files ask StereoLevel_Exists first.
    if (!StereoLevel_Exists(device, kind)) {
        InternalERROR("stereo level %i/%i", device, kind);
    }
    int32_t& level = DosCfg.level[size_t(device)][size_t(kind)];
    level = StepLevel(level, code, kLevelTop, kLevelDefaults[size_t(device)][size_t(kind)]);
    // Level and derived value change together here; writing DosCfg.level directly would leave the
    // video code with the old derived value.
    SetDerived(device, kind, level);
    return level;
}

int VFX1_SetHeadTracking(int code) {
    int32_t want = DosCfg.vfx1HeadTracking;
    if (code == CFG_STEP_DOWN) {
        want = 0;
    } else if (code == CFG_STEP_UP || code == CFG_DEFAULT) {
        // The default is on, whereas iGlasses_SetHeadTracking defaults to off.
        want = 1;
    } else if (code != CFG_ASK) {
        want = code == 0 ? 0 : 1;
    }
    // The hardware is touched only on a change, so setting the same state again does not start or
    // stop the tracker twice.
    if (want != DosCfg.vfx1HeadTracking) {
        DosCfg.vfx1HeadTracking = want;
        want ? VFX1_HeadTrackOn() : VFX1_HeadTrackOff();
    }
    return DosCfg.vfx1HeadTracking;
}

int iGlasses_SetHeadTracking(int code) {
    int32_t want = DosCfg.iGlassesHeadTracking;
    if (code == CFG_STEP_UP) {
        want = 1;
    } else if (code == CFG_STEP_DOWN || code == CFG_DEFAULT) {
        want = 0;
    } else if (code != CFG_ASK) {
        // Only 1 switches on; any other plain value, 2 for example, means off. VFX1 treats each
        // non-zero value as on.
        want = code == 1 ? 1 : 0;
    }
    // After a failed start the setting is still 0, so the next request to switch on differs from
    // it and tries again.
    if (want != DosCfg.iGlassesHeadTracking) {
        // The tracker may not answer: the setting then stays off.
        DosCfg.iGlassesHeadTracking = want ? (iGlasses_On() != 0 ? 1 : 0) : 0;
        if (!want) {
            iGlasses_Off();
        }
    }
    return DosCfg.iGlassesHeadTracking;
}

int iGlasses_SetSmooth(int code) {
    const int32_t before = DosCfg.iGlassesSmooth;
    DosCfg.iGlassesSmooth = StepLevel(before, code, kSmoothTop, kSmoothDefault);
    // The tracker hears of the smoothing only when it changes; a step up at 7 or an ask sends
    // nothing.
    if (DosCfg.iGlassesSmooth != before) {
        iGlasses_SetSmoothing(DosCfg.iGlassesSmooth);
    }
    return DosCfg.iGlassesSmooth;
}

int iGlasses_Port(int code) {
    if (code == CFG_ASK) {
        return TrackerPort.num;
    }
    if (code != CFG_STEP_UP && code != CFG_STEP_DOWN) {
        InternalERROR("i-glasses! port");
    }
    int32_t port = TrackerPort.num + (code == CFG_STEP_UP ? 1 : -1);
    // Unlike the levels, the port wraps through 0..4, where 0 is no port: up from 4 gives 0, down
    // from 0 gives 4.
    port = port < 0 ? 4 : (port > 4 ? 0 : port);
    TrackerPort.num = port;
    // Choosing a port replaces address and IRQ with that port's standard entries, dropping values
    // set by hand. Port 0 leaves the old ones in place, but WriteGlobalConfig then writes -1 for
    // them.
    if (port > 0) {
        TrackerPort.addr = Cfg_ComPort(port).addr;
        TrackerPort.irq = Cfg_ComPort(port).irq;
    }
    return port;
}

int iGlasses_Addr(int code) {
    // The address can only be asked for here; it changes with the port or through the global file.
    if (code != CFG_ASK) {
        InternalERROR("i-glasses! addr");
    }
    return TrackerPort.addr;
}

int iGlasses_IRQ(int code) {
    if (code == CFG_ASK) {
        return TrackerPort.irq;
    }
    if (code != CFG_STEP_UP && code != CFG_STEP_DOWN) {
        InternalERROR("i-glasses! IRQ");
    }
    // Only the IRQ moves, not the port or address; a later step of iGlasses_Port to a port 1..4
    // overwrites it.
    TrackerPort.irq = Cfg_StepIrq(TrackerPort.irq, code == CFG_STEP_UP ? 1 : -1);
    return TrackerPort.irq;
}

void DosCfg_FillVideoServices(DosVideoServices* services) {
    // Only these members are set; the others in the caller's table keep their values. The
    // functions read DosCfg at each call, so later changes show without filling the table again.
    services->DeviceBrightness = DeviceBrightness;
    services->Stereo = Stereo;
    services->SimulEyesHiRefresh = SimulEyesHiRefresh;
    services->VFX1_SetHeadTracking = VFX1_SetHeadTracking;
    services->iGlasses_SetHeadTracking = iGlasses_SetHeadTracking;
}

void DosCfg_FillTrackServices(DosTrackServices* services) {
    // These getters read TrackerPort when called, so a port stepped in the setup screens is seen
    // without filling the table again.
    services->TrackerPortNum = TrackerNum;
    services->TrackerPortAddr = TrackerAddr;
    services->TrackerPortIRQ = TrackerIRQ;
    services->TrackerPortUse16550A = TrackerUse16550A;
    services->CenterYawCell = YawCell;
    services->CenterPitchCell = PitchCell;
}

int32_t DosCfg_ComSpeed(int index) {
    // An index outside the table takes the nearest end: -1 gives the first speed, a too large one
    // the last.
    return CFG_DOS_COM_SPEEDS[size_t(std::clamp(index, 0, int(CFG_DOS_COM_SPEEDS.size()) - 1))].speed;
}

// ---- Global file

void LoadDefaultGlobalConfig() {
    Cfg_GlobalDefaults(CFG_DOS_COM_SPEEDS);
    // The -1 values mark address and IRQ as not given, which ActionsAfterLoadingGlobalConfig
    // relies on.
    TrackerPort = TrackerPortConfig{.num = 0, .addr = -1, .irq = -1, .use16550A = 1};
}

int ReadGlobalConfig(const char* name) {
    return Cfg_ReadLines(name, CFG_GLOBAL_WORDS, GlobalLine);
}

void ActionsAfterLoadingGlobalConfig() {
    Cfg_GlobalPortDefaults();
    // The tracker port counts only when complete: ComPortNum 2 without an address or IRQ in the
    // file ends up as no port. The 16550A choice is kept either way.
    if (TrackerPort.num <= 0 || TrackerPort.addr < 0 || TrackerPort.irq < 0) {
        TrackerPort.num = 0;
        TrackerPort.addr = -1;
        TrackerPort.irq = -1;
    }
}

int WriteGlobalConfig(const char* name) {
    // The writing calls name no file, so they belong between this successful creation and
    // CloseFile.
    if (!CreateFile(name)) {
        return 0;
    }
    Cfg_WriteGlobalNet();
    // Without a port all three values are written as -1, whatever address and IRQ are still in
    // memory. On reading back, the port number stays 0 and ActionsAfterLoadingGlobalConfig resets
    // the rest.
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
    Cfg_UserDefaults();
    CyberPuck_Slider_State(CFG_DEFAULT);
    Svc().InitControlsAsDefault();
    Svc().Graphics_SetDefaultParams();
    for (int device = 0; device < STEREO_DEVICES; device++) {
        for (int kind = 0; kind < LEVEL_KINDS; kind++) {
            if (StereoLevel_Exists(device, kind)) {
                // Going through the setter also fills the derived stereo values, which a plain
                // copy of the defaults would leave stale.
                StereoLevel_Set(device, kind, CFG_DEFAULT);
            }
        }
    }
    DosCfg.simulEyesHiRefresh = 1;
    // The tracker defaults act at once: VFX1 tracking is switched on if it was off and iGlasses
    // tracking off if it was on, before a user file is read.
    VFX1_SetHeadTracking(CFG_DEFAULT);
    iGlasses_SetHeadTracking(CFG_DEFAULT);
    iGlasses_SetSmooth(CFG_DEFAULT);
    DosCfg.centerYaw.fill(0);
    DosCfg.centerPitch.fill(0);
    // A sound key missing from the file stays -1 until Snd_GetSettings is next called for
    // CfgSound.
    CfgSound = SoundSettings{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
}

int ReadConfig(const char* name) {
    return Cfg_ReadUserFile(name, UserLine);
}

int WriteConfig(const char* name) {
    if (!Cfg_CreateUserFile(name, CFG_DOS_MODE_IDS)) {
        return 0;
    }
    WriteControls();
    Cfg_WriteActions(DOSCFG_ACTIONS, Svc().NameOfAction, Svc().KeyNameForAction);
    Cfg_WriteState();
    // WritePhone is handed over as a callback so that the phone keys are written as part of the
    // net section.
    Cfg_WriteNet(WritePhone);
    WriteSound();
    Cfg_WriteGraphics(V_GetVideoModeID(UserCfg.VideoMode), Svc().Graphics_GetParamStart,
                      Svc().Graphics_GetNextParam);
    WriteDevices();
    return CloseFile();
}

void SynchronizeCfgWithCurrentState() {
    const DosCfgServices& s = Svc();
    // The switch passed is SwitchVideoMode and not SetVideoMode, so that in a game the view's
    // scaler follows the water after the change.
    Users_SyncConfig({.mouseX = s.GetMouseXSensitivity,
                      .mouseY = s.GetMouseYSensitivity,
                      .changeMouseX = s.ChangeMouseXSensitivity,
                      .changeMouseY = s.ChangeMouseYSensitivity,
                      .activizeControls = s.ActivizeControlsAfterReadCfg,
                      .currentMode = V_GetCurrentMode,
                      .setMode = s.SwitchVideoMode,
                      .beforeMode = s.Graphics_SyncCfgWithCurrentBeforeVMode,
                      .afterMode = s.Graphics_SyncCfgWithCurrentAfterVMode});
}
