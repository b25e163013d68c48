// The frame: the renderer slot table's start, drawing and showing a frame, screenshots,
// the view's camera position and the return to text mode.
#pragma once
#include "render/screen.h"     // ResetCam, SetCamPos
#include "render/videomodes.h" // V_TextMode

void Init_Rend();
void V_CameraShow();
void ScreenShot(int number);
