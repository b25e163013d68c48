// Shots other players fired: checked field by field before anything is made of them (they come from
// a peer), then created by the network creator of their kind with the last soul records opened.
#include "world/shots/netshot.h"

#include "common/angles.h"
#include "world/core/objects.h"
#include "world/shots/grenade.h"
#include "world/shots/mine.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"
#include "world/shots/spark.h"
#include "world/shots/tornado.h"

namespace {

inline constexpr int kPlayerSlots = 16;
inline constexpr int32_t kCoordLimit = 1 << 26;

using NetCreator = int (*)(int slot, const NetShot& shot);

// By kind (the shot's soul type); kind 0 and the harpoon (3) fire nothing.
constexpr NetCreator kCreators[] = {
    nullptr,              // 0 Action
    CreatePlasmaFromNet,  // 1
    CreateBulletFromNet,  // 2
    nullptr,              // 3 Harpoon
    CreateSparkFromNet,   // 4
    CreateFlameFromNet,   // 5
    CreateShellFromNet,   // 6
    CreateGrenadeFromNet, // 7
    CreateRocketFromNet,  // 8
    CreateTornadoFromNet, // 9
    CreateNapalmFromNet,  // 10
    CreateMineFromNet,    // 11
};
constexpr int kKinds = int(sizeof(kCreators) / sizeof(kCreators[0]));
static_assert(kKinds == ST_MINE + 1);

bool InRange(int32_t v, int32_t limit) {
    return v >= 0 && v < limit;
}

} // namespace

int NetShot_Valid(const NetShot& shot, int localSlot) {
    if (!InRange(shot.shooter, kPlayerSlots) || shot.shooter == localSlot) {
        return 0;
    }
    if (!InRange(shot.kind, kKinds) || !kCreators[shot.kind] || !SoulObjTypeUsed(shot.kind)) {
        return 0;
    }
    return InRange(shot.x, kCoordLimit) && InRange(shot.y, kCoordLimit) && InRange(shot.z, kCoordLimit) &&
           InRange(shot.heading, ANGLE_STEPS) && InRange(shot.pitch, ANGLE_STEPS);
}

int CreateShotFromNet(const NetShot& shot, int localSlot) {
    if (!NetShot_Valid(shot, localSlot)) {
        return 0;
    }
    SetAddOthObjLimitHigh();
    const int made = kCreators[shot.kind](shot.shooter, shot);
    SetAddOthObjLimitNormal();
    return made;
}
