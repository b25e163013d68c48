// The fixed and walking enemies' test world: mission loading with the second pass 0 on the height
// plane (where the guns level their land), a seen target, and peeks at the generator.
#pragma once
#include "tests/world/enemies/enemy_world.h"

#include "world/core/placement.h"
#include "world/enemies/enemy.h"
#include "world/shots/shots.h"

#include <functional>

class GunsWorld : public EnemyWorld {
  protected:
    // Lobbed shots need the mission's gravity (9.8).
    void SetUp() override {
        EnemyWorld::SetUp();
        MissionGravity = 1011;
    }
    // An empty world again, as SetUp leaves it.
    void Reset() {
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(EnemySampleSizes);
        MissionGravity = 1011;
    }

    // Loads the lines as mission loading does: the heights as a plane for pass 0, then the
    // interleaved map (colour 0) for pass 1.
    void LoadOnPlane(const std::vector<std::string>& lines, const std::function<uint8_t(int, int)>& height) {
        List list;
        WH_FillList(list, WH_MissionText(lines, {}));
        InitObjectTypes(list);
        InitObjectTypes2(list);
        PlaceObjects(list);
        PlaceSoulObjects(list);
        for (int y = 0; y < LAND_SIDE; y++) {
            for (int x = 0; x < LAND_SIDE; x++) {
                LandHeightPlane()[size_t(y) * LAND_SIDE + size_t(x)] = height(x, y);
            }
        }
        Place2Objects(0);
        const std::vector<uint8_t> plane(LandHeightPlane(), LandHeightPlane() + LAND_CELLS);
        for (size_t i = 0; i < size_t(LAND_CELLS); i++) {
            LandMap[2 * i] = plane[i];
            LandMap[2 * i + 1] = 0;
        }
        Place2Objects(1);
        Place2SoulObjects();
        AI_SetParams(1, 0);
    }

    // A target of army 0 that the enemy's army has detected and the enemy sees; the enemy looks
    // again and chooses again only after a long time.
    template <class A> int SeenTarget(int enemy, A& a, int32_t x, int32_t y, int32_t z) {
        const int t = Target(0, x, y, z);
        DetectedNow(DetArmies[ObjectsArray[enemy].army], t, DETECT_SIGHT);
        ObjectsArray[enemy].target = uint8_t(t);
        a.alert = ALERT_SEEN;
        a.lookTimer = 30000;
        a.targetTimer = 30000;
        return t;
    }

    // The value the next draw gives, without drawing.
    static int Peek() {
        const uint32_t seed = RandomSeed() * 22695477u + 1u;
        return int((seed >> 16) & 0x7FFF);
    }
    static int Souls(int type) {
        int n = 0;
        for (int i = 0; i < SoulCount; i++) {
            n += SoulArray[i].type == type;
        }
        return n;
    }
    static int Played(const std::string& name) {
        int n = 0;
        for (const WH_Sound& s : WH_SoundsPlayed()) {
            n += s.name == name;
        }
        return n;
    }
    // AI_GetVal's value for a draw r at factor w.
    static int32_t Blend(const AiRange& range, int32_t w, int r) {
        const int32_t v = range.from + int32_t((int64_t(range.to - range.from) * w) >> 16) + range.spread -
                          r % (2 * range.spread + 1);
        return std::clamp(v, std::min(range.from, range.to), std::max(range.from, range.to));
    }
    // The hit of a damage on an object, by no known shooter.
    static int Hit(int object, int32_t damage) {
        CurSoulIndex = -1;
        CurObjIndex = object;
        return HitObjectWith(object, damage);
    }
};
