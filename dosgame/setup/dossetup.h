// The DOS builds' own setup screens: the stereo and head-mounted displays' settings (24 to 30) and
// the sound setup of the DOS sound layer (31, also on the table's row 32), and their forms of the
// settings screens whose rules every build shares (menus/settings/settingsmenus.h): the video-mode list with
// its timed test (23), the controls with the joystick and CyberPuck switches (33) and the network
// player with the voice lines (34). Their show and handle routines are declared with every
// screen's (menus/shared/menuscreens.h).
#pragma once
#include "menus/settings/settingsmenus.h"
#include "menus/shared/menuscreens.h"

#include <cstdint>

// The whole seconds a video-mode test still shows.
int VideoModeTestSecondsLeft(uint32_t now);

// The sound screen's state: 0 editing, 1 applying (the waiting page first), 2 applied.
extern int SoundScreenState;
