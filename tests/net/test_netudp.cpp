// The UDP and IPX drivers on the loopback network: search, connect, refusals, clock
// synchronisation, statistics, what the drivers refuse to take, their address texts.
#include "tests/net/udptest.h"

#include "common/bytes.h"
#include "net/host/netsock.h"
#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// The fixture's shared state is the port. A test with several cases adds 4 to it for each case,
// because one setup reaches from port (the UDP server) to port + 3 (the IPX tunnel).
struct Loop : ::testing::Test {
    uint16_t port = 0;
    // Runs before each test body. An ASSERT that fails here skips the body, so no test goes on
    // with port 0. The tunnel port travels through the environment: base 30000 gives "30003", and
    // the last argument of setenv overwrites what an earlier test left there.
    void SetUp() override {
        UseLoopbackBroadcast();
        port = TestPortBase();
        ASSERT_NE(port, 0) << "no free block of test ports";
        setenv("KUV_IPX_TUNNEL_PORT", std::to_string(port + 3).c_str(), 1);
    }
    // Starts a server of the given command on the test's port.
    void Serve(Peer& s, int command, uint8_t bit = NetDrv_UDP) {
        // The Net_ calls take no peer argument and work on the peer in use, so Use() has to come
        // before the settings and the command. The server is still the one in use on return.
        s.Use();
        s.Init().udpServerPort = port;
        s.Init().ipxServerSocket = 0x5208;
        // An ASSERT that fails in a helper leaves only the helper. The test that called Serve goes
        // on and then fails at its first wait.
        ASSERT_EQ(Net_ExecCmd(command, bit), 1) << "server on port " << port;
    }
    // Fills in both the UDP and the IPX server address whatever the driver bit is, so one helper
    // serves both drivers. The host is copied with strcpy and must fit the field with its
    // terminating zero.
    void Connect(Peer& c, uint8_t bit = NetDrv_UDP, const char* host = "127.0.0.1") {
        c.Use();
        c.Init().udpServerPort = port;
        c.Init().ipxServerSocket = 0x5208;
        std::strcpy(c.Init().udpServerHost.data(), host);
        // In the IPX text the node part carries the tunnel's end: four bytes of IP address, then
        // two of port, all in hex. With port 30000 the tunnel is at 30003 = 0x7533, which gives
        // "00000000:7F0000017533".
        const std::string ipx = "00000000:7F000001" + [&] {
            char t[8];
            std::snprintf(t, sizeof(t), "%04X", unsigned(port + 3));
            return std::string(t);
        }();
        std::strcpy(c.Init().ipxServerText.data(), ipx.c_str());
        // The 1 means that the attempt has begun, not that a server answered. Callers still have
        // to step the peers, and the client is the peer in use when this returns.
        ASSERT_EQ(Net_ExecCmd(NetCmd_Client, bit), 1);
    }
};

// Gives the first text message without its last byte, the terminating zero, so the body of a text
// message must not be empty. No text message and an empty text both come back as "", which the
// callers take as "nothing yet".
std::string Text(const std::vector<RawMsg>& got) {
    for (const RawMsg& m : got) {
        if (m.type == NetMsg_Text) {
            return std::string(m.body.begin(), m.body.end() - 1);
        }
    }
    return "";
}

bool Has(const std::vector<RawMsg>& got, int type) {
    for (const RawMsg& m : got) {
        if (m.type == type) {
            return true;
        }
    }
    return false;
}

