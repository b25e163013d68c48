// Game messages from peers, fed to the server step and to the client's checked readers, the
// smoothing of remote players and the join-password guardian.
//
// Input: a flags byte, then records {client, type selector, length, body}. Each record goes into
// the server's in-queue as the transport would deliver it (fixed-length types at their length).
#include "common/random.h"
#include "net/testlink/memlink.h"
#include "netgame/netgame.h"
#include "netgame/netmsg.h"
#include "netgame/netsmooth.h"
#include "netgame/netsrv.h"
#include "tests/fuzz/fuzz_limits.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kClients = 3;
// The transport's client slots: room for the three, and no more, since every slot makes the
// server's queues (allocated per input) longer.
constexpr int kSlots = 4;
// What a peer can make the server's in-queue hold: the game's types and the transport's notes.
constexpr uint8_t kTypes[] = {0,  1,  2,  15, 16, 17, 18, 20, 21, 22, 23,  24,  26,
                              27, 28, 29, 30, 31, 32, 33, 33, 33, 24, 245, 246, 248};

// Dozens of records of the longest kind.
constexpr size_t kMaxInput = 16384;

// A fresh link, clock and server with three attached clients, for every input: nothing the
// server sent, relayed or drew at random in one input is there for the next.
struct Setup {
    std::atomic<uint32_t> ticks{1};
    MemLink* link = MemLink_New(MemLinkParams{}, &ticks);
    NetContext* server = Net_NewContext();

    Setup() {
        NetSrv_TestReset();
        InitRandom(1);
        Net_SetContext(server);
        NetGame_Begin(kSlots, &ticks);
        MemLink_Install(link, NetDrv_UDP, 1, 1);
        Net_ExecCmd(NetCmd_ServerOnly, NetDrv_UDP);
        for (int i = 0; i < kClients; i++) {
            ConnectAcceptClient(NetDrv_ByBit(NetDrv_UDP), MemLink_Address(uint16_t(100 + i)));
        }
        Net_SetLevelName("Arena");
        NetSrv_ServerInitPlayData(&ticks, 1, 10, 17, 0);
        NetSrv_Set_AllowVotes(1);
    }
    ~Setup() {
        Net_SetContext(nullptr);
        Net_DeleteContext(server);
        MemLink_Delete(link);
    }
};

// The client side's readers and smoothing on one body.
void ClientSide(int type, const uint8_t* body, int length) {
    NetWorldStateBody w;
    NetPlayerInfoBody p;
    NetChatBody c;
    NetVoteBody v;
    NetDeathBody d;
    NetBullet b;
    int player = 0, sound = 0;
    ReadWorldState(body, length, &w);
    ReadPlayerInfo(body, length, &p);
    ReadChat(type, body, length, &c);
    ReadVote(body, length, &v);
    ReadDeath(body, length, &d);
    ReadSound(body, length, &player, &sound);
    ReadBullet(body, length, &b);
    if (type < kNetPlayers && length >= kNetLenPos) {
        const NetPos pos = UnpackPos(body);
        const int32_t time = int32_t(body[0]) - 128;
        RemotePlrPos_Add(type, int32_t(body[1]), time, pos.x, pos.y, pos.z, pos.heading, pos.speed);
        RemotePlrPos_MoveOneStep(type);
    }
    if (length >= 32) {
        uint8_t challenge[kNetChallengeSize];
        NetSrv_AllowConnect("fuzz", body, challenge);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) {
        return -1;
    }
    Setup s;
    NetContext* server = s.server;
    NetTypeMsg a[256], b[256];
    SetTypeMsgs(a, b);
    const uint8_t flags = data[0];
    size_t at = 1;
    for (int i = 0; i < kNetPlayers; i++) {
        RemotePlrPos_Reset(i, 0, 0, 0, 0, 0, 0);
    }
    NetSrv_SetPassword(""); // no challenge of an earlier input is pending
    uint8_t body[kNetMaxPayload];
    while (at + 3 <= size) {
        const int client = data[at] % kClients;
        const int type = kTypes[data[at + 1] % sizeof kTypes];
        int length = a[type].flags != -1 && a[type].length != 0 ? a[type].length : data[at + 2];
        at += 3;
        if (type >= 245) {
            length = type == 248 ? 1 : 0;
        }
        std::memset(body, 0, sizeof body);
        const size_t take = std::min(size - at, size_t(length));
        std::memcpy(body, data + at, take);
        at += take;
        NetSrv_RelayGuard(client, type, body, length);
        NetQueue_Put(&server->serverQ, client, type, int32_t(s.ticks.load()), body, length);
        ClientSide(type, body, length);
        if (flags & 1) {
            NetSrv_ServerStep(NetRole_ServerOnly, 0, 0, 0, 0, 0, 0, &s.ticks, nullptr);
        }
    }
    NetSrv_ServerStep(NetRole_ServerOnly, flags & 2, flags & 4, flags & 8, flags & 16, flags & 32, 1,
                      &s.ticks, nullptr);
    NetSrv_ServerActions(NetRole_ServerOnly, flags, &s.ticks, nullptr);
    NetGameDesc now{"Arena", 1, 10, 17}, wanted{};
    NetSrv_PlayersWantsChanges(&now, &wanted);
    if (flags & 64) {
        NetSrv_ChangeMap("Canyon", flags & 128);
    }
    return 0;
}
