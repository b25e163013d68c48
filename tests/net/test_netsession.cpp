// Sessions, commands, the exit countdowns, relaying and the message interface.
#include "tests/net/nettest.h"

#include "common/bytes.h"
#include "common/cp866.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The numbers the session's role and a client slot's state byte stand for: the role is what
// Net_State reports to the game and the voice chat, the state byte what both ends' applications
// set and what broadcasts are filtered by (bit 7: not in play).
static_assert(NetRole_None == 0 && NetRole_Local == 1 && NetRole_Connecting == 2 && NetRole_Client == 3 &&
              NetRole_ServerOnly == 4 && NetRole_ServerPlaying == 5 && NetRole_Search == 6 &&
              NetRole_Count == 7);
// The values are compared as plain numbers in the tests below and travel between the two ends, so
// a reordered enumeration must not compile.
static_assert(NetClient_Free == 0 && NetClient_InPlay == 1 && NetClient_Joining == 128 &&
              NetClient_Connecting == 129 && NetClient_Connected == 130);
// A broadcast filter can test the single bit 128: 129 and 130 carry it, 1 does not.
static_assert((NetClient_Connecting & NetClient_Joining) != 0 &&
              (NetClient_Connected & NetClient_Joining) != 0 && (NetClient_InPlay & NetClient_Joining) == 0);

// One message taken from a queue, with its own copy of the body, so it stays valid after the next
// read reuses the buffer.
struct Got {
    int client, type;
    std::vector<uint8_t> body;
};

// Empties the server side's or the client side's queue of the current context, so the caller has
// to select the context first. The buffer of 600 bytes is larger than the 500 a message may have;
// a message too big for it would stay in the queue.
std::vector<Got> Drain(bool server) {
    std::vector<Got> out;
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    while (server ? NetS_Get(&h, buf.data(), 600) : NetC_Get(&h, buf.data(), 600)) {
        out.push_back({h.client, h.type, std::vector<uint8_t>(buf.begin(), buf.begin() + h.length)});
    }
    return out;
}

// Keeps the order of arrival, so a comparison with a list also checks the sequence and finds
// surplus messages.
std::vector<int> Types(const std::vector<Got>& g) {
    std::vector<int> t;
    for (const Got& x : g) {
        t.push_back(x.type);
    }
    return t;
}

bool Has(const std::vector<Got>& g, int type) {
    for (const Got& x : g) {
        if (x.type == type) {
            return true;
        }
    }
    return false;
}

// One context without a link, for tests that need no second end. The clock is declared first
// because Net_Begin gets its address and the context must not outlive it. The destructor selects
// the previous context before it deletes this one.
struct Solo {
    std::atomic<uint32_t> ticks{500};
    NetContext* ctx = Net_NewContext();
    NetContext* old = Net_SetContext(ctx);
    explicit Solo(int max = 16) { Net_Begin(max, &ticks, 100, "K.U.V.", TestTypes); }
    ~Solo() {
        Net_SetContext(old);
        Net_DeleteContext(ctx);
    }
};

