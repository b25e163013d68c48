// Block layer: ordinary and guaranteed streams, long messages, acknowledgements, bad blocks.
#include "tests/net/nettest.h"

#include "common/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Byte 0 holds the kind, bytes 1 and 2 the sequence, bytes 3 to 6 the time, and the payload starts
// at kMemLinkHeader. Capture reads the kind and the sequence back from the same places.
std::vector<uint8_t> Datagram(uint8_t kind, uint16_t seq, int32_t time, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> d(kMemLinkHeader);
    d[0] = kind;
    PutU16(&d[1], seq);
    PutI32(&d[3], time);
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

// The tag is the first of eight body bytes, so a test can tell from body[0] which block a message
// came in.
std::vector<uint8_t> Fixed8(uint8_t tag) {
    return {T_Fixed8, tag, 0, 0, 0, 0, 0, 0, 0};
}

// The 16-bit length after the type counts the body alone, so a message takes three bytes more than
// its body: 480 bytes become 483 in the stream.
std::vector<uint8_t> GVar(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> m = {T_GVar, 0, 0};
    PutU16(&m[1], uint16_t(body.size()));
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

// Lays messages end to end in one payload, to test what becomes of the messages before and after a
// bad one.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

struct Msg {
    int client, type;
    std::vector<uint8_t> body;
};

// Reads from the current context, so the server's must be selected first. The body is copied out
// because the next NetS_Get reuses the buffer.
std::vector<Msg> DrainServer() {
    std::vector<Msg> out;
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    while (NetS_Get(&h, buf.data(), int(buf.size()))) {
        out.push_back({h.client, h.type, std::vector<uint8_t>(buf.begin(), buf.begin() + h.length)});
    }
    return out;
}

// The client's context must be current. Tests also call this just to empty the queue before the
// step they want to look at.
std::vector<Msg> DrainClient() {
    std::vector<Msg> out;
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    while (NetC_Get(&h, buf.data(), int(buf.size()))) {
        out.push_back({h.client, h.type, std::vector<uint8_t>(buf.begin(), buf.begin() + h.length)});
    }
    return out;
}

std::vector<int> TypesOf(const std::vector<Msg>& m) {
    std::vector<int> t;
    for (const Msg& x : m) {
        t.push_back(x.type);
    }
    return t;
}

// Datagrams seen on the link, with a switch to drop those of one direction.
struct Capture {
    struct Seen {
        uint16_t from, to;
        std::vector<uint8_t> bytes;
    };
    std::vector<Seen> seen;
    // A plain function pointer cannot capture, so the filter gets the Capture itself and can use
    // dropCount as its state, for example to lose one datagram and let its resend pass.
    bool (*drop)(Capture&, const Seen&) = nullptr;
    int dropCount = 0;
    static bool Tap(void* user, uint16_t from, uint16_t to, const uint8_t* d, size_t n) {
        Capture& c = *static_cast<Capture*>(user);
        // The datagram is recorded before the filter decides, so a dropped one is in seen too and
        // can be injected later.
        c.seen.push_back({from, to, std::vector<uint8_t>(d, d + n)});
        if (c.drop && c.drop(c, c.seen.back())) {
            c.dropCount++;
            return false;
        }
        return true;
    }
    // (type, u16 argument) of the acknowledgements in ordinary blocks from one endpoint.
    std::vector<std::pair<int, int>> Acks(uint16_t from) const {
        std::vector<std::pair<int, int>> out;
        for (const Seen& s : seen) {
            if (s.from != from || (s.bytes[0] & NBK_Guaranteed)) {
                continue;
            }
            // This looks for the byte values 254 and 255 and does not parse messages, so the
            // ordinary blocks of a test that uses it must not carry those values in other places.
            for (size_t p = kMemLinkHeader; p + 2 < s.bytes.size() + 0; p++) {
                if ((s.bytes[p] == 254 || s.bytes[p] == 255) && p + 3 <= s.bytes.size()) {
                    out.emplace_back(s.bytes[p], GetU16(&s.bytes[p + 1]));
                    // Together with the loop's own step this passes over all three bytes, so the
                    // argument is not searched for another acknowledgement.
                    p += 2;
                }
            }
        }
        return out;
    }
};

// The server is endpoint 1 and the client endpoint 100. SetUp leaves the server's context current;
// a test that selects the client must switch back before it drains the server.
struct BlockTest : ::testing::Test {
    NetWorld w;
    int slot = 0;
    void SetUp() override {
        w.StartServer(NetCmd_ServerOnly);
        w.AddClient();
        slot = w.slots[0];
        w.Use(w.server);
    }
    NetClient& ServerSide() { return w.server->clients[size_t(slot)]; }
    // Poses as the client's endpoint. Several datagrams may be injected before one ServerStep,
    // which then finds them together.
    void ToServer(const std::vector<uint8_t>& d) { MemLink_Inject(w.link, 100, 1, d.data(), d.size()); }
    // The client's context does not run here, so no new traffic from it mixes with the injected
    // datagrams. The server's context stays current for a DrainServer afterwards.
    void ServerStep() {
        w.ticks++;
        w.Use(w.server);
        Net_Exec();
    }
};

TEST_F(BlockTest, OrdinaryBlocksAreDeliveredBySequence) {
    ToServer(Datagram(0, 5, 0, Fixed8(5)));
    ToServer(Datagram(0, 7, 0, Fixed8(7)));
    ToServer(Datagram(0, 6, 0, Fixed8(6)));
    // One step for the three blocks matters: they are put in order within the step. Were 7
    // delivered in a step before 6 came, 6 would be too late, as 4 is below.
    ServerStep();
    std::vector<int> tags;
    for (const Msg& m : DrainServer()) {
        EXPECT_EQ(m.client, slot);
        tags.push_back(m.body[0]);
    }
    EXPECT_EQ(tags, (std::vector<int>{5, 6, 7}));
    ToServer(Datagram(0, 4, 0, Fixed8(4)));
    ToServer(Datagram(0, 7, 0, Fixed8(7)));
    ServerStep();
    EXPECT_TRUE(DrainServer().empty()) << "late window 0: block 4 is too late, block 7 a duplicate";
    EXPECT_EQ(ServerSide().rIn.oldCount, 1);
    EXPECT_EQ(ServerSide().rIn.dupCount, 1);
    EXPECT_EQ(ServerSide().state, NetClient_Connected) << "connected once a block arrived";
}

TEST_F(BlockTest, LateBlocksAndWideWindowMoves) {
    w.server->drivers[5].lateWindow = 31;
    // Thirty-two blocks in a row, 0 to 31, set all 32 bits of rWindow.
    for (int s = 0; s < 32; s++) {
        ToServer(Datagram(0, uint16_t(s), 0, Fixed8(uint8_t(s))));
        ServerStep();
    }
    DrainServer();
    EXPECT_EQ(ServerSide().rWindow, 0xFFFFFFFFu);
    // From 31 to 72 is further than the window has bits, and C++ leaves a 32-bit shift by 41
    // undefined, so this move needs a case of its own. Just the bit of block 72 remains.
    ToServer(Datagram(0, 72, 0, Fixed8(72))); // moves the window by 41
    ServerStep();
    EXPECT_EQ(ServerSide().rWindow, 1u) << "a move of 32 or more clears the window";
    DrainServer();
    struct Case {
        uint16_t seq;
        bool stale; // carries a stale-accepting message besides an ordinary one
        std::vector<int> expect;
    };
    // The cases build on each other and must keep their order. The newest sequence is 72 until the
    // last case: 50 lies 22 below it, 41 lies 31 below and 40 lies 32 below. Block 73 is new, so
    // both of its messages are delivered.
    const Case cases[] = {
        {50, true, {T_Stale}}, // late and accepted: only stale-accepting messages
        {50, true, {}},        // the same again: a duplicate
        {41, false, {}},       // 31 below: still inside the late window, nothing stale in it
        {40, true, {}},        // 32 below: too late
        {73, true, {T_Fixed8, T_Stale}},
    };
    for (const Case& c : cases) {
        ToServer(
            Datagram(0, c.seq, 0,
                     Cat({Fixed8(1), c.stale ? std::vector<uint8_t>{T_Stale, 9} : std::vector<uint8_t>{}})));
        ServerStep();
        EXPECT_EQ(TypesOf(DrainServer()), c.expect) << "sequence " << c.seq;
    }
    // The first 50 and 41 count as late, although 41 delivers nothing. The second 50 counts as a
    // duplicate instead.
    EXPECT_EQ(ServerSide().rIn.lateCount, 2);
    EXPECT_EQ(ServerSide().rIn.dupCount, 1);
}

TEST_F(BlockTest, BadMessagesEndTheirBlock) {
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        std::vector<int> expect;
    };
    std::vector<uint8_t> longVar = {T_Var0, 0x2C, 0x01, 1, 2, 3}; // claims 300 bytes, has 3
    // The message needs 3 + 401 = 404 bytes and 410 are there, so it is the limit that rejects it
    // and not a short payload.
    std::vector<uint8_t> overLimit(410, 0);
    overLimit[0] = T_Var0;
    PutU16(&overLimit[1], 401); // above the ordinary limit although the bytes are there
    // Messages are read in order. Those before a bad one are delivered, and the rest of the block
    // is lost because the start of the next message is no longer known. Transport-only types in
    // the last case are different: their lengths are valid, so they are skipped and the Fixed8
    // after them still arrives.
    const Case cases[] = {
        {"body past the payload", Cat({Fixed8(1), longVar, Fixed8(2)}), {T_Fixed8}},
        {"fixed body cut short", {T_Fixed8, 1, 2, 3}, {}},
        {"length byte missing", Cat({Fixed8(1), {T_Relay}}), {T_Fixed8}},
        {"unknown type", Cat({Fixed8(1), {200, 0, 0}, Fixed8(2)}), {T_Fixed8}},
        {"length above the limit", overLimit, {}},
        {"own time byte missing", Cat({Fixed8(1), {T_OwnTime, 0}}), {T_Fixed8}},
        {"transport-only types from a peer",
         Cat({{NetMsg_Text, 2, 'a', 0},
              {NetMsg_LinkError, 1, 0},
              {NetMsg_LinkLost, 2},
              {NetMsg_Delivered, 2},
              Fixed8(3)}),
         {T_Fixed8}},
    };
    uint16_t seq = 0;
    for (const Case& c : cases) {
        // A new sequence for each case keeps its block from being refused as a duplicate of the
        // one before.
        ToServer(Datagram(0, seq++, 0, c.payload));
        ServerStep();
        EXPECT_EQ(TypesOf(DrainServer()), c.expect) << c.what;
    }
    w.Use(w.clients[0]);
    // the client side reads with the other table: 250 is transport-only there too
    std::vector<uint8_t> synced = {NetMsg_TimeSynced, 1, 2, 3, 4, 5, 6, 7, 8};
    synced = Cat({synced, Fixed8(4)});
    MemLink_Inject(w.link, 1, 100, Datagram(0, 0, 0, synced).data(), synced.size() + kMemLinkHeader);
    // Empties the queue of earlier messages before the step, so that the check below sees what the
    // injected block brought.
    DrainClient();
    w.ticks++;
    Net_Exec();
    EXPECT_EQ(TypesOf(DrainClient()), (std::vector<int>{T_Fixed8}));
}

TEST_F(BlockTest, ServerInformationNamesAreTerminated) {
    w.Use(w.clients[0]);
    DrainClient();
    // One type byte and 58 body bytes, all non-zero after the type, so a terminator found in the
    // body was put there by the receiver.
    std::vector<uint8_t> info(59, 0x41);
    info[0] = NetMsg_ServerInfo;
    const auto d = Datagram(0, 0, 0, info);
    MemLink_Inject(w.link, 1, 100, d.data(), d.size());
    w.ticks++;
    Net_Exec();
    auto got = DrainClient();
    ASSERT_EQ(TypesOf(got), (std::vector<int>{NetMsg_ServerInfo}));
    EXPECT_EQ(got[0].body[35], 0) << "host name";
    EXPECT_EQ(got[0].body[51], 0) << "level name";
    // The byte before the terminator keeps its value: the name is cut at its last place and not
    // wiped.
    EXPECT_EQ(got[0].body[34], 0x41);
}

TEST_F(BlockTest, GuaranteedGapIsAskedForAndFilled) {
    Capture cap;
    MemLink_SetTap(w.link, Capture::Tap, &cap);
    // Makes 10 the next guaranteed block the server expects.
    ServerSide().grLast = 9;
    ServerSide().syncState = 0; // synchronised: no 250 besides the stream's messages
    const uint8_t g = NBK_Guaranteed | 1;
    ToServer(Datagram(g, 10, 0, GVar({10})));
    ToServer(Datagram(g, 12, 0, GVar({12})));
    ServerStep();
    auto got = DrainServer();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, std::vector<uint8_t>{10});
    // Block 12 has arrived as well, but the acknowledgement names the last block before the gap.
    EXPECT_EQ(cap.Acks(1), (std::vector<std::pair<int, int>>{{255, 10}}));
    cap.seen.clear();
    for (int i = 0; i < 17; i++) {
        ServerStep();
    }
    EXPECT_EQ(cap.Acks(1), (std::vector<std::pair<int, int>>{{254, 11}})) << "one nak after the nak interval";
    cap.seen.clear();
    ToServer(Datagram(g, 11, 0, GVar({11})));
    ServerStep();
    got = DrainServer();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].body, std::vector<uint8_t>{11});
    EXPECT_EQ(got[1].body, std::vector<uint8_t>{12});
    // Block 11 releases the held block 12 in the same step, and one acknowledgement of 12 covers
    // both.
    EXPECT_EQ(cap.Acks(1), (std::vector<std::pair<int, int>>{{255, 12}}));
    // The fixture's link outlives cap, so the tap must go before cap does; otherwise it would keep
    // a pointer to a dead object.
    MemLink_SetTap(w.link, nullptr, nullptr);
}