TEST_F(Loop, SearchFindsTheServerWithTheAddressItAnsweredFrom) {
    Peer server(1000), searcher(50);
    Serve(server, NetCmd_ServerOnly);
    Net_SetHostName("HOST-A");
    searcher.Use();
    searcher.Init().udpServerPort = port;
    // Taken before the command, so that the ticks up to the answer cover the whole round trip and
    // can serve as its upper bound.
    const uint32_t asked = searcher.ticks;
    ASSERT_EQ(Net_ExecCmd(NetCmd_Search, NetDrv_UDP), 1);
    std::vector<RawMsg> got;
    uint32_t answered = 0;
    ASSERT_TRUE(StepUntil({&server, &searcher}, 200, [&] {
        searcher.Use();
        for (RawMsg& m : DrainC()) {
            got.push_back(m);
        }
        answered = searcher.ticks;
        return Has(got, NetMsg_ServerInfo);
    })) << "no answer to the search";
    // The wait ends with the drain that first brought a server info, so the last message collected
    // is read as that info. Its 58 bytes hold the version at 0, the address at 2, the port at 6,
    // the host name from 20 and the round trip in the last four.
    const RawMsg& info = got.back();
    ASSERT_EQ(info.body.size(), 58u);
    EXPECT_EQ(GetU16(info.body.data()), 100) << "version";
    EXPECT_EQ(GetU32(info.body.data() + 2), kLoopback) << "address of the answer";
    EXPECT_EQ(GetU16(info.body.data() + 6), port) << "port of the answer";
    EXPECT_STREQ(reinterpret_cast<const char*>(info.body.data() + 20), "HOST-A");
    // in ms, 27.5 a tick: at least the tick between the search and the answer, at most the time
    // since the first search
    EXPECT_GE(GetU32(info.body.data() + 54), 27u) << "round trip in ms";
    // Multiplying before dividing keeps the half millisecond of each tick: 3 ticks give 165 / 2 =
    // 82, where 3 * 27 would give only 81.
    EXPECT_LE(GetU32(info.body.data() + 54), (answered - asked) * 55 / 2) << "round trip in ms";
}

TEST_F(Loop, RefusalsGiveTheirStatusTexts) {
    struct Case {
        const char* what;
        int serverCommand, serverMax;
        uint16_t clientVersion;
        int text;
    };
    // The first case fails on the version alone, 101 against the server's 100. In the second the
    // versions agree, but a server started with NetCmd_Server and a maximum of 1 is full before
    // any client has come.
    const Case cases[] = {
        {"other version", NetCmd_ServerOnly, 16, 101, 0},
        {"server full", NetCmd_Server, 1, 100, 1},
    };
    for (const Case& k : cases) {
        port = uint16_t(port + 4);
        // New peers for each case, on ports of their own, so nothing of the refused attempt before
        // can reach this one.
        Peer server(1000, 100, k.serverMax), client(7, k.clientVersion);
        Serve(server, k.serverCommand);
        Connect(client);
        std::string text;
        // The result of the wait is not looked at: if no text comes, text stays empty and the
        // comparison below reports it with the case's name.
        StepUntil({&server, &client}, 200, [&] {
            client.Use();
            text = Text(DrainC());
            return !text.empty();
        });
        EXPECT_EQ(text, NetType_Fmt(k.text)) << k.what;
        StepAll({&server, &client}, 4);
        client.Use();
        EXPECT_EQ(Net_State(), NetRole_None) << k.what << ": the attempt ends";
    }
}

// Polls in real time, since the look-up runs on a thread and not in the stepped ticks. The guard
// lives inside the lambda, so the lock is free between two polls and the thread can take it to
// clear running.
testing::AssertionResult WaitLookUpEnded(NetDriver* d) {
    SockLookup& look = *Sock(d)->lookup;
    return WaitUntil("the host look-up's thread to end", [&] {
        std::lock_guard guard(look.lock);
        return !look.running;
    });
}

TEST_F(Loop, ConnectingClientWaitsForTheHostLookUp) {
    // A plain socket on the port where the server would be. It answers nothing and only records
    // what arrives, so both the silence during the look-up and the first connect request can be
    // seen.
    RawSock listener(port);
    ASSERT_TRUE(listener.bound);
    Peer client(7);
    // an IPv6 address, which the IPv4 look-up refuses at once: a name that does not resolve would
    // ask the name server, whose answer can take seconds, and only one look-up runs at a time
    Connect(client, NetDrv_UDP, "::1");
    StepAll({&client}, 40);
    EXPECT_TRUE(listener.Take().empty()) << "nothing goes to 0.0.0.0 while the address is unknown";
    NetAddress server;
    NetDriver* d = NetDrv_ByBit(NetDrv_UDP);
    EXPECT_EQ(d->life.Ready(d, &server), -1);
    EXPECT_EQ(Net_State(), NetRole_Connecting) << "still connecting";
    // one look-up runs at a time, on a thread of its own: the new text's begins when the first
    // has ended, which takes real time, not ticks
    ASSERT_TRUE(WaitLookUpEnded(d));
    // The new text goes straight into the settings, without a second command. The attempt that is
    // already running has to notice the change by itself during the steps that follow.
    std::strcpy(client.Init().udpServerHost.data(), "127.0.0.1");
    std::vector<RawSock::Got> got;
    // the attempt itself ends after about 1100 ticks
    StepUntil({&client}, 1000, [&] {
        for (auto& g : listener.Take()) {
            got.push_back(g);
        }
        return !got.empty();
    });
    ASSERT_FALSE(got.empty()) << "a changed host text starts a new look-up";
    // The datagram is 45 bytes: an 11-byte header, whose first byte is the kind and whose next
    // four are the finger, and 34 bytes of request.
    EXPECT_EQ(got[0].bytes.size(), 11u + 34u);
    EXPECT_EQ(got[0].bytes[0], 3) << "a connect request";
    EXPECT_EQ(GetU32(&got[0].bytes[1]), NetFinger_Str("K.U.V.")) << "with the base finger";
}