// The client limit is held between 1 and 16, so 0 becomes 1 and 20 becomes 16. The mask has one
// bit for each allowed client: 5 clients give 31. Names are cut to 15 characters and a closing
// NUL.
TEST(NetSession, BeginClampsClientsAndSetsNames) {
    const int cases[][2] = {{0, 1}, {1, 1}, {5, 5}, {16, 16}, {20, 16}};
    for (const auto& c : cases) {
        Solo s(c[0]);
        EXPECT_EQ(NC().maxClients, c[1]) << "max clients " << c[0];
        EXPECT_EQ(NC().allClientsMask, (1u << c[1]) - 1) << "max clients " << c[0];
    }
    Solo s;
    EXPECT_STREQ(NC().hostName.data(), "UNKNOWN");
    EXPECT_STREQ(Net_LevelName(), "UNKNOWN_LEVEL");
    Net_SetHostName("ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(NC().hostName.data(), "ABCDEFGHIJKLMNO");
    Net_SetLevelName("level-name-that-is-long");
    EXPECT_STREQ(Net_LevelName(), "level-name-that");
    EXPECT_EQ(NC().baseFinger, NetFinger_Str("K.U.V."));
}

// A new context that has not been through Net_Begin refuses each of these calls with 0. The
// entries of a braced list are evaluated from left to right, so the -3 read afterwards belongs to
// the last one, Net_Exec.
TEST(NetSession, CallsBeforeBeginFail) {
    NetContext* ctx = Net_NewContext();
    NetContext* old = Net_SetContext(ctx);
    NetMsgHeader h;
    uint8_t buf[8];
    const int results[] = {NetS_Put(0, T_Fixed8, 0, buf, 8), NetS_Get(&h, buf, 8),
                           NetC_Put(T_Fixed8, 0, buf, 8),    NetC_Get(&h, buf, 8),
                           Net_ExecCmd(NetCmd_Local, 0),     Net_Exec()};
    for (int r : results) {
        EXPECT_EQ(r, 0);
    }
    EXPECT_EQ(Net_LastResult(), -3);
    Net_SetContext(old);
    Net_DeleteContext(ctx);
}

// Goes through the commands in one context, so each step depends on the role that the step before
// left behind.
TEST(NetSession, CommandsAreCheckedAgainstRoleAndDrivers) {
    NetWorld w;
    NetContext* c = Net_NewContext();
    w.clients.push_back(c);
    w.Use(c);
    ASSERT_EQ(Net_Begin(16, &w.ticks, 100, "K.U.V.", TestTypes), 1);
    struct Case {
        const char* what;
        int kind, drivers, ok, result;
        NetRole role;
    };
    const Case before[] = {
        {"unknown kind", 7, 0, 0, -4, NetRole_None},
        {"client without drivers", NetCmd_Client, 0, 0, -4, NetRole_None},
        {"end without a role", NetCmd_End, 0, 1, 0, NetRole_None},
    };
    for (const Case& k : before) {
        EXPECT_EQ(Net_ExecCmd(k.kind, k.drivers), k.ok) << k.what;
        // The end without a role follows two failures and still shows 0, so a command that
        // succeeds clears the previous result itself.
        EXPECT_EQ(Net_LastResult(), k.result) << k.what;
        EXPECT_EQ(Net_State(), k.role) << k.what;
    }
    MemLink_Install(w.link, NetDrv_IPX, 200, 1);
    MemLink_Install(w.link, NetDrv_UDP, 201, 1);
    EXPECT_EQ(Net_ExecCmd(NetCmd_Search, NetDrv_IPX | NetDrv_UDP), 0) << "search needs exactly one driver";
    EXPECT_EQ(Net_State(), NetRole_None);
    // Unlike a search, a client may name several drivers; it starts with one of them, and
    // activeDrivers shows that one alone.
    EXPECT_EQ(Net_ExecCmd(NetCmd_Client, NetDrv_IPX | NetDrv_UDP), 1);
    EXPECT_EQ(Net_State(), NetRole_Connecting);
    EXPECT_EQ(NC().activeDrivers, NetDrv_IPX) << "the first driver of the argument";
    EXPECT_EQ(Net_ExecCmd(NetCmd_Local, 0), 0);
    EXPECT_EQ(Net_LastResult(), -4) << "only an end is accepted in a role";
    EXPECT_EQ(Net_ExecCmd(NetCmd_End, 0), 1);
    EXPECT_EQ(Net_State(), NetRole_None) << "a connecting client ends in the step the command runs";
    EXPECT_EQ(Net_ExecCmd(NetCmd_Search, NetDrv_UDP), 1);
    EXPECT_EQ(Net_State(), NetRole_Search);
    EXPECT_EQ(Net_ExecCmd(NetCmd_End, 0), 1);
    EXPECT_EQ(Net_State(), NetRole_None) << "a search ends at once";
}

// Client and server share one context here and no driver is installed, so messages pass directly
// from one side's queue to the other's without a step in between.
TEST(NetSession, LocalRoleExchangesThroughQueues) {
    Solo s;
    ASSERT_EQ(Net_ExecCmd(NetCmd_Local, 0), 1);
    EXPECT_EQ(Net_State(), NetRole_Local);
    EXPECT_EQ(Types(Drain(false)), (std::vector<int>{NetMsg_ClientJoined}));
    EXPECT_EQ(Types(Drain(true)), (std::vector<int>{NetMsg_ClientJoined}));
    ASSERT_EQ(NetC_Put(T_GVar, 0, "up", 2), 1);
    ASSERT_EQ(NetC_Put(T_GNoConfirm, 0, "nc", 2), 1);
    ASSERT_EQ(NetS_Put(0, T_Fixed8, 0, "12345678", 8), 1);
    auto server = Drain(true);
    ASSERT_EQ(Types(server), (std::vector<int>{T_GVar, T_GNoConfirm}));
    EXPECT_EQ(server[0].body, (std::vector<uint8_t>{'u', 'p'}));
    auto client = Drain(false);
    // The client put two guaranteed messages, but the second is of a type without confirmation.
    // The body of the confirmation is one byte, the type of the message it stands for.
    EXPECT_EQ(Types(client), (std::vector<int>{NetMsg_Delivered, T_Fixed8})) << "one confirmation, at once";
    EXPECT_EQ(client[0].body, std::vector<uint8_t>{T_GVar});
    // A local game has slot 0 alone, so any other number is refused with -7.
    EXPECT_EQ(NetS_Put(3, T_Fixed8, 0, "12345678", 8), 0);
    EXPECT_EQ(Net_LastResult(), -7);
    ASSERT_EQ(Net_ExecCmd(NetCmd_End, 0), 1);
    EXPECT_EQ(Types(Drain(false)), (std::vector<int>{NetMsg_ClientLeft}));
    EXPECT_EQ(Types(Drain(true)), (std::vector<int>{NetMsg_ClientLeft}));
    // Both sides are told about the end while the role still stands, which leaves the application
    // time to read the message. The next step clears the role.
    EXPECT_EQ(Net_State(), NetRole_Local);
    Net_Exec();
    EXPECT_EQ(Net_State(), NetRole_None);
}

// The player on the server's own machine uses the client calls in the server's context, next to
// the server calls. Slot 0 is that player.
TEST(NetSession, LocalPlayerOfAServer) {
    NetWorld w;
    w.StartServer(NetCmd_Server);
    EXPECT_EQ(Types(Drain(true)), (std::vector<int>{NetMsg_ClientJoined}));
    EXPECT_EQ(Types(Drain(false)), (std::vector<int>{NetMsg_ClientJoined}));
    ASSERT_EQ(NetC_Put(T_GVar, 0, "a", 1), 1);
    // The confirmation is there although the server's application has not read the message yet; it
    // does so further down. Delivered means queued for the server, not handled by its game.
    auto c = Drain(false);
    ASSERT_EQ(Types(c), (std::vector<int>{NetMsg_Delivered}));
    EXPECT_EQ(c[0].body, std::vector<uint8_t>{T_GVar});
    ASSERT_EQ(NetC_Put(T_GNoConfirm, 0, "ab", 2), 1);
    EXPECT_TRUE(Drain(false).empty()) << "no confirmation for a no-confirm type";
    EXPECT_EQ(Types(Drain(true)), (std::vector<int>{T_GVar, T_GNoConfirm}));
    EXPECT_EQ(NetS_Put(4, T_Fixed8, 0, "12345678", 8), 0);
    EXPECT_EQ(Net_LastResult(), -7) << "a free slot";
    // 255 addresses all clients, but the type's filter leaves out the one there is. That gives the
    // positive result 3, while a number that names no client gives -7.
    EXPECT_EQ(NetS_Put(255, T_NotLocal, 0, "x", 1), 0);
    EXPECT_EQ(Net_LastResult(), 3) << "only the local client, and the type is not for it";
    EXPECT_EQ(NetS_Put(77, T_Fixed8, 0, "12345678", 8), 0);
    EXPECT_EQ(Net_LastResult(), -7);
    // the end of the local player: seen as 245 once, its confirmation stays a 249
    ASSERT_EQ(NetS_Put(0, NetMsg_ClientLeft, 0, nullptr, 0), 1);
    EXPECT_EQ(Types(Drain(false)), (std::vector<int>{NetMsg_ClientLeft}));
    auto s = Drain(true);
    ASSERT_EQ(Types(s), (std::vector<int>{NetMsg_Delivered}));
    EXPECT_EQ(s[0].body, std::vector<uint8_t>{NetMsg_ClientLeft});
}

// The clock moves by hand between the request and the reading of the answer, so the delay in the
// answer is exact. The values fit 27.5 ms a tick with the fraction dropped: 4 ticks are 110 ms, 3
// are 82.5 and show as 82.
TEST(NetSession, ServerInformationRoundTrip) {
    NetWorld w;
    w.StartServer(NetCmd_Server);
    Drain(false);
    Net_SetHostName("HOST");
    uint8_t req[4] = {};
    struct Case {
        int ticks, ms;
    };
    for (const Case& k : {Case{4, 110}, Case{3, 82}, Case{0, 0}}) {
        ASSERT_EQ(NetC_Put(NetMsg_ServerInfo, 0, req, 4), 1);
        w.ticks += uint32_t(k.ticks);
        auto c = Drain(false);
        ASSERT_EQ(Types(c), (std::vector<int>{NetMsg_ServerInfo}));
        ASSERT_EQ(c[0].body.size(), 58u);
        // The delay is the last field of the 58 bytes, in bytes 54 to 57. The number at offset 0
        // and the host name at offset 20 come before it.
        EXPECT_EQ(GetU32(&c[0].body[54]), uint32_t(k.ms)) << k.ticks << " ticks back";
        EXPECT_EQ(GetU16(&c[0].body[0]), 100);
        EXPECT_STREQ(reinterpret_cast<const char*>(&c[0].body[20]), "HOST");
    }
}

TEST(NetSession, ClientStates) {
    NetWorld w;
    w.StartServer(NetCmd_ServerOnly);
    w.AddClient();
    const int slot = w.slots[0];
    w.Use(w.server);
    struct Case {
        int state, ok;
    };
    // Before the handshake is complete the application cannot set a state at all, not even one
    // that is accepted later.
    EXPECT_EQ(NetS_SetClientState(slot, 5), 0) << "still connecting (129)";
    EXPECT_EQ(Net_LastResult(), -4);
    w.Step(2);
    w.Use(w.server);
    ASSERT_EQ(w.server->clients[size_t(slot)].state, NetClient_Connected);
    // 0, 128 and 129 belong to the connection's own progress and are refused. 130 may be set
    // again, so a player can go back from the game to the waiting state. The last accepted value
    // is what the slot keeps.
    for (const Case& k : {Case{0, 0}, Case{128, 0}, Case{129, 0}, Case{5, 1}, Case{130, 1}, Case{1, 1}}) {
        EXPECT_EQ(NetS_SetClientState(slot, k.state), k.ok) << "state " << k.state;
    }
    EXPECT_EQ(w.server->clients[size_t(slot)].state, 1);
    EXPECT_EQ(NetS_SetClientState(slot + 1, 5), 0) << "a free slot";
    w.Use(w.clients[0]);
    EXPECT_EQ(NetC_SetClientState(7), 1);
    // The client knows itself by the same number under which the server holds it.
    EXPECT_EQ(NetC_ClientNum(), slot);
}

// Covers the three ways to a status text: by number, through the shared buffer, and directly with
// a level. They arrive as ordinary messages in the client's queue.
TEST(NetSession, StatusTexts) {
    Solo s;
    MemLinkParams p;
    std::atomic<uint32_t> t{0};
    MemLink* link = MemLink_New(p, &t);
    MemLink_Install(link, NetDrv_UDP, 5, 1);
    ASSERT_EQ(Net_ExecCmd(NetCmd_Client, NetDrv_UDP), 1);
    NetType_MsgNum(3);
    // The text is written into the transport's buffer first and sent by the call that follows, so
    // nothing else may use the buffer between the two.
    std::snprintf(NetType_Buffer(), 256, NetType_Fmt(9), 2, "ATZ");
    NetType_Msg();
    // An unknown number gives a fixed text, so the result can be used as a string in any case.
    EXPECT_STREQ(NetType_Fmt(11), "UNKNOWN MESSAGE");
    NC().textLevel = 2;
    std::snprintf(NetType_Buffer(), 256, NetType_Fmt(10), 2, "OK");
    NetType_Msg(); // level 3 above the text level: not delivered
    std::string longText(300, 'x');
    PutMsg(1, longText.c_str());
    auto got = Drain(false);
    ASSERT_EQ(Types(got), (std::vector<int>{NetMsg_Text, NetMsg_Text, NetMsg_Text}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[0].body.data())), CP866("Неверный пароль"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[1].body.data())), "COM2: -> ATZ");
    // 300 characters are cut to 254, and the NUL makes 255, the most a one-byte length can
    // express.
    EXPECT_EQ(got[2].body.size(), 255u) << "a text with its NUL is at most 255 bytes";
    EXPECT_EQ(got[2].body.back(), 0);
    // The role has to end, with one more step, before the link under its driver is deleted.
    Net_ExecCmd(NetCmd_End, 0);
    Net_Exec();
    MemLink_Delete(link);
}

