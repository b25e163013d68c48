// The settings menus' state: the video-mode list with its timed test and hint, and the network
// player screen's changed flag.
#pragma once
#include "menus/kit/menuslist.h"

#include <cstdint>

struct VideoModeTest {
    int active;        // a mode is being tried
    int entry;         // the mode tried
    int previous;      // the mode to return to
    uint32_t deadline; // clock (hundredths of a second) when the test ends
};
extern MenuListWindow VideoModeList;
extern VideoModeTest VmTest;
extern int VideoModeHint;
extern int NetPlayerChanged;

// Lays the video-mode list out for the screen; mode < 0 selects the mode in use. The selected entry.
int PrepareListOfVideoModes(int mode);
