// The DOS joystick on the game port: the per-frame controller "Joy" and its calibration.
#pragma once

// 1 start, -1 stop, 0 per frame: 1 while the joystick answers, 0 when it does not (absent).
int Joystick_Controller(int mode);
// Re-centres an active joystick.
void Joystick_Calibrate();

// The driver's state: 0 off, 1 on, 2 absent; the centre, thresholds and last counts in reads
// of the game port.
struct JoystickDos {
    int state = 0;
    int centreX = 0, centreY = 0;
    int left = 0, right = 0, up = 0, down = 0;
    int x = 0, y = 0;
    int buttons = 0;
};
const JoystickDos& JoystickDos_Info();
