// The DOS programs' start fills every slot of the world's and the renderer's service tables but those
// their list names (tests/support/formslots.h): no meshes (the mesh objects are sprites there) and the
// accelerated renderer's presenting routines.
#include "dosgame/dosforms.h"
#include "tests/support/formslots.h"

#include <gtest/gtest.h>

namespace {

TEST(DosFormSlots, TheDosProgramsFillEverySlotButThoseTheirListNames) {
    Forms_Start();
    EXPECT_EQ(FormSlots_Empty(WorldSvc, kWorldSlots), kDosWorldSlotsEmpty);
    EXPECT_EQ(FormSlots_Empty(RenderSvc, kRenderSlots), kDosRenderSlotsEmpty);
}

} // namespace
