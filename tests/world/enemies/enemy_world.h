// The enemies' test world: the sample set's enemy phase sizes served by name, a synthetic lake or
// plain, a passive target that records what hits it, and helpers to load enemies through a mission.
#pragma once
#include "base/gamestate.h"
#include "common/bytes.h"
#include "common/random.h"
#include "tests/world/world_test.h"
#include "tools/mkdata/mkdata.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/detect.h"
#include "world/core/elemlist.h"
#include "world/core/land.h"
#include "world/core/targeting.h"
#include "world/enemies/ai.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t EU = 65536; // one world unit

// The phase sizes of the sample set, by name.
inline std::optional<PhaseSizes> EnemySampleSizes(const std::string& name) {
    const std::optional<MkEnemySizes> s = Mk_EnemyPhaseSizes(name);
    if (!s) {
        return std::nullopt;
    }
    PhaseSizes p{};
    for (size_t i = 0; i < s->size(); i++) {
        PutI16(p.data() + 2 * i, (*s)[i]);
    }
    return p;
}

inline void SetCode(int x, int y, uint8_t code) {
    LandMap[2 * ((size_t(y & LAND_MASK) << 10) | size_t(x & LAND_MASK))] = code;
}

class EnemyWorld : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_SetGameState(GS_BATTLE);
        WH_PicSetProvider(EnemySampleSizes);
        VisibilityTable = {200 * EU, VISIBILITY_ACROSS_WATER, VISIBILITY_ACROSS_WATER, 30 * EU};
        target_.entry.Move = [] {};
        target_.entry.Hit = [] {
            hits_.push_back(HitDamage);
            return 1;
        };
        target_.entry.Predict = StaticPredict;
        hits_.clear();
        Plain(40);
        WaterLevel = -1;
        InitRandom(1);
        Detect_ClearAll();
    }
    void TearDown() override { WaterLevel = -1; }

    // Land of one height code everywhere.
    static void Plain(uint8_t code) {
        for (int y = 0; y < LAND_SIDE; y++) {
            for (int x = 0; x < LAND_SIDE; x++) {
                SetCode(x, y, code);
            }
        }
    }
    // A round lake of radius r around (cx, cy): code 60 under water level 100, shore of the code around it.
    static void Lake(int cx, int cy, int r, uint8_t shore = 140) {
        for (int y = 0; y < LAND_SIDE; y++) {
            for (int x = 0; x < LAND_SIDE; x++) {
                const int dx = x - cx, dy = y - cy;
                SetCode(x, y, dx * dx + dy * dy < r * r ? 60 : shore);
            }
        }
        WaterLevel = 100 * HEIGHT_CODE_STEP;
    }

    // Loads the lines as a battle mission (no hero).
    void Load(const std::vector<std::string>& lines) {
        List list;
        WH_LoadMission(list, WH_MissionText(lines, {}));
        AI_SetParams(1, 0);
    }
    static std::string Line(const std::string& type, int army, int x, int y, int angle) {
        return WH_ObjLine(type, "-", "+++", army, 0, "NONE", "NONE", x, y, angle);
    }
    // The live object of a type (the nth).
    static int Find(const std::string& type, int nth = 0) {
        const int t = GetObjTypeByName(type.c_str());
        for (int p = 0; p < ObjCount; p++) {
            if (ObjectsArray[ObjList[p]].type == t && nth-- == 0) {
                return ObjList[p];
            }
        }
        return -1;
    }

    // A passive target of an army at a point, listed in the detection records.
    int Target(int army, int32_t x, int32_t y, int32_t z) {
        const int t = WH_PutObject(OT_EXIT, x, y, z, 2 * EU, 3 * EU, -EU);
        ObjectsArray[t].army = uint8_t(army);
        ObjectsArray[t].energy = 100;
        Detect_AddObj(army, t, 0);
        return t;
    }

    static inline std::vector<int32_t> hits_;
    WH_ObjTypeOverride target_{OT_EXIT};
};