TEST_F(Loop, ClientTakesAnswersOfAFakeServerAsBoundedAsTheyCome) {
    const uint32_t base = NetFinger_Str("K.U.V.");
    // The 39 bytes of an accept: the client number at 0, the finger at 1 to 4 and single values at
    // 37 and 38. Bytes 5 to 36 stay 'A', so a reader that looked for a zero to end a name would
    // run on through the rest.
    std::vector<uint8_t> accept(39, 'A'); // names without their terminating zero
    accept[0] = 3;
    PutU32(&accept[1], 0x12345678);
    accept[37] = 2;
    accept[38] = 8;
    std::vector<uint8_t> badNumber = accept;
    badNumber[0] = 16;
    struct Case {
        const char* what;
        uint8_t kind;
        std::vector<uint8_t> payload;
        NetRole role;
        std::string text;
    };
    // Code 7 falls back to text 0, while code 3 gives text 3. The two malformed accepts must act
    // as if nothing had come: the client stays connecting and reports no text.
    const Case cases[] = {
        {"refusal code 7", 5, {7}, NetRole_None, NetType_Fmt(0)},
        {"refusal code 3", 5, {3}, NetRole_None, NetType_Fmt(3)},
        {"accept for client 16", 4, badNumber, NetRole_Connecting, ""},
        {"accept of the wrong length", 4, std::vector<uint8_t>(accept.begin(), accept.end() - 1),
         NetRole_Connecting, ""},
        {"accept", 4, accept, NetRole_Client, ""},
    };
    for (const Case& k : cases) {
        port = uint16_t(port + 4);
        // Bound before the client starts, so that the first request already finds a listener.
        RawSock fake(port);
        ASSERT_TRUE(fake.bound) << k.what;
        Peer client(7);
        Connect(client);
        std::vector<RawSock::Got> got;
        ASSERT_TRUE(StepUntil({&client}, 200, [&] {
            for (auto& g : fake.Take()) {
                got.push_back(g);
            }
            return !got.empty();
        })) << k.what;
        // The answer goes back to the port the request came from, because the test does not choose
        // the client's own port.
        fake.Send(UdpDatagram(k.kind, base, 0, 0, k.payload), got[0].port);
        std::string text;
        // The predicate returns false on purpose, so that all 20 steps run. An accept that has to
        // be ignored gets the time to do harm, and the last text that is not empty is kept, as
        // later drains may bring none.
        StepUntil({&client}, 20, [&] {
            client.Use();
            const std::string t = Text(DrainC());
            text = t.empty() ? text : t;
            return false;
        });
        client.Use();
        EXPECT_EQ(Net_State(), k.role) << k.what;
        EXPECT_EQ(text, k.text) << k.what;
        if (k.role == NetRole_Client) {
            EXPECT_EQ(NetC_ClientNum(), 3) << k.what;
            EXPECT_EQ(std::string(Net_LevelName()), std::string(15, 'A')) << "level name cut to 15";
            EXPECT_EQ(client.ctx->clients[0].finger, 0x12345678u);
        }
    }
}

// Waits for the client's 250 and returns (old, new) from it.
bool WaitSynced(Peer& server, Peer& client, int limit) {
    // The result says only whether the client reported NetMsg_TimeSynced within limit steps. Both
    // sides are drained on the way and the other messages are dropped, so a test has to put the
    // messages it wants to count after this call.
    return StepUntil({&server, &client}, limit, [&] {
        server.Use();
        NetS_Put(255, T_Fixed8, 0, "12345678", 8); // blocks carry the server's clock epoch
        DrainS();
        client.Use();
        return Has(DrainC(), NetMsg_TimeSynced);
    });
}

