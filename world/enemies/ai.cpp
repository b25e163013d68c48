// The enemy framework's AI state: the skill table, the AI factor that follows the player's energy,
// blended values and the energy a bonus gives, the per-tick AI service and the behaviour tables.
#include "world/enemies/ai.h"

#include "base/gamestate.h"
#include "common/random.h"
#include "world/core/detect.h"
#include "world/core/objects.h"
#include "world/statics/bonus.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace {

// The two energies are the marks between which AI_Change ramps the factor; the two periods count
// calls of the per-tick service.
struct SkillValues {
    int32_t energyLow, energyHigh, bonusLifetime, repairPeriod, resendPeriod;
};
constexpr std::array<SkillValues, 3> kSkills = {{
    {25, 90, 720, 576, 306},
    {15, 60, 396, 288, 612},
    {10, 33, 180, 126, 1080},
}};
constexpr int32_t kMaxBonusEnergy = 200;

struct AiState {
    int skillLevel = 1;
    int playerArmy = 0;
    SkillValues values = kSkills[1];
    int32_t factor = 65536;
    int32_t complement = 0;
    int32_t repairCountdown = kSkills[1].repairPeriod;
    int32_t resendCountdown = kSkills[1].resendPeriod;
    int32_t detectCountdown = 0;
};
AiState g_ai;
// The hash reads raw bytes, so a member that brings in padding would let equal states hash
// differently; this stops the build instead.
static_assert(std::has_unique_object_representations_v<AiState>, "the AI's state hashes as bytes");

} // namespace

int GetActiveSkillLevel() {
    return g_ai.skillLevel;
}

void AI_SetParams(int level, int army) {
    g_ai.skillLevel = level;
    g_ai.playerArmy = army;
    // Only the table index is clamped: the level is stored as given, so GetActiveSkillLevel can
    // return a value outside 0..2.
    g_ai.values = kSkills[size_t(std::clamp(level, 0, 2))];
    g_ai.factor = 65536;
    g_ai.complement = 0;
    g_ai.repairCountdown = g_ai.values.repairPeriod;
    g_ai.resendCountdown = g_ai.values.resendPeriod;
    // Zero makes the first service call outside a net game fetch a fresh detection countdown.
    g_ai.detectCountdown = 0;
}

int AI_PlayerArmy() {
    return g_ai.playerArmy;
}

// A linear ramp, clamped at both marks. At level 1 (marks 15 and 60) energy 30 gives 15 * 65536 /
// 45 = 21845, about a third, and the complement 43691.
void AI_Change(int32_t energy) {
    const SkillValues& v = g_ai.values;
    if (energy <= v.energyLow) {
        g_ai.factor = 0;
    } else if (energy >= v.energyHigh) {
        g_ai.factor = 65536;
    } else {
        g_ai.factor = int32_t((int64_t(energy - v.energyLow) << 16) / (v.energyHigh - v.energyLow));
    }
    g_ai.complement = 65536 - g_ai.factor;
}

int32_t AI_Factor() {
    return g_ai.factor;
}

int32_t AI_GetVal(const AiRange& range, int army) {
    const int64_t w = army == g_ai.playerArmy ? g_ai.complement : g_ai.factor;
    const int32_t d = Random();
    const int64_t s = range.spread;
    // The remainder lies in 0..2s, so s minus it shifts the blend by -s..+s.
    const int64_t value = range.from + ((int64_t(range.to - range.from) * w) >> 16) + s - d % (2 * s + 1);
    // A range may run downward (from above to), so the bounds are sorted before clamping.
    const int64_t lo = std::min(range.from, range.to);
    const int64_t hi = std::max(range.from, range.to);
    return int32_t(std::clamp(value, lo, hi));
}

int32_t AI_GetEnergy(int32_t current, int32_t to, int32_t from, int32_t spread) {
    if (current >= kMaxBonusEnergy) {
        return 0;
    }
    // Army + 1 is never the player's army, so the blend takes the factor, not the complement: a
    // weak player gets a gain near from, a strong one near to. A negative spread counts as zero.
    const int32_t gain = AI_GetVal(AiRange{from, to, std::max(spread, 0)}, g_ai.playerArmy + 1);
    return std::min(gain, kMaxBonusEnergy - current);
}

int32_t AI_BonusLifetime() {
    return g_ai.values.bonusLifetime;
}

void AI_Repairing_ResendAmmo_Detect() {
    if (--g_ai.repairCountdown <= 0) {
        g_ai.repairCountdown = g_ai.values.repairPeriod;
        RepairObjects(g_ai.playerArmy);
    }
    // Net games get the repairs above but neither resends nor detection.
    if (WorldSvc.gameState() == GS_NETGAME) {
        return;
    }
    if (--g_ai.resendCountdown <= 0) {
        // The countdown restarts even when a resendable bonus still lies in the world and nothing
        // is sent.
        g_ai.resendCountdown = g_ai.values.resendPeriod;
        if (ResendableBonusesInWorld() == 0) {
            ResendAnAmmoBonus();
        }
    }
    if (--g_ai.detectCountdown <= 0) {
        g_ai.detectCountdown = Detect_CountDown();
    }
    Detect_RandomDetecting();
}

std::span<const uint8_t> AI_StateBytes() {
    return {reinterpret_cast<const uint8_t*>(&g_ai), sizeof g_ai};
}

void ProbTable2StatTable(std::span<const uint8_t> percent, std::span<uint8_t> table) {
    std::fill(table.begin(), table.end(), uint8_t(0));
    const size_t length = table.size();
    size_t sum = 0;
    size_t filled = 0;
    for (size_t j = 0; j < percent.size(); j++) {
        sum += percent[j];
        // Rounding the running sum keeps rounding errors from adding up: 20, 75, 5 over 32 entries
        // ends the runs at 6, 30 and 32. The cap keeps sums above 100 inside the table.
        const size_t n = std::min((length * sum + 50) / 100, length);
        for (; filled < n; filled++) {
            table[filled] = uint8_t(j);
        }
    }
}

void BuildBehaviourTable(const uint8_t (&percent)[AI_MODES][AI_MODES], BehaviourTable& table) {
    for (int m = 0; m < AI_MODES; m++) {
        ProbTable2StatTable(percent[m], table[m]);
    }
}
