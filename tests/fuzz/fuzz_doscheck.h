// What the DOS builds' settings readers must leave in the settings they fill, whichever file
// they read: values in their ranges, derived values that match their levels, terminated texts;
// and the video modes that taking the settings switches between.
#pragma once
#include "dos/videomodes.h"
#include "dosgame/setup/cfgsvc.h"
#include "dosgame/setup/dosconfig.h"
#include "tests/fuzz/fuzz_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace fuzzdos {

// The program lists its video modes and sets the default one before it takes a player's
// settings, which switch to the mode they name and whose writer names the mode in force: the
// list's first lines as every machine gives them, a heading and the one VGA mode, in force. The
// services' switch sets any listed mode, as on a machine that has them all.
inline void StartVideoModes(DosCfgServices* services) {
    VideoMode* heading = AddAVideoMode();
    heading->ID[0] = 0;
    VideoMode* vga = AddAVideoMode();
    std::snprintf(vga->ID, sizeof vga->ID, "VGA_%ix%i", 320, 200);
    V_MakeCurrent(V_GetNVideoModes() - 1);
    services->SwitchVideoMode = [](int mode) {
        V_MakeCurrent(mode);
        return mode;
    };
}

inline bool In(int32_t v, int32_t low, int32_t high) {
    return v >= low && v <= high;
}

// A sound word is either not set (-1) or in its range.
inline bool SoundIn(int32_t v, int32_t low, int32_t high) {
    return v == -1 || In(v, low, high);
}

inline bool UserOk() {
    const UserConfig& u = UserCfg;
    return In(u.MouseSensitivityX, 0, 11) && In(u.MouseSensitivityY, 0, 11) && In(u.InvertMouse, 0, 1) &&
           In(u.AlwaysRun, 0, 1) && In(u.AutoTarget, 0, 1) && In(u.PlayerColor, 0, 15) &&
           In(u.ColorNames, 0, 1) && In(u.ShowNames, 0, 1) && In(u.HumanMarker, 0, 3) &&
           In(u.SoulMarker, 0, 3) && In(u.BlackLand, 0, 1) && Fuzz_CleanName(u.HostName) &&
           Fuzz_CleanName(u.PlayerName) && Fuzz_MessagesOk(u) && u.VideoMode >= 0;
}

inline bool SoundOk() {
    const SoundSettings& s = CfgSound;
    bool ok = SoundIn(s.samplingRate, 5000, 50000) &&
              (s.bitsPerSample == -1 || s.bitsPerSample == 8 || s.bitsPerSample == 16) &&
              SoundIn(s.phoneMode, 0, 2) && SoundIn(s.phoneNEmit, 1, 4);
    for (int32_t v : {s.volumeMaster, s.volumeFX, s.volumeCD, s.volumeNature}) {
        ok = ok && SoundIn(v, 0, 15);
    }
    for (int32_t v : {s.useStereo, s.redbook, s.continuousFX, s.nature, s.reverseStereo}) {
        ok = ok && SoundIn(v, 0, 1);
    }
    return ok;
}

// Every level in 0..11 with the derived values the stereo views take from it.
inline bool DevicesOk() {
    const DosUserConfig& d = DosCfg;
    bool ok = In(d.simulEyesHiRefresh, 0, 1) && In(d.vfx1HeadTracking, 0, 1) &&
              In(d.iGlassesHeadTracking, 0, 1) && In(d.iGlassesSmooth, 0, 7);
    for (int device = 0; device < STEREO_DEVICES; device++) {
        const auto& level = d.level[size_t(device)];
        for (int kind = 0; kind < LEVEL_KINDS; kind++) {
            ok = ok && (!StereoLevel_Exists(device, kind) || In(level[size_t(kind)], 0, 11));
        }
        const StereoValues& v = d.derived[size_t(device)];
        const int32_t weapon = level[LEVEL_WEAPON];
        ok = ok && v.interaxial == 5000 * (level[LEVEL_INTERAXIAL] + 1) &&
             v.convergence == 2 * level[LEVEL_CONVERGENCE] &&
             v.weapon == (weapon == 0 ? -1 : 4 * (weapon - 1)) && In(d.centerYaw[size_t(device)], 0, 32767) &&
             In(d.centerPitch[size_t(device)], 0, 32767);
    }
    return ok;
}

inline bool GlobalOk() {
    const GlobalConfig& g = GlobalCfg;
    constexpr std::array<int32_t, 5> kSpeeds = {9600, 19200, 34800, 57600, 115200};
    bool speed = false;
    for (int32_t s : kSpeeds) {
        speed = speed || g.ComPortSpeed == s;
    }
    bool ok = speed && In(g.ComPortNum, 1, 4) && In(g.ComPortAddr, 1, 0xFFFF) && In(g.ComPortIRQ, 0, 15) &&
              In(g.ComPortUse16550A, 0, 1) && In(g.ComPortUseCTS, 0, 1) && In(g.ComPortUseDSR, 0, 1) &&
              In(g.ComPortUseCD, 0, 1) && In(g.ModemTouchTone, 0, 1) &&
              Fuzz_Terminated(g.ModemClearStr, 31) && Fuzz_Terminated(g.ModemInitStr, 31) &&
              Fuzz_Terminated(g.ModemHangupStr, 15) && g.PhoneNumber[0] == 0;
    const TrackerPortConfig& t = TrackerPort;
    const bool none = t.num == 0 && t.addr == -1 && t.irq == -1;
    const bool port = In(t.num, 1, 4) && In(t.addr, 1, 0xFFFF) && In(t.irq, 0, 15);
    return ok && (none || port) && In(t.use16550A, 0, 1);
}

} // namespace fuzzdos