// The server announces its end and stays for a countdown, so that the message reaches the clients
// over the link. The loop empties the queues of both ends on each round and is limited to 40, so a
// server that does not end fails the test and does not hang it.
TEST(NetSession, EndingAServerWithClients) {
    NetWorld w;
    w.StartServer(NetCmd_Server);
    for (int i = 0; i < 3; i++) {
        w.AddClient();
    }
    w.Step(3);
    w.Use(w.server);
    Drain(true);
    Drain(false);
    ASSERT_EQ(Net_ExecCmd(NetCmd_End, 0), 1);
    std::vector<bool> saw245(3, false);
    // Starts at 1 because the end command runs a step itself.
    int serverSteps = 1;
    for (int step = 0; step < 40 && w.server->role != NetRole_None; step++) {
        for (size_t i = 0; i < 3; i++) {
            w.Use(w.clients[i]);
            // The role is looked at first, because a client that has already ended has no session
            // left to read from.
            if (Net_State() != NetRole_None && Has(Drain(false), NetMsg_ClientLeft)) {
                saw245[i] = true;
            }
        }
        w.Use(w.server);
        Drain(true);
        Drain(false);
        w.Step();
        serverSteps++;
    }
    EXPECT_EQ(w.server->role, 0);
    EXPECT_LE(serverSteps, 14) << "12 steps of countdown, then the driver shutdown";
    for (size_t i = 0; i < 3; i++) {
        EXPECT_TRUE(saw245[i]) << "client " << i;
        EXPECT_EQ(w.clients[i]->role, 0) << "client " << i << " ends after the server's 245";
    }
}

