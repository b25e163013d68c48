// The shooting range of the shot and effect tests.
#include "tests/world/shots/shot_range.h"

#include "base/gamestate.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/elemlist.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/core/targeting.h"
#include "world/rendslots.h"
#include "world/shots/crater.h"
#include "world/shots/shots.h"

ShotRange* ShotRange::self_ = nullptr;

Draws::Draws() : seed(RandomSeed()) {}

int Draws::Next() {
    seed = seed * 22695477u + 1u;
    return int((seed >> 16) & 0x7FFF);
}

namespace {

// The types a mission of every gun marks; the rest (explosions, effects, actions) follow through
// their relations.
void MarkEveryShot(int) {
    for (int t : {ST_PLASMA, ST_BULLET, ST_HARPOON, ST_SPARK, ST_FLAME, ST_SHELL, ST_GRENADE, ST_ROCKET,
                  ST_TORNADO, ST_NAPALM, ST_MINE, ST_PIECE, ST_CRACKER, ST_SPARKEX, ST_SPARKFA}) {
        MarkUsedSoulObjType(t);
    }
}

} // namespace

void ShotRange::SetUp() {
    WorldTest::SetUp();
    self_ = this;
    for (WH_ObjTypeOverride* o : {&class0_, &class1_, &plant_, &player_}) {
        o->entry.Hit = RecordHit;
    }
    // The tanks that serve as targets of armour classes 0 and 1 stand still.
    class0_.entry.Move = [] {};
    class1_.entry.Move = [] {};
    noHit_.entry.Hit = nullptr;
    noHit_.entry.Move = [] {}; // the storm's own tick would move its strike point
    // The plant stands where the range puts it: a tree's own tick would set it on the land.
    plant_.entry.Move = [] {};
    player_.entry.armourClass = 4;
    FlatLand(0);
    LandSolid.fill(0);
    LandProcedural = 0;
    WaterLevel = -1;
    MissionGravity = 100 * (10 << 16) / 64800;
    RendFuncs = RendSlots{};
    LightFlatCode = 0;
    Blast = BlastContext{};
    LoadTypes(GS_CAMPAIGN);
    InitRandom(1);
}

void ShotRange::LoadTypes(int gameState, RelationsFn marks) {
    plant_.entry.Relations = marks ? marks : MarkEveryShot;
    WH_WorldReset(gameState, 1);
    List list;
    WH_LoadMission(list, WH_MissionText({WH_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 1, 1, 0),
                                         WH_ObjLine("TreeA", "-", "+++", 255, 0, "NONE", "NONE", 2, 2, 0)},
                                        {}));
    ClearAllObjects();
    SoulCount = 0;
    FillMaps();
    hits_.clear();
}

int ShotRange::RecordHit() {
    const SoulObject& s = SoulArray[CurSoulIndex];
    self_->hits_.push_back(HitRec{CurObjIndex, HitDamage, s.type, s.shooter, Blast.active, Blast.dx, Blast.dy,
                                  Blast.dz, s.heading});
    return self_->accept_;
}

int ShotRange::Target(int type, int32_t x, int32_t y, int32_t z, int32_t half) {
    const int i = WH_PutObject(type, x, y, z, half, half, -half);
    ObjectsArray[i].energy = 100;
    return i;
}

int ShotRange::Count(int type) {
    int n = 0;
    for (int i = 0; i < SoulCount; i++) {
        n += SoulArray[i].type == type;
    }
    return n;
}

int ShotRange::Find(int type, int nth) {
    for (int i = 0; i < SoulCount; i++) {
        if (SoulArray[i].type == type && nth-- == 0) {
            return i;
        }
    }
    return -1;
}

void ShotRange::FlatLand(uint8_t code) {
    for (size_t i = 0; i < LandMap.size(); i += 2) {
        LandMap[i] = code;
        LandMap[i + 1] = 40;
    }
}

void ShotRange::SetHeight(int x, int y, uint8_t code) {
    LandMap[2 * ((size_t(y & 1023) << 10) | size_t(x & 1023))] = code;
}
