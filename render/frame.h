// The frame: the renderer slot table's start, drawing and showing a frame, screenshots,
// the view's camera position and the return to text mode.
#pragma once

void Init_Rend();
void V_CameraShow();
void ScreenShot(int number);
void ResetCam();
void SetCamPos(int x, int y, int z, int heading, int pitch);
void V_TextMode();