TEST(NetSession, EndingAServerWithoutClients) {
    NetWorld w;
    w.StartServer(NetCmd_ServerOnly);
    ASSERT_EQ(Net_ExecCmd(NetCmd_End, 0), 1);
    EXPECT_EQ(Net_State(), NetRole_None) << "ends in the step run by the command";
}

// Time passes for the client alone, one tick and one step at a time. It gives up after about 1090
// ticks; at 27.5 ms a tick that is close to 30 seconds.
TEST(NetSession, SilentServerTimesOut) {
    NetWorld w;
    w.StartServer(NetCmd_ServerOnly);
    w.AddClient();
    w.Step(3);
    w.Use(w.clients[0]);
    Drain(false);
    int saw = -1;
    for (int t = 0; t < 1200 && saw < 0; t++) {
        w.ticks++;
        Net_Exec(); // only the client steps: the server has gone silent
        if (Has(Drain(false), NetMsg_ClientLeft)) {
            saw = t;
        }
    }
    EXPECT_GE(saw, 1088);
    EXPECT_LE(saw, 1093);
    // The application sees the message that the session is over one step before the role goes, as
    // with a local end.
    EXPECT_EQ(Net_State(), NetRole_Client);
    w.ticks++;
    Net_Exec();
    EXPECT_EQ(Net_State(), NetRole_None);
}

