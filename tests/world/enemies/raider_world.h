// The test world of the car, the frogs, the ball and the suicide flyer: the enemies' world with the
// scale rule worked out on the sample set's sizes, the generator's past draws, and one tick's events.
#pragma once
#include "tests/world/enemies/enemy_world.h"

#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "world/core/cellmap.h"
#include "world/enemies/enemy.h"
#include "world/shots/shots.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The sample set's size field k of a phase.
inline int32_t SampleSize(const std::string& phase, size_t k) {
    return (*Mk_EnemyPhaseSizes(phase))[k];
}
// The scale rule: a world size in centimetres over the picture height; a length from a size field.
inline int32_t RuleScale(int32_t worldCm, const std::string& phase) {
    return int32_t((int64_t((2 * (worldCm << 16)) / SampleSize(phase, 0)) * 1311) >> 16);
}
inline int32_t RuleLength(const std::string& phase, size_t k, int32_t scale) {
    return (SampleSize(phase, k) * scale) >> 1;
}
// Centimetres a second as world units a tick.
inline int32_t RuleSpeed(int32_t cmPerSecond) {
    return int32_t((int64_t((cmPerSecond << 16) / 36) * 1311) >> 16);
}

// The values of the generator's last n draws, oldest first, without stepping it.
inline std::vector<int> PastDraws(int n) {
    uint32_t inverse = 22695477u; // the multiplier's inverse modulo 2^32, by Newton's steps
    for (int i = 0; i < 5; i++) {
        inverse *= 2u - 22695477u * inverse;
    }
    uint32_t seed = RandomSeed();
    std::vector<int> r(size_t(n), 0);
    for (int i = n - 1; i >= 0; i--) {
        r[size_t(i)] = int((seed >> 16) & 0x7FFF);
        seed = (seed - 1u) * inverse;
    }
    return r;
}

// The generator's next values from its present seed, without stepping it.
struct NextDraws {
    uint32_t seed = RandomSeed();
    int operator()() {
        seed = seed * 22695477u + 1u;
        return int((seed >> 16) & 0x7FFF);
    }
};

// A soul record's module area word.
inline int32_t SoulWord(const SoulObject& s, size_t offset) {
    int32_t v;
    std::memcpy(&v, s.area + offset, sizeof v);
    return v;
}

class RaiderWorld : public EnemyWorld {
  protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        MissionGravity = 1000;
    }
    // One game tick; its events.
    std::vector<std::string> Tick() {
        WH_EventsReset();
        WH_RunGameTicks(1);
        return WH_Events();
    }
    // Ticks until pred holds (at most limit); the ticks run, or -1.
    template <class P> int TickUntil(int limit, P pred) {
        for (int t = 1; t <= limit; t++) {
            WH_RunGameTicks(1);
            if (pred()) {
                return t;
            }
        }
        return -1;
    }
    // A bullet of a shooter hits an object for damage through its Hit handler.
    static int HitBy(int object, int shooter, int32_t damage) {
        const int bullet = WH_PutSoul(ST_BULLET, 0, 0, 0, 0, 0, shooter);
        CurSoulIndex = bullet;
        CurObjIndex = object;
        const int r = HitObjectWith(object, damage);
        DelWeapon(bullet);
        return r;
    }
    // The land height of the plain's code.
    static int32_t Ground(int code = 40) { return code * HEIGHT_CODE_STEP; }
};