uint32_t g_setterCalls = 0;
// The hook is a plain function with no room for a context, so the counter it sets is reached
// through this pointer. It has to point to the living client's ticks before the hook is installed.
std::atomic<uint32_t>* g_setterTicks = nullptr;
void CountingSetter(uint32_t v) {
    g_setterCalls++;
    g_setterTicks->store(v);
}

TEST_F(Loop, ClientClockFollowsTheServerAcrossClockResets) {
    for (uint8_t bit : {NetDrv_UDP, NetDrv_IPX}) {
        port = uint16_t(port + 4);
        setenv("KUV_IPX_TUNNEL_PORT", std::to_string(port + 3).c_str(), 1);
        // The clocks start almost 100000 ticks apart, so the two can only agree to within 2 ticks
        // if the client's counter was really set.
        Peer server(100000), client(5);
        Serve(server, NetCmd_ServerOnly, bit);
        Connect(client, bit);
        g_setterCalls = 0;
        g_setterTicks = &client.ticks;
        Net_SetTickSetter(CountingSetter);
        ASSERT_TRUE(WaitSynced(server, client, 400)) << "driver " << int(bit);
        EXPECT_NEAR(double(client.ticks), double(server.ticks), 2.0)
            << "after connecting, driver " << int(bit);
        EXPECT_EQ(g_setterCalls, 1u) << "the counter is set through the hook";
        // Taken in turn, each from where the last one left the clock: from about 100000 back to 0,
        // far ahead to 777777, then back to 3. Both directions are covered.
        const uint32_t jumps[] = {0, 777777, 3};
        for (uint32_t to : jumps) {
            server.Use();
            // The old value has to be read before the counter is overwritten, since
            // NetS_TimerReseted is told both. It is called with the server in use, because the
            // server's clock is the one that jumped.
            const uint32_t old = server.ticks;
            server.ticks = to;
            ASSERT_EQ(NetS_TimerReseted(old, to), 1);
            ASSERT_TRUE(WaitSynced(server, client, 400)) << "jump to " << to << ", driver " << int(bit);
            EXPECT_NEAR(double(client.ticks), double(server.ticks), 2.0)
                << "jump to " << to << ", driver " << int(bit);
            // the server sees the client synchronised again
            server.Use();
            EXPECT_TRUE(StepUntil({&server, &client}, 100,
                                  [&] {
                                      server.Use();
                                      return server.ctx->clients[0].syncState == 0;
                                  }))
                << "jump to " << to;
        }
        EXPECT_EQ(server.ctx->epoch, 4) << "three resets from epoch 1";
    }
}

TEST_F(Loop, StatisticsBlocksHaveTheirSizes) {
    Peer server(1000), client(7);
    Serve(server, NetCmd_ServerOnly);
    Connect(client);
    ASSERT_TRUE(WaitSynced(server, client, 400));
    RawSock asker;
    const uint32_t base = NetFinger_Str("K.U.V.");
    struct Case {
        const char* what;
        std::vector<uint8_t> request;
        uint8_t kind;
        size_t size;
    };
    // The sizes leave out the 11-byte header, so the three answers are 471, 420 and 420 bytes
    // long. In a request of kind 8 the first byte chooses whose figures are wanted: 2 the server's
    // own view, 0 those of the client itself.
    const Case cases[] = {
        {"server statistics", UdpDatagram(6, base, 0, 0, {0}), 7, 460},
        {"server's view of client 0", UdpDatagram(8, base, 0, 0, {2, 0}), 10, 409},
        {"client 0 asked through the server", UdpDatagram(8, base, 0, 0, {0, 0}), 10, 409},
    };
    for (const Case& k : cases) {
        asker.Send(k.request, port);
        std::vector<RawSock::Got> got;
        // The client is stepped as well, because the request that goes through the server needs it
        // to answer.
        StepUntil({&server, &client}, 200, [&] {
            for (auto& g : asker.Take()) {
                got.push_back(g);
            }
            return !got.empty();
        });
        ASSERT_EQ(got.size(), 1u) << k.what;
        EXPECT_EQ(got[0].bytes[0], k.kind) << k.what;
        EXPECT_EQ(got[0].bytes.size(), 11 + k.size) << k.what;
        EXPECT_EQ(GetU32(&got[0].bytes[1]), base) << k.what;
    }
}