// A driver's failure is reported at once, without a step, and once for each client on that driver.
// The clients leave in the next step, and the one after it takes them out of the session.
TEST(NetSession, HardErrorsReachTheApplication) {
    NetWorld w;
    w.StartServer(NetCmd_ServerOnly);
    w.AddClient();
    w.AddClient();
    w.Step(2);
    w.Use(w.server);
    Drain(true);
    NetLow_HardError(NetDrv_ByBit(NetDrv_UDP));
    auto s = Drain(true);
    ASSERT_EQ(Types(s), (std::vector<int>{NetMsg_LinkError, NetMsg_LinkError}));
    // The first byte names the driver that failed by its bit.
    EXPECT_EQ(s[0].body, (std::vector<uint8_t>{NetDrv_UDP, 0}));
    w.Step();
    w.Use(w.server);
    EXPECT_EQ(Types(Drain(true)), (std::vector<int>{NetMsg_ClientLeft, NetMsg_ClientLeft}));
    w.Step();
    EXPECT_EQ(w.server->clientsInSession, 0);
    w.Use(w.clients[0]);
    Drain(false);
    NetLow_HardError(NetDrv_ByBit(NetDrv_UDP));
    EXPECT_EQ(Types(Drain(false)), (std::vector<int>{NetMsg_LinkError}));
    // At the client the same error sets its single connection, slot 0, on its way out.
    EXPECT_EQ(w.clients[0]->clients[0].endState, 2);
}

