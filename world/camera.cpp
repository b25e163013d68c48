// The camera (placeholder until the camera lands): the pitch registration and the values the
// renderer reads; no water and the whole depth range until missions set them.
#include "world/camera.h"

#include "common/angles.h"
#include "common/fixed.h"
#include "render/screen.h"

#include <cstddef>

std::array<int32_t, DEPTH_STEPS> CamViewTop{};
int32_t CamViewLast = DEPTH_STEPS - 1;
int32_t CamViewFar = DEPTH_FARTHEST + 1;
int32_t WaterLevel = -1;
int32_t WaterLevelCode = 0;
int32_t CamUnderWater = 0;

void InitCam() {
    ResetCam();
}

void RegisterCamVAngle(int32_t pitch) {
    if (pitch == Scr.camPitch) {
        return;
    }
    Scr.camPitch = pitch;
    for (int i = 0; i < DEPTH_STEPS; i++) {
        CamViewTop[size_t(i)] = FixMul(DepthStep[size_t(i)], Tan(pitch)) + DepthUp[size_t(i)] / 2;
    }
    ComputeWinRowAngles();
}

void WaterUpDown() {}
void RecomputeCamPos() {}
void Cam_Init_InHero() {}
void Cam_Init_BattleMode() {}
