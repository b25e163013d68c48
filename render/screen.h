// The screen and the view window: the video mode in force.
#pragma once

// Resets the screen state and sets mode; returns the mode in force.
int InitScr(int mode);
// Switches the video mode; returns the mode in force.
int SetVideoMode(int mode);
int GetCurrentVideoMode();
