// The weapons' and bonuses' tests: a single-player mission that places a bonus of every kind (so
// every gun, its shot and its sounds are loaded), then a hero born on a flat plain.
#pragma once
#include "tests/world/hero_fixture.h"

#include "world/core/elemlist.h"
#include "world/enemies/ai.h"
#include "world/hero/arms.h"
#include "world/statics/bonus.h"
#include "world/statics/netbonus.h"

#include <string>
#include <vector>

inline const char* const kBonusTypeNames[] = {
    "BonEnergy",           "BonAPlasmaGun",        "BonAMachineGun",      "BonASparkGun",
    "BonAFlameThrower",    "BonAMiniCannon",       "BonAGrenadeLauncher", "BonARocketLauncher",
    "BonATornadoLauncher", "BonAMegaFlameThrower", "BonAMineLauncher",    "BonGPlasmaGun",
    "BonGMachineGun",      "BonGSparkGun",         "BonGFlameThrower",    "BonGMiniCannon",
    "BonGGrenadeLauncher", "BonGRocketLauncher",   "BonGTornadoLauncher", "BonGMegaFlameThrower",
};

class ArmsTest : public HeroTest {
  protected:
    void SetUp() override {
        HeroTest::SetUp();
        LoadAllBonusTypes(GS_CAMPAIGN);
        Birth(100, 100, 0);
        SoulCount = 0;
        ClearResendeableAmmoBonuses();
    }
    // A mission that places one bonus of every kind but the mine launcher's gun (the bonus module,
    // all guns, their shots and sounds are loaded); the placed bonuses are then removed.
    void LoadAllBonusTypes(int gameState) {
        WH_WorldReset(gameState, 1);
        std::vector<std::string> souls;
        for (const char* name : kBonusTypeNames) {
            souls.push_back(std::string(name) + " +++ 500 500 0 10");
        }
        WH_LoadMission(
            list_, WH_MissionText({WH_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 1, 1, 0)}, souls));
        SoulCount = 0;
    }
    // Gun g carried and loaded with ammo, the arm raised and idle with it.
    void ArmWith(int gun, int32_t ammo) {
        HeroData.guns[size_t(gun)] = HeroGun{GUN_USABLE, ammo};
        for (int t = 0; t < 40 && !(HeroData.weapon == gun && HeroData.armSwitchDir == 0); t++) {
            Tick();
        }
        ASSERT_EQ(HeroData.weapon, gun);
        ASSERT_EQ(HeroData.armSwitchDir, 0);
    }
    List list_;
};
