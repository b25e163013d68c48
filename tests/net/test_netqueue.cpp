// Type tables and message queues.
#include "tests/net/nettest.h"

#include "common/bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The one extra entry the table-check callback adds on top of the test types.
struct ExtraEntry {
    // Index of the entry in both tables. The cases use 40 for a game's type and 250 for one the
    // transport fills itself.
    int type;
    // One flag word for each table, so a case can make the two directions disagree, as 0x20003
    // against 0x20004 does. The length is shared by both.
    int32_t flagsA, flagsB;
    uint16_t length;
};
// Global because the callback given to Net_Begin receives just the two tables, so the current case
// has to reach it from outside.
ExtraEntry g_extra{};

// The test types go in first, so the case's entry replaces whatever they left at the same index
// and the rest of the table stays valid.
void TypesWithExtra(NetTypeMsg* a, NetTypeMsg* b) {
    TestTypes(a, b);
    a[g_extra.type] = NetTypeMsg{g_extra.flagsA, g_extra.length};
    b[g_extra.type] = NetTypeMsg{g_extra.flagsB, g_extra.length};
}

// Makes a fresh context current for the scope of a test. The members are initialised in the order
// written: the clock first, then the context, then the switch to it, which yields the previous
// one. The destructor body puts that one back before it deletes the new context, and the clock
// whose address went to Net_Begin outlives both steps.
struct Ctx {
    std::atomic<uint32_t> ticks{50};
    NetContext* ctx = Net_NewContext();
    NetContext* old = Net_SetContext(ctx);
    Ctx() { Net_Begin(16, &ticks, 100, "K.U.V.", TestTypes); }
    ~Ctx() {
        Net_SetContext(old);
        Net_DeleteContext(ctx);
    }
};

// Each row goes into otherwise valid tables, so the outcome of Net_Begin depends on that row
// alone. The rows come in pairs around a limit: 400 passes and 401 fails for an ordinary type, 500
// and 501 for a guaranteed one. The last row has the same flag mismatch that fails at type 40, yet
// passes at 250, because the transport's own entry takes its place.
TEST(NetTypes, TableChecksOfNetBegin) {
    struct Case {
        const char* what;
        ExtraEntry e;
        int ok;
    };
    const Case cases[] = {
        {"ordinary fixed 400", {40, 0, 0, 400}, 1},
        {"ordinary fixed 401", {40, 0, 0, 401}, 0},
        {"guaranteed fixed 500", {40, 0x10, 0x10, 500}, 1},
        {"guaranteed fixed 501", {40, 0x10, 0x10, 501}, 0},
        {"guaranteed variable ignores length", {40, 0x30, 0x30, 9999}, 1},
        {"guaranteed latest-only", {40, 0x110, 0x110, 1}, 0},
        {"guaranteed stale", {40, 0x10010, 0x10010, 1}, 0},
        {"guaranteed relay", {40, 0x20010, 0x20010, 1}, 0},
        {"ordinary no-confirm", {40, 0x8000, 0x8000, 1}, 0},
        {"relay same flags", {40, 0x20003, 0x20003, 1}, 1},
        {"relay different flags", {40, 0x20003, 0x20004, 1}, 0},
        {"game entry over 250 is overwritten", {250, 0x20003, 0x20004, 1}, 1},
    };
    for (const Case& c : cases) {
        std::atomic<uint32_t> ticks{0};
        NetContext* ctx = Net_NewContext();
        NetContext* old = Net_SetContext(ctx);
        // Must be set before Net_Begin, which runs the callback that reads it.
        g_extra = c.e;
        EXPECT_EQ(Net_Begin(16, &ticks, 100, "K.U.V.", TypesWithExtra), c.ok) << c.what;
        if (!c.ok) {
            // Read before the next call: NetS_Put fails too and replaces the -9 by its own -3.
            EXPECT_EQ(Net_LastResult(), -9) << c.what;
            EXPECT_EQ(NetS_Put(0, 1, 0, nullptr, 0), 0) << c.what << ": calls fail after a failed begin";
            EXPECT_EQ(Net_LastResult(), -3) << c.what;
        }
        Net_SetContext(old);
        Net_DeleteContext(ctx);
    }
}