TEST_F(BlockTest, LongMessageSpansBlocksAndWaitsForAll) {
    Capture cap;
    // lose the first sending of the second guaranteed block from the client
    cap.drop = [](Capture& c, const Capture::Seen& s) {
        return c.dropCount == 0 && s.from == 100 && (s.bytes[0] & NBK_Guaranteed) && GetU16(&s.bytes[1]) == 1;
    };
    MemLink_SetTap(w.link, Capture::Tap, &cap);
    w.Use(w.clients[0]);
    std::vector<uint8_t> small(97), big(480);
    for (size_t i = 0; i < big.size(); i++) {
        // As 13 is odd, the pattern repeats only after 256 bytes, so a piece that lands a few
        // bytes off its place shows in the comparison.
        big[i] = uint8_t(i * 13 + 1);
    }
    ASSERT_EQ(NetC_Put(T_GVar, 0, small.data(), 97), 1);
    ASSERT_EQ(NetC_Put(T_GVar, 0, big.data(), 480), 1);
    // A client context keeps its connection to the server in slot 0.
    NetClient& own = w.clients[0]->clients[0];
    // The stream holds 1 + 100 + 483 = 584 bytes. The first block is filled to 500, and the long
    // message runs on into a second block with the remaining 84.
    ASSERT_EQ(own.gFirst->length, 500);
    EXPECT_EQ(own.gFirst->kind & (NBK_LongStart | NBK_LongEnd), NBK_LongStart);
    ASSERT_EQ(own.gFirst->next->kind & (NBK_LongStart | NBK_LongEnd), NBK_LongEnd);
    EXPECT_EQ(own.gFirst->next->length, 1 + 100 + 483 - 500);
    EXPECT_EQ(own.gFirst->next->longType, T_GVar);
    w.Step(2);
    w.Use(w.server);
    EXPECT_EQ(TypesOf(DrainServer()), (std::vector<int>{NetMsg_ClientJoined, T_GVar}))
        << "the long one waits";
    ASSERT_EQ(cap.dropCount, 1);
    // Enough ticks for the lost block to be sent again and for its acknowledgement to come back to
    // the client.
    w.Step(20);
    w.Use(w.server);
    auto got = DrainServer();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, big);
    w.Use(w.clients[0]);
    auto confirmations = DrainClient();
    std::vector<int> delivered;
    for (const Msg& m : confirmations) {
        if (m.type == NetMsg_Delivered) {
            delivered.push_back(m.body[0]);
        }
    }
    EXPECT_EQ(delivered, (std::vector<int>{T_GVar, T_GVar})) << "246 asks for no confirmation";
    // The blocks from gFirst up to gFill are the ones sealed and not yet acknowledged; when the
    // two are equal there are none.
    EXPECT_EQ(own.gFirst, own.gFill) << "nothing left in flight";
    MemLink_SetTap(w.link, nullptr, nullptr);
}

