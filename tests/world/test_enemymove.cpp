// Terrain following one pass at a time on synthetic land: the pitch toward the land ahead within its
// rise, fall and dive limits, the move along the heading, and the clamps to the least height, the
// flight ceiling and the water floor.
#include "tests/world/raider_world.h"

#include "world/enemymove.h"

#include <gtest/gtest.h>

namespace {

class Terrain : public RaiderWorld {};

TEST_F(Terrain, PitchMoveAndClamps) {
    const EnemyTerrain kRules = {
        .ahead = 24, .nearDivisor = 8, .rise = 22, .fall = 20, .dive = 9, .floor = true};
    const int32_t cruise = 2 * EU, least = EU;
    const int32_t speed = 40000;
    struct Case {
        const char* what;
        int farCode, nearCode; // the land from 23 units east, and 1 to 4 units east (the rest at code 40)
        int32_t above;         // the flyer above the land under it
        int32_t pitch;         // before
        int32_t wantedPitch;   // by the rule: the larger of the two slopes' angles
    };
    const int32_t h = HEIGHT_CODE_STEP;
    auto far = [&](int code, int32_t above) { return AtanRatio((cruise + (code - 40) * h - above) / 24); };
    auto near = [&](int code, int32_t above) {
        return AtanRatio(8 * ((cruise + (code - 40) * h - above) / 24));
    };
    const Case cases[] = {
        {"level at the cruising height", 40, 40, cruise, 0, 0},
        {"a rise far ahead", 80, 40, cruise, 0, std::max(far(80, cruise), near(40, cruise))},
        {"a rise near ahead", 40, 60, cruise, 0, std::max(far(40, cruise), near(60, cruise))},
        {"too high, level", 40, 40, 6 * EU, 0, std::max(far(40, 6 * EU), near(40, 6 * EU))},
        {"too high, diving", 40, 40, 6 * EU, -30, std::max(far(40, 6 * EU), near(40, 6 * EU))},
        {"a step near ahead, climbing", 40, 41, cruise, 40, std::max(far(40, cruise), near(41, cruise))},
        {"a hole ahead", 0, 0, cruise, 0, std::max(far(0, cruise), near(0, cruise))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plain(40);
        for (int x = 501; x < 540; x++) {
            SetCode(x, 500, uint8_t(x >= 523 ? c.farCode : x <= 504 ? c.nearCode : 40));
        }
        WaterLevel = -1;
        Object o{};
        o.x = 500 * EU;
        o.y = 500 * EU + EU / 2;
        o.z = Ground() + c.above;
        int32_t pitch = c.pitch;
        int32_t to[3];
        Enemy_FollowTerrain(o, 0, speed, cruise, least, kRules, pitch, to);
        int32_t want = c.pitch;
        if (c.wantedPitch > c.pitch) {
            want = std::min(c.wantedPitch, c.pitch + kRules.rise);
        } else if (c.wantedPitch < c.pitch) {
            want = std::max(c.wantedPitch, c.pitch - (c.pitch >= 0 ? kRules.fall : kRules.dive));
        }
        int32_t z = o.z + FixMul(speed, Sin(want));
        const int32_t ground = LandHeightAt(to[0], to[1]);
        if (z < ground + least) {
            z = ground + least;
            want = std::max(want, 0);
        }
        EXPECT_EQ(pitch, want);
        EXPECT_EQ(to[0], o.x + FixMul(speed, Cos(want)));
        EXPECT_EQ(to[1], o.y);
        EXPECT_EQ(to[2], z);
    }
    // Below the least height over the land, above the ceiling, under the water's floor.
    struct Clamp {
        const char* what;
        int32_t z;
        int32_t pitch;
        int32_t water; // absolute, -1 none
        bool floor;
        int32_t wantZ, wantPitch;
    };
    Plain(40);
    const Clamp clamps[] = {
        {"into the land", Ground() + EU / 4, -40, -1, true, Ground() + least, 0},
        {"through the ceiling", FLIGHT_CEILING + EU, 400, -1, true, FLIGHT_CEILING, 0},
        {"under the water", Ground() + least, -40, Ground() + 5 * EU, true, Ground() + 5 * EU + least, 0},
        {"under the water, no floor", Ground() + 3 * EU, 0, Ground() + 5 * EU, false, -1, -1},
    };
    for (const Clamp& c : clamps) {
        SCOPED_TRACE(c.what);
        WaterLevel = c.water;
        EnemyTerrain rules = kRules;
        rules.floor = c.floor;
        Object o{};
        o.x = 500 * EU;
        o.y = 500 * EU;
        o.z = c.z;
        int32_t pitch = c.pitch;
        int32_t to[3];
        Enemy_FollowTerrain(o, 1024, speed, cruise, least, rules, pitch, to);
        if (c.wantZ >= 0) {
            EXPECT_EQ(to[2], c.wantZ);
            EXPECT_EQ(pitch, c.wantPitch);
        } else {
            EXPECT_LT(to[2], c.water - least) << "follows its cruising height under the water";
        }
    }
}

} // namespace
