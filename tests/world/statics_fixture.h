// Shared fixture of the static families' and the rain layer's tests: a flat land, phase sizes
// written by the sample set's own writer, mission loading and hits by a shooter.
#pragma once
#include "base/gamestate.h"
#include "common/random.h"
#include "tests/world/world_test.h"
#include "tools/mkdata/mkstatics.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/elemlist.h"
#include "world/core/land.h"
#include "world/core/objects.h"
#include "world/shots/shots.h"

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

inline constexpr int32_t kFlatCode = 40;

class StaticsTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        Flat(kFlatCode);
        WaterLevel = -1;
        CamUnderWater = 0;
        InitRandom(1);
    }
    void TearDown() override { WaterLevel = -1; }

    static void Flat(uint8_t code) {
        for (size_t i = 0; i < LandMap.size(); i += 2) {
            LandMap[i] = code;
            LandMap[i + 1] = 40;
        }
    }
    static void SetCode(int x, int y, uint8_t code) {
        LandMap[2 * ((size_t(y & 1023) << 10) | size_t(x & 1023))] = code;
    }
    // The size fields of a phase, as the sample set writes them.
    static void Sizes(const std::string& phase, std::array<int16_t, 9> s) {
        const std::vector<uint8_t> item = Mk_SizedPhaseItem("PIC", s);
        PhaseSizes p{};
        std::memcpy(p.data(), item.data() + 2, p.size());
        WH_PicSetSizes(phase, p);
    }
    static std::string Line(const std::string& type, const std::string& role, int army, int flag, int x,
                            int y, int angle) {
        return WH_ObjLine(type, role, "+++", army, flag, "NONE", "NONE", x, y, angle);
    }
    // Loads a mission of the lines (a player far away unless a battle) in a game state.
    void Load(int gameState, std::vector<std::string> lines) {
        WH_SetGameState(gameState);
        if (gameState != GS_BATTLE) {
            lines.insert(lines.begin(), Line("Player", "-", 0, 0, 900, 900, 0));
        }
        List list;
        WH_LoadMission(list, WH_MissionText(lines, {}));
    }
    // The index of the last object of a type.
    static int Find(int type) {
        int found = -1;
        for (int p = 0; p < ObjCount; p++) {
            if (ObjectsArray[ObjList[p]].type == type) {
                found = ObjList[p];
            }
        }
        return found;
    }
    static bool Live(int index) {
        for (int p = 0; p < ObjCount; p++) {
            if (ObjList[p] == index) {
                return true;
            }
        }
        return false;
    }
    static int Souls(int type) {
        int n = 0;
        for (int i = 0; i < SoulCount; i++) {
            n += SoulArray[i].type == type;
        }
        return n;
    }
    // A hit of damage on object index by a shot whose shooter is shooter; the Hit handler's result.
    static int Hit(int index, int32_t damage, int shooter) {
        const int s = WH_PutSoul(ST_BULLET, 0, 0, 0, U, U, shooter);
        CurSoulIndex = s;
        CurObjIndex = index;
        HitDamage = damage;
        const int r = ObjTypes[ObjectsArray[index].type].Hit();
        DelWeapon(s);
        return r;
    }
    static bool InCellMap(int index) {
        return (ObjectsArray[index].flags & OF_NOCLIP) == 0 &&
               AnybodyHereProbe(ObjectsArray[index].x, ObjectsArray[index].y, ObjectsArray[index].z, index);
    }
    // Whether a probe object standing on index's place finds it in the cell map.
    static bool AnybodyHereProbe(int32_t x, int32_t y, int32_t z, int index) {
        const int probe = WH_PutObject(OT_TANKD, x, y, z, U, U, -U, true);
        const int found = AnybodyHere(x, y, z, probe) && BlockingObjIndex == index;
        DelObject(ObjCount - 1);
        return found;
    }
    static int32_t Ground() { return kFlatCode * HEIGHT_CODE_STEP; }
};
