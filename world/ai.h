// The enemy framework's skill level and AI parameters.
#pragma once

int GetActiveSkillLevel();
void AI_SetParams(int level, int playerArmy);
