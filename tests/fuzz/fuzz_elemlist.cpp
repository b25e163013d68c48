// Arbitrary bytes as a mission text: loaded as an element list, then typed and placed as a
// campaign, battle or network mission. Fatal reports are the expected way out of bad input.
#include "shell/base/error.h"
#include "tests/world/world_harness.h"
#include "world/elemlist.h"
#include "world/placement.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
struct Fatal {};
void ThrowFatal(FatalKind, const char*) {
    throw Fatal{};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/kuv-fuzz-elemlist-" + std::to_string(::getpid()) + ".txt";
    static const bool installed = (Error_SetHandler(ThrowFatal), true);
    (void)installed;
    if (size < 1) {
        return 0;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return 0;
    }
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    static const int kStates[3] = {5, 3, 6};
    WH_WorldReset(kStates[data[0] % 3], (data[0] >> 2) % 3);
    List list;
    try {
        Fill(list, path.c_str(), "fuzz");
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
    if (ObjCount > MAX_OBJECTS || SoulCount > SOUL_LIMIT_NORMAL) {
        __builtin_trap();
    }
    return 0;
}
