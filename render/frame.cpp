// The frame (placeholder until the renderer lands): no slot draws anything yet.
#include "render/frame.h"

void Init_Rend() {}
void (*V_InterimFrame)() = nullptr;

void V_CameraShow() {
    if (V_InterimFrame != nullptr) {
        V_InterimFrame();
    }
}
void ScreenShot(int) {}
