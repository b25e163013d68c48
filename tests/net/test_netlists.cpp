// The block-list routines the drivers share: a block given back to receive stays with the driver
// unless the driver then holds more receive blocks than it wants.
#include "net/netint.h"
#include "net/netlists.h"

#include <gtest/gtest.h>

#include <array>

namespace {

NetBlock* g_deleted = nullptr;

void CountDelete(NetDriver*, NetBlock* b) {
    g_deleted = b;
}

TEST(NetLists, RequeueKeepsBlocksUpToTheQuota) {
    struct Case {
        uint16_t held, wanted;
        bool kept;
    };
    // Over the quota only when the held blocks (the one given back among them) outnumber the
    // wanted ones.
    constexpr std::array<Case, 5> kCases = {{
        {1, 1, true},
        {3, 4, true},
        {4, 4, true},
        {5, 4, false},
        {9, 4, false},
    }};
    for (const Case& c : kCases) {
        NetDriver d;
        d.ops.DelBlock = CountDelete;
        d.recvHeld = c.held;
        d.recvWanted = c.wanted;
        NetBlock other;
        NetBlock b;
        b.length = 7;
        b.kind = 3;
        b.next = &other;
        b.drvState = NBS_Queued;
        g_deleted = nullptr;
        const bool kept = NetList_Requeue(&d, &b);
        EXPECT_EQ(kept, c.kept) << c.held << " held, " << c.wanted << " wanted";
        if (!c.kept) {
            EXPECT_EQ(g_deleted, &b) << c.held << " held";
            EXPECT_EQ(d.recvHeld, c.held - 1) << "the deleted block no longer counts";
            continue;
        }
        EXPECT_EQ(g_deleted, nullptr) << c.held << " held, " << c.wanted << " wanted";
        EXPECT_EQ(d.recvHeld, c.held);
        EXPECT_EQ(b.length, 0);
        EXPECT_EQ(b.kind, 0);
        EXPECT_EQ(b.next, nullptr);
        EXPECT_EQ(b.driver, &d);
        EXPECT_EQ(b.drvState, NBS_Held);
    }
}

} // namespace
