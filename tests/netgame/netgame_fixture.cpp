// A served network game in one process.
#include "tests/netgame/netgame_fixture.h"

#include "netgame/netgame.h"
#include "netgame/netmsg.h"
#include "shell/shared/gameloop.h"
#include "world/core/detect.h"
#include "world/core/networld.h"
#include "world/core/objects.h"
#include "world/hero/arms.h"
#include "world/hero/hero.h"
#include "world/hero/player.h"
#include "world/statics/bonus.h"
#include "world/statics/netbonus.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Shared by every GameNet in the process, since the report callback carries no pointer to a game.
std::vector<std::string> g_reports;
}

void CaptureReport(const char* line) {
    g_reports.emplace_back(line);
}

std::vector<std::string> TakeReports() {
    std::vector<std::string> r;
    r.swap(g_reports);
    return r;
}

// The name has bytes 7 to 22 and the position starts at 23. A name of 16 characters or more is cut
// to 16 and has no terminating zero; a shorter one is padded by the zero fill. Bytes 3 to 6 stay
// zero.
std::vector<uint8_t> PlayerInfoBody(int player, int state, int colour, const char* name, int32_t x,
                                    int32_t y) {
    std::vector<uint8_t> b(kNetLenPlayerInfo, 0);
    b[0] = uint8_t(player);
    b[1] = uint8_t(state);
    b[2] = uint8_t(colour);
    std::memcpy(b.data() + 7, name, std::min(std::strlen(name), size_t(16)));
    PackPos(b.data() + 23, NetPos{x, y, 0, 0, 0, 0});
    return b;
}

GameNet::GameNet() {
    link = MemLink_New(MemLinkParams{}, &ticks);
    // Drops lines left over from an earlier game, so that a test sees only its own.
    TakeReports();
}

// The contexts go before the link, because their drivers were installed on it.
GameNet::~GameNet() {
    for (NetContext* c : clients) {
        Net_DeleteContext(c);
    }
    Net_DeleteContext(server);
    Net_SetContext(nullptr);
    MemLink_Delete(link);
    NetCli_SetTicks(nullptr); // the clients' clock goes with the game
}

// A failed ASSERT leaves only this function, so the calling test runs on with a server that is
// partly set up.
void GameNet::StartServer(int command, int skill, int energy, int bonusTime) {
    server = Net_NewContext();
    Use(server);
    ASSERT_EQ(NetGame_Begin(16, &ticks), 1);
    MemLink_Install(link, NetDrv_UDP, 1, 1);
    ASSERT_EQ(Net_ExecCmd(command, NetDrv_UDP), 1) << "last result " << Net_LastResult();
    // Read after the command has set the state; Step passes it to every server step.
    role = Net_State();
    Net_SetLevelName("Arena");
    NetSrv_ServerInitPlayData(&ticks, skill, energy, bonusTime, 0);
}

// Needs StartServer first. Both halves of the joining are called directly: the server context
// accepts the address and gives a slot, then the client context is handed that slot. No ticks
// pass, and the new client stays current.
int GameNet::AddClient() {
    const int index = int(clients.size());
    // The server has link address 1 and clients count up from 100, so the third client gets 102.
    const uint16_t address = uint16_t(100 + index);
    NetContext* c = Net_NewContext();
    clients.push_back(c);
    Use(c);
    EXPECT_EQ(NetGame_Begin(16, &ticks), 1);
    MemLink_Install(link, NetDrv_UDP, address, 1);
    EXPECT_EQ(Net_ExecCmd(NetCmd_Client, NetDrv_UDP), 1);
    Use(server);
    const int slot = ConnectAcceptClient(NetDrv_ByBit(NetDrv_UDP), MemLink_Address(address));
    EXPECT_GE(slot, 0);
    slots.push_back(slot);
    Use(c);
    ClientTakeAccept(uint8_t(slot), 0, "host", "Arena", 1, 16, MemLink_Address(1));
    return index;
}

// Takes six ticks in all, two before the registration and four after it. The result is the index
// for Put and Drain, while the message itself carries the server's slot, which may differ.
int GameNet::AddPlayer(const char* name, int colour, int32_t x, int32_t y) {
    const int i = AddClient();
    Step(2);
    Put(i, NetMsg_PlayerInfo, PlayerInfoBody(slots[size_t(i)], 1, colour, name, x, y));
    Step(4);
    return i;
}

void GameNet::Step(int n) {
    for (int k = 0; k < n; k++) {
        ticks++;
        Use(server);
        // The server runs before the clients in each tick, so what a client sends in its Net_Exec
        // can be handled by the next tick's server step at the earliest.
        NetSrv_ServerStep(role, 0, 0, 0, 0, 0, 0, &ticks, CaptureReport);
        for (NetContext* c : clients) {
            Use(c);
            Net_Exec();
        }
    }
}

// The length is passed on as given and body.size() is not consulted, so body must hold as many
// bytes as the type and length call for.
void GameNet::Put(int client, int type, const std::vector<uint8_t>& body, int length) {
    Use(clients[size_t(client)]);
    EXPECT_EQ(NetC_Put(type, 0, body.data(), length), 1)
        << "type " << type << ", result " << Net_LastResult();
}

std::vector<GotMsg> GameNet::Drain(int client) {
    Use(clients[size_t(client)]);
    std::vector<GotMsg> out;
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    while (NetC_Get(&h, buf.data(), 600)) {
        out.push_back({h.client, h.type, h.time, std::vector<uint8_t>(buf.begin(), buf.begin() + h.length)});
    }
    return out;
}

// Messages of other types are taken from the queue too and lost. To check two types from the same
// steps, call Drain once and sort its result.
std::vector<GotMsg> GameNet::DrainType(int client, int type) {
    std::vector<GotMsg> out;
    for (GotMsg& g : Drain(client)) {
        if (g.type == type) {
            out.push_back(std::move(g));
        }
    }
    return out;
}

void LoadNetWorld(int x, int y) {
    GameState = GS_NETCONNECT;
    ClearAllObjects();
    Detect_ClearAll();
    SoulCount = 0;
    ResetPointsOfBirth();
    // The place is stored in 16 bits, so x and y must lie within -32768 to 32767.
    ObjectPlace place{};
    place.x = int16_t(x);
    place.y = int16_t(y);
    AddPointOfBirth(&place);
    // Comes after SoulCount is zeroed and before firstBag is read, so that the bag range begins
    // just behind the players' records.
    NET_InitPlayers();
    // the bag records a network map places after its players, and guns the bags may hold
    NetCliWorld.firstBag = SoulCount;
    NetCliWorld.bagCount = kNetBagSlots;
    for (int i = 0; i < kNetBagSlots; i++) {
        NetCli_InitBag(&SoulArray[AddWeapon()]);
    }
    // GUN_MINE itself is left out: the guns marked are 0 to GUN_MINE - 1.
    for (int gun = 0; gun < GUN_MINE; gun++) {
        MarkUsedSoulObjType(ST_FIRST_BONUS + BONUS_FIRST_GUN + gun);
    }
}

void UnloadNetWorld() {
    GameState = GS_INTRO;
    ClearAllObjects();
    Detect_ClearAll();
    ResetPointsOfBirth();
    SoulCount = 0;
    // Assigning a fresh record puts every field back to its initial value, so no hero state
    // reaches the next test.
    HeroData = HeroRecord{};
    NetCli_ClearPlayers();
}