TEST_F(BlockTest, BadLongMessagesAreDropped) {
    ServerSide().grLast = 0;
    const uint8_t g = NBK_Guaranteed | 1;
    std::vector<uint8_t> tooLong = {T_GVar, 0x58, 0x02}; // 600 bytes claimed
    tooLong.resize(500, 7);
    std::vector<uint8_t> shortLen = {T_GVar, 0x10, 0x00}; // 16 bytes: ends inside the start block
    shortLen.resize(19, 1);
    shortLen.resize(500, 0);
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> blocks; // payloads; kinds below
        std::vector<uint8_t> kinds;
    };
    const Case cases[] = {
        {"continuation without its start", {{1, 2, 3}}, {NBK_LongEnd}},
        {"middle without its start", {std::vector<uint8_t>(500, 1)}, {NBK_LongMiddle}},
        {"decoded length above 500", {tooLong, std::vector<uint8_t>(200, 1)}, {NBK_LongStart, NBK_LongEnd}},
        {"start with an unknown type",
         {Cat({std::vector<uint8_t>(497, 0), {T_Fixed8}}), {200, 1}},
         {NBK_LongStart, NBK_LongEnd}},
        {"end marked where the message is not",
         {Cat({Fixed8(1), GVar(std::vector<uint8_t>(600 - 9, 3))}), {1}},
         {NBK_LongStart, NBK_LongEnd}},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.blocks.size(); i++) {
            std::vector<uint8_t> p = c.blocks[i];
            // Cuts a payload to one block. The last case builds 9 + 3 + 591 = 603 bytes: 500 go in
            // the start block and the end block adds one, so the end mark comes 102 bytes before
            // the end that the length claims.
            if (p.size() > 500) {
                p.resize(500);
            }
            // No step runs inside this loop, so grLast stands still and i numbers the blocks. Each
            // case thus carries on the same stream where the last one left it.
            ToServer(Datagram(uint8_t(g | c.kinds[i]), uint16_t(ServerSide().grLast + 1 + i), 0, p));
        }
        ServerStep();
        // Read again after the step, so the good message follows directly on the last block the
        // server took.
        const uint16_t next = uint16_t(ServerSide().grLast + 1);
        EXPECT_EQ(next, uint16_t(ServerSide().grLast + 1));
        ToServer(Datagram(g, next, 0, GVar({42})));
        ServerStep();
        auto got = DrainServer();
        ASSERT_FALSE(got.empty()) << c.what << ": the stream goes on";
        EXPECT_EQ(got.back().body, std::vector<uint8_t>{42}) << c.what;
        // The last entry is the good message and is left out. Other types may come before it, such
        // as a complete Fixed8 ahead of the bad message.
        for (size_t i = 0; i + 1 < got.size(); i++) {
            EXPECT_NE(got[i].type, T_GVar) << c.what << ": nothing of the bad message arrives";
        }
    }
}