// Pins the entries that the transport adds above the game's types. Table A is for messages from
// client to server, table B for the way back, so 243 is a request of 4 bytes in A and an answer of
// 58 in B.
TEST(NetTypes, TheTransportsOwnTypes) {
    struct Case {
        int type;
        int32_t flagsA;
        int lengthA;
        int32_t flagsB;
        int lengthB;
    };
    // flag words and lengths in both tables (length 0: variable)
    const Case cases[] = {
        {242, 0x2060, 0, 0x2060, 0},   {243, 0x4000, 4, 0x2000, 58},  {244, 0xA010, 2, 0xA010, 2},
        {245, 0x10, 0, 0x10, 0},       {246, 0xA010, 0, 0xA010, 0},   {247, 0xA210, 0, 0xA210, 0},
        {248, 0x2210, 1, 0x2210, 1},   {249, 0x2210, 1, 0x2210, 1},   {250, 0x2010, 0, 0x2210, 8},
        {251, 0x1600F, 1, 0x1600F, 1}, {252, 0x600F, 9, 0x600F, 9},   {253, 0x6000, 0, 0x6000, 0},
        {254, 0x1620F, 2, 0x1620F, 2}, {255, 0x1620F, 2, 0x1620F, 2},
    };
    Ctx c;
    for (const Case& k : cases) {
        EXPECT_EQ(NC().tableA[size_t(k.type)].flags, k.flagsA) << "type " << k.type;
        EXPECT_EQ(NC().tableB[size_t(k.type)].flags, k.flagsB) << "type " << k.type;
        // The length is compared for fixed entries alone; where the flag is set, the 0 in the row
        // is a placeholder and not an expected value.
        if (!(k.flagsA & NTF_VarLength)) {
            EXPECT_EQ(NC().tableA[size_t(k.type)].length, k.lengthA) << "type " << k.type;
        }
        if (!(k.flagsB & NTF_VarLength)) {
            EXPECT_EQ(NC().tableB[size_t(k.type)].length, k.lengthB) << "type " << k.type;
        }
    }
}

// Checks which messages an application may put, by table, type and length. A type that is unused
// or reserved for that direction gives -5, a bad length -6. The type is judged first in effect:
// 242 with a harmless length of 10 still gives -5.
TEST(NetTypes, CheckPutMsg) {
    Ctx c;
    struct Case {
        const char* what;
        bool tableA;
        int type, length, ok, result;
    };
    const Case cases[] = {
        {"unused type", true, 200, 0, 0, -5},
        {"type above 255", true, 256, 0, 0, -5},
        {"245 client to server", true, 245, 0, 1, 0},
        {"245 server to client", false, 245, 0, 1, 0},
        {"243 client to server", true, 243, 4, 1, 0},
        {"243 server to client", false, 243, 58, 0, -5},
        {"242 text", true, 242, 10, 0, -5},
        {"244", true, 244, 2, 0, -5},
        {"246", false, 246, 0, 0, -5},
        {"247", true, 247, 0, 0, -5},
        {"248", true, 248, 1, 0, -5},
        {"249", false, 249, 1, 0, -5},
        {"250", true, 250, 0, 0, -5},
        {"251", true, 251, 1, 0, -5},
        {"252", true, 252, 9, 0, -5},
        {"253", true, 253, 0, 0, -5},
        {"254", true, 254, 2, 0, -5},
        {"255", true, 255, 2, 0, -5},
        {"short length 255", true, T_Relay, 255, 1, 0},
        {"short length 256", true, T_Relay, 256, 0, -6},
        {"negative length", true, T_Relay, -1, 0, -6},
        {"ordinary two-byte 400", true, T_Var0, 400, 1, 0},
        {"ordinary two-byte 401", true, T_Var0, 401, 0, -6},
        {"guaranteed 500", true, T_GVar, 500, 1, 0},
        {"guaranteed 501", true, T_GVar, 501, 0, -6},
        {"fixed length ignores the given one", true, T_Fixed8, 9999, 1, 0},
    };
    for (const Case& k : cases) {
        // Success leaves the result as it was, so without this reset a passing row would show the
        // code of the failing row before it.
        NetSetResult(0);
        EXPECT_EQ(CheckPutMsg(k.tableA ? NC().tableA : NC().tableB, k.type, k.length), k.ok) << k.what;
        EXPECT_EQ(Net_LastResult(), k.result) << k.what;
    }
}