// Who receives what: the local player (server context) and three remote clients, one of
// which has been taken into play (state 1).
TEST(NetSession, RelayAndBroadcastFilters) {
    NetWorld w;
    w.StartServer(NetCmd_Server);
    for (int i = 0; i < 3; i++) {
        w.AddClient();
    }
    w.Step(3);
    w.Use(w.server);
    ASSERT_EQ(NetS_SetClientState(w.slots[2], 1), 1);
    // Lets the messages travel for four steps, then empties each receiver's queue, so one call
    // returns what arrived since the one before.
    auto drainAll = [&]() {
        std::vector<std::vector<int>> got(5); // 0 server app, 1 local client, 2..4 remote clients
        w.Step(4);
        w.Use(w.server);
        got[0] = Types(Drain(true));
        got[1] = Types(Drain(false));
        for (size_t i = 0; i < 3; i++) {
            w.Use(w.clients[i]);
            got[2 + i] = Types(Drain(false));
        }
        return got;
    };
    // Counts instead of searching, so a message that arrives twice fails the test like one that is
    // missing.
    auto only = [](const std::vector<int>& t, int type) { return std::count(t.begin(), t.end(), type); };
    // Throws away what joining and the change of state produced, so the cases start with empty
    // queues.
    drainAll();
    struct Case {
        const char* what;
        int type;
        std::array<int, 4> reach; // local, remote 0, 1, 2
    };
    const Case cases[] = {
        {"everyone", T_Fixed8, {1, 1, 1, 1}},
        {"joining only", T_Joining, {1, 1, 1, 0}},
        {"players only", T_Players, {0, 0, 0, 1}},
        {"not local", T_NotLocal, {0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        w.Use(w.server);
        const uint8_t body[8] = {};
        ASSERT_EQ(NetS_Put(255, c.type, 0, body, 8), 1) << c.what;
        auto got = drainAll();
        for (size_t r = 0; r < 4; r++) {
            // Row 0 of the result is the server's application, which is no receiver of a
            // broadcast, so receiver r stands in row 1 + r. The table also shows that the local
            // player counts as joining here: it gets the second type and not the third.
            EXPECT_EQ(only(got[1 + r], c.type), c.reach[r]) << c.what << ", receiver " << r;
        }
    }
    // a relay message of remote client 0 reaches the server, the local player and the others
    w.Use(w.clients[0]);
    ASSERT_EQ(NetC_Put(T_Relay, 0, "hi", 2), 1);
    auto got = drainAll();
    EXPECT_EQ(only(got[0], T_Relay), 1);
    EXPECT_EQ(only(got[1], T_Relay), 1);
    EXPECT_EQ(only(got[2], T_Relay), 0) << "never back to its sender";
    EXPECT_EQ(only(got[3], T_Relay), 1);
    EXPECT_EQ(only(got[4], T_Relay), 1);
    // and one of the local player reaches every remote client
    w.Use(w.server);
    // In the server's context the client call speaks for the local player. The message reaches the
    // server's application and the remote clients but does not come back.
    ASSERT_EQ(NetC_Put(T_Relay, 0, "yo", 2), 1);
    got = drainAll();
    EXPECT_EQ(only(got[0], T_Relay), 1);
    EXPECT_EQ(only(got[1], T_Relay), 0);
    for (size_t i = 2; i < 5; i++) {
        EXPECT_EQ(only(got[i], T_Relay), 1) << "remote " << i - 2;
    }
}

// The server's relay guard: it stamps the sender into what is relayed and can stop a message.
int StampSender(int client, int, uint8_t* body, int length) {
    // The length is checked before the second byte is read. An answer of 0 stops the message, 1
    // lets it pass with the changed body.
    if (length >= 2 && body[1] == 0xFF) {
        return 0;
    }
    body[0] = uint8_t(0x40 + client);
    return 1;
}

TEST(NetSession, RelayGuardMendsOrStopsWhatIsRelayed) {
    NetWorld w;
    w.StartServer(NetCmd_Server);
    w.AddClient();
    w.AddClient();
    w.Step(3);
    w.Use(w.server);
    NetS_SetRelayGuard(StampSender);
    // Sends one relay message from the given context and returns the relay messages of each
    // receiver: index 0 the server's application, 1 the local player, 2 and 3 the remote clients.
    // The check inside is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    auto relayed = [&](NetContext* from, const char* body) {
        w.Use(from);
        EXPECT_EQ(NetC_Put(T_Relay, 0, body, 2), 1);
        w.Step(4);
        auto relays = [](const std::vector<Got>& all) {
            std::vector<Got> r;
            std::copy_if(all.begin(), all.end(), std::back_inserter(r),
                         [](const Got& g) { return g.type == T_Relay; });
            return r;
        };
        std::vector<std::vector<Got>> got;
        w.Use(w.server);
        got.push_back(relays(Drain(true)));
        got.push_back(relays(Drain(false)));
        for (NetContext* c : w.clients) {
            w.Use(c);
            got.push_back(relays(Drain(false)));
        }
        return got;
    };
    auto got = relayed(w.clients[0], "\x07A");
    ASSERT_EQ(got[0].size(), 1u);
    // The stamp is 0x40 plus the slot, so slot 2 would show as 0x42. The receivers see the same
    // byte because the guard runs before the message is handed to any of them.
    EXPECT_EQ(got[0][0].body.at(0), 0x40 + w.slots[0]) << "the server's game sees the mended body";
    ASSERT_EQ(got[1].size(), 1u);
    EXPECT_EQ(got[1][0].body.at(0), 0x40 + w.slots[0]) << "the local player gets the mended body";
    ASSERT_EQ(got[3].size(), 1u);
    EXPECT_EQ(got[3][0].body.at(0), 0x40 + w.slots[0]) << "another client gets the mended body";
    got = relayed(w.server, "\x07B");
    ASSERT_EQ(got[2].size(), 1u);
    EXPECT_EQ(got[2][0].body.at(0), 0x40) << "the local player's own shots carry slot 0";
    // 0xFF as the second byte makes the guard answer 0. The put itself still succeeds, so the
    // sender does not learn that the message was stopped.
    got = relayed(w.clients[1], "\x07\xFF");
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_TRUE(got[i].empty()) << "a stopped message reaches nobody, receiver " << i;
    }
}

} // namespace

