// Input devices: keyboard and mouse handlers, mouse sensitivity, the joystick switch.
#pragma once

int SetKeyboardHandler();
int SetMouseHandler();
// step the sensitivity within 0..11; return the new value
int ChangeMouseXSensitivity(int step);
int ChangeMouseYSensitivity(int step);
int GetMouseXSensitivity();
int GetMouseYSensitivity();
// -4/-3 toggle, -2 ask, -1 off, 0/1 set; the state after it, 2 when no joystick exists
int Joystick_Slider_State(int request);
