// The name counter of the accelerated renderer's own textures.
#include "render/texnames.h"

namespace {
// Names handed out so far; the game thread alone draws and loads.
TexID g_counter = 0;
} // namespace

void NextID(TexID& slot) {
    if (slot == 0) {
        slot = ++g_counter;
    }
}
