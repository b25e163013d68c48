// Arbitrary bytes as a mission text: loaded as an element list, then typed and placed as a
// campaign, battle or network mission. Fatal reports are the expected way out of bad input.
#include "base/error.h"
#include "base/sfs.h"
#include "common/random.h"
#include "platform/sys/sysfile.h"
#include "tests/fuzz/fuzz_limits.h"
#include "tests/world/world_harness.h"
#include "world/core/elemlist.h"
#include "world/core/placement.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

// Room for an object table full of placement lines.
constexpr size_t kMaxInput = 16384;
constexpr char kName[] = "FUZZ.TXT";

// The type tables as the program starts: loading a mission writes phase numbers and
// relations into them.
ObjType g_objTypes[N_OBJ_TYPES];
SoulObjType g_soulTypes[N_SOUL_TYPES];

struct Fatal {};
void ThrowFatal(FatalKind, const char*) {
    throw Fatal{};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(ThrowFatal);
    SFS_Begin();
    std::copy(std::begin(ObjTypes), std::end(ObjTypes), g_objTypes);
    std::copy(std::begin(SoulObjTypes), std::end(SoulObjTypes), g_soulTypes);
    return 0;
}

// Input: one byte choosing the game state (campaign, battle, network) and the skill level,
// then the mission text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) {
        return -1;
    }
    static const int kStates[3] = {5, 3, 6};
    WH_WorldReset(kStates[data[0] % 3], (data[0] >> 2) % 3);
    std::copy(std::begin(g_objTypes), std::end(g_objTypes), ObjTypes.begin());
    std::copy(std::begin(g_soulTypes), std::end(g_soulTypes), SoulObjTypes.begin());
    InitRandom(0);
    Sys_SetMemoryFile(kName, data + 1, size - 1);
    List list;
    try {
        Fill(list, kName, "fuzz");
        InitObjectTypes(list);
        InitObjectTypes2(list);
        PlaceObjects(list);
        PlaceSoulObjects(list);
        Place2Objects(0);
        Place2Objects(1);
        Place2SoulObjects();
        WH_RunTicks(2);
    } catch (const Fatal&) {
    }
    Sys_SetMemoryFile(kName, nullptr, 0);
    if (ObjCount > MAX_OBJECTS || SoulCount > SOUL_LIMIT_NORMAL) {
        __builtin_trap();
    }
    return 0;
}