// Every send block of a datagram driver's pool is parked in its send list between steps, and
// every receive block is in the receive list or waits in a client's received guaranteed list.
void ExpectPoolsWhole(NetContext* ctx, uint8_t bit, const char* what) {
    // The driver is looked up in the context in use, so the context is switched here and put back
    // at the end. The checks are EXPECTs, which do not return early, so that last line is reached
    // even when they fail.
    NetContext* old = Net_SetContext(ctx);
    NetDriver* d = NetDrv_ByBit(bit);
    std::lock_guard guard(Sock(d)->lock);
    int send = 0, recv = 0;
    // A block that is still in the ring is not counted, though it hangs in the list. The count
    // then falls below sendHeld and the check fails.
    for (NetBlock* b = d->sendList; b; b = b->drvNext) {
        send += NetBlockInRing(b) ? 0 : 1;
    }
    for (NetBlock* b = d->recvList; b; b = b->drvNext) {
        recv++;
    }
    for (const NetClient& c : ctx->clients) {
        // Clients of other drivers are skipped by starting from null. This list is linked by next,
        // while the driver's own two lists are linked by drvNext.
        for (NetBlock* b = c.driver == d ? c.grList : nullptr; b; b = b->next) {
            recv++;
        }
    }
    EXPECT_EQ(send, d->sendHeld) << what << ": send blocks in the list";
    EXPECT_EQ(d->sendHeld, d->sendWanted) << what;
    EXPECT_EQ(recv, d->recvHeld) << what << ": receive blocks";
    EXPECT_EQ(d->recvHeld, d->recvWanted) << what;
    Net_SetContext(old);
}

// Guaranteed messages both ways: each side's messages arrive, and each side hears they did.
void ExpectGuaranteedBothWays(Peer& server, Peer& client, int count) {
    int atServer = 0, atClient = 0, confirmedToServer = 0, confirmedToClient = 0;
    const std::vector<uint8_t> body(60, 0x33);
    server.Use();
    // Nothing is stepped between the puts, so count messages of 60 bytes must fit into what each
    // side can hold at once. A put that does not return 1 ends the helper.
    for (int i = 0; i < count; i++) {
        ASSERT_EQ(NetS_Put(0, T_GVar, 0, body.data(), 60), 1);
    }
    client.Use();
    for (int i = 0; i < count; i++) {
        ASSERT_EQ(NetC_Put(T_GVar, 0, body.data(), 60), 1);
    }
    EXPECT_TRUE(StepUntil({&server, &client}, 400,
                          [&] {
                              server.Use();
                              for (const RawMsg& m : DrainS()) {
                                  atServer += m.type == T_GVar ? 1 : 0;
                                  confirmedToServer += m.type == NetMsg_Delivered ? 1 : 0;
                              }
                              client.Use();
                              for (const RawMsg& m : DrainC()) {
                                  atClient += m.type == T_GVar ? 1 : 0;
                                  confirmedToClient += m.type == NetMsg_Delivered ? 1 : 0;
                              }
                              // All four counts have to be exact in the same step. A message that
                              // arrives twice takes its count past the target, so the wait runs
                              // out and fails just as it does for a lost one.
                              return atServer == count && atClient == count && confirmedToServer == count &&
                                     confirmedToClient == count;
                          }))
        << atServer << " and " << atClient << " arrived, " << confirmedToServer << " and "
        << confirmedToClient << " confirmed";
}

