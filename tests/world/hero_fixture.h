// The hero's tests: synthetic maps (a flat plain, a cliff, a water basin) and a single-player hero
// born on them, steered through the harness's controls.
#pragma once
#include "tests/world/world_test.h"

#include "base/gamestate.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/detect.h"
#include "world/core/land.h"
#include "world/core/networld.h"
#include "world/core/targeting.h"
#include "world/hero/demo.h"
#include "world/hero/hero.h"
#include "world/hero/heroact.h"
#include "world/hero/heromove.h"
#include "world/hero/player.h"
#include "world/worldsvc.h"

#include <functional>

// Gravity 10: 100 x 10 x 65536 / 64800 per tick squared.
inline constexpr int32_t kGravity10 = 1011;

// The height of a land height code (16.16).
inline constexpr int32_t CodeHeight(int code) {
    return code * HEIGHT_CODE_STEP;
}

// Fills the land map: code(x, y) for every cell.
inline void FillLand(const std::function<uint8_t(int, int)>& code) {
    for (int y = 0; y < LAND_SIDE; y++) {
        for (int x = 0; x < LAND_SIDE; x++) {
            LandMap[2 * (size_t(y) * LAND_SIDE + size_t(x))] = code(x, y);
        }
    }
}

class HeroTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        HeroData = HeroRecord{};
        Hero_ClearImmortality();
        MissionGravity = kGravity10;
        MissionWaterPain = MissionWaterPainKind = 0;
        WaterLevel = -1;
        LocalBirthRequest = 0;
        NetPlayers = {};
        Demo_Free();
        Demo_RecordStart(); // an empty recording
        Demo_RecordStop();
        ResetPointsOfBirth();
        InitRandom(1);
        LandMap.fill(0);
    }
    void TearDown() override {
        WaterLevel = -1;
        LandMap.fill(0);
        Demo_RecordStop();
        Demo_Free();
    }

    // A mission's world with one birth point at whole units (x, y) facing angle degrees, and the
    // hero born there.
    void Birth(int x, int y, int angle, int landType = 0, int waterType = 0) {
        InitEnvironment(landType, waterType);
        ClearAllObjects();
        FillMaps();
        Detect_ClearAll();
        ResetPointsOfBirth();
        AddPoint(x, y, angle);
        PlayerInitPhases(OT_PLAYER);
        PlayerInitPhases2(OT_PLAYER);
        SINGLE_InitPlayer(0);
        SinglePlayerBirth();
    }
    static void AddPoint(int x, int y, int angle) {
        ObjectPlace p{};
        p.x = int16_t(x);
        p.y = int16_t(y);
        p.angle = int16_t(angle);
        AddPointOfBirth(&p);
    }
    static void Hold(int action, bool on = true) { WH_SetHeld(CTL_ACTION + action, on); }
    static void Press(int action) { WH_Press(CTL_ACTION + action); }
    static void Tick(int n = 1) { WH_RunTicks(n); }
    static Object& HeroObject() { return ObjectsArray[HeroData.playerIndex]; }
    static int32_t EyeHeight() { return HeroData.z - LandHeightAt(HeroData.x, HeroData.y); }
    static int Played(const std::string& name) {
        int n = 0;
        for (const WH_Sound& s : WH_SoundsPlayed()) {
            n += s.name == name ? 1 : 0;
        }
        return n;
    }
};
