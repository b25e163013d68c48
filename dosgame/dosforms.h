// The DOS builds' forms of what the shell's shared part takes from its program: the input over the
// DOS key block, the sound client's names over the DOS sound layer, the full-screen pictures'
// video calls, the picture library's name, the settings menu, and the filling of every seam (world,
// DOS drivers, video modes, trackers, configuration, software renderer, voice chat) at start-up.
#pragma once
#include "dosgame/dosgame.h"

// Starts the virtual DOS machine (headless by the environment) and makes its clock the game's.
void Forms_BootMachine();
// Fills every seam, after the renderer's start (Init_Rend).
void Forms_Start();
// Settings start-up: handlers, configuration files, helmet, video modes, the shell's start-up
// data, the player's defaults, the screen and the camera.
void Forms_InitWithDefaultConfiguration();
// The screen shown (-1 the game without a menu) and the video mode in force go to the trace when
// they change, so that scripted runs can wait for a screen before they press its keys and see the
// mode the game shows.
void Forms_TraceScreen();
// Stops the machine at the program's end.
void Forms_End();
// The DOS builds' number of a screen of the menu table, which the trace and the key feed go by (the
// table's second sound screen has none and shows the one sound screen).
int Forms_DosScreen(int screen);
