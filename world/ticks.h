// The world's tick loops, lighting time, the enemies' per-tick work and the arm pictures.
#pragma once

void MoveWeapons();
void MoveObjects();
void Light_SomeTimePassed(int ticks);
void AI_SetParams(int skill);
void AI_Repairing_ResendAmmo_Detect();
void InitializeArmPics(const char* suffix, int flag);
