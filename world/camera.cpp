// The camera (placeholder until the camera lands): the values the renderer reads; the whole depth
// range.
#include "world/camera.h"

#include "world/services.h"

int32_t CamViewLast = DEPTH_STEPS - 1;
int32_t CamViewFar = DEPTH_FARTHEST + 1;
int32_t CamUnderWater = 0;

void InitCam() {
    WorldSvc.resetCam();
}

void WaterUpDown() {}
void RecomputeCamPos() {}
void Cam_Init_InHero() {}
void Cam_Init_BattleMode() {}
void CameraRegisterPalette() {}

// The flight after the teleport comes with the camera.
void Cam_Init_AfterTeleport(int32_t, int32_t) {}
