// The enemy framework's skill level and AI parameters.
#pragma once

int GetActiveSkillLevel();
void AI_SetParams(int level, int playerArmy);
// The per-tick repair, ammunition resend and detection service.
void AI_Repairing_ResendAmmo_Detect();
