// The serial driver's modem dialogue against the scripted modems: initialisation, calling and
// answering, busy lines and redialling, carrier loss, and the time a hang-up takes.
#include "tests/net/nettest.h"
#include "tests/net/sertest.h"

#include "net/netcom.h"
#include "platform/serial/modem.h"

#include "common/cp866.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr uint8_t kModemPort = 0x3F; // the default flags and the modem bit: tone dialling

// Puts a server on COM1 and a client on COM2, each with a scripted modem on one shared exchange.
// The client dials 100, the server modem's number. Tests compare two records: the modem's log of
// what passed on its side, and the events each program reported.
struct ModemLine : ::testing::Test {
    SerWorld w;
    // Points at the tick count inside w, so w has to be declared first. The exchange likewise
    // comes before the two modems built on it.
    TickClock clock{&w.ticks};
    ModemExchange* exchange = Modem_NewExchange();
    SerModem* serverModem = Modem_New(exchange, "msrv", "100");
    SerModem* clientModem = Modem_New(exchange, "mcli", "200");
    SerEvents serverEvents, clientEvents;

    // Contexts go first, while the modems their ports use still exist; the exchange goes last,
    // after both modems. Clearing the pointers keeps the deleted contexts from being used again.
    void TearDown() override {
        Net_DeleteContext(w.server);
        Net_DeleteContext(w.client);
        w.server = w.client = nullptr;
        Modem_Delete(serverModem);
        Modem_Delete(clientModem);
        Modem_DeleteExchange(exchange);
    }
    NetDriver* ServerPort() { return w.Port(w.server, 1); }
    NetDriver* ClientPort() { return w.Port(w.client, 2); }
    // One tick, and what each side was told.
    void Step() {
        w.Step();
        for (auto [ctx, events] : {std::pair{w.server, &serverEvents}, std::pair{w.client, &clientEvents}}) {
            // Some tests start only one side, so either context may be null. SerDrain has no
            // context argument, hence the switch before it. Afterwards the client is the current
            // context if there is one, otherwise the server.
            if (ctx) {
                w.Use(ctx);
                SerDrain(events);
            }
        }
    }
    // Tests the condition before each tick and once more after the last, so a result reached on
    // tick maxTicks still counts. The condition is a plain function pointer, which is why the
    // lambdas capture nothing and receive the fixture.
    bool StepUntil(int maxTicks, bool (*done)(ModemLine*)) {
        for (int i = 0; i < maxTicks; i++) {
            if (done(this)) {
                return true;
            }
            Step();
        }
        return done(this);
    }
    // A failed ASSERT returns from this helper only; the calling test goes on to its next
    // statement.
    void StartBoth() {
        ASSERT_EQ(w.StartServer("mem:msrv", kModemPort), 1);
        ASSERT_EQ(w.StartClient("mem:mcli", kModemPort, "100"), 1);
    }
    // Needs both ends to agree: the client's session is up and the server's first slot is
    // connected. Net_State reads the current context, so the client is selected first and stays
    // selected.
    bool InPlay() {
        w.Use(w.client);
        return Net_State() == NetRole_Client && w.server->clients[0].state == NetClient_Connected;
    }
};

