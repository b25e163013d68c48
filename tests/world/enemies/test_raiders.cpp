// The sample set's Raiders mission with the hero standing on the shore among cars, frogs, balls and
// suicide flyers: every one of them moves, every kind of shot is fired with its sound, the frogs jump,
// the flyers beep and blow up, and the hero's energy falls; nothing ever sinks into the land.
#include "tests/world/enemies/enemy_world.h"
#include "tests/world/hero_fixture.h"
#include "tools/mkdata/missions.h"

#include "common/geometry.h"
#include "world/enemies/ball.h"
#include "world/enemies/car.h"
#include "world/enemies/frog.h"
#include "world/enemies/suicide.h"

#include <gtest/gtest.h>
#include <map>

namespace {

class RaidersMission : public HeroTest {};

TEST_F(RaidersMission, TheyHuntAndFightTheHero) {
    const std::vector<uint8_t> heights = Mk_EnemyHeights();
    FillLand([&](int x, int y) { return heights[size_t(y) * 1024 + size_t(x)]; });
    WaterLevel = 40 * HEIGHT_CODE_STEP;
    VisibilityTable = {200 * EU, VISIBILITY_ACROSS_WATER, VISIBILITY_ACROSS_WATER, 30 * EU};
    WH_SetGameState(GS_CAMPAIGN);
    WH_PicSetProvider(EnemySampleSizes);
    InitEnvironment(0, 0);
    PlayerInitPhases(OT_PLAYER);
    PlayerInitPhases2(OT_PLAYER);
    List list;
    WH_LoadMission(list, Mk_MissionText(Mk_RaiderMission()));
    SinglePlayerBirth();
    AI_SetParams(1, 0);
    HeroImmortal = 1; // to stand there for the whole run
    struct Start {
        int index, type;
        int32_t x, y;
    };
    std::vector<Start> enemies;
    for (int p = 0; p < ObjCount; p++) {
        const Object& o = ObjectsArray[ObjList[p]];
        if (o.army == 1) {
            enemies.push_back({ObjList[p], o.type, o.x, o.y});
        }
    }
    ASSERT_EQ(enemies.size(), 12u) << "3 cars, 4 frogs, 3 balls, 2 flyers";
    EXPECT_EQ(std::count_if(WH_LoopSounds().begin(), WH_LoopSounds().end(),
                            [](const WH_LoopSound& s) { return s.name == "CAR" && s.live; }),
              3)
        << "every car's engine runs";
    std::map<std::string, int> events;
    std::map<int, bool> moved;
    WH_RunGameTicks(3000, [&] {
        for (const Start& e : enemies) {
            const Object& o = ObjectsArray[e.index];
            if (o.type != e.type) {
                continue;
            }
            ASSERT_GE(o.z + o.bottom, LandHeightAt(o.x, o.y) - EU) << ObjTypes[o.type].name << " in the land";
            moved[e.index] = moved[e.index] || std::abs(Wrap26(o.x - e.x)) > 3 * EU ||
                             std::abs(Wrap26(o.y - e.y)) > 3 * EU;
        }
        for (const std::string& e : WH_Events()) {
            events[e]++;
        }
        WH_EventsReset();
    });
    EXPECT_EQ(moved.size(), 12u);
    int movers = 0;
    for (const auto& [index, yes] : moved) {
        movers += yes;
    }
    EXPECT_EQ(movers, 12) << "every one moved";
    const std::pair<const char*, const char*> kShots[] = {
        {"Shell", "CARSHOT"}, {"Rocket", "FROGSHOT"}, {"Flame", "EnemyFlame"}, {"Plasma", "EnemyPlasma"}};
    for (const auto& [shot, sound] : kShots) {
        EXPECT_GT(events[std::string("soul ") + shot], 0) << shot;
        EXPECT_GT(events[std::string("sound ") + sound], 0) << sound;
    }
    for (const char* sound : {"JUMPFROG", "EnemyPopOpen", "EnemyPopClose", "SuicideBeep", "ExplodeMesh"}) {
        EXPECT_GT(events[std::string("sound ") + sound], 0) << sound;
    }
    EXPECT_GT(events["mono PlrOh"], 0) << "the hero stood in their fire";
}

} // namespace
