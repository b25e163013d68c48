// The DOS mouse driver's use: button events into the key block, motion scaled by the user's
// sensitivities.
#pragma once

// 1 when a mouse driver answers its reset (the button handler is then installed), else 0.
int SetMouseHandler();
// Resets the mouse driver, which removes the handler.
void RestoreMouseHandler();
// Motion since the last call, scaled by the sensitivities; 0 and 0 without a mouse.
void MouseGetMotionDistance(int* x, int* y);
void MouseResetMotionDistance();
// Takes the sensitivities from the configuration again and drops pending motion.
void ForceSetMouseSensitivity();
int GetMouseXSensitivity();
int GetMouseYSensitivity();
// The scaling of a motion count at a sensitivity 0..11 (0 gives no motion).
int MouseDos_ScaleX(int count, int sensitivity);
int MouseDos_ScaleY(int count, int sensitivity);