TEST_F(BlockTest, AckOfUnknownSequenceChangesNothing) {
    w.Use(w.clients[0]);
    ASSERT_EQ(NetC_Put(T_GVar, 0, "abc", 3), 1);
    w.ticks++;
    Net_Exec(); // sent, not acknowledged (the server does not step)
    NetClient& own = w.clients[0]->clients[0];
    NetBlock* first = own.gFirst;
    // Without a block in flight the checks below would pass for nothing.
    ASSERT_NE(first, own.gFill);
    // Acknowledges sequence 77, while the client has put a single short message. Taking it as
    // covering everything before it would free a block the server never received.
    const std::vector<uint8_t> ack = {255, 77, 0};
    MemLink_Inject(w.link, 1, 100, Datagram(0, 0, 0, ack).data(), ack.size() + kMemLinkHeader);
    w.ticks++;
    Net_Exec();
    EXPECT_EQ(own.gFirst, first);
    EXPECT_NE(own.gFirst, own.gFill);
    for (const Msg& m : DrainClient()) {
        EXPECT_NE(m.type, NetMsg_Delivered);
    }
}

TEST_F(BlockTest, ClearedStreamDropsOldBlocks) {
    Capture cap;
    cap.drop = [](Capture&, const Capture::Seen& s) {
        return s.from == 100 && (s.bytes[0] & NBK_Guaranteed);
    };
    MemLink_SetTap(w.link, Capture::Tap, &cap);
    w.Use(w.clients[0]);
    ASSERT_EQ(NetC_Put(T_GVar, 0, "old", 3), 1);
    w.ticks++;
    Net_Exec();
    ASSERT_EQ(cap.dropCount, 1);
    // Keeps the lost block's bytes, to arrive below as a straggler after the stream has been
    // cleared.
    const std::vector<uint8_t> oldBlock = cap.seen.back().bytes;
    ASSERT_EQ(NetC_GClear(), 1);
    ASSERT_EQ(NetC_Put(T_GVar, 0, "new", 3), 1);
    cap.drop = nullptr;
    w.Step(3);
    w.Use(w.server);
    auto got = DrainServer();
    // The clear arrives ahead of the new message, and "old", which was never delivered, does not
    // turn up.
    ASSERT_EQ(TypesOf(got), (std::vector<int>{NetMsg_GClear, T_GVar}));
    EXPECT_EQ(got[1].body, (std::vector<uint8_t>{'n', 'e', 'w'}));
    MemLink_Inject(w.link, 100, 1, oldBlock.data(), oldBlock.size());
    ServerStep();
    EXPECT_TRUE(DrainServer().empty()) << "a block of the old stream";
    MemLink_SetTap(w.link, nullptr, nullptr);
}

