// What the head trackers take from the rest of the game: the shell's per-frame input
// controllers, the tracker port of the global configuration, and the configuration cells that
// keep each device's centre of the head. The DOS program entry fills this table at start-up,
// tests fill it with their own routines.
#pragma once
#include "dos/videosvc.h"

#include <cstdint>

struct DosTrackServices {
    // The shell's input controllers: a handler gets 1 to start, 0 every frame, -1 to stop.
    int (*Controllers_Add)(const char* name, int (*handler)(int command));
    void (*Controllers_Del)(const char* name);
    // The iGlasses section of the global configuration: ComPortNum (0 no port, 1..4),
    // ComPortAddr, ComPortIRQ and ComPortUse16550A.
    int (*TrackerPortNum)();
    int (*TrackerPortAddr)();
    int (*TrackerPortIRQ)();
    int (*TrackerPortUse16550A)();
    // The HTrackCenterYaw and HTrackCenterPitch words of a device's section (STEREO_VFX1,
    // STEREO_IGLASSES); null: none.
    int32_t* (*CenterYawCell)(int device);
    int32_t* (*CenterPitchCell)(int device);
};

// Null restores the defaults: no controllers list (adding one only starts it), no tracker port,
// no centre cells.
void DosTrack_SetServices(const DosTrackServices* services);
const DosTrackServices& DosTrack_Services();
