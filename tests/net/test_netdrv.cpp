// Driver table and client registry: pools, attachment, the frame checksum.
#include "tests/net/nettest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Follows one of a block's two separate links: drvNext through a driver's list, next through a
// client's. Null counts as 0, and the chain must end in null for the walk to stop.
int ListLength(const NetBlock* b, bool driverLink) {
    int n = 0;
    for (; b; b = driverLink ? b->drvNext : b->next) {
        n++;
    }
    return n;
}

TEST(NetDrv, Crc16) {
    // The array holds a tenth byte, the string's terminator; passing 9 keeps it out of the
    // checksum.
    const uint8_t check[] = "123456789";
    EXPECT_EQ(NetCRC_Buf(check, 9), 0xBB3D);
    EXPECT_EQ(NetCRC_Buf(check, 0), 0);
    const uint8_t stuffed[] = {0x70, 1, 0x70, 0x70, 2};
    int size = 0;
    EXPECT_EQ(NetCRC_BufSize(stuffed, 5, &size), NetCRC_Buf(stuffed, 5));
    // The size exceeds the plain length: 5 bytes, one more for each of the three 0x70 bytes, and 2
    // on top make 10, while the checksum still covers the bytes as given.
    EXPECT_EQ(size, 5 + 3 + 2);
}

TEST(NetDrv, AttachAndDetachClients) {
    NetWorld w;
    w.StartServer(NetCmd_ServerOnly);
    NetDriver* d = NetDrv_ByBit(NetDrv_UDP);
    // These two quotas are the state without clients; the end of the test expects exactly them
    // again after the detach.
    ASSERT_EQ(d->sendWanted, 2);
    ASSERT_EQ(d->recvWanted, 4);
    w.AddClient();
    const int slot = w.slots[0];
    w.Use(w.server);
    EXPECT_EQ(d->sendWanted, 2 + 1);
    EXPECT_EQ(d->recvWanted, 4 + 3 + 8) << "receive blocks plus twice the guaranteed window";
    EXPECT_EQ(d->recvHeld, d->recvWanted);
    // The reference stays usable after EndClientServer, because the slot belongs to the server's
    // table and is only emptied.
    NetClient& c = w.server->clients[size_t(slot)];
    EXPECT_EQ(ListLength(c.gFirst, false), 8);
    for (NetBlock* b = c.gFirst; b; b = b->next) {
        EXPECT_EQ(b->kind, NBK_Guaranteed);
        EXPECT_EQ(b->client, slot);
    }
    // a guaranteed block handed to the driver and still held there
    ASSERT_EQ(NetS_Put(slot, T_GVar, 0, "x", 1), 1);
    w.ticks++;
    Net_Exec();
    NetBlock* held = c.gFirst;
    ASSERT_TRUE(held->drvState & NBS_Held);
    bool listed = false;
    for (NetBlock* b = d->sendList; b; b = b->drvNext) {
        listed = listed || b == held;
    }
    ASSERT_TRUE(listed);
    // the driver never hands it out as an ordinary send block
    for (int i = 0; i < 4; i++) {
        NetBlock* b = d->ops.GetPuted(d);
        if (b) {
            EXPECT_FALSE(b->kind & NBK_Guaranteed) << "take " << i;
            d->ops.Put(d, b);
        }
    }
    EndClientServer(slot);
    // The block may already be freed here, so its address is compared but never followed.
    for (NetBlock* b = d->sendList; b; b = b->drvNext) {
        EXPECT_NE(b, held) << "withdrawn before it was freed";
    }
    EXPECT_EQ(d->sendWanted, 2);
    EXPECT_EQ(d->recvWanted, 4);
    EXPECT_EQ(w.server->clientsInSession, 0);
    EXPECT_EQ(c.state, NetClient_Free);
    EXPECT_EQ(c.putQ.data, nullptr);
}

TEST(NetDrv, ShrinkingTheSendPoolKeepsBusyBlocks) {
    NetWorld w;
    w.StartServer(NetCmd_ServerOnly);
    NetDriver* d = NetDrv_ByBit(NetDrv_UDP);
    // replace the pool by three blocks: guaranteed, queued, plain
    while (NetBlock* b = d->sendList) {
        d->sendList = b->drvNext;
        delete b;
    }
    NetBlock* g = new NetBlock();
    g->kind = NBK_Guaranteed;
    NetBlock* q = new NetBlock();
    q->drvState = NBS_Queued;
    NetBlock* p = new NetBlock();
    g->drvNext = q;
    q->drvNext = p;
    d->sendList = g;
    d->sendHeld = 3;
    // With nothing wanted, all three blocks are surplus, so only their marks can save them: 3 held
    // minus the plain one leaves 2.
    d->sendWanted = 0;
    NetDrvCheckPutQueue(d);
    EXPECT_EQ(d->sendList, g);
    EXPECT_EQ(g->drvNext, q);
    EXPECT_EQ(q->drvNext, nullptr) << "only the plain block goes";
    EXPECT_EQ(d->sendHeld, 2) << "larger than wanted until a later call";
    // The list is emptied before g and q are deleted; otherwise the driver would keep pointers to
    // freed blocks.
    d->sendList = nullptr;
    d->sendHeld = 0;
    delete g;
    delete q;
}