// The context is declared before the queue, so it exists when Make takes its table A. The
// destructor frees the queue while that context is still current, since members are destroyed
// after the destructor body.
struct QueueTest : ::testing::Test {
    Ctx c;
    NetQ q;
    // A failed ASSERT inside a helper returns from the helper alone; the test body would carry on
    // with the queue it has.
    void Make(int size, bool multi = false) { ASSERT_EQ(NetQ_New(&q, size, &NC().tableA, multi ? 1 : 0), 1); }
    ~QueueTest() override { NetQ_Del(&q); }
    // Gives a recognisable pattern, cut to a byte: seed 1 yields 1, 8, 15, 22. Bodies with
    // different seeds differ at every position, so a mix-up of two records shows at once.
    std::vector<uint8_t> Body(int n, uint8_t seed) {
        std::vector<uint8_t> b(static_cast<size_t>(n));
        for (int i = 0; i < n; i++) {
            b[size_t(i)] = uint8_t(seed + i * 7);
        }
        return b;
    }
    // Types of the records in reading order.
    std::vector<int> Types() {
        std::vector<int> out;
        NetMsgHeader h;
        // The walk starts at the oldest record. Each header has to be followed by a skip of its
        // body, or the next read would take body bytes for a header.
        q.cursor = q.tail;
        while (NetQ_CGetMsgHdr(&q, &h)) {
            out.push_back(h.type);
            NetQ_CSkipMsgBody(&q, &h);
        }
        return out;
    }
};

// A record costs 5 bytes besides its body when the length is fixed, 6 with a one-byte length and 7
// with a two-byte one. A queue for several clients adds one more byte, hence 8 + 6 for T_Fixed8.
TEST_F(QueueTest, RecordSizes) {
    Make(256);
    EXPECT_EQ(NetQ_PLenMsg(&q, T_Fixed8, 0), 8 + 5);
    EXPECT_EQ(NetQ_PLenMsg(&q, T_Relay, 10), 10 + 6);
    EXPECT_EQ(NetQ_PLenMsg(&q, T_Var0, 10), 10 + 7);
    EXPECT_EQ(NetQ_PLenMsg(&q, 200, 0), -1);
    EXPECT_EQ(Net_LastResult(), -100);
    NetQ m;
    ASSERT_EQ(NetQ_New(&m, 256, &NC().tableA, 1), 1);
    EXPECT_EQ(NetQ_PLenMsg(&m, T_Fixed8, 0), 8 + 6);
    NetQ_Del(&m);
}

TEST_F(QueueTest, RecordsWrapAtTheEndOfTheBuffer) {
    Make(64);
    // 64 = 7 + 25 (a record ending exactly at the end) + 7 + 25
    const auto a = Body(25, 1), b = Body(25, 2), x = Body(20, 3);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Var0, 11, a.data(), 25), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Var0, 12, b.data(), 25), 1);
    // The head counts on past the buffer size and is masked for access, so a full queue has a
    // distance of 64 from tail to head and an empty one 0.
    EXPECT_EQ(q.head, 64u) << "the second record ends exactly at the buffer end";
    NetMsgHeader h;
    std::vector<uint8_t> got(64);
    ASSERT_EQ(NetQueue_Get(&q, &h, got.data(), 64), 1);
    // Reading the first record freed bytes 0 to 31. This one takes 20 + 7 = 27 of them, which
    // moves the head from 64 to 91.
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Var0, 13, x.data(), 20), 1) << "the next record starts at the front";
    ASSERT_EQ(NetQueue_Get(&q, &h, got.data(), 64), 1);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 25), b);
    // now one that straddles the end: tail is at 64, head at 91; put 30 more
    ASSERT_EQ(NetQueue_Get(&q, &h, got.data(), 64), 1);
    EXPECT_EQ(h.time, 13);
    const auto y = Body(30, 4);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Var0, 14, y.data(), 30), 1);
    EXPECT_GT((q.head - 1) & q.mask, q.tail & q.mask) << "fixture must straddle";
    ASSERT_EQ(NetQueue_Get(&q, &h, got.data(), 64), 1);
    EXPECT_EQ(h.length, 30);
    EXPECT_EQ(h.time, 14);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 30), y);
}

// The first record takes 40 + 7 = 47 bytes and is read again, so the second starts at 47. Of its
// 37 bytes 17 fit before the end, the header and 10 of the body, and the other 20 go to positions
// 0 to 19.
TEST_F(QueueTest, StraddlingRecordReadsBackIntact) {
    Make(64);
    const auto a = Body(40, 9), b = Body(30, 5);
    NetMsgHeader h;
    std::vector<uint8_t> got(64);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Var0, 1, a.data(), 40), 1);
    ASSERT_EQ(NetQueue_Get(&q, &h, got.data(), 64), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Var0, 2, b.data(), 30), 1); // bytes 47..83 wrap
    ASSERT_EQ(NetQueue_Get(&q, &h, got.data(), 64), 1);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 30), b);
    EXPECT_EQ(h.time, 2);
}