namespace {
// What the callback saw and what it is to answer. They are global because the callback has no
// parameter for the test's own data, and the test sets the answer and the count anew for each
// case.
std::string g_guardAddress;
std::vector<uint8_t> g_guardJoin;
int g_guardAnswer = 1;
int g_guardCalls = 0;
// Answer 2: the first request gets a challenge; a request carrying the client's answer to it
// (0xC5, then the challenge) is let in.
int Guardian(const char* address, const uint8_t* join, uint8_t* challenge) {
    // Recorded before any decision, so a refused request can be examined as well. The join data
    // are copied, 32 bytes of them.
    g_guardAddress = address;
    g_guardJoin.assign(join, join + 32);
    g_guardCalls++;
    if (g_guardAnswer != 2) {
        return g_guardAnswer;
    }
    // The first request carries 0x5A here and falls through to the challenge. The second carries
    // the marker 0xC5 and is judged by the bytes behind it, which must be 0xA0, 0xA1 and so on.
    if (join[0] == 0xC5) {
        for (int i = 0; i < kNetChallengeSize; i++) {
            if (join[1 + i] != uint8_t(0xA0 + i)) {
                return 0;
            }
        }
        return 1;
    }
    for (int i = 0; i < kNetChallengeSize; i++) {
        challenge[i] = uint8_t(0xA0 + i);
    }
    return 2;
}
// Runs at the client. It writes over the start of the join data, so the marker takes the place of
// the 0x5A that the first request carried.
void AnswerChallenge(const uint8_t* challenge, uint8_t* join) {
    join[0] = 0xC5;
    std::memcpy(join + 1, challenge, kNetChallengeSize);
}
} // namespace

