// The enemy framework's AI state: the skill table, the AI factor that follows the player's energy,
// blended values and the energy a bonus gives, the per-tick AI service and the behaviour tables built
// from percentages.
#pragma once
#include <cstdint>
#include <span>

int GetActiveSkillLevel();
// Stores the level and the player's army, copies the level's skill values and starts the service's
// countdowns. A battle has no hero: the game passes NO_ARMY there, so that every army blends and
// is repaired alike.
void AI_SetParams(int level, int playerArmy);
// The army given to AI_SetParams.
int AI_PlayerArmy();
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
// The per-tick repair, ammunition resend and detection service (before the soul objects move).
void AI_Repairing_ResendAmmo_Detect();
// The service's state as bytes (level, army, skill values, factor and countdowns), for the world-state
// hash: its countdowns carry from tick to tick.
std::span<const uint8_t> AI_StateBytes();

// Fills table with choice numbers so that a uniformly random index picks choice j with about
// percent[j] percent; what the percentages leave over stays choice 0.
void ProbTable2StatTable(std::span<const uint8_t> percent, std::span<uint8_t> table);
// The mode table of an enemy module: row m from the percentages of going from mode m to modes 0..2.
inline constexpr int AI_MODES = 3;
inline constexpr int AI_TABLE_LENGTH = 32;
using BehaviourTable = uint8_t[AI_MODES][AI_TABLE_LENGTH];
void BuildBehaviourTable(const uint8_t (&percent)[AI_MODES][AI_MODES], BehaviourTable& table);
