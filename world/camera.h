// The camera (placeholder until the camera lands: the view range that the renderer's tables read;
// the water level is the mission's tide, world/environ.h).
#pragma once
#include "common/depthstep.h"

#include <cstdint>

void InitCam();
void WaterUpDown();
void RecomputeCamPos();
void Cam_Init_InHero();
void Cam_Init_BattleMode();

// The view range: the last depth step cast and the greatest distance (16.16).
extern int32_t CamViewLast;
extern int32_t CamViewFar;
// Whether the camera is under the water.
extern int32_t CamUnderWater;