TEST(NetDrv, NextDrvWalksTheActiveDriversInOrder) {
    NetWorld w;
    w.StartServer(NetCmd_ServerOnly);
    // The mask is set by hand, without starting the other drivers. The bits come back as COM2,
    // IPX, UDP, so the order is the walk's own and not the one written here.
    NC().activeDrivers = NetDrv_UDP | NetDrv_COM2 | NetDrv_IPX;
    std::vector<int> bits;
    for (int k = 0; NetDriver* d = NextDrv(k); k++) {
        bits.push_back(d->bit);
    }
    // Back to the one driver that was really started, before anything else uses the context.
    NC().activeDrivers = NetDrv_UDP;
    EXPECT_EQ(bits, (std::vector<int>{NetDrv_COM2, NetDrv_IPX, NetDrv_UDP}));
    EXPECT_EQ(Net_ExistProtocols(),
              NetDrv_COM1 | NetDrv_COM2 | NetDrv_COM3 | NetDrv_COM4 | NetDrv_UDP | NetDrv_IPX)
        << "the serial ports are always there";
    // 3 has two bits set, so it names no single driver.
    EXPECT_EQ(NetDrv_ByBit(3), nullptr);
}

TEST(NetDrv, ConnectionFingersHashTheCounterDigitsLowFirst) {
    NetWorld w;
    w.StartServer(NetCmd_ServerOnly);
    // The next connection gets number 120, whose digits enter the hash from the lowest up as
    // "021".
    NC().fingerCounter = 119;
    w.AddClient();
    w.Use(w.server);
    const uint32_t base = NetFinger_Str("K.U.V.");
    EXPECT_EQ(w.server->clients[size_t(w.slots[0])].finger, NetFinger_StrInc(base, "021", 3));
    EXPECT_NE(NetFinger_StrInc(base, "021", 3), NetFinger_StrInc(base, "120", 3));
    EXPECT_EQ(NetFinger_StrInc(base, "", 0), base);
}

} // namespace

namespace {

TEST(MemLine, CarriesBytesBothWaysWithinItsCapacity) {
    MemLine* line = MemLine_New(8);
    const uint8_t a[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(MemLine_Write(line, 0, a, 10), 8u) << "capacity";
    // Each direction has its own room: this write succeeds although the other direction is full.
    EXPECT_EQ(MemLine_Write(line, 1, a + 5, 2), 2u);
    uint8_t got[16] = {};
    EXPECT_EQ(MemLine_Pending(line, 1), 8u);
    EXPECT_EQ(MemLine_Read(line, 1, got, 16), 8u);
    EXPECT_EQ(std::memcmp(got, a, 8), 0);
    EXPECT_EQ(MemLine_Read(line, 0, got, 16), 2u);
    EXPECT_EQ(got[0], 6);
    EXPECT_EQ(MemLine_Read(line, 0, got, 16), 0u);
    MemLine_Delete(line);
    // noise flips single bits, the same ones for the same seed
    std::vector<uint8_t> zeros(4000, 0), first(4000), second(4000);
    for (std::vector<uint8_t>* out : {&first, &second}) {
        MemLine* noisy = MemLine_New(4000, 42, 10);
        MemLine_Write(noisy, 0, zeros.data(), zeros.size());
        MemLine_Read(noisy, 1, out->data(), out->size());
        MemLine_Delete(noisy);
    }
    EXPECT_EQ(first, second);
    int flipped = 0;
    for (uint8_t b : first) {
        flipped += b != 0;
        // The input was all zeros, so a byte read back consists of its flipped bits alone. b & (b
        // - 1) clears the lowest set bit: 0x08 gives 0, 0x0C would leave 0x08.
        EXPECT_EQ(b & (b - 1), 0) << "one bit per damaged byte";
    }
    EXPECT_GT(flipped, 10);
    EXPECT_LT(flipped, 100);
}

} // namespace

TEST(NetDrv, NoConnectionGetsTheBaseFinger) {
    // A base finger h whose counter text "1" hashes back to h: the first connection would
    // carry the control blocks' finger. Such an h exists for some top byte t.
    uint32_t fixed = 0;
    bool found = false;
    // The top byte of h picks the table entry, so each of its 256 values is tried as a guess and
    // the other bytes are derived from it.
    for (uint32_t t = 0; t < 256 && !found; t++) {
        const uint32_t probe = t << 24;
        const uint32_t T = NetFinger_StrInc(probe, "\0", 1) ^ (probe << 8); // (h<<8 | 0) ^ T[t]
        // Solves h = (h << 8 | 0x31) ^ T from the bottom up, 0x31 being the character "1": the
        // lowest byte depends on T alone, and each higher byte is the one below it xored with its
        // byte of T.
        const uint8_t h0 = uint8_t(0x31 ^ (T & 0xFF));
        const uint8_t h1 = uint8_t(h0 ^ ((T >> 8) & 0xFF));
        const uint8_t h2 = uint8_t(h1 ^ ((T >> 16) & 0xFF));
        const uint8_t h3 = uint8_t(h2 ^ (T >> 24));
        // The guess holds only if the derived top byte is the one that selected T.
        if (h3 == t) {
            fixed = uint32_t(h3) << 24 | uint32_t(h2) << 16 | uint32_t(h1) << 8 | h0;
            found = true;
        }
    }
    ASSERT_TRUE(found) << "no fixed point of the counter text 1";
    ASSERT_EQ(NetFinger_StrInc(fixed, "1", 1), fixed);
    NetWorld w;
    w.StartServer(NetCmd_ServerOnly);
    // Set after the server has started and before the client joins, so the first connection is
    // numbered 1 and meets the prepared finger.
    w.server->baseFinger = fixed;
    w.server->fingerCounter = 0;
    w.AddClient();
    EXPECT_NE(w.server->clients[size_t(w.slots[0])].finger, fixed) << "counter 1 is skipped";
    EXPECT_EQ(w.server->clients[size_t(w.slots[0])].finger, NetFinger_StrInc(fixed, "2", 1));
}
