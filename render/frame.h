// The frame: the renderer slot table's start, drawing and showing a frame, screenshots,
// the view's camera position and the return to text mode.
#pragma once
#include "render/screen.h"     // ResetCam, SetCamPos
#include "render/videomodes.h" // V_TextMode

// Until the renderer's frame and the frame view land, V_CameraShow draws through this routine
// when one is set (the shell's menu frame).
extern void (*V_InterimFrame)();

void Init_Rend();
void V_CameraShow();
void ScreenShot(int number);
