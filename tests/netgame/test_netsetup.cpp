// The session set-up: IPX address texts, the driver choice filling the set-up block, the list of
// servers a search finds, and a server with its own player that a client joins, with a wrong
// password, an unknown map, a change of map and programs that count their own ticks, each over
// the in-memory datagram link.
#include "base/sfs.h"
#include "base/timerwin.h"
#include "common/bytes.h"
#include "common/cp866.h"
#include "common/text.h"
#include "menus/kit/menus.h"
#include "menus/shared/menuscreens.h"
#include "net/netint.h"
#include "net/testlink/memlink.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "netgame/netmsg.h"
#include "render/2d/screen.h"
#include "shell/core/config.h"
#include "shell/core/msglog.h"
#include "shell/shared/gameloop.h"
#include "tests/netgame/netgame_fixture.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/texts.h"
#include "world/core/networld.h"
#include "world/core/objects.h"
#include "world/hero/hero.h"
#include "world/hero/netplayers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> AddressBytes(const uint8_t* p, size_t n) {
    return std::vector<uint8_t>(p, p + n);
}

TEST(NetSetUp, IpxAddressTexts) {
    struct Case {
        const char* text;
        int ok;
        std::vector<uint8_t> net, node;
    };
    const Case cases[] = {
        {"0A0B0C0D:00A0C9123456", 1, {0x0A, 0x0B, 0x0C, 0x0D}, {0x00, 0xA0, 0xC9, 0x12, 0x34, 0x56}},
        {"00A0C9123456", 1, {0, 0, 0, 0}, {0x00, 0xA0, 0xC9, 0x12, 0x34, 0x56}},
        {"1:2", 1, {0, 0, 0, 1}, {0, 0, 0, 0, 0, 2}},
        {"abc", 1, {0, 0, 0, 0}, {0, 0, 0, 0, 0x0A, 0xBC}},
        {"123456789:", 1, {0x23, 0x45, 0x67, 0x89}, {0, 0, 0, 0, 0, 0}},
        {"1:2:FFEEDDCCBBAA99", 1, {0, 0, 0, 1}, {0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99}},
        {"00A0C9g23456", 0, {}, {}},
        {"", 0, {}, {}},
        {"0A0B 0C0D", 0, {}, {}},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 18> a;
        a.fill(0x77);
        ASSERT_EQ(Net_IpxAdrFromString(c.text, 21000, a.data()), c.ok) << c.text;
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(AddressBytes(a.data() + 6, 4), c.net) << c.text;
        EXPECT_EQ(AddressBytes(a.data(), 6), c.node) << c.text;
        EXPECT_EQ(AddressBytes(a.data() + 10, 6), c.node) << c.text << ": the node twice";
        EXPECT_EQ(AddressBytes(a.data() + 16, 2), (std::vector<uint8_t>{0x08, 0x52}))
            << "21000, low byte first";
    }
    EXPECT_EQ(Net_IpxAdrFromString(nullptr, 1, nullptr), 0);
    std::array<uint8_t, 18> a{};
    ASSERT_EQ(Net_IpxAdrFromString("0A0B0C0D:00A0C9123456", 21000, a.data()), 1);
    char text[kIpxAddressText];
    Net_IpxAdrToString(a.data(), text);
    EXPECT_STREQ(text, "0a0b0c0d:00a0c9123456");
}

