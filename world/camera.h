// The camera (placeholder until the camera lands: the view range and the water level that the
// renderer's tables read).
#pragma once
#include "common/depthstep.h"

#include <cstdint>

void InitCam();
void WaterUpDown();
void RecomputeCamPos();
// Starts the camera's free flight near (x, y) after the hero has teleported out.
void Cam_Init_AfterTeleport(int32_t x, int32_t y);
void Cam_Init_InHero();
void Cam_Init_BattleMode();
// Hands the hero's screen effects of this frame to the palette effects.
void CameraRegisterPalette();

// The view range: the last depth step cast and the greatest distance (16.16).
extern int32_t CamViewLast;
extern int32_t CamViewFar;
// The water level (16.16, -1 no water), its height code and whether the camera is under it.
extern int32_t WaterLevel;
extern int32_t WaterLevelCode;
extern int32_t CamUnderWater;
