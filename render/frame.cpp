// The frame (placeholder until the renderer lands): no slot draws anything yet.
#include "render/frame.h"

void Init_Rend() {}
void V_CameraShow() {}
void ScreenShot(int) {}
void ResetCam() {}
void SetCamPos(int, int, int, int, int) {}
void V_TextMode() {}
