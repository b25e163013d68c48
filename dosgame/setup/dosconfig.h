// The DOS builds' forms of the configuration files kuv.cfg and user%i.cfg (the shell's line form
// with the DOS sections: the five stereo devices, the numeric sound section, the CyberPuck switch
// and the i-glasses! tracker port), their defaults, the level setters that the setup screens share
// with the readers, and the tracker port items. The routines of shell/core/config.h have their DOS
// forms here; the line routines are the shell's.
#pragma once
#include "dos/sndsettings.h"
#include "dos/tracksvc.h"
#include "dos/videosvc.h"
#include "shell/core/config.h"

#include <array>
#include <cstdint>

// The level keys of a stereo device's section.
enum StereoLevelKind : int {
    LEVEL_INTERAXIAL = 0,
    LEVEL_CONVERGENCE = 1,
    LEVEL_WEAPON = 2,
    LEVEL_BRIGHTNESS = 3,
    LEVEL_KINDS = 4,
};

// Setter codes shared by every DOS setting routine; any other number is a value.
enum : int { CFG_STEP_UP = -4, CFG_STEP_DOWN = -3, CFG_ASK = -2, CFG_DEFAULT = -1 };

// The DOS sections of the player's file besides the shell's UserConfig.
struct DosUserConfig {
    // Levels 0..11 by device and kind (Brightness only for VFX1, iGlasses and EyeFx).
    std::array<std::array<int32_t, LEVEL_KINDS>, STEREO_DEVICES> level;
    // The derived values of the Interaxial, Convergence and Weapon levels.
    std::array<StereoValues, STEREO_DEVICES> derived;
    int32_t simulEyesHiRefresh;   // 0..1
    int32_t vfx1HeadTracking;     // 0..1
    int32_t iGlassesHeadTracking; // 0..1
    int32_t iGlassesSmooth;       // 0..7
    // HTrackCenterYaw and HTrackCenterPitch of VFX1 and iGlasses (0..32767 in the file): also the
    // cells the head trackers keep their last head position in.
    std::array<int32_t, STEREO_DEVICES> centerYaw;
    std::array<int32_t, STEREO_DEVICES> centerPitch;
};
extern DosUserConfig DosCfg;
// The sound settings the configuration carries (-1: not set).
extern SoundSettings CfgSound;

// The iGlasses section of kuv.cfg: the head tracker's serial port (num 0: none, address and IRQ
// then -1).
struct TrackerPortConfig {
    int32_t num;
    int32_t addr;
    int32_t irq;
    int32_t use16550A;
};
extern TrackerPortConfig TrackerPort;

// A stereo device's level: a value 0..11 or a code; the level in force. Interaxial,
// Convergence and Weapon also set their derived value.
int StereoLevel_Set(int device, int kind, int code);
// Whether the device's section has that level key.
bool StereoLevel_Exists(int device, int kind);
// The derived value of a level (Interaxial, Convergence or Weapon).
int32_t StereoLevel_Derived(int kind, int level);

int VFX1_SetHeadTracking(int code);
int iGlasses_SetHeadTracking(int code);
int iGlasses_SetSmooth(int code);
// The tracker port items of the setup screen: -4 next, -3 previous, -2 ask; any other code is a
// program fault.
int iGlasses_Port(int code);
int iGlasses_Addr(int code);
int iGlasses_IRQ(int code);

// The configuration's values for the video modes and the head trackers.
void DosCfg_FillVideoServices(DosVideoServices* services);
void DosCfg_FillTrackServices(DosTrackServices* services);

// The COM port speeds of the DOS builds with their UART divisors (index 0..4).
int32_t DosCfg_ComSpeed(int index);
