// The frame (placeholder until the renderer lands): no slot draws anything yet.
#include "render/frame.h"

void Init_Rend() {}
void V_CameraShow() {}
void ScreenShot(int) {}