TEST(NetSetUp, TheDriverChoiceFillsTheSetUpBlock) {
    Net_SetContext(nullptr);
    NetInit& init = *Net_GetInit();
    GlobalCfg.ComPortNum = 3;
    GlobalCfg.ComPortAddr = 0x3E8;
    GlobalCfg.ComPortIRQ = 5;
    GlobalCfg.ComPortSpeed = 57600;
    GlobalCfg.ComPortUse16550A = 1;
    GlobalCfg.ComPortUseCTS = 0;
    GlobalCfg.ComPortUseDSR = 1;
    GlobalCfg.ComPortUseCD = 0;
    GlobalCfg.ModemTouchTone = 1;
    StrCopyN(GlobalCfg.ModemInitStr, "ATZ", 32);
    StrCopyN(GlobalCfg.ModemClearStr, "AT&F", 32);
    StrCopyN(GlobalCfg.ModemHangupStr, "ATH0", 16);
    StrCopyN(GlobalCfg.PhoneNumber, "5551234", 32);
    EXPECT_EQ(Net_EnableCOM(1), 4) << "COM3";
    const NetComPort& p = init.com[2];
    EXPECT_EQ(p.portAddress, 0x3E8);
    EXPECT_EQ(p.irq, 5);
    EXPECT_EQ(p.speedCode, 2) << "57600 baud";
    EXPECT_EQ(p.secondCode, 3);
    EXPECT_EQ(p.flags, 0x01 | 0x04 | 0x20) << "16550A, DSR, tone; a cable is no modem line";
    EXPECT_STREQ(p.initString.data(), "ATZ");
    EXPECT_STREQ(p.secondString.data(), "AT&F");
    EXPECT_STREQ(p.hangupString.data(), "ATH0");
    EXPECT_STREQ(init.phone.data(), "5551234");
    GlobalCfg.ComPortNum = 1;
    EXPECT_EQ(Net_EnableCOM(0), 1);
    EXPECT_EQ(init.com[0].flags & 0x10, 0x10) << "a modem line";
    // a typed host or address, or the 18 bytes a search found
    EXPECT_EQ(Net_EnableUDP(1, "example.net", 7777), NetDrv_UDP);
    EXPECT_STREQ(init.udpServerHost.data(), "example.net");
    EXPECT_EQ(init.udpServerPort, 7777);
    EXPECT_EQ(init.addressGiven, 0);
    std::array<uint8_t, 18> found{};
    found[3] = 42;
    EXPECT_EQ(Net_EnableIPX(0, found.data(), 0x4000), NetDrv_IPX);
    EXPECT_EQ(init.addressGiven, 1);
    EXPECT_EQ(init.serverAddress.b[3], 42);
    EXPECT_EQ(init.ipxServerSocket, 0x4000);
    EXPECT_EQ(Net_EnableIPX(1, "0a0b0c0d:00a0c9123456", 21000), NetDrv_IPX);
    EXPECT_STREQ(init.ipxServerText.data(), "0a0b0c0d:00a0c9123456");
    EXPECT_EQ(init.addressGiven, 0);
}

class NetSession : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SFS_Begin(), 0);
        dir.Write("MisNet_R.txt", Mk_NetMissionList());
        LoadAndPrepareNetMissions();
        Scr.viewWidth = 320;
        Scr.viewHeight = 200;
        Msg_Done();
        link = MemLink_New(MemLinkParams{}, &ticks);
        NetJoinPassword[0] = 0;
        NetCli_ClearPlayers();
    }
    void TearDown() override {
        for (NetContext* c : {client, server}) {
            Net_DeleteContext(c);
        }
        Net_SetContext(nullptr);
        MemLink_Delete(link);
        NetCli_SetTicks(nullptr);
        UnloadNetWorld();
        NetJoinPassword[0] = 0;
        NetIsServer = 0;
        Msg_Done();
        SFS_End();
    }
    NetContext* Begin(uint16_t address, std::atomic<uint32_t>* clock = nullptr) {
        NetContext* c = Net_NewContext();
        Net_SetContext(c);
        EXPECT_EQ(NetGame_Begin(16, clock ? clock : &ticks), 1);
        MemLink_Install(link, NetDrv_UDP, address, 1);
        return c;
    }
    // The server machine between the set-up steps: the server step, its own player's in-queue
    // read, as the game's frame does.
    void ServerTick() {
        Net_SetContext(server);
        NetSrv_ServerStep(NetRole_ServerPlaying, 0, 0, 0, 0, 0, 0, &ticks, nullptr);
        NetMsgHeader h;
        while (NetC_Get(&h, NetMsgBuf, kNetMaxPayload)) {
        }
    }
    // The network mission's loading when a set-up procedure's step returns 2, in the current context.
    static void LoadMission() { LoadNetWorld(); }
    // Runs a procedure's steps a tick at a time (with the server machine's tick when the client
    // is stepped) until it reaches 5 or fails; the last result.
    int Run(NetContext* ctx, int (*step)(), int limit = 300) {
        int r = 0;
        for (int i = 0; i < limit; i++) {
            ticks++;
            if (ctx != server) {
                ServerTick();
            }
            Net_SetContext(ctx);
            r = step();
            if (r == 2) {
                LoadMission();
            }
            if (r < 0 || r == 5) {
                break;
            }
        }
        return r;
    }
    void StartServer(const char* level = "Hills") {
        server = Begin(1);
        StrCopyN(UserCfg.HostName, "HOSTA", 16);
        StrCopyN(UserCfg.PlayerName, "Srv", 16);
        UserCfg.PlayerColor = 2;
        Init_BeNondedServerUDP(21000, level, 2, 30, 20, 1);
        ASSERT_EQ(NetConnectStep, 0);
        ASSERT_EQ(Run(server, [] { return Step_BeNondedServer(0); }), 5);
        ASSERT_EQ(NetIsServer, 1);
    }
    std::vector<std::string> Console() const {
        std::vector<std::string> out;
        for (int i = 0; i < TotalMessages(); i++) {
            out.push_back(Msg_Text(Msg_Head() + i));
        }
        return out;
    }

    ScratchDir dir;
    std::atomic<uint32_t> ticks{1000};
    MemLink* link = nullptr;
    NetContext* server = nullptr;
    NetContext* client = nullptr;
};