TEST(NetWindow, SequenceComparisons) {
    struct Case {
        uint16_t a, b;
        bool lt;
    };
    // WinLT(a, b) holds when a is ahead of b by 1 to 32766, counted modulo 65536. So 0 is ahead of
    // 65535 by 1, and 10 is ahead of 32780 by 32766, while a lead of 32767 no longer counts.
    const Case cases[] = {{5, 4, true},     {4, 5, false},     {5, 5, false},         {0, 65535, true},
                          {32766, 0, true}, {32767, 0, false}, {10, 10 + 32770, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(WinLT(c.a, c.b), c.lt) << c.a << " " << c.b;
    }
    EXPECT_TRUE(WinDownDelta(100, 90, 10));
    EXPECT_FALSE(WinDownDelta(100, 89, 10));
    // The distance wraps too: from 65534 up to 5 is 7, within the 10 allowed.
    EXPECT_TRUE(WinDownDelta(5, 65534, 10));
}

} // namespace

namespace {

TEST(NetBackPressure, GuaranteedMessagesWaitForRoomInTheInQueue) {
    NetWorld w;
    w.StartServer(NetCmd_ServerOnly, 1); // a 2048-byte server in-queue
    w.AddClient();
    std::vector<std::vector<uint8_t>> sent;
    int next = 0;
    auto put = [&]() {
        w.Use(w.clients[0]);
        // Room for 480 body bytes and the three bytes before them. Putting stops when the ring is
        // full, so a refused put is a failure and not part of the test.
        while (next < 12 && NetC_GPutFreeLen() >= 483) {
            sent.emplace_back(480, uint8_t(next * 17 + 1));
            ASSERT_EQ(NetC_Put(T_GVar, 0, sent.back().data(), 480), 1);
            next++;
        }
    };
    // Twelve messages are 5760 bytes of body and the in-queue can hold four at most, so the rest
    // has to wait in the sender's ring.
    for (int step = 0; step < 40; step++) {
        put();
        w.Step(); // the server application does not read
    }
    EXPECT_LT(next, 12) << "the sender's ring fills up while the receiver waits";
    w.Use(w.server);
    std::vector<std::vector<uint8_t>> got;
    // The limit on rounds ends the test if the stream stalls. Each round reads first, which makes
    // room for the waiting messages, then refills the ring and steps.
    for (int round = 0; round < 80 && got.size() < 12; round++) {
        NetMsgHeader h;
        std::vector<uint8_t> buf(600);
        w.Use(w.server);
        while (NetS_Get(&h, buf.data(), 600)) {
            if (h.type == T_GVar) {
                got.emplace_back(buf.begin(), buf.begin() + h.length);
            }
        }
        put();
        w.Step();
    }
    ASSERT_EQ(next, 12);
    ASSERT_EQ(got.size(), 12u) << "nothing lost while the in-queue was full";
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i], sent[i]) << "message " << i;
    }
}

