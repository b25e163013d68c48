// The convoy's test world: the enemies' world with the sample set's carrier and factory sizes served
// as well, and the generator's coming draws predicted without stepping it.
#pragma once
#include "tests/world/enemies/enemy_world.h"

#include <cstdint>
#include <vector>

inline std::optional<PhaseSizes> ConvoySampleSizes(const std::string& name) {
    const std::optional<MkEnemySizes> s = Mk_ConvoyPhaseSizes(name);
    if (!s) {
        return EnemySampleSizes(name);
    }
    PhaseSizes p{};
    for (size_t i = 0; i < s->size(); i++) {
        PutI16(p.data() + 2 * i, (*s)[i]);
    }
    return p;
}

// The values the next n draws give, from the present seed.
inline std::vector<int> NextDraws(int n) {
    uint32_t seed = RandomSeed();
    std::vector<int> r;
    for (int i = 0; i < n; i++) {
        seed = seed * 22695477u + 1u;
        r.push_back(int((seed >> 16) & 0x7FFF));
    }
    return r;
}

class ConvoyWorld : public EnemyWorld {
  protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        WH_PicSetProvider(ConvoySampleSizes);
    }
    // Loads the lines in a game state (the hero's line among them outside a battle).
    void LoadAs(int gameState, const std::vector<std::string>& lines) {
        WH_SetGameState(gameState);
        Load(lines);
    }
    static std::string Tagged(const std::string& type, const std::string& role, int army, int x, int y,
                              int angle) {
        return WH_ObjLine(type, role, "+++", army, 1, "NONE", "NONE", x, y, angle);
    }
};