TEST_F(Loop, StatisticsRequestsLeaveTheBlockPoolsWhole) {
    Peer server(1000), client(7);
    Serve(server, NetCmd_ServerOnly);
    Connect(client);
    ASSERT_TRUE(WaitSynced(server, client, 400));
    // The client's port is not chosen by the test, so it is read from the address the server keeps
    // for client 0. That entry is filled only once the client is connected, hence after the
    // synchronisation.
    const uint16_t clientPort = GetU16(server.ctx->clients[0].address.b.data() + 4);
    const uint32_t base = NetFinger_Str("K.U.V.");
    RawSock asker;
    struct Ask {
        std::vector<uint8_t> request;
        uint16_t to;
        uint8_t answer; // the kind that answers it
    };
    // the server's own view of client 0; client 0 asked through the server; the server's
    // statistics; the client asked at its own port
    const Ask asks[] = {{UdpDatagram(8, base, 0, 0, {2, 0}), port, 10},
                        {UdpDatagram(8, base, 0, 0, {0, 0}), port, 10},
                        {UdpDatagram(6, base, 0, 0, {0}), port, 7},
                        {UdpDatagram(8, base, 0, 0, {0, 0}), clientPort, 9}};
    constexpr int kRounds = 12;
    std::map<int, int> answers;
    // one request at a time: a server keeps one request of each kind until its step answers it
    for (int round = 0; round < kRounds; round++) {
        for (const Ask& a : asks) {
            // Waiting for the count to rise above its value before the request ties each round to
            // an answer of its own. The map starts a kind it has not seen at 0.
            const int before = answers[a.answer];
            asker.Send(a.request, a.to);
            StepUntil({&server, &client}, 200, [&] {
                for (const RawSock::Got& g : asker.Take()) {
                    answers[g.bytes[0]]++;
                }
                return answers[a.answer] > before;
            });
        }
    }
    // Two of the four requests are answered with kind 10, so 12 rounds give 24 of them and 12 of
    // each other kind. Equality also catches a request that was answered twice.
    EXPECT_EQ(answers[10], 2 * kRounds) << "client statistics from the server";
    EXPECT_EQ(answers[7], kRounds) << "server statistics";
    EXPECT_EQ(answers[9], kRounds) << "the client's own statistics";
    ExpectPoolsWhole(server.ctx, NetDrv_UDP, "server");
    ExpectPoolsWhole(client.ctx, NetDrv_UDP, "client");
    ExpectGuaranteedBothWays(server, client, 20);
    EXPECT_EQ(client.ctx->role, 3);
}

TEST_F(Loop, AConnectThatFindsNoServerTimesOut) {
    struct Case {
        const char* what;
        const char* host;
    };
    // Names under .invalid are reserved and do not resolve. Both cases must keep the same timing:
    // a failed look-up does not end the attempt earlier than silence does.
    const Case cases[] = {{"a server name that does not resolve", "no-such-host.invalid"},
                          {"an address where nobody answers", "127.0.0.1"}};
    for (const Case& k : cases) {
        port = uint16_t(port + 4);
        Peer client(7);
        Connect(client, NetDrv_UDP, k.host);
        std::string text;
        auto read = [&] {
            client.Use();
            const std::string t = Text(DrainC());
            text = t.empty() ? text : t;
        };
        // Together with the wait after it this brackets the time-out: the client must still be
        // connecting after 1085 steps and must have given up within 20 more.
        StepUntil({&client}, 1085, [&] {
            read();
            return false;
        });
        EXPECT_EQ(Net_State(), NetRole_Connecting) << k.what << ": still connecting within the time-out";
        EXPECT_EQ(text, "") << k.what;
        StepUntil({&client}, 20, [&] {
            read();
            return Net_State() == NetRole_None;
        });
        EXPECT_EQ(text, NetType_Fmt(3)) << k.what;
        EXPECT_EQ(Net_State(), NetRole_None) << k.what << ": the attempt ended";
    }
}

TEST_F(Loop, GuaranteedTrafficBothWaysIsNeverSentTwice) {
    Peer server(1000), client(7);
    Serve(server, NetCmd_ServerOnly);
    Connect(client);
    ASSERT_TRUE(WaitSynced(server, client, 400));
    const std::vector<uint8_t> body(16, 0x77);
    int atServer = 0, atClient = 0;
    for (int tick = 0; tick < 150; tick++) {
        server.Use();
        NetS_Put(0, T_Fixed8, 0, "position", 8);
        // The guaranteed queue is filled up in each tick, so both directions always have blocks
        // under way. A 16-byte body is put only while 19 bytes are free, 3 more than the body
        // itself.
        while (NetS_GPutFreeLen(0) >= 19) {
            NetS_Put(0, T_GVar, 0, body.data(), 16);
        }
        client.Use();
        NetC_Put(T_Fixed8, 0, "position", 8);
        while (NetC_GPutFreeLen() >= 19) {
            NetC_Put(T_GVar, 0, body.data(), 16);
        }
        StepAll({&server, &client});
        server.Use();
        for (const RawMsg& m : DrainS()) {
            atServer += m.type == T_GVar ? 1 : 0;
        }
        client.Use();
        for (const RawMsg& m : DrainC()) {
            atClient += m.type == T_GVar ? 1 : 0;
        }
    }
    // An acknowledgement left unapplied leaves the blocks to their resend after 12 ticks: at most
    // 8 blocks of 26 messages a resend time each way.
    EXPECT_GT(atServer, 150 * 8 * 26 / 12) << "client to server";
    // The bound is 150 * 8 * 26 / 12 = 2600 messages, which is all that could pass if blocks were
    // freed only by their resends. More than that means acknowledgements were applied in time.
    EXPECT_GT(atClient, 150 * 8 * 26 / 12) << "server to client";
    for (Peer* p : {&server, &client}) {
        const NetClient& c = p->ctx->clients[0];
        int unsent = 0;
        // Counts the blocks from gFirst up to, but not including, the one being filled that have
        // not been converted for sending. With 300 blocks numbered and 2 of them waiting, 298 must
        // have gone out; a resend would make gOut.blocks larger.
        for (const NetBlock* b = c.gFirst; b && b != c.gFill; b = b->next) {
            unsent += (b->drvState & NBS_Converted) ? 0 : 1;
        }
        EXPECT_EQ(c.gOut.blocks, c.gStat.count - unsent)
            << (p == &server ? "server" : "client") << ": guaranteed blocks sent again";
    }
}

