// Input devices of the Windows builds: the keyboard, the mouse and the joystick on the window
// thread, and the input lock; the key and action state they write is in shell/core/input.h.
#pragma once
#include "platform/win32/wintypes.h"
#include "shell/core/input.h"

// Marks a key of any device down or up in the live record (callers hold the input lock).
void Key_MarkDown(int key);
void Key_MarkUp(int key);

// The input lock (re-entrant).
void ControlWin_InitLock();
void ControlWin_Lock();
void ControlWin_UnLock();

// Keyboard.
int SetKeyboardHandler();
void RestoreKeyboardHandler();
void KeybWin_Msg(LPARAM lParam, bool down);

// Mouse.
int SetMouseHandler();
void RestoreMouseHandler();
void MouseWin_SyncAcquire();
void MouseWin_Msg(UINT message);
void MouseGetMotionDistance(int* x, int* y);
void MouseResetMotionDistance();
void ForceSetMouseSensitivity();
// The scaling of gathered motion: sensitivity 0..11; byDevice = motion read from the mouse
// device (twice horizontally, four times vertically) rather than from window messages.
int Mouse_ScaleX(int total, int sensitivity, bool byDevice);
int Mouse_ScaleY(int total, int sensitivity, bool byDevice);

// Joystick.
int JoystickRead_Low();
void Joystick_ResetKeys();
void Joystick_SetKeys(int first, const int values[4]);
int Joystick_Controller(int mode);
// Forgets the device found so far (tests, and a new start).
void Joystick_Reset();