// Counts whole entries that match exactly, so "ATZ" does not match a longer command that contains
// it.
int Count(const std::vector<ModemEvent>& log, const std::string& text) {
    return int(std::count_if(log.begin(), log.end(), [&](const ModemEvent& e) { return e.text == text; }));
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(ModemLine, CallAnswerAndPlay) {
    StartBoth();
    EXPECT_EQ(NetCom_ModemState(ClientPort()), NetComModem_WaitDSR);
    EXPECT_EQ(ClientPort()->portState, 1) << "opened, the line not up";
    ASSERT_TRUE(StepUntil(600, [](ModemLine* t) { return t->InPlay(); }));
    EXPECT_EQ(ClientPort()->portState, 3);
    EXPECT_EQ(ServerPort()->portState, 3);
    EXPECT_EQ(NetCom_ModemState(ClientPort()), NetComModem_Online);
    EXPECT_TRUE(SerExchange(w, SerTraffic{.count = 100}));

    const auto client = Modem_Log(clientModem);
    const auto server = Modem_Log(serverModem);
    // Exactly one of each shows that the call went through without a second initialisation or
    // dial.
    EXPECT_EQ(Count(client, "ATZ"), 1);
    EXPECT_EQ(Count(client, "ATDT100"), 1);
    EXPECT_EQ(Count(server, "ATZ"), 1);
    EXPECT_EQ(Count(server, "ATA"), 1);
    EXPECT_EQ(Count(server, "RING"), 1);
    EXPECT_TRUE(Has(clientEvents.texts, "COM2: -> ATZ"));
    EXPECT_TRUE(Has(clientEvents.texts, "COM2: <- OK"));
    EXPECT_TRUE(Has(clientEvents.texts, "COM2: -> ATDT100"));
    EXPECT_TRUE(Has(clientEvents.texts, "COM2: <- CONNECT 38400"));
    EXPECT_TRUE(Has(serverEvents.texts, "COM1: <- RING"));
    EXPECT_TRUE(Has(serverEvents.texts, "COM1: -> ATA"));
}

// A command is shown as its first character goes; every next one leaves 4 ticks later, the
// carriage return last.
TEST_F(ModemLine, CommandsGoOutOneCharacterEveryFourTicks) {
    ASSERT_EQ(w.StartClient("mem:mcli", kModemPort, "100"), 1);
    uint32_t shownZ = 0, shownDial = 0;
    for (int i = 0; i < 400 && shownDial == 0; i++) {
        // Only texts added by this very tick are examined, so w.ticks is the moment the command
        // was shown.
        const size_t before = clientEvents.texts.size();
        Step();
        for (size_t k = before; k < clientEvents.texts.size(); k++) {
            if (clientEvents.texts[k] == "COM2: -> ATZ") {
                shownZ = w.ticks;
            } else if (clientEvents.texts[k] == "COM2: -> ATDT100") {
                shownDial = w.ticks;
            }
        }
    }
    ASSERT_NE(shownZ, 0u);
    ASSERT_NE(shownDial, 0u);
    // The dial command is shown with its first character; seven more follow at 4 ticks each, 28 in
    // all, so 40 ticks are enough.
    for (int i = 0; i < 40; i++) { // the modem takes the last characters
        Step();
    }
    const auto log = Modem_Log(clientModem);
    const auto z = std::find_if(log.begin(), log.end(), [](const ModemEvent& e) { return e.text == "ATZ"; });
    const auto d =
        std::find_if(log.begin(), log.end(), [](const ModemEvent& e) { return e.text == "ATDT100"; });
    ASSERT_NE(z, log.end());
    ASSERT_NE(d, log.end());
    // The modem logs a command when its return arrives. After the A come T, Z and the return: 3
    // gaps, 12 ticks. ATDT100 has seven characters, so its return comes 7 gaps, 28 ticks, after
    // the first.
    EXPECT_EQ(z->ms, TicksToMs(shownZ + 3 * kNetComCharGap)) << "A T Z and the return";
    EXPECT_EQ(d->ms, TicksToMs(shownDial + 7 * kNetComCharGap)) << "A T D T 1 0 0 and the return";
    EXPECT_EQ(Count(log, "ATDP100"), 0);
}

TEST_F(ModemLine, InitialisationFailures) {
    struct Case {
        const char* name;
        ModemScript script;
        const char* second; // second initialisation string
        const char* text;   // what the player is told
        int32_t ticks;      // when, after the port opened (at least)
    };
    ModemScript errorZ, error2, mute, off;
    errorZ.errorOn = "ATZ";
    error2.errorOn = "&F9";
    mute.mute = true;
    off.powered = false;
    // An ERROR reply fails the initialisation as soon as it is read, so those rows have no minimum
    // time; the two silent cases must first sit out the reply wait.
    const Case cases[] = {
        {"ERROR to ATZ", errorZ, "", CP866("COM2: Ошибка инициализации модема"), 0},
        {"ERROR to the second string", error2, "AT&F9", CP866("COM2: Ошибка сброса модема"), 0},
        {"no reply", mute, "", CP866("COM2: Нет ответа от модема"), kNetComReplyWait},
        {"no DSR", off, "", CP866("COM2: Модем не готов"), kNetComReplyWait},
    };
    for (const Case& c : cases) {
        // The script is in place before the port opens, so the first command already meets it.
        Modem_SetScript(clientModem, c.script);
        clientEvents = SerEvents{};
        w.client = nullptr;
        NetContext* ctx = nullptr;
        ASSERT_EQ(w.Start(&ctx, 2, "mem:mcli", kModemPort, NetCmd_Client, "100"), 1);
        // Written after Start, which made the context, and before the first tick, so the dialogue
        // finds it. Index 1 is COM2.
        std::snprintf(Net_GetInit()->com[1].secondString.data(), 40, "%s", c.second);
        w.client = ctx;
        const uint32_t opened = w.ticks;
        int32_t failedAfter = -1;
        for (int i = 0; i < 400 && Net_State() != NetRole_None; i++) {
            Step();
            w.Use(w.client);
            // Keeps the first tick at which the dialogue had finished. If that never happens, -1
            // remains and fails the lower bound even where it is 0.
            if (failedAfter < 0 && NetCom_ModemState(ClientPort()) == NetComModem_Finished) {
                failedAfter = int32_t(w.ticks - opened);
            }
        }
        EXPECT_EQ(Net_State(), NetRole_None) << c.name << ": the session ends";
        EXPECT_TRUE(Has(clientEvents.texts, c.text)) << c.name;
        EXPECT_EQ(clientEvents.linkErrors, 1) << c.name;
        EXPECT_GE(failedAfter, c.ticks) << c.name;
        // The 80 extra ticks leave room for sending the commands and receiving the replies.
        EXPECT_LE(failedAfter, c.ticks + 80) << c.name;
        EXPECT_EQ(Count(Modem_Log(clientModem), "ATDT100"), 0) << c.name;
        Net_DeleteContext(ctx);
        // The context is gone, so TearDown must not find it here and delete it a second time.
        w.client = nullptr;
        Modem_SetScript(clientModem, ModemScript{});
    }
}

TEST_F(ModemLine, BusyIsDialledAgainUntilItRings) {
    ModemScript busy;
    // Two calls meet a busy line and the third rings, which gives three dials, two BUSY replies
    // and three ATZ. None of it counts as a link error.
    busy.busyCalls = 2;
    Modem_SetScript(serverModem, busy);
    StartBoth();
    ASSERT_TRUE(StepUntil(1500, [](ModemLine* t) { return t->InPlay(); }));
    const auto client = Modem_Log(clientModem);
    EXPECT_EQ(Count(client, "ATDT100"), 3);
    EXPECT_EQ(Count(client, "BUSY"), 2);
    EXPECT_EQ(Count(client, "ATZ"), 3) << "initialised again before each new dial";
    EXPECT_TRUE(Has(clientEvents.texts, "COM2: <- BUSY"));
    EXPECT_EQ(clientEvents.linkErrors, 0);
    EXPECT_TRUE(SerExchange(w, SerTraffic{.count = 20}));
}

TEST_F(ModemLine, CarrierLossEndsTheConnection) {
    StartBoth();
    ASSERT_TRUE(StepUntil(600, [](ModemLine* t) { return t->InPlay(); }));
    // Dropped at one modem only, yet a single tick later both programs have reported it.
    Modem_DropCarrier(serverModem);
    Step();
    EXPECT_TRUE(Has(clientEvents.texts, CP866("COM2: Нет несущей")));
    EXPECT_TRUE(Has(serverEvents.texts, CP866("COM1: Нет несущей")));
    EXPECT_EQ(clientEvents.linkErrors, 1);
    EXPECT_EQ(serverEvents.linkErrors, 1);
    EXPECT_EQ(NetCom_ModemState(ClientPort()), NetComModem_GuardBefore) << "hanging up";
    EXPECT_EQ(ClientPort()->portState, 1) << "line down";
    // the client's session ends; the server hangs up and waits for the next call
    ASSERT_TRUE(StepUntil(600, [](ModemLine* t) {
        // Net_State needs the client to be current, whereas NetCom_ModemState is given its driver
        // and works in either context.
        t->w.Use(t->w.client);
        return Net_State() == NetRole_None && NetCom_ModemState(t->ServerPort()) == NetComModem_WaitRing;
    }));
    EXPECT_EQ(serverEvents.left, 1);
    EXPECT_EQ(w.server->clients[0].state, NetClient_Free);
    EXPECT_EQ(Count(Modem_Log(serverModem), "ATZ"), 2) << "initialised again";
}

// Ending a session on a connected port: 91 ticks of silence, "+++" at 4 ticks a character,
// 91 ticks more, the hang-up string; the port closes once it has gone.
TEST_F(ModemLine, HangingUpTakesItsTime) {
    StartBoth();
    ASSERT_TRUE(StepUntil(600, [](ModemLine* t) { return t->InPlay(); }));
    w.Use(w.client);
    // The command acts on the current context, so the client has to be selected before it.
    Net_ExecCmd(NetCmd_End, 0);
    int32_t hangUpAt = -1, closedAt = -1;
    for (int i = 0; i < 600 && closedAt < 0; i++) {
        Step();
        w.Use(w.client);
        // The hang-up is timed from the first tick of the opening silence, not from the command,
        // since the session may need some ticks to end.
        if (hangUpAt < 0 && NetCom_ModemState(ClientPort()) == NetComModem_GuardBefore) {
            hangUpAt = int32_t(w.ticks);
            EXPECT_NE(NetCom_OpenFlags(ClientPort()) & NetComOpen_HangUp, 0);
        }
        if (hangUpAt >= 0 && Net_State() == NetRole_None) {
            closedAt = int32_t(w.ticks);
        }
        if (hangUpAt >= 0 && closedAt < 0) {
            EXPECT_NE(NetCom_OpenFlags(ClientPort()) & NetComOpen_Opened, 0) << "open while hanging up";
        }
    }
    ASSERT_GE(hangUpAt, 0);
    ASSERT_GE(closedAt, 0);
    // 91 + 3 * 4 + 91 + 5 * 4 = 214 ticks; the last term is the four characters of ATH0 and the
    // return.
    EXPECT_EQ(closedAt - hangUpAt, kNetComGuard + 3 * kNetComCharGap + kNetComGuard + 5 * kNetComCharGap);
    EXPECT_EQ(NetCom_OpenFlags(ClientPort()), 0);
    const auto log = Modem_Log(clientModem);
    ASSERT_EQ(Count(log, "+++"), 1) << "the modem took the escape";
    ASSERT_EQ(Count(log, "ATH0"), 1);
    EXPECT_EQ(Count(Modem_Log(serverModem), "NO CARRIER"), 1) << "the far modem heard the hang-up";
    // the server lost its caller: it hangs up too and waits for the next
    ASSERT_TRUE(StepUntil(
        600, [](ModemLine* t) { return NetCom_ModemState(t->ServerPort()) == NetComModem_WaitRing; }));
}

// A server that ends its session while waiting for a call hangs up first as well.
TEST_F(ModemLine, ServerEndingWhileWaitingHangsUp) {
    ASSERT_EQ(w.StartServer("mem:msrv", kModemPort), 1);
    // The session must be ended in the waiting state itself, after the modem has been initialised
    // and before any call comes in.
    ASSERT_TRUE(StepUntil(
        200, [](ModemLine* t) { return NetCom_ModemState(t->ServerPort()) == NetComModem_WaitRing; }));
    w.Use(w.server);
    Net_ExecCmd(NetCmd_End, 0);
    const uint32_t ended = w.ticks;
    ASSERT_TRUE(StepUntil(400, [](ModemLine* t) {
        t->w.Use(t->w.server);
        return Net_State() == NetRole_None;
    }));
    // Two silences around the escape take at least 182 ticks, so an earlier end would mean the
    // hang-up was skipped even though no call was up.
    EXPECT_GE(w.ticks - ended, uint32_t(kNetComGuard * 2));
    EXPECT_EQ(Count(Modem_Log(serverModem), "ATH0"), 1);
}

} // namespace