TEST_F(Loop, ForeignAndMalformedDatagramsAreNotTaken) {
    Peer server(1000), client(7);
    Serve(server, NetCmd_ServerOnly);
    Connect(client);
    ASSERT_TRUE(WaitSynced(server, client, 400));
    StepAll({&server, &client}, 30);
    server.Use();
    DrainS();
    NetClient& c = server.ctx->clients[0];
    // The intruder uses the real client's finger, so only the sender's address tells its datagrams
    // from the client's.
    const uint32_t finger = c.finger;
    RawSock intruder;
    const std::vector<uint8_t> msg = {T_Fixed8, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> shortForm(511, 0);
    shortForm[0] = 0x20;
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
    };
    // The third case is 501 bytes of payload and 11 of header, 512 together. The message in the
    // first is well formed, so it would show up as a T_Fixed8 if it were taken.
    const Case cases[] = {
        {"the client's finger from another address", UdpDatagram(1, finger, 5000, 0, msg)},
        {"header only", UdpDatagram(1, finger, 5001, 0, {})},
        {"512 bytes", UdpDatagram(1, finger, 5002, 0, std::vector<uint8_t>(501, T_Fixed8))},
        {"short form past the block's area", shortForm},
        {"accept with a client number of 16", UdpDatagram(4, NetFinger_Str("K.U.V."), 0, 0,
                                                          [] {
                                                              std::vector<uint8_t> p(39, 0);
                                                              p[0] = 16;
                                                              return p;
                                                          }())},
        {"connect request of the wrong length", UdpDatagram(3, NetFinger_Str("K.U.V."), 0, 0, {100, 0})},
    };
    // The real client goes on sending, so its sequence may move a little over the 30 steps.
    // Differences are taken in 16 bits to survive a wrap: from 65530 to 4 is 10. A sequence of
    // 5000 taken from the intruder would show as a leap.
    const int newest = c.rNewest;
    const uint8_t clients = server.ctx->clientsInSession;
    for (const Case& k : cases) {
        intruder.Send(k.datagram, port);
        StepAll({&server, &client}, 5);
        server.Use();
        for (const RawMsg& m : DrainS()) {
            EXPECT_NE(m.type, T_Fixed8) << k.what;
        }
        EXPECT_EQ(c.rIn.oldCount + c.rIn.dupCount, 0) << k.what;
        EXPECT_EQ(server.ctx->clientsInSession, clients) << k.what;
        EXPECT_GE(int16_t(uint16_t(c.rNewest - newest)), 0) << k.what;
        EXPECT_LT(uint16_t(c.rNewest - newest), 1000) << k.what << ": the intruder's sequence was not taken";
    }
    EXPECT_EQ(client.ctx->role, 3) << "the real client is still connected";
}

TEST_F(Loop, StoppingADriverIsQuick) {
    for (uint8_t bit : {NetDrv_UDP, NetDrv_IPX}) {
        port = uint16_t(port + 4);
        setenv("KUV_IPX_TUNNEL_PORT", std::to_string(port + 3).c_str(), 1);
        Peer server(1000);
        Serve(server, NetCmd_ServerOnly, bit);
        StepAll({&server}, 3);
        NetDriver* d = NetDrv_ByBit(bit);
        const auto t0 = std::chrono::steady_clock::now();
        // The driver is ended directly, not through NetCmd_End, so the measured time is that of
        // the driver alone.
        EXPECT_EQ(d->life.End(d), 1);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        EXPECT_LT(ms.count(), kQuickStopMs) << "driver " << int(bit);
        // The driver has already ended, so it is struck from the active ones before the command
        // closes the rest of the session.
        server.ctx->activeDrivers = 0;
        Net_ExecCmd(NetCmd_End, 0);
    }
}

