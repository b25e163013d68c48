// The enemy framework's skill level and AI parameters.
#include "world/ai.h"

static int skillLevel = 1;
static int playerArmy;

int GetActiveSkillLevel() {
    return skillLevel;
}

// Placeholder until the enemy framework is written: keeps the level and the player's army.
void AI_SetParams(int level, int army) {
    skillLevel = level;
    playerArmy = army;
}

// Placeholder until the enemy framework is written.
void AI_Repairing_ResendAmmo_Detect() {}
