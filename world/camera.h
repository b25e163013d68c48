// The camera (placeholder until the camera lands: the pitch registration, the view range and the
// water level that the renderer's tables read).
#pragma once
#include "common/depthstep.h"

#include <array>
#include <cstdint>

void InitCam();
void WaterUpDown();
void RecomputeCamPos();
void Cam_Init_InHero();
void Cam_Init_BattleMode();
// Registers the pitch for the renderer: the view tops per depth step, then the row angles.
void RegisterCamVAngle(int32_t pitch);

// Per depth step: depth x tan(pitch) + half the view's height there (16.16).
extern std::array<int32_t, DEPTH_STEPS> CamViewTop;
// The view range: the last depth step cast and the greatest distance (16.16).
extern int32_t CamViewLast;
extern int32_t CamViewFar;
// The water level (16.16, -1 no water), its height code and whether the camera is under it.
extern int32_t WaterLevel;
extern int32_t WaterLevelCode;
extern int32_t CamUnderWater;
