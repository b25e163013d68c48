// The enemy framework's skill level and AI values.
#pragma once
#include <cstdint>

int GetActiveSkillLevel();
void AI_SetParams(int level, int playerArmy);
// The AI factor (16.16, 0..1) follows the player's energy between the skill level's two marks.
void AI_Change(int32_t playerEnergy);
int32_t AI_Factor();
// A value blended from `from` (factor 0) to `to` (factor 1), jittered by up to +-spread and kept
// between the two; the player's own army blends the other way. One random draw.
struct AiRange {
    int32_t from, to, spread;
};
int32_t AI_GetVal(const AiRange& range, int army);
// The energy an energy bonus gives a player with current energy (never past 200).
int32_t AI_GetEnergy(int32_t current, int32_t to, int32_t from, int32_t spread);
// Ticks a dropped energy bonus lies at the skill level.
int32_t AI_BonusLifetime();
// The per-tick repair, ammunition resend and detection service.
void AI_Repairing_ResendAmmo_Detect();