TEST_F(NetSession, TheFoundServersListKeepsEightWithProblemsGivingWay) {
    auto answer = [](int id, uint16_t version, const char* level, const char* host = "H") {
        std::vector<uint8_t> b(58, 0);
        PutU16(b.data(), version);
        b[2] = uint8_t(id); // the answering server's address
        std::memcpy(b.data() + 20, host, std::strlen(host));
        std::memcpy(b.data() + 36, level, std::strlen(level));
        b[52] = uint8_t(id);
        b[53] = 16;
        return b;
    };
    Init_SearchForServersUDP(21000);
    EXPECT_EQ(GetNFoundServers(), 0);
    TryToAddAFoundServer(answer(1, 100, " Hills ", "  Alpha ").data(), 58);
    TryToAddAFoundServer(answer(1, 100, "Hills").data(), 58);
    EXPECT_EQ(GetNFoundServers(), 1) << "a repeated answer makes no second record";
    EXPECT_STREQ(GetFoundServer_SrvName(0), "Alpha");
    EXPECT_STREQ(GetFoundServer_LvlName(0), "Hills");
    EXPECT_STREQ(GetFoundServer_PlrNums(0), "1/16");
    TryToAddAFoundServer(answer(2, 101, "Hills").data(), 58);
    TryToAddAFoundServer(answer(3, 100, "Nowhere").data(), 58);
    TryToAddAFoundServer(answer(4, 100, "Arena").data(), 58);
    TryToAddAFoundServer(answer(5, 100, "Lake", "").data(), 58);
    TryToAddAFoundServer(answer(6, 100, "   ").data(), 58);
    TryToAddAFoundServer(answer(7, 100, "Lake").data(), 57);
    ASSERT_EQ(GetNFoundServers(), 4) << "no name, no level or a short answer: skipped";
    EXPECT_EQ(GetFoundServer_Problem(1), 1) << "another version";
    EXPECT_EQ(GetFoundServer_Problem(2), 2) << "a map unknown here";
    EXPECT_EQ(GetFoundServer_Problem(3), 2) << "a heading is no map";
    for (int id = 10; id < 14; id++) {
        TryToAddAFoundServer(answer(id, 100, "Lake").data(), 58);
    }
    ASSERT_EQ(GetNFoundServers(), 8);
    // a ninth usable server takes the place of the first record with a problem
    TryToAddAFoundServer(answer(20, 100, "Lake").data(), 58);
    ASSERT_EQ(GetNFoundServers(), 8);
    std::array<uint8_t, 18> address{};
    GetFoundServer_SrvAddr(1, address.data());
    EXPECT_EQ(address[0], 20);
    EXPECT_EQ(GetFoundServer_Problem(1), 0);
    // one with a problem is dropped when all are full
    TryToAddAFoundServer(answer(21, 99, "Lake").data(), 58);
    for (int i = 0; i < 8; i++) {
        GetFoundServer_SrvAddr(i, address.data());
        EXPECT_NE(address[0], 21);
    }
    TryToAddAFoundServer(answer(22, 100, "Lake").data(), 58);
    TryToAddAFoundServer(answer(23, 100, "Lake").data(), 58);
    TryToAddAFoundServer(answer(24, 100, "Lake").data(), 58);
    int usable = 0;
    for (int i = 0; i < 8; i++) {
        usable += GetFoundServer_Problem(i) == 0;
    }
    EXPECT_EQ(usable, 8);
    TryToAddAFoundServer(answer(25, 100, "Lake").data(), 58);
    for (int i = 0; i < 8; i++) {
        GetFoundServer_SrvAddr(i, address.data());
        EXPECT_NE(address[0], 25) << "all eight usable: the ninth is dropped";
    }
}