TEST_F(QueueTest, GuaranteedRecordsAreNeverDropped) {
    Make(64);
    const auto body = Body(20, 0);
    // two guaranteed records of 27 bytes fill 54 of 64
    ASSERT_EQ(NetQueue_Put(&q, 0, T_GVar, 0, body.data(), 20), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_GVar, 0, body.data(), 20), 1);
    NetSetResult(0);
    // Needs 8 + 5 = 13 bytes where 10 are free. An ordinary message that finds no room is reported
    // by the positive result 1, a guaranteed one by the error -2.
    EXPECT_EQ(NetQueue_Put(&q, 0, T_Fixed8, 0, body.data(), 8), 0);
    EXPECT_EQ(Net_LastResult(), 1) << "room was sought, none found";
    NetSetResult(0);
    EXPECT_EQ(NetQueue_Put(&q, 0, T_GVar, 0, body.data(), 20), 0);
    EXPECT_EQ(Net_LastResult(), -2);
    EXPECT_EQ(Types(), (std::vector<int>{T_GVar, T_GVar}));
}

// Room is made level by level, from priority 0 up to the priority of the new message, and within a
// level from the oldest record on. Dropping stops as soon as the new record fits.
TEST_F(QueueTest, DropsLowestPrioritiesFirstOldestFirst) {
    Make(128);
    const auto body = Body(8, 0);
    // records of 13 bytes (T_Fixed8, priority 3), 9 (T_Latest, priority 1), 9 (T_Prio, 5), 11 (T_Var0 4
    // bytes, 0)
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Prio, 1, body.data(), 4), 1);   // 9, p5
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Var0, 2, body.data(), 4), 1);   // 11, p0
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Fixed8, 3, body.data(), 8), 1); // 13, p3
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Var0, 4, body.data(), 4), 1);   // 11, p0
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Fixed8, 5, body.data(), 8), 1); // 13, p3
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Latest, 6, body.data(), 4), 1); // 9, p1
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Prio, 7, body.data(), 4), 1);   // 9, p5
    ASSERT_EQ(q.head - q.tail, 75u);
    // 53 free; a 77-byte priority-0 record would need more than both priority-0 records give
    const auto big = Body(70, 1);
    NetSetResult(0);
    // The record needs 77 bytes; 53 are free and the two of priority 0 give 22, which makes 75.
    // The put fails, but what it dropped on the way stays dropped.
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Var0, 8, big.data(), 70), 0)
        << "priority 0 cannot push out priority 1 and up";
    EXPECT_EQ(Types(), (std::vector<int>{T_Prio, T_Fixed8, T_Fixed8, T_Latest, T_Prio}))
        << "only the level-0 records went";
    // priority 3 message of 63 bytes: drops the priority 1 record, then the oldest priority 3
    NetQ_Del(&q);
    Make(128);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Prio, 1, body.data(), 4), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Fixed8, 3, body.data(), 8), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Latest, 6, body.data(), 4), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Fixed8, 5, body.data(), 8), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Prio, 7, body.data(), 4), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Prio, 8, body.data(), 4), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Prio, 9, body.data(), 4), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Prio, 10, body.data(), 4), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Prio, 11, body.data(), 4), 1); // 7*9 + 2*13 = 89, 39 free
    // three more priority-3 records fill the last 39 bytes; a fourth must make room
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Fixed8, 12, body.data(), 8), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Fixed8, 13, body.data(), 8), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Fixed8, 14, body.data(), 8), 1);
    NetSetResult(0);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Fixed8, 15, body.data(), 8), 1);
    EXPECT_EQ(Net_LastResult(), 1) << "room made by dropping";
    // freed: priority 1 (9) -> 9 free, not > 13; then the oldest priority 3 (13) -> 22 > 13
    std::vector<int> times;
    NetMsgHeader h;
    q.cursor = q.tail;
    // Times are collected instead of types, because several records are T_Fixed8 and only the time
    // tells which of them went.
    while (NetQ_CGetMsgHdr(&q, &h)) {
        times.push_back(h.time);
        NetQ_CSkipMsgBody(&q, &h);
    }
    EXPECT_EQ(times, (std::vector<int>{1, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // Two records of 9 and 13 bytes. The first half of the test also dropped two records and 22
    // bytes, so these values show as well that a remade queue counts from zero.
    EXPECT_EQ(q.stat.count2, 2);
    EXPECT_EQ(q.stat.bytes2, 22);
}

// A new T_Latest message replaces the waiting one of the same client and goes to the end, so
// client 3 has only time 4 left, behind time 3. The record of client 4 is untouched. T_Front
// overtakes everything that waits.
TEST_F(QueueTest, LatestOnlyAndQueueFront) {
    Make(256, true);
    const auto a = Body(8, 1), b = Body(4, 2), f = Body(2, 3);
    ASSERT_EQ(NetQueue_Put(&q, 3, T_Latest, 1, a.data(), 4), 1);
    ASSERT_EQ(NetQueue_Put(&q, 4, T_Latest, 2, a.data(), 4), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Fixed8, 3, a.data(), 8), 1);
    ASSERT_EQ(NetQueue_Put(&q, 3, T_Latest, 4, b.data(), 4), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Front, 5, f.data(), 2), 1);
    NetMsgHeader h;
    std::vector<uint8_t> got(16);
    std::vector<std::pair<int, int>> order;
    while (NetQueue_Get(&q, &h, got.data(), 16) == 1) {
        order.emplace_back(h.client, h.time);
        if (h.time == 4) {
            EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 4), b) << "the newer body stays";
        }
    }
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 5}, {4, 2}, {0, 3}, {3, 4}}));
    EXPECT_EQ(Net_LastResult(), 4) << "empty queue";
}

