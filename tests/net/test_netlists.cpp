// The block-list routines the drivers share: a block given back to receive stays with the driver
// unless the driver then holds more receive blocks than it wants; a finished send block is handed
// out for reuse unless it belongs to the resend ring.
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

bool LengthZero(const NetBlock* b) {
    return b->length == 0;
}

NetBlock* NoNewBlock(NetDriver*) {
    return nullptr;
}

TEST(NetLists, ASentBlockIsTakenUnlessTheRingHoldsIt) {
    NetDriver d;
    d.ops.NewBlock = NoNewBlock;
    // In list order: still sending, finished but guaranteed (the ring's), a finished control
    // block (client 255: the pool's despite its kind), a finished ordinary one.
    std::array<NetBlock, 4> b{};
    b[0].length = 5;
    b[1].kind = NBK_Guaranteed;
    b[1].client = 2;
    b[2].kind = NBK_Guaranteed;
    b[2].client = 255;
    b[3].client = 2;
    for (NetBlock& x : b) {
        x.drvState = NBS_Held | NBS_Queued;
        NetList_Append(&d.sendList, &x);
    }
    EXPECT_EQ(NetList_TakeSent(&d, LengthZero, NBS_Queued), &b[2]);
    EXPECT_EQ(b[2].drvState, NBS_Held) << "only the marks asked for come off";
    EXPECT_FALSE(NetList_Listed(d.sendList, &b[2]));
    EXPECT_EQ(NetList_TakeSent(&d, LengthZero, NBS_Held | NBS_Queued), &b[3]);
    EXPECT_EQ(b[3].drvState, 0);
    EXPECT_EQ(NetList_TakeSent(&d, LengthZero, NBS_Queued), nullptr) << "the ring's block stays";
    EXPECT_TRUE(NetList_Listed(d.sendList, &b[0]));
    EXPECT_TRUE(NetList_Listed(d.sendList, &b[1]));

    b[0].drvState = NBS_Held;
    EXPECT_EQ(NetList_TakeSent(&d, NetList_NotQueued, NBS_Held), &b[0]);
    EXPECT_EQ(NetList_TakeSent(&d, NetList_NotQueued, NBS_Held), nullptr) << "still queued";
}

} // namespace
