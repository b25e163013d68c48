// The camera.
#pragma once

void InitCam();
void WaterUpDown();
void RecomputeCamPos();
void Cam_Init_InHero();
void Cam_Init_BattleMode();