TEST_F(QueueTest, GetIntoSmallBufferKeepsTheMessage) {
    Make(256);
    const auto a = Body(30, 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Var0, 7, a.data(), 30), 1);
    NetMsgHeader h;
    std::vector<uint8_t> got(30);
    NetSetResult(0);
    // A buffer that is too small makes the call return the length needed, 30, instead of 1.
    // Callers have to tell the two apart, since the message is still in the queue.
    EXPECT_EQ(NetQueue_Get(&q, &h, got.data(), 29), 30);
    EXPECT_EQ(Net_LastResult(), -1);
    NetSetResult(0);
    EXPECT_EQ(NetQueue_Get(&q, &h, got.data(), 30), 1);
    EXPECT_EQ(got, a);
    EXPECT_EQ(q.stat.count, 1);
    EXPECT_EQ(q.stat.curCount, 0);
    // The peak is counted in record bytes, 30 + 7, and like the total count it survives the
    // reading.
    EXPECT_EQ(q.stat.peakBytes, 37);
}

// A record that cannot be parsed hides where the next one starts, so the whole queue is given up
// and the call reports -100. The queue stays usable after that.
TEST_F(QueueTest, CorruptQueueIsEmptied) {
    Make(64);
    const auto a = Body(8, 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Fixed8, 7, a.data(), 8), 1);
    q.data[0] = 200; // a type that is not in use
    NetMsgHeader h;
    NetSetResult(0);
    EXPECT_EQ(NetQueue_Get(&q, &h, nullptr, 0), 0);
    EXPECT_EQ(Net_LastResult(), -100);
    EXPECT_TRUE(NetQ_Empty(&q));
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Var0, 7, a.data(), 8), 1);
    // Byte 0 holds the type and the next two the length. The offset relies on the emptied queue
    // starting at the front of its buffer again. The real record has 15 bytes, the forged one
    // claims 67.
    PutU16(&q.data[1], 60); // length past head
    NetSetResult(0);
    EXPECT_EQ(NetQueue_Get(&q, &h, nullptr, 0), 0);
    EXPECT_EQ(Net_LastResult(), -100);
}

// Removing the guaranteed records of client 0 takes just the one with time 10. The other client's
// record stays, the ordinary one stays, and so does the notice that the client left, although its
// type is guaranteed too. The shift is added to each remaining time, so 11 becomes 1.
TEST_F(QueueTest, RemoveGuaranteedAndShiftTimes) {
    Make(256, true);
    const auto a = Body(8, 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_GVar, 10, a.data(), 3), 1);
    ASSERT_EQ(NetQueue_Put(&q, 1, T_GVar, 11, a.data(), 3), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, T_Fixed8, 12, a.data(), 8), 1);
    ASSERT_EQ(NetQueue_Put(&q, 0, NetMsg_ClientLeft, 13, nullptr, 0), 1);
    NetQueue_RemG(&q, 0);
    NetQueue_ResetTime(&q, -10);
    NetMsgHeader h;
    std::vector<std::pair<int, int>> left;
    q.cursor = q.tail;
    while (NetQ_CGetMsgHdr(&q, &h)) {
        left.emplace_back(h.type, h.time);
        NetQ_CSkipMsgBody(&q, &h);
    }
    EXPECT_EQ(left, (std::vector<std::pair<int, int>>{{T_GVar, 1}, {T_Fixed8, 2}, {NetMsg_ClientLeft, 3}}));
}

} // namespace
