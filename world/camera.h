// The camera (placeholder until the camera lands: the view range that the renderer's tables read;
// the water level is the mission's tide, world/environ.h).
#pragma once
#include "common/depthstep.h"
#include "world/environ.h"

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
// Whether the camera is under the water.
extern int32_t CamUnderWater;
// The present water level (16.16; negative without water): the mission's tide's, under the name the
// world reads it by.
inline int32_t& WaterLevel = Tide.level;
