// The shooting range of the shot and effect tests: a flat synthetic land, every shot and effect type
// loaded through a mission, targets of each armour class whose Hit records what reached them, and a
// copy of the random generator to predict draws.
#pragma once
#include "tests/world/world_test.h"
#include "world/core/objects.h"

#include <cstdint>
#include <optional>
#include <vector>

// Object types used as targets: their armour classes are 0, 1, 2 and the player's.
inline constexpr int T_CLASS0 = 21; // TankD
inline constexpr int T_CLASS1 = 18; // TankA
inline constexpr int T_PLANT = 66;  // TreeA, class 2
inline constexpr int T_PLAYER = 0;  // class 3 + difficulty: 4 here
inline constexpr int T_NOHIT = 74;  // Lightning, given no Hit handler

// What reached a target's Hit handler.
struct HitRec {
    int object;
    int32_t damage;
    int soulType; // the soul object that hit (the Action of a blast)
    int shooter;
    int blast;          // 1 during a blast
    int32_t dx, dy, dz; // a blast's offsets from its centre to the object
    int heading;        // the heading of the soul object that hit
};

// The generator's next values, predicted from its present seed without stepping it.
struct Draws {
    uint32_t seed;
    Draws();
    int Next();
};

class ShotRange : public WorldTest {
  public:
    // The live soul records of a type.
    static int Count(int type);
    static int Find(int type, int nth = 0);

  protected:
    void SetUp() override;
    // Loads every shot and effect type (or those marks marks, with what they need) through a mission
    // in the given game state, then empties the world of objects and soul objects.
    void LoadTypes(int gameState, RelationsFn marks = nullptr);

    // A target of a type at a point (16.16) with a cubic box of the given half side.
    int Target(int type, int32_t x, int32_t y, int32_t z, int32_t half = U);
    // The heights of the whole land (code x 0.24 units).
    static void FlatLand(uint8_t code);
    static void SetHeight(int x, int y, uint8_t code);

    std::vector<HitRec>& Hits() { return hits_; }
    // What the targets' Hit handlers answer (1: the hit counts).
    void Accept(int answer) { accept_ = answer; }

  private:
    static int RecordHit();
    static ShotRange* self_;
    std::vector<HitRec> hits_;
    int accept_ = 1;
    WH_ObjTypeOverride class0_{T_CLASS0};
    WH_ObjTypeOverride class1_{T_CLASS1};
    WH_ObjTypeOverride plant_{T_PLANT};
    WH_ObjTypeOverride player_{T_PLAYER};
    WH_ObjTypeOverride noHit_{T_NOHIT};
};

// The sprite scale of a phase of the harness's default height (32 pixels) shown sizeCm tall, and
// the half sizes its size fields (16 pixels) give.
constexpr int32_t DefaultScale(int64_t sizeCm) {
    return int32_t(((sizeCm * 65536 / 32) * 1311) >> 16);
}
constexpr int32_t DefaultHalf(int64_t sizeCm) {
    return DefaultScale(sizeCm) * 16 / 2;
}