TEST_F(NetSession, AClientJoinsAServerWithItsOwnPlayer) {
    StartServer();
    EXPECT_STREQ(Net_LevelName(), "Hills");
    EXPECT_EQ(NetSrv_Get_SkillLevel(), 2);
    EXPECT_EQ(NetSrvPlayers[0].state, 2) << "the server's own player waits as a soul";
    EXPECT_STREQ(NetSrvPlayers[0].name, "Srv");
    client = Begin(100);
    StrCopyN(UserCfg.PlayerName, "Cli", 16);
    UserCfg.PlayerColor = 5;
    SkillLevel = 0;
    Init_ConnectToServerUDP(1, "127.0.0.1", 21000);
    ASSERT_EQ(NetConnectStep, 0);
    std::vector<int> steps;
    for (int i = 0; i < 300 && NetConnectStep >= 0 && NetConnectStep != 5; i++) {
        ticks++;
        ServerTick();
        Net_SetContext(client);
        const int r = Step_ConnectToServer();
        if (r == 2) {
            LoadMission();
        }
        if (steps.empty() || steps.back() != r) {
            steps.push_back(r);
        }
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Console(), std::vector<std::string>{Ru("СОЕДИНЕНИЕ...")});
    EXPECT_EQ(NetIsServer, 0) << "this machine joined as a client";
    EXPECT_STREQ(Net_LevelName(), "Hills");
    EXPECT_EQ(NetCliVoiceAllowed, 1);
    EXPECT_EQ(SkillLevel, 2) << "the server's skill level";
    EXPECT_EQ(NetCliWorld.energyValue, 30);
    // the server's own player is known, as the soul it is
    EXPECT_EQ(NetPlayers[0].state, NETPLR_DEAD);
    EXPECT_STREQ(NetCliPlayers[0].name, "Srv");
    EXPECT_EQ(NetCliPlayers[0].colour, 2);
    const int slot = NetCli_LocalSlot();
    ASSERT_GT(slot, 0);
    Net_SetContext(server);
    EXPECT_STREQ(NetSrvPlayers[slot].name, "Cli");
    EXPECT_EQ(NetSrvPlayers[slot].colour, 5);
}

// The DOS builds count the game's ticks themselves and point the game's tick pointer at their own
// counter: the clock a server's new game starts at 0 and the clock a joining client synchronises
// are that one, not the timer's they never read.
class OwnTicks : public NetSession {
  protected:
    void TearDown() override {
        pTicks = kept;
        NetSession::TearDown();
    }
    // A server whose program counts its own ticks (its clock goes to 0 with the game), then
    // `ahead` ticks of play before a client counting its own from `start` joins; the last step.
    int Join(uint32_t ahead, uint32_t start) {
        pTicks = &ticks;
        StartServer();
        EXPECT_LT(ticks.load(), 300u) << "the server's clock did not start with its game";
        ticks += ahead;
        own = start;
        pTicks = &own;
        client = Begin(100, &own);
        Init_ConnectToServerUDP(1, "127.0.0.1", 21000);
        int r = 0;
        for (int i = 0; i < 300 && r >= 0 && r != 5; i++) {
            ticks++;
            own++;
            ServerTick();
            Net_SetContext(client);
            r = Step_ConnectToServer();
            if (r == 2) {
                LoadMission();
            }
        }
        return r;
    }
    // The in-memory link has no delay: a probe's round trip is the one tick between the client's
    // step and the server's, so the client's count lands within a tick or two of the server's.
    void ExpectTheServersTime() {
        EXPECT_LE(std::abs(int32_t(own.load() - ticks.load())), 2)
            << "the client counts " << own.load() << ", the server " << ticks.load();
        EXPECT_EQ(TickCounter.load(), timer) << "the timer's counter is not the client's clock";
    }