// Plays the connection for each of the guardian's three answers: let in, refuse, ask for proof.
// The client is built by hand, because its join data and its callback have to be in place before
// the connect command.
TEST(NetSession, ConnectHandshakeThroughControlBlocks) {
    struct Case {
        const char* what;
        int answer;
        NetRole role;     // the client's role in the end
        std::string text; // status text it got
    };
    const Case cases[] = {
        {"guardian lets in", 1, NetRole_Client, ""},
        {"guardian refuses", 0, NetRole_None, NetType_Fmt(3)},
        {"guardian challenges, the answer lets in", 2, NetRole_Client, ""},
    };
    for (const Case& k : cases) {
        NetWorld w;
        w.StartServer(NetCmd_ServerOnly);
        NetS_SetCallBackConnect(Guardian);
        g_guardAnswer = k.answer;
        g_guardCalls = 0;
        NetContext* c = Net_NewContext();
        w.clients.push_back(c);
        w.Use(c);
        ASSERT_EQ(Net_Begin(16, &w.ticks, 100, "K.U.V.", TestTypes), 1);
        Net_GetInit()->joinData[0] = 0x5A;
        NetC_SetCallBackChallenge(AnswerChallenge);
        MemLink_Install(w.link, NetDrv_UDP, 100, 1);
        ASSERT_EQ(Net_ExecCmd(NetCmd_Client, NetDrv_UDP), 1);
        std::string text;
        for (int i = 0; i < 40; i++) {
            w.Step();
            w.Use(c);
            for (const Got& g : Drain(false)) {
                if (g.type == NetMsg_Text) {
                    // The body of a text ends with a NUL, which is left out for the comparison.
                    text.assign(g.body.begin(), g.body.end() - 1);
                }
            }
        }
        w.Use(c);
        EXPECT_EQ(Net_State(), k.role) << k.what;
        EXPECT_EQ(text, k.text) << k.what;
        // The address handed to the guardian starts with one character that holds the driver's
        // bit, followed by the link's own text for the client's address 100.
        EXPECT_EQ(g_guardAddress, std::string(1, char(NetDrv_UDP)) + "MEM:100") << k.what;
        if (k.answer == 2) {
            EXPECT_EQ(g_guardCalls, 2) << "one request for the challenge, one with the answer";
            EXPECT_EQ(g_guardJoin.at(0), 0xC5) << "the answer went out in the join data";
        } else {
            EXPECT_EQ(g_guardJoin.at(0), 0x5A) << k.what << ": the join data reach the guardian";
        }
        if (k.role == NetRole_Client) {
            // Both ends hold the same value for this connection, and it differs from the base one
            // that the server started with.
            EXPECT_EQ(c->clients[0].finger, w.server->clients[0].finger)
                << "the connection finger of the accept";
            EXPECT_NE(c->clients[0].finger, w.server->baseFinger);
            EXPECT_EQ(w.server->clients[0].state, NetClient_Connected)
                << "connected once the client's blocks came";
            EXPECT_EQ(w.server->clientsInSession, 1) << "repeated requests make no second client";
        } else {
            EXPECT_EQ(w.server->clients[0].state, NetClient_Free) << k.what;
        }
    }
}

namespace {

// A server on two drivers: a requester on one asks for the statistics of a client on the other.
TEST(NetStatistics, ClientStatisticsGoBackOverTheAskersDriver) {
    // The world is set up by hand because the server needs two drivers: address 1 on the link is
    // its UDP end and address 2 its IPX end.
    NetWorld w;
    w.server = Net_NewContext();
    w.Use(w.server);
    ASSERT_EQ(Net_Begin(16, &w.ticks, 100, "K.U.V.", TestTypes), 1);
    MemLink_Install(w.link, NetDrv_UDP, 1, 1);
    MemLink_Install(w.link, NetDrv_IPX, 2, 2);
    ASSERT_EQ(Net_ExecCmd(NetCmd_ServerOnly, NetDrv_UDP | NetDrv_IPX), 1);
    ASSERT_EQ(w.server->activeDrivers, NetDrv_UDP | NetDrv_IPX);
    w.AddClient(); // over UDP
    w.Step(10);
    struct Seen {
        uint16_t from = 0, to = 0;
        size_t size = 0;
    };
    std::vector<Seen> answers;
    MemLink_SetTap(
        w.link,
        [](void* u, uint16_t from, uint16_t to, const uint8_t* d, size_t n) {
            // Keeps the datagrams whose first byte is 10, the kind of the answer expected here.
            // The lambda captures nothing, so the list comes in through the user pointer.
            if (n > 0 && d[0] == 10) {
                static_cast<std::vector<Seen>*>(u)->push_back({from, to, n});
            }
            return true;
        },
        &answers);
    const uint8_t ask[] = {8, 0, 0, 0, 0, 0, 0, 0, uint8_t(w.slots[0])}; // kind 8: flags 0, the client
    // The question comes from 300, where no context is installed, and goes to the server's IPX
    // end. The answer can therefore be seen only by the tap.
    MemLink_Inject(w.link, 300, 2, ask, sizeof(ask));
    for (int i = 0; i < 10 && answers.empty(); i++) {
        w.Step();
    }
    // The tap points to a local list that is destroyed before the world, so it has to be gone
    // before the test ends.
    MemLink_SetTap(w.link, nullptr, nullptr);
    ASSERT_EQ(answers.size(), 1u) << "the client's statistics came back through the server";
    EXPECT_EQ(answers[0].from, 2) << "from the server's IPX end, where the question came in";
    EXPECT_EQ(answers[0].to, 300);
    EXPECT_EQ(answers[0].size, size_t(kMemLinkHeader) + kNetClientStatSize);
}

} // namespace