TEST(NetAddressText, UdpTexts) {
    // Not used by name, but the driver looked up next belongs to the context that this peer
    // provides.
    Peer p(0);
    NetDriver* d = NetDrv_ByBit(NetDrv_UDP);
    struct Case {
        const char* text;
        int ok;
        const char* back;
    };
    // The leading space is part of the text, and without it the address is refused. A missing port
    // becomes 21000, while an empty one, one above 65535, a byte above 255 or trailing characters
    // make the whole text fail.
    const Case cases[] = {
        {" 192.168.1.5", 1, " 192.168.1.5:21000"},
        {" 192.168.1.5:3000", 1, " 192.168.1.5:3000"},
        {" 0.0.0.0:0", 1, " 0.0.0.0:0"},
        {"192.168.1.5", 0, nullptr},
        {" 192.168.1", 0, nullptr},
        {" 192.168.1.256", 0, nullptr},
        {" 1.2.3.4:65536", 0, nullptr},
        {" 1.2.3.4:", 0, nullptr},
        {" 1.2.3.4x", 0, nullptr},
    };
    for (const Case& k : cases) {
        NetAddress a;
        EXPECT_EQ(d->ops.FromStrAddress(&a, k.text), k.ok) << "'" << k.text << "'";
        if (k.ok) {
            char back[64];
            d->ops.ToStrAddress(&a, back);
            EXPECT_STREQ(back, k.back) << "'" << k.text << "'";
        }
    }
}

TEST(NetAddressText, IpxTexts) {
    Peer p(0);
    struct Case {
        const char* text;
        int ok;
        std::vector<uint8_t> net, node, socket;
    };
    // The form is network, node and socket, in hex. Short numbers are filled with zeros on the
    // left, a missing network is 0, and a missing socket comes from the 21000 passed below, which
    // is 0x5208 and is stored high byte first.
    const Case cases[] = {
        {"00000001:0000C0A80105", 1, {0, 0, 0, 1}, {0, 0, 0xC0, 0xA8, 1, 5}, {0x52, 0x08}},
        {"C0A80105", 1, {0, 0, 0, 0}, {0, 0, 0xC0, 0xA8, 1, 5}, {0x52, 0x08}},
        {"1:ff#5208", 1, {0, 0, 0, 1}, {0, 0, 0, 0, 0, 0xFF}, {0x52, 0x08}},
        {"1:2#1", 1, {0, 0, 0, 1}, {0, 0, 0, 0, 0, 2}, {0, 1}},
        {"", 0, {}, {}, {}},
        {"1:2g", 0, {}, {}, {}},
        {"x1:2", 0, {}, {}, {}},
        {"1:2#z", 0, {}, {}, {}},
    };
    for (const Case& k : cases) {
        NetAddress a;
        ASSERT_EQ(IpxAdrFromString(k.text, 21000, &a), k.ok) << "'" << k.text << "'";
        if (!k.ok) {
            continue;
        }
        EXPECT_EQ(GetU16(a.b.data()), 6) << k.text;
        // Layout of the address: network at 2 to 5, node at 6 to 11, socket at 12 and 13.
        EXPECT_EQ(std::vector<uint8_t>(a.b.begin() + 2, a.b.begin() + 6), k.net) << k.text;
        EXPECT_EQ(std::vector<uint8_t>(a.b.begin() + 6, a.b.begin() + 12), k.node) << k.text;
        EXPECT_EQ(std::vector<uint8_t>(a.b.begin() + 12, a.b.begin() + 14), k.socket) << k.text;
    }
    NetDriver* d = NetDrv_ByBit(NetDrv_IPX);
    NetAddress a;
    // The literal is split because a hex escape takes in all hex digits after it: written in one
    // piece, the zeros of the network would become part of \x10. That first byte marks the text as
    // IPX.
    ASSERT_EQ(d->ops.FromStrAddress(&a, "\x10"
                                        "00000001:0000C0A80105"),
              1);
    char back[64];
    d->ops.ToStrAddress(&a, back);
    EXPECT_STREQ(back, "\x10"
                       "00000001:0000c0a80105#5208");
    EXPECT_EQ(d->ops.FromStrAddress(&a, " 00000001:0000C0A80105"), 0) << "the text must name IPX";
}

} // namespace