    std::atomic<uint32_t>* const kept = pTicks;
    const uint32_t timer = TickCounter.load();
    std::atomic<uint32_t> own{0};
};

TEST_F(OwnTicks, AClientAheadOfItsServerJoinsOnTheServersTime) {
    // one whose clock stayed where it was sees its last datagram from the server a whole game
    // ago, and leaves at once
    ASSERT_EQ(Join(0, 50000), 5) << "the client did not join";
    ExpectTheServersTime();
}

TEST_F(OwnTicks, AClientBehindItsServerCanAskForALostBlockAtOnce) {
    ASSERT_EQ(Join(3000, 10), 5);
    ExpectTheServersTime();
    // the transport moved its times by the change of clock: with the clock left behind, the last
    // request for a lost guaranteed block would lie 3000 ticks ahead and none could be made
    // until then, while the server's ring of unacknowledged blocks fills
    const auto& c = Net_Context()->clients[0];
    EXPECT_GE(int32_t(own.load() - uint32_t(c.grLastNak)), 0);
    EXPECT_GE(int32_t(own.load() - uint32_t(c.lastRecv)), 0);
}

TEST_F(NetSession, AWrongPasswordAndAnUnknownMapEndTheAttempt) {
    StrCopyN(NetJoinPassword, "Mellon", sizeof NetJoinPassword);
    StartServer("Lake");
    client = Begin(100);
    StrCopyN(NetJoinPassword, "mellon", sizeof NetJoinPassword);
    Init_ConnectToServerUDP(1, "127.0.0.1", 21000);
    EXPECT_EQ(Run(client, Step_ConnectToServer, 2000), -1);
    const std::vector<std::string> console = Console();
    ASSERT_EQ(console.size(), 2u);
    EXPECT_EQ(console[1], Ru("Неверный пароль"));
    End_ConnectToServerIfFail();
    EXPECT_EQ(Net_State(), NetRole_None);
    // the right password joins; a map this machine's list does not know ends the attempt
    Net_SetContext(server);
    Net_SetLevelName("Nowhere");
    Net_SetContext(client);
    StrCopyN(NetJoinPassword, "Mellon", sizeof NetJoinPassword);
    Init_ConnectToServerUDP(1, "127.0.0.1", 21000);
    EXPECT_EQ(Run(client, Step_ConnectToServer), -1);
    EXPECT_EQ(Net_State(), NetRole_Client) << "connected, then refused by this side (the menus end it)";
    const std::vector<std::string> after = Console();
    EXPECT_EQ(after.back(), Ru("СОЕДИНЕНИЕ...")) << "no line of its own";
}

TEST_F(NetSession, AChangeOfMapTakesTheClientAlong) {
    StartServer();
    client = Begin(100);
    Init_ConnectToServerUDP(1, "127.0.0.1", 21000);
    ASSERT_EQ(Run(client, Step_ConnectToServer), 5);
    // the server changes the map: the session stays, its clients hear of it
    Net_SetContext(server);
    Init_BeNondedServerChangeMap("Lake", 1, 10, 17, 0);
    ASSERT_EQ(NetConnectStep, 0);
    ASSERT_EQ(Run(server, [] { return Step_BeNondedServer(1); }), 5);
    EXPECT_STREQ(Net_LevelName(), "Lake");
    EXPECT_EQ(NetIsServer, 1);
    Net_SetContext(client);
    int r = 1;
    for (int i = 0; i < 50 && r == 1; i++) {
        ticks++;
        ServerTick();
        Net_SetContext(client);
        r = NetCli_ClientStep(1);
    }
    ASSERT_EQ(r, 2) << "the client's game changes its mission";
    EXPECT_STREQ(Net_LevelName(), "Lake");
    EXPECT_EQ(NetCliVoiceAllowed, 0);
    // the menus pick the connection up at its second stage, the new mission loaded
    NetConnectStep = 2;
    LoadMission();
    EXPECT_EQ(Run(client, Step_ConnectToServer), 5);
    EXPECT_EQ(SkillLevel, 1);
    EXPECT_EQ(NetCliWorld.energyValue, 10);
    Net_SetContext(server);
    int players = 0;
    for (const NetSrvPlayer& p : NetSrvPlayers) {
        players += p.state != 0;
    }
    EXPECT_EQ(players, 2) << "both came back to the new map";
}

} // namespace