// With a synchronised clock the budget limits how often a client is sent to.
TEST(NetFlowControl, BudgetSpacesTheBatches) {
    NetWorld w;
    w.StartServer(NetCmd_ServerOnly);
    w.AddClient();
    const int slot = w.slots[0];
    struct Sends {
        std::vector<uint32_t> ticks;
        std::atomic<uint32_t>* now;
    } sends{{}, &w.ticks};
    MemLink_SetTap(
        w.link,
        [](void* u, uint16_t from, uint16_t, const uint8_t*, size_t) {
            Sends& s = *static_cast<Sends*>(u);
            // Several datagrams in one tick are one batch, so a tick is noted once.
            if (from == 1 && (s.ticks.empty() || s.ticks.back() != s.now->load())) {
                s.ticks.push_back(s.now->load());
            }
            return true;
        },
        &sends);
    NetClient& c = w.server->clients[size_t(slot)];
    c.syncState = 0;
    c.flowBudget = 20;
    c.flowCarry = 0;
    c.lastSend = int32_t(w.ticks.load()) - 200; // idle for long: sent to at once
    // The loop advances the tick before it runs the server, so the first possible sending is one
    // tick from now.
    const uint32_t start = w.ticks.load() + 1;
    for (int i = 0; i < 10; i++) {
        w.ticks++;
        w.Use(w.server);
        // A message is waiting on every tick, so a tick without a sending is due to the budget and
        // not to a lack of data.
        ASSERT_EQ(NetS_Put(slot, T_Fixed8, 0, "12345678", 8), 1);
        Net_Exec();
    }
    MemLink_SetTap(w.link, nullptr, nullptr);
    ASSERT_FALSE(sends.ticks.empty());
    EXPECT_EQ(sends.ticks[0], start) << "an idle client is sent to at once";
    for (size_t i = 1; i < sends.ticks.size(); i++) {
        EXPECT_GE(sends.ticks[i] - sends.ticks[i - 1], 2u) << "batch " << i;
    }
    // Gaps of two ticks or more leave room for at most five batches in ten ticks. Asking for four
    // shows that the budget spaces the sendings without starving the client.
    EXPECT_GE(sends.ticks.size(), 4u);
}

} // namespace

