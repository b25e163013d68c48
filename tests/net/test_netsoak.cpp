// Guaranteed delivery over a bad link: every message exactly once, in order, byte for byte.
#include "tests/net/nettest.h"

#include <gtest/gtest.h>

namespace {

// The length is 0 to 500, so empty messages occur too. Neighbouring bodies differ in every byte,
// by 31 or 32, which exposes a swap even between equal lengths. The index >> 3 term separates
// messages 256 apart: body 0 starts with 0, body 256 with 32.
std::vector<uint8_t> MessageBody(int index, uint32_t& rng) {
    rng = rng * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are
    // dropped.
    const int length = int((rng >> 8) % 501);
    std::vector<uint8_t> body(static_cast<size_t>(length));
    for (int i = 0; i < length; i++) {
        body[size_t(i)] = uint8_t(index * 31 + i * 7 + (index >> 3));
    }
    return body;
}

struct Stream {
    std::vector<std::vector<uint8_t>> messages;
    size_t sent = 0, received = 0;
    size_t confirmed = 0, lost = 0; // of the other stream: what the reading side itself had sent
};

TEST(NetSoak, GuaranteedMessagesSurviveLossDuplicationAndReordering) {
    MemLinkParams params;
    params.seed = 20261214;
    params.lossPct = 10;
    params.dupPct = 5;
    params.minDelay = 0;
    params.maxDelay = 3;
    NetWorld w(params);
    w.StartServer(NetCmd_ServerOnly);
    w.AddClient();
    const int slot = w.slots[0];
    constexpr int kCount = 2000;
    uint32_t rng = 7;
    Stream up, down; // client to server, server to client
    for (int i = 0; i < kCount; i++) {
        up.messages.push_back(MessageBody(i, rng));
        // Both directions draw lengths from one rng, so the call order fixes them. The shifted
        // index gives each direction its own bytes: down message 0 starts with 42, up message 0
        // with 0.
        down.messages.push_back(MessageBody(i + kCount, rng));
    }
    std::vector<uint8_t> buf(600);
    NetMsgHeader h;
    // Empties the in-queue of whichever side was last chosen with Use, so the caller must select
    // the side that matches `server` first.
    auto take = [&](Stream& s, bool server) {
        while (server ? NetS_Get(&h, buf.data(), 600) : NetC_Get(&h, buf.data(), 600)) {
            if (h.type == T_GVar) {
                // `received` is also the index of the next expected message, so a repeated,
                // skipped or swapped one is compared with the wrong body. This bound must come
                // before the indexing.
                ASSERT_LT(s.received, s.messages.size()) << "more messages than were sent";
                const auto& want = s.messages[s.received];
                ASSERT_EQ(h.length, want.size()) << "length of message " << s.received;
                ASSERT_TRUE(std::equal(want.begin(), want.end(), buf.begin()))
                    << "bytes of message " << s.received;
                s.received++;
            } else if (h.type == NetMsg_Delivered && buf[0] == T_GVar) {
                // buf[0] is compared with the message type so that confirmations of other types
                // are not counted.
                s.confirmed++;
            } else if (h.type == NetMsg_LinkLost) {
                s.lost++;
            }
        }
    };
    int steps = 0;
    for (; steps < 20000; steps++) {
        w.Use(w.clients[0]);
        // Fills the queue only while the body plus 3 bytes fits, so each put must succeed; the
        // rest waits for a later step.
        while (up.sent < up.messages.size() && NetC_GPutFreeLen() >= int(up.messages[up.sent].size()) + 3) {
            const auto& m = up.messages[up.sent];
            ASSERT_EQ(NetC_Put(T_GVar, 0, m.data(), int(m.size())), 1) << "put " << up.sent;
            up.sent++;
        }
        w.Use(w.server);
        while (down.sent < down.messages.size() &&
               NetS_GPutFreeLen(slot) >= int(down.messages[down.sent].size()) + 3) {
            const auto& m = down.messages[down.sent];
            ASSERT_EQ(NetS_Put(slot, T_GVar, 0, m.data(), int(m.size())), 1) << "put " << down.sent;
            down.sent++;
        }
        w.Step();
        w.Use(w.server);
        take(up, true);
        w.Use(w.clients[0]);
        take(down, false);
        // each side's confirmations come back into its own in-queue
        if (up.received == kCount && down.received == kCount && up.confirmed == kCount &&
            down.confirmed == kCount) {
            // Leaving here skips the increment, so even a finish on the last pass leaves steps at
            // 19999 and passes the check below.
            break;
        }
    }
    EXPECT_EQ(up.received, size_t(kCount));
    EXPECT_EQ(down.received, size_t(kCount));
    EXPECT_EQ(up.confirmed, size_t(kCount)) << "confirmations of the server's messages";
    EXPECT_EQ(down.confirmed, size_t(kCount)) << "confirmations of the client's messages";
    EXPECT_EQ(up.lost + down.lost, 0u);
    const MemLinkStats& st = MemLink_Stats(w.link);
    // Half the configured 10 percent is the floor: with 4000 sent, more than 200 must be lost.
    EXPECT_GT(st.lost, st.sent / 20) << "the link must really lose datagrams";
    EXPECT_GT(st.duplicated, 0u);
    EXPECT_LT(steps, 20000) << "the streams never completed";
    EXPECT_EQ(w.clients[0]->clients[0].gFirst, w.clients[0]->clients[0].gFill) << "client ring not drained";
}

} // namespace
