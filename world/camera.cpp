// The camera (placeholder until the camera lands): nothing to set up.
#include "world/camera.h"

void InitCam() {}
void WaterUpDown() {}
void RecomputeCamPos() {}
void Cam_Init_InHero() {}
void Cam_Init_BattleMode() {}
