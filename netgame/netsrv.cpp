// The server step: players and scores, relayed positions thinned by distance, bags, bonuses and
// trees, pings, the periodic broadcasts and the change of map.
#include "netgame/netsrv.h"

#include "base/timerwin.h"
#include "common/bytes.h"
#include "common/random.h"
#include "common/text.h"
#include "netgame/netmsg.h"
#include "netgame/netparams.h"
#include "shell/voiceoff/voicechat.h"
#include "world/hero/hero.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs the serving side of a game in steps. NetSrv_ServerActions turns elapsed ticks into regrown
// bonuses and trees and into flags for broadcasts that are due, then NetSrv_ServerStep drains the
// incoming queue, hands each message to its handler and sends the flagged broadcasts. Handlers
// update NetSrvPlayers and NetSrvWorld and rewrite the message body in place, so what goes out
// carries the server's slot number and scores. NetSrv_ServerInitPlayData has to run first: it
// fills the counts, masks and countdowns that the steps work on.
NetSrvPlayer NetSrvPlayers[16];
NetSrvShared NetSrvWorld;

namespace {

// Lets the hook be called without a null test.
void NullDisconnectHandler(NetSrvPlayer*) {}

// These values index kReload, NetSrvShared::countdown and the due flags alike, so the three must
// keep this order.
enum { kRecords, kPings, kBagMask, kBonusMask, kTreeMask };
// Ticks between two broadcasts of a kind; a countdown that runs out starts again from here.
constexpr std::array<int32_t, 5> kReload = {839, 133, 144, 108, 158};
// The most that one call may take off the bonus and tree countdowns, however long the pause before
// it was.
constexpr int kMaxStep = 72;
// Its kind equals kNetNoBag, which NetSrv_SetBag reads as "remove and put nothing back".
constexpr NetSrvBag kNoBag = {uint32_t(kNetNoBag), 0, 0, 0};

// Clock value at the last NetSrv_ComputeTimePassed call.
uint32_t g_lastActions = 0;
// Relay tables: when a position of `from` last went to `to`, and how far apart they are.
uint32_t g_lastRelayed[kNetPlayers][kNetPlayers];
// Distance class 0..4 that doubles as the tick gap: a position is relayed when more ticks than
// this have gone by since the last one.
uint8_t g_rate[kNetPlayers][kNetPlayers];
// Set until the first relayed position, which clears both tables and this flag.
int g_clearRelay = 1;
int g_roundRobin = 0;

// Declared apart from the definition because GCC takes this attribute on a declaration but not
// after the declarator of a definition.
void Report(NetReport report, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Report(NetReport report, const char* format, ...) {
    if (!report) {
        return;
    }
    // A longer line is cut to 255 characters by vsnprintf.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    report(line);
}

// The range is tested before the table is read, so handlers may pass slot numbers straight from a
// message.
bool Used(int slot) {
    return slot >= 0 && slot < kNetPlayers && NetSrvPlayers[slot].state != NETPLR_EMPTY;
}

// The voice flag is not kept in the player record, so the caller supplies it.
NetPos PosOf(const NetSrvPlayer& p, int voice) {
    return NetPos{p.x, p.y, p.z, p.heading, p.speed, voice};
}

void TakePos(NetSrvPlayer& p, const NetPos& pos) {
    p.x = pos.x;
    p.y = pos.y;
    p.z = pos.z;
    p.heading = pos.heading;
    p.speed = pos.speed;
}

NetScore ScoreOf(const NetSrvPlayer& p) {
    return NetScore{p.kills, p.deaths, p.suicides};
}

// Scores stop at kNetMaxScore instead of running past it.
void Count(int32_t& counter, int n) {
    counter = std::min(counter + n, kNetMaxScore);
}

// The type 24 body of a record (voice flag 0).
void BuildPlayerInfo(uint8_t* body, int slot) {
    const NetSrvPlayer& p = NetSrvPlayers[slot];
    std::memset(body, 0, kNetLenPlayerInfo);
    body[0] = uint8_t(slot);
    body[1] = uint8_t(p.state);
    body[2] = uint8_t(p.colour);
    PackScore(body + 3, ScoreOf(p));
    std::memcpy(body + 7, p.name, kNetNameSize);
    // The name field spans bytes 7 to 22, and its last byte is forced to zero so the receiver
    // finds an end.
    body[7 + kNetNameSize - 1] = 0;
    PackPos(body + 23, PosOf(p, 0));
}

void BuildWorldState(uint8_t* body) {
    std::memset(body, 0, kNetLenWorldState);
    // Copies 15 bytes whatever the length of the name, so the level name buffer must be at least
    // that long; byte 15 stays zero from the memset.
    std::memcpy(body, Net_LevelName(), 15);
    PutMask64(body + 16, NetSrvWorld.bonusMask);
    PutMask64(body + 24, NetSrvWorld.treeMask);
    body[32] = uint8_t(NetSrv_Get_SkillLevel());
    body[33] = uint8_t(NetSrv_Get_EnergyValue());
    for (int i = 0; i < kNetPlayers; i++) {
        const NetSrvBag& b = NetSrvWorld.bags[i];
        // Each bag takes five bytes, so bag 2 starts at byte 44. The 16.16 position is cut to
        // whole units.
        PackBagRec(body + 34 + 5 * i, NetBagRec{int32_t(b.kind), int32_t(b.amount), b.x >> 16, b.y >> 16});
    }
}

void BuildChangeMap(uint8_t* body, const char* level, int voice) {
    std::memset(body, 0, kNetLenChangeMap);
    // At most 15 characters are copied, so the zeroed byte 15 ends the name even when it is cut.
    std::memcpy(body, level, std::min(std::strlen(level), size_t(15)));
    body[16] = uint8_t(voice != 0);
}

// Upper bounds are exclusive: 159 gives class 0, 160 gives 1, 399 gives 3 and 400 gives 4.
int RateClassOf(int32_t distance) {
    if (distance < 160) {
        return 0;
    }
    if (distance < 240) {
        return 1;
    }
    if (distance < 320) {
        return 2;
    }
    return distance < 400 ? 3 : 4;
}

// ---- the message handlers ----

void BroadcastPosOfAPlayer(int c, const NetMsgHeader& h, uint8_t* body, uint32_t now) {
    if (!Used(c)) {
        return;
    }
    const NetPos pos = UnpackPos(body);
    // Stored before the loop, so the distances below are measured from the new position.
    TakePos(NetSrvPlayers[c], pos);
    if (g_clearRelay) {
        g_clearRelay = 0;
        std::memset(g_lastRelayed, 0, sizeof g_lastRelayed);
        std::memset(g_rate, 0, sizeof g_rate);
    }
    PackPos(body, pos);
    // The starting slot moves on by one with each relayed position, so the same receiver is not
    // served first every time. The loop visits each slot once, beginning just after this one.
    g_roundRobin = (g_roundRobin + 1) % kNetPlayers;
    // Age of the position against the server clock, kept in a signed byte: time 1000 at clock 1003
    // gives -3.
    const int8_t offset = int8_t(uint8_t(uint32_t(h.time) - now));
    for (int k = 1; k <= kNetPlayers; k++) {
        const int j = (g_roundRobin + k) % kNetPlayers;
        if (j == c || !Used(j)) {
            continue;
        }
        // With class 2 and a last relay at 100, time 102 is held back and 103 goes out. The
        // subtraction is unsigned, so after the clock returns to 0 an old entry gives a huge gap
        // and the position is sent.
        if (uint32_t(h.time) - g_lastRelayed[c][j] > g_rate[c][j]) {
            g_lastRelayed[c][j] = uint32_t(h.time);
            // The message type is the slot of the player who moved, which is why types below
            // kNetPlayers mean positions.
            NetS_Put(j, c, offset, body, 0);
        }
        // Updated even when nothing was sent, so a player coming closer gets the shorter gap from
        // the next position on.
        g_rate[c][j] = uint8_t(RateClassOf(NetSrv_DistBetweenClients(c, j)));
    }
}

void Chat(int c, uint8_t* body) {
    if (!Used(c)) {
        return;
    }
    // The sender byte is overwritten with the slot the message came from, and the last byte is
    // zeroed to end the text.
    body[0] = uint8_t(c);
    body[kNetLenMessage - 1] = 0;
    const int to = body[1];
    if (to >= kNetPlayers) {
        NetS_Put(255, NetMsg_Message, 0, body, 0);
        return;
    }
    // A private message also goes back to its sender; this test avoids a second copy when players
    // write to themselves. With an empty target slot the sender still gets the echo.
    if (Used(to) && to != c) {
        NetS_Put(to, NetMsg_Message, 0, body, 0);
    }
    NetS_Put(c, NetMsg_Message, 0, body, 0);
}

void LongChat(int c, uint8_t* body, int length) {
    // A length of at least 4 keeps the closing zero clear of the tag, sender and addressee in
    // bytes 0 to 2.
    if (!Used(c) || length < 4 || length > kNetLongText + 4) {
        return;
    }
    body[1] = uint8_t(c);
    body[length - 1] = 0; // the text ends inside the message
    const int to = body[2];
    if (to >= kNetPlayers) {
        NetS_Put(255, NetMsg_Tagged, 0, body, length);
        return;
    }
    if (Used(to) && to != c) {
        NetS_Put(to, NetMsg_Tagged, 0, body, length);
    }
    NetS_Put(c, NetMsg_Tagged, 0, body, length);
}

void BagsTakedNow(const uint8_t* body, int& changed) {
    // Only bags still lying there count, so a repeated or late report changes nothing and causes
    // no broadcast.
    const uint32_t mask = GetU32(body) & NetSrvWorld.bagMask;
    if (mask == 0) {
        return;
    }
    for (int i = 0; i < NetSrvWorld.bagCount; i++) {
        if (mask & (1u << i)) {
            NetSrvWorld.bagMask &= ~(1u << i);
            // The record is cleared along with its bit because BuildWorldState sends the records,
            // not the mask.
            NetSrvWorld.bags[i] = kNoBag;
        }
    }
    changed = 1;
}

void BonusesTakedNow(const uint8_t* body, int& changed) {
    const uint64_t mask = GetMask64(body) & NetSrvWorld.bonusMask;
    if (mask == 0) {
        return;
    }
    for (int i = 0; i < NetSrvWorld.bonusCount; i++) {
        // The shifted one must be 64 bits wide, as the index runs up to 63.
        if (mask & (uint64_t(1) << i)) {
            NetSrvWorld.bonusMask &= ~(uint64_t(1) << i);
            // The setting is scaled by 36 ticks per unit: a value of 10 gives 360.
            NetSrvWorld.bonusCountdown[i] = (NetSrv_Get_BonusRegenerationTime() * 360 + 5) / 10;
        }
    }
    changed = 1;
}

void TreesFiredNow(const uint8_t* body, int& changed) {
    const uint64_t mask = GetMask64(body) & NetSrvWorld.treeMask;
    if (mask == 0) {
        return;
    }
    for (int i = 0; i < NetSrvWorld.treeCount; i++) {
        if (mask & (uint64_t(1) << i)) {
            NetSrvWorld.treeMask &= ~(uint64_t(1) << i);
            // The random part adds at most 575 ticks, so trees lost together tend to come back at
            // different times, none later than 737.
            NetSrvWorld.treeCountdown[i] = 162 + Random() % 576;
        }
    }
    changed = 1;
}

// Serves both a newcomer and a player changing name or colour; the state of the slot decides
// which.
void PlayerInfo(int c, uint8_t* body, NetReport report) {
    NetSrvPlayer& p = NetSrvPlayers[c];
    if (p.state != NETPLR_EMPTY) {
        Report(report, "Changing attributes: %s\n", p.name);
    }
    body[0] = uint8_t(c);
    if (body[1] != 1 && body[1] != 2) {
        return; // a state of 0 (or any other) changes nothing
    }
    char name[kNetNameSize];
    CleanNetName(body + 7, name);
    // The whole field is zeroed before the cleaned name goes back, so no bytes of the received
    // name are passed on behind it.
    std::memset(body + 7, 0, kNetNameSize);
    std::memcpy(body + 7, name, std::strlen(name));
    const int colour = body[2] < kNetColours ? body[2] : 0;
    body[2] = uint8_t(colour);
    if (p.state != NETPLR_EMPTY) {
        p.state = body[1];
        StrCopyN(p.name, name, sizeof p.name);
        p.colour = colour;
        // The server's own counts replace whatever score the message carried.
        PackScore(body + 3, ScoreOf(p));
        TakePos(p, UnpackPos(body + 23));
        NetS_PutExclude(c, NetMsg_PlayerInfo, 0, body, 0);
        return;
    }
    // A fresh record drops scores and votes left by the slot's former player.
    p = NetSrvPlayer{};
    StrCopyN(p.name, name, sizeof p.name);
    p.state = body[1];
    p.colour = colour;
    TakePos(p, UnpackPos(body + 23));
    PackScore(body + 3, NetScore{0, 0, 0});
    NetS_PutExclude(c, NetMsg_PlayerInfo, 0, body, 0);
    uint8_t out[kNetMaxPayload];
    // The others have just been told of the newcomer; now the newcomer is told of each of them,
    // and the world state follows last.
    for (int j = 0; j < kNetPlayers; j++) {
        if (j != c && Used(j)) {
            BuildPlayerInfo(out, j);
            NetS_Put(c, NetMsg_PlayerInfo, 0, out, 0);
        }
    }
    Report(report, "Connected: %s\n", p.name);
    NetS_SetClientState(c, NetClient_InPlay);
    BuildWorldState(out);
    NetS_Put(c, NetMsg_WorldState, 0, out, 0);
}

// Ignored until PlayerInfo has filled the slot.
void Birth(int c, uint8_t* body) {
    if (!Used(c)) {
        return;
    }
    body[0] = uint8_t(c);
    NetSrvPlayers[c].state = NETPLR_ALIVE;
    TakePos(NetSrvPlayers[c], UnpackPos(body + 2));
    NetS_PutExclude(c, NetMsg_PlayerBorn, 0, body, 0);
}

// Byte 2 holds the cause and byte 1 the claimed killer. The handler settles the counts, then
// writes the credited player and the new scores back before sending.
void StatisticsDeath(int c, uint8_t* body, int& bagsChanged) {
    if (!Used(c)) {
        return;
    }
    NetSrvPlayer& p = NetSrvPlayers[c];
    body[0] = uint8_t(c);
    p.state = NETPLR_DEAD;
    // Must come before the bag is placed, since the bag lies at this position.
    TakePos(p, UnpackPos(body + 3));
    const int k = body[1];
    int credited;
    switch (body[2]) {
    case 1:
    case 2:
        Count(p.suicides, 1);
        credited = c;
        break;
    case 3:
        Count(p.suicides, 2);
        credited = c;
        break;
    default:
        // An unused killer slot costs the victim a death but credits nobody. If 5 kills 2 and both
        // are in play, 2 gains a death, 5 a kill, and byte 1 becomes 5.
        if (!Used(k)) {
            Count(p.deaths, 1);
            credited = kNetNobody;
        } else if (k == c) {
            Count(p.suicides, 1);
            credited = c;
        } else {
            Count(p.deaths, 1);
            Count(NetSrvPlayers[k].kills, 1);
            credited = k;
        }
        break;
    }
    body[1] = uint8_t(credited);
    // The bound keeps a credited value outside the table from indexing it; the second score is
    // written only for another player.
    if (credited < kNetPlayers && credited != c) {
        PackScore(body + 15, ScoreOf(NetSrvPlayers[credited]));
    }
    PackScore(body + 11, ScoreOf(p));
    int weapon = 0, amount = 0;
    UnpackDeathBag(body + 9, &weapon, &amount);
    if (weapon < kNetNoBag) {
        // A slot holds one bag, so this replaces one left by an earlier death.
        NetSrv_SetBag(c, NetSrvBag{uint32_t(weapon), uint32_t(amount), p.x, p.y});
        bagsChanged = 1;
    }
    NetS_Put(255, NetMsg_PlayerDead, 0, body, 0);
}

void Disconnect(int c, uint8_t* body, int& bagsChanged) {
    // Once the slot is empty, a second leave message for it stops here and is not announced again.
    if (!Used(c)) {
        return;
    }
    NetSrvPlayer& p = NetSrvPlayers[c];
    body[0] = uint8_t(c);
    PackScore(body + 1, ScoreOf(p));
    NetS_PutExclude(c, NetMsg_PlayerLeft, 0, body, 0);
    NetSrv_SetBag(c, kNoBag);
    bagsChanged = 1;
    // Called while the record is still filled in, so the hook can read name and scores.
    NetSrv_DisconnectHook(&p);
    p.state = NETPLR_EMPTY;
}

// The newcomer has no record yet; the slot stays empty until its PlayerInfo message arrives.
void Connected(int c, uint8_t* body, NetReport report) {
    BuildChangeMap(body, Net_LevelName(), NetSrv_Get_PhoneEnabled());
    NetS_Put(c, NetMsg_ChangeMap, 0, body, 0);
    Report(report, "Connect...\n");
}

// The periodic and asked-for broadcasts once the in-queue is empty.
void Broadcasts(int records, int pings, int bags, int bonuses, int trees) {
    uint8_t out[kNetMaxPayload];
    if (records) {
        for (int i = 0; i < kNetPlayers; i++) {
            if (Used(i)) {
                BuildPlayerInfo(out, i);
                // Each player is sent its own record, as the server holds it.
                NetS_Put(i, NetMsg_PlayerInfo, 0, out, 0);
            }
        }
    }
    if (pings) {
        std::memset(out, 255, kNetPlayers);
        std::memset(out + kNetPlayers, 15, kNetPlayers);
        for (int i = 0; i < kNetPlayers; i++) {
            if (Used(i)) {
                // Pings travel in tens: 123 is sent as 12, and 2550 or more as 255.
                out[i] = uint8_t(std::clamp(NetS_ClientPing(i) / 10, 0, 255));
                out[kNetPlayers + i] = uint8_t(Np_ClientLine(i));
            }
        }
        NetS_Put(255, NetMsg_Pings, 0, out, 0);
    }
    if (bags) {
        PutU32(out, NetSrvWorld.bagMask);
        NetS_Put(255, NetMsg_BagStates, 0, out, 0);
    }
    if (bonuses) {
        PutMask64(out, NetSrvWorld.bonusMask);
        NetS_Put(255, NetMsg_BonusStates, 0, out, 0);
    }
    if (trees) {
        PutMask64(out, NetSrvWorld.treeMask);
        NetS_Put(255, NetMsg_TreeStates, 0, out, 0);
    }
}

// Countdowns of what is gone; true when something came back.
bool Regenerate(int count, uint64_t& mask, int32_t* countdown, int step) {
    bool back = false;
    for (int i = 0; i < count; i++) {
        const uint64_t bit = uint64_t(1) << i;
        // A set bit means the thing is present, so its countdown rests until it is taken.
        if (mask & bit) {
            continue;
        }
        countdown[i] -= step;
        if (countdown[i] <= 0) {
            mask |= bit;
            back = true;
        }
    }
    return back;
}

} // namespace

void (*NetSrv_DisconnectHook)(NetSrvPlayer* player) = NullDisconnectHandler;

int32_t NetSrv_DistBetweenClients(int a, int b) {
    const NetSrvPlayer& p = NetSrvPlayers[a];
    const NetSrvPlayer& q = NetSrvPlayers[b];
    // Sign-extends the low 26 bits, so coordinates wrap every 1024 units: 1020 and 4 are 8 apart,
    // not 1016. The 64-bit difference avoids overflow.
    auto wrapped = [](int32_t u, int32_t v) { return std::abs(int32_t(uint32_t(int64_t(u) - v) << 6) >> 6); };
    const int32_t dx = wrapped(p.x, q.x), dy = wrapped(p.y, q.y);
    const int32_t big = std::max(dx, dy), s = std::min(dx, dy);
    // Approximates the hypotenuse without a root, as the longer side plus about 0.336 of the
    // shorter: sides 300 and 400 give 500. Height is left out.
    const int32_t d = big + s / 2 - s / 8 - s / 32 - s / 128;
    return d >> 16;
}

int NetSrv_RelayGuard(int client, int type, uint8_t* body, int length) {
    if (client < 0 || client >= kNetPlayers) {
        return 0;
    }
    if (type == NetMsg_Bullet && length == kNetLenBullet) {
        // A shot keeps its sender in a five-bit field at bit 0, a sound in the whole first byte.
        SetBitField(body, 0, 5, uint32_t(client));
    } else if (type == NetMsg_Sound && length == kNetLenSound) {
        body[0] = uint8_t(client);
    }
    return 1;
}

int NetSrv_RateClass(int from, int to) {
    return g_rate[from][to];
}

// The changed flags come in from the timers and are raised further by the handlers. Returns 0
// without reading the queue when the network state is not the given role.
int NetSrv_ServerStep(int role, int sendRecords, int sendPings, int bagsChanged, int bonusesChanged,
                      int treesChanged, uint32_t passed, std::atomic<uint32_t>* ticks, NetReport report) {
    if (Net_State() != role) {
        return 0;
    }
    NetMsgHeader h;
    while (NetS_Get(&h, NetMsgBuf, kNetMaxPayload)) {
        const int c = h.client;
        if (c >= kNetPlayers) {
            continue;
        }
        uint8_t* body = NetMsgBuf;
        // Read anew for each message, since the clock may advance while the queue is drained.
        const uint32_t now = ticks->load(std::memory_order_relaxed);
        switch (h.type) {
        case NetMsg_Bullet:
        case NetMsg_Sound:
            break; // the transport relays them
        case NetMsg_Message:
            Chat(c, body);
            break;
        case NetMsg_BagStates:
            BagsTakedNow(body, bagsChanged);
            break;
        case NetMsg_BonusStates:
            BonusesTakedNow(body, bonusesChanged);
            break;
        case NetMsg_TreeStates:
            TreesFiredNow(body, treesChanged);
            break;
        case NetMsg_PlayerInfo:
            PlayerInfo(c, body, report);
            break;
        case NetMsg_PlayerBorn:
            Birth(c, body);
            break;
        case NetMsg_PlayerDead:
            StatisticsDeath(c, body, bagsChanged);
            break;
        case NetMsg_PlayerLeft:
        case NetMsg_ClientLeft:
            Disconnect(c, body, bagsChanged);
            break;
        case NetMsg_Tagged:
            if (h.length >= 1 && body[0] == 'm') {
                LongChat(c, body, h.length);
            } else if (h.length >= 1 && body[0] == 'v') {
                NetSrv_PlayerAcceptVote(body, c, h.length, report);
            }
            break;
        case NetMsg_ClientJoined:
            Connected(c, body, report);
            break;
        case NetMsg_LinkLost:
            // The player record is left alone here; Disconnect empties it when a leave message is
            // handled.
            NetS_GClear(c);
            NetS_Put(c, NetMsg_ClientLeft, 0, nullptr, 0);
            break;
        default:
            if (h.type < kNetPlayers) {
                BroadcastPosOfAPlayer(c, h, body, now);
            }
            break;
        }
        // Gets the body as the handlers left it, with their edits in place.
        Np_ServerHandler(h.type, c, body, h.length);
    }
    // Sent after the queue is empty, so several changes in one step share one broadcast with the
    // final mask.
    Broadcasts(sendRecords, sendPings, bagsChanged, bonusesChanged, treesChanged);
    Np_ExecServer(passed);
    Net_Exec();
    return 1;
}

int NetSrv_ServerActions(int role, uint32_t passed, std::atomic<uint32_t>* ticks, NetReport report) {
    if (passed == 0) {
        return 1;
    }
    const int step = int(std::min<uint32_t>(passed, kMaxStep));
    int bonuses = Regenerate(NetSrvWorld.bonusCount, NetSrvWorld.bonusMask, NetSrvWorld.bonusCountdown, step);
    int trees = Regenerate(NetSrvWorld.treeCount, NetSrvWorld.treeMask, NetSrvWorld.treeCountdown, step);
    std::array<int, 5> due{};
    for (size_t i = 0; i < due.size(); i++) {
        // The cap and the 64-bit subtraction keep a very long pause from overflowing the
        // countdown.
        NetSrvWorld.countdown[i] =
            int32_t(int64_t(NetSrvWorld.countdown[i]) - std::min<uint32_t>(passed, 1u << 30));
        if (NetSrvWorld.countdown[i] <= 0) {
            // The overshoot is dropped: 400 ticks passing on a ping countdown of 100 cause one
            // broadcast and a restart at 133.
            NetSrvWorld.countdown[i] = kReload[i];
            due[i] = 1;
        }
    }
    bonuses |= due[kBonusMask];
    trees |= due[kTreeMask];
    return NetSrv_ServerStep(role, due[kRecords], due[kPings], due[kBagMask], bonuses, trees, passed, ticks,
                             report);
}

uint32_t NetSrv_ComputeTimePassed(uint32_t now) {
    // A clock that was set back counts as no time passed, not as a huge unsigned difference.
    const uint32_t passed = now >= g_lastActions ? now - g_lastActions : 0;
    g_lastActions = now;
    return passed;
}

void NetSrv_ServerInitPlayData(std::atomic<uint32_t>* ticks, int skill, int energy, int bonusTime,
                               int voice) {
    NetSrv_SetPlayParams(skill, energy, bonusTime, voice);
    Np_NewPlay(voice != 0);
    for (NetSrvPlayer& p : NetSrvPlayers) {
        p = NetSrvPlayer{};
    }
    NetSrvWorld = NetSrvShared{};
    NetSrvWorld.bagCount = kNetPlayers;
    for (NetSrvBag& b : NetSrvWorld.bags) {
        b = kNoBag;
    }
    NetSrvWorld.bonusCount = 64;
    // A game starts with all 64 bonuses and trees in place and no bags.
    NetSrvWorld.bonusMask = ~uint64_t(0);
    NetSrvWorld.treeCount = 64;
    NetSrvWorld.treeMask = ~uint64_t(0);
    for (size_t i = 0; i < kReload.size(); i++) {
        NetSrvWorld.countdown[i] = kReload[i];
    }
    // The old clock value has to be read before the clock is zeroed, because the transport is told
    // both.
    const uint32_t old = ticks->load(std::memory_order_relaxed);
    TimerWin_SetClock(ticks, 0);
    NetS_TimerReseted(old, 0);
    g_lastActions = 0;
}

void NetSrv_TestReset() {
    g_lastActions = 0;
    std::memset(g_lastRelayed, 0, sizeof g_lastRelayed);
    std::memset(g_rate, 0, sizeof g_rate);
    g_clearRelay = 1;
    g_roundRobin = 0;
}

void NetSrv_SetBag(int slot, const NetSrvBag& bag) {
    if (slot < 0 || slot >= NetSrvWorld.bagCount) {
        return;
    }
    const uint32_t bit = 1u << slot;
    // The old bag goes first, so passing kNoBag simply empties the slot.
    if (NetSrvWorld.bagMask & bit) {
        NetSrvWorld.bagMask &= ~bit;
        NetSrvWorld.bags[slot] = kNoBag;
    }
    if (bag.kind < uint32_t(kNetNoBag)) {
        NetSrvWorld.bagMask |= bit;
        NetSrvWorld.bags[slot] = bag;
    }
}

// Sends every player in the table the new level, then empties the table; clients enter again
// through PlayerInfo. NetSrvWorld is not reset here.
int NetSrv_ChangeMap(const char* level, int voice) {
    if (!NetRole_Serves(Net_State())) {
        return 0;
    }
    Net_SetLevelName(level);
    uint8_t out[kNetMaxPayload];
    for (int i = 0; i < kNetPlayers; i++) {
        if (!Used(i)) {
            continue;
        }
        BuildChangeMap(out, level, voice);
        NetS_GClear(i);
        NetS_Put(i, NetMsg_ChangeMap, 0, out, 0);
        // The hook runs before the record is wiped below.
        NetSrv_DisconnectHook(&NetSrvPlayers[i]);
        NetSrvPlayers[i].state = NETPLR_EMPTY;
    }
    for (NetSrvPlayer& p : NetSrvPlayers) {
        p = NetSrvPlayer{};
    }
    Net_Exec();
    return 1;
}
