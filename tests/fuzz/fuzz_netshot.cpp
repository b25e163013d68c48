// Arbitrary bytes as shots received from other players: the first byte chooses the local player's
// slot, then every 28 bytes are one received record (shooter, kind, x, y, z, heading, pitch as
// little-endian i32). Each is handed to the world as the network game would, a tick between them,
// and the world then runs on for a while. The mission with every shot type is loaded once; each input
// starts from the same land, targets, soul records and random seed.
#include "base/gamestate.h"
#include "common/bytes.h"
#include "common/random.h"
#include "tests/fuzz/fuzz_limits.h"
#include "tests/world/world_harness.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/elemlist.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/core/objects.h"
#include "world/core/targeting.h"
#include "world/rendslots.h"
#include "world/shots/crater.h"
#include "world/shots/netshot.h"
#include "world/shots/shots.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t U = 65536;
constexpr size_t kRecord = 28;
constexpr int kRecordsMax = 64;
constexpr size_t kMaxInput = 1 + kRecord * kRecordsMax;

int AcceptHit() {
    return 1;
}

void MarkEveryShot(int) {
    for (int t : {ST_PLASMA, ST_BULLET, ST_SPARK, ST_FLAME, ST_SHELL, ST_GRENADE, ST_ROCKET, ST_TORNADO,
                  ST_NAPALM, ST_MINE}) {
        MarkUsedSoulObjType(t);
    }
}

struct Range {
    std::vector<uint8_t> land;
    WH_ObjTypeOverride tank{OT_TANKD};
    WH_ObjTypeOverride tree{OT_TREEA};

    Range() {
        tank.entry.Hit = AcceptHit;
        tree.entry.Relations = MarkEveryShot;
        const WH_Land hills = WH_MakeLand(3);
        std::copy(hills.cells.begin(), hills.cells.end(), LandMap.begin());
        land.assign(LandMap.begin(), LandMap.end());
        WaterLevel = 30 * U;
        MissionGravity = 100 * (10 << 16) / 64800;
        LightFlatCode = 0;
        RendFuncs = RendSlots{};
        WH_WorldReset(GS_NETCONNECT, 1);
        const std::string path = "/tmp/kuv-fuzz-netshot-" + std::to_string(::getpid()) + ".txt";
        List list;
        WH_FillList(list,
                    WH_MissionText({WH_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 1, 1, 0),
                                    WH_ObjLine("TreeA", "-", "+++", 255, 0, "NONE", "NONE", 2, 2, 0)},
                                   {}),
                    path.c_str());
        std::remove(path.c_str());
        InitObjectTypes(list);
        InitObjectTypes2(list);
    }

    // The same world for every input: the land, the stand-ins' records and counters, three
    // targets, no soul objects, no blast under way, the same seed.
    void Reset() const {
        std::memcpy(LandMap.data(), land.data(), land.size());
        WH_WorldRestart(GS_NETGAME, 1);
        Blast = BlastContext{};
        SetRandomSeed(12345);
        for (int i = 0; i < 3; i++) {
            const int32_t x = (100 + 40 * i) * U, y = 200 * U;
            WH_PutObject(OT_TANKD, x, y, LandHeightAt(x, y) + U, 2 * U, 2 * U, -2 * U);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Range range;
    if (size < 1 || size > kMaxInput) {
        return -1;
    }
    range.Reset();
    const int local = data[0] % 16;
    int records = 0;
    for (size_t at = 1; at + kRecord <= size && records < kRecordsMax; at += kRecord, records++) {
        const uint8_t* p = data + at;
        const NetShot shot{GetI32(p),      GetI32(p + 4),  GetI32(p + 8), GetI32(p + 12),
                           GetI32(p + 16), GetI32(p + 20), GetI32(p + 24)};
        const int valid = NetShot_Valid(shot, local);
        const int before = SoulCount;
        if (CreateShotFromNet(shot, local) && !valid) {
            __builtin_trap(); // an invalid shot was made
        }
        if (!valid && SoulCount != before) {
            __builtin_trap();
        }
        WH_RunTicks(1);
    }
    WH_RunTicks(60);
    if (SoulCount > MAX_SOUL_OBJECTS || ObjCount > MAX_OBJECTS) {
        __builtin_trap();
    }
    return 0;
}