namespace {

// Guaranteed traffic from the client and from the server, as each is asked, at the rate the
// rings take it for `ticks` ticks on a lossless link: messages delivered each way and guaranteed
// blocks sent again (none should be: every block is acknowledged long before its resend time).
struct Traffic {
    int toServer = 0, toClient = 0;
    int resent = 0;
};

Traffic RunTraffic(bool fromClient, bool fromServer, int size, int ticks) {
    NetWorld w;
    w.StartServer(NetCmd_ServerOnly);
    w.AddClient();
    const int slot = w.slots[0];
    // Waits up to 40 steps for both ends to synchronise their clocks (syncState 0), so that the
    // count starts with the connection settled.
    for (int i = 0;
         i < 40 && (w.clients[0]->clients[0].syncState || w.server->clients[size_t(slot)].syncState); i++) {
        w.Step();
    }
    const std::vector<uint8_t> body(size_t(size), 0x42);
    Traffic t;
    // Counts the guaranteed messages and throws the position messages away. The flag must match
    // the current context, since it picks the queue to read.
    auto drain = [](bool server) {
        int n = 0;
        NetMsgHeader h;
        std::vector<uint8_t> buf(600);
        while (server ? NetS_Get(&h, buf.data(), 600) : NetC_Get(&h, buf.data(), 600)) {
            n += h.type == T_GVar ? 1 : 0;
        }
        return n;
    };
    // two frames a tick, as a game drawing some 70 frames a second: the applications read
    // their in-queues (2048 bytes on the client) twice a tick
    const int frames = 2;
    for (int i = 0; i < frames * ticks; i++) {
        // The tick moves on every second pass: 300 ticks make 600 passes, and both contexts run
        // twice on the same tick.
        w.ticks += uint32_t(i % frames == 0);
        for (NetContext* ctx : {w.server, w.clients[0]}) {
            w.Use(ctx);
            const bool server = ctx == w.server;
            if (i % frames == 0) {
                // both ends send their player's state every tick, as a game does
                server ? NetS_Put(slot, T_Fixed8, 0, "position", 8) : NetC_Put(T_Fixed8, 0, "position", 8);
            }
            // Keeps the ring full, so the result measures what the link layer carries and not how
            // fast the test puts.
            while (!server && fromClient && NetC_GPutFreeLen() >= size + 3) {
                NetC_Put(T_GVar, 0, body.data(), size);
            }
            while (server && fromServer && NetS_GPutFreeLen(slot) >= size + 3) {
                NetS_Put(slot, T_GVar, 0, body.data(), size);
            }
            Net_Exec();
            (server ? t.toServer : t.toClient) += drain(server);
        }
    }
    for (const NetClient* c : {&w.clients[0]->clients[0], &w.server->clients[size_t(slot)]}) {
        int unsent = 0; // sealed in the last frame, not sent yet
        for (const NetBlock* b = c->gFirst; b && b != c->gFill; b = b->next) {
            unsent += (b->drvState & NBS_Converted) ? 0 : 1;
        }
        // Sendings less the blocks sent at least once. With 100 sendings, 99 blocks sealed and one
        // of them still unsent, 100 - (99 - 1) = 2 were sent again.
        t.resent += c->gOut.blocks - (c->gStat.count - unsent);
    }
    return t;
}

TEST(NetTwoWay, GuaranteedTrafficBothWaysRunsAtTheOneWayRate) {
    // With its three leading bytes, a 497-byte message comes to exactly 500, a full block.
    for (int size : {16, 100, 497}) {
        const Traffic up = RunTraffic(true, false, size, 300);
        const Traffic down = RunTraffic(false, true, size, 300);
        const Traffic both = RunTraffic(true, true, size, 300);
        EXPECT_EQ(up.resent + down.resent, 0) << size << " bytes one way";
        EXPECT_EQ(both.resent, 0) << size << " bytes both ways";
        EXPECT_GT(up.toServer, 300) << size << " bytes";
        EXPECT_GT(down.toClient, 300) << size << " bytes";
        // Whole-number form of "at least four fifths": if 1000 messages arrive one way alone, 800
        // must arrive with traffic both ways.
        EXPECT_GE(both.toServer * 5, up.toServer * 4) << size << " bytes: client to server";
        EXPECT_GE(both.toClient * 5, down.toClient * 4) << size << " bytes: server to client";
    }
}

} // namespace
