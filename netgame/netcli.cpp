// The client step: the local player's position, birth and pending changes go out, then every
// received game message is checked and applied to the local world (remote players through the
// smoothing, births, deaths, departures, shots, sounds, chat, votes, pings and the shared masks).
#include "netgame/netcli.h"

#include "base/timerwin.h"
#include "common/bytes.h"
#include "common/cp866.h"
#include "common/text.h"
#include "net/net.h"
#include "netgame/netmaps.h"
#include "netgame/netmsg.h"
#include "netgame/netrating.h"
#include "netgame/netsmooth.h"
#include "platform/win32/trace.h"
#include "shell/core/config.h"
#include "shell/core/msglog.h"
#include "shell/voiceoff/voicechat.h"
#include "world/core/camera.h"
#include "world/core/networld.h"
#include "world/hero/hero.h"
#include "world/hero/netplayers.h"
#include "world/shots/netshot.h"
#include "world/statics/netbonus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Runs one client step of a network game: NetCli_ClientStep sends what the local player did, then
// reads messages until the queue is empty or one of them ends the step. A received body lies in
// the shared NetMsgBuf while its handler runs, so it must not be overwritten before the handler is
// done. Two tables run side by side by slot number: NetPlayers has state, place and score,
// NetCliPlayers name, colour, ping and voice. The calls for joining do similar bookkeeping without
// lines on the screen, and NetCli_SomebodyInfo serves both cases.
std::array<NetCliPlayer, 16> NetCliPlayers{};
int NetCliRatingsValid = 0;
int NetCliVoiceAllowed = 0;

namespace {

std::atomic<uint32_t>* g_ticks = nullptr;

// Lies outside the player slots, so a death with it is no player's doing.
constexpr int kNoKiller = 255;

bool ValidSlot(int slot) {
    return slot >= 0 && slot < NET_PLAYERS;
}

NetPlayerWorld& Rec(int slot) {
    // No check of the range here: slot numbers out of a message must pass ValidSlot or InUse
    // first.
    return NetPlayers[size_t(slot)];
}

NetCliPlayer& Cli(int slot) {
    return NetCliPlayers[size_t(slot)];
}

bool InUse(int slot) {
    return ValidSlot(slot) && Rec(slot).state != NETPLR_EMPTY;
}

void TakeScore(int slot, const NetScore& s) {
    Rec(slot).kills = s.kills;
    Rec(slot).deaths = s.deaths;
    Rec(slot).thirdScore = s.suicides;
}

void ClearScore(int slot) {
    TakeScore(slot, NetScore{0, 0, 0});
}

// A level name of a received body: at most 15 characters, blanks around it removed.
void ReadLevel(const uint8_t* field, char out[kNetNameSize]) {
    ReadNetText(field, kNetNameSize, out, kNetNameSize - 1);
    AllTrimNameSafe(out, kNetNameSize - 1);
}

bool KnownMission(const char* level) {
    char title[256], file[256];
    return FindNetMissionByID(level, title, file) != 0;
}

int Put(int type, const void* body, int length) {
    return NetC_Put(type, 0, body, length);
}

// The server's map message: a mission this machine does not know ends the game.
int ChangeMap(int length) {
    // The results are 1 for a message to ignore, 0 for the end of the game and 2 when a new map
    // has been set.
    if (length != kNetLenChangeMap) {
        return 1;
    }
    char level[kNetNameSize];
    ReadLevel(NetMsgBuf, level);
    if (!KnownMission(level)) {
        return 0;
    }
    SetResultRatingTable();
    Net_SetLevelName(level);
    NetCliVoiceAllowed = NetMsgBuf[16] != 0;
    NetC_GClear();
    return 2;
}

void Leave() {
    // The clear comes before the farewell is put, so it can't take the farewell with it. The step
    // itself goes on after this; a NetMsg_ClientLeft coming in is what ends it.
    NetC_GClear();
    Put(NetMsg_ClientLeft, nullptr, 0);
}

void WorldStateInGame(int length) {
    if (length != kNetLenWorldState) {
        return;
    }
    char level[kNetNameSize];
    ReadLevel(NetMsgBuf, level);
    // The client can't go on in a world other than the server's, so it leaves when the level names
    // differ.
    if (std::strcmp(level, Net_LevelName()) != 0) {
        SetResultRatingTable();
        Leave();
    }
}

void Position(int slot, int32_t time, int length) {
    // InUse also keeps the slot within the tables, which the lines below index without a check.
    // Our own position comes from HeroData, so one coming back is dropped.
    if (length != kNetLenPos || slot == NetCli_LocalSlot() || !InUse(slot)) {
        return;
    }
    const NetPos p = UnpackPos(NetMsgBuf);
    Cli(slot).voiceFlag = p.voice;
    // The new sample goes into the smoothing first, and the player is put where the smoothing
    // says, not at the received point.
    RemotePlrPos_Add(slot, int32_t(NetCli_Now()), time, p.x, p.y, p.z, p.heading, p.speed);
    int32_t x = 0, y = 0, z = 0, heading = 0, speed = 0;
    RemotePlrPos_Ask(slot, &x, &y, &z, &heading, &speed);
    RemotePlayerChngPos(slot, x, y, z, heading);
    Rec(slot).speedClass = speed;
    // a remote player's place about once a second, for the end-to-end runs
    static std::array<uint32_t, 16> traced{};
    // Unsigned subtraction holds across a wrap of the counter. The shift by 16 in the trace drops
    // the fraction of the place.
    if (NetCli_Now() - traced[size_t(slot)] >= 36) {
        traced[size_t(slot)] = NetCli_Now();
        Win32_Trace("net pos: %d %d %d", slot, x >> 16, y >> 16);
    }
}

// Puts a remote player at its smoothed position after a reset there.
void PlaceAt(int slot, int32_t time, const NetPos& p) {
    RemotePlrPos_Reset(slot, time, p.x, p.y, p.z, p.heading, p.speed);
    int32_t x = 0, y = 0, z = 0, heading = 0, speed = 0;
    RemotePlrPos_Ask(slot, &x, &y, &z, &heading, &speed);
    RemotePlayerChngPos(slot, x, y, z, heading);
    Rec(slot).speedClass = speed;
}

void RecvABullet(int length) {
    NetBullet b;
    if (!ReadBullet(NetMsgBuf, length, &b) || b.shooter == NetCli_LocalSlot()) {
        return;
    }
    CreateShotFromNet(NetShot{b.shooter, b.kind, b.x, b.y, b.z, b.heading, b.pitch}, NetCli_LocalSlot());
}

void RecvASound(int length) {
    int player = 0, sound = 0;
    if (!ReadSound(NetMsgBuf, length, &player, &sound) || player == NetCli_LocalSlot() || !InUse(player)) {
        return;
    }
    RemotePlayerSound(player, sound);
}

void RecvChat(int type, int length) {
    NetChatBody c;
    if (!ReadChat(type, NetMsgBuf, length, &c) || !InUse(c.sender)) {
        return;
    }
    Msg_ParamsForNextMessage(0xAD, 0);
    // The text travels as the second name, with player -1, so it gets the plain code 255 while the
    // sender's name gets the player's colour.
    NetCli_ShowMsg(CP866("'\x01%c%s\x02': \"\x01%c%s\x02\""), Cli(c.sender).name, c.text, c.sender, -1, 0);
}

void RecvPlayerVote(int length) {
    NetVoteBody v;
    if (!ReadVote(NetMsgBuf, length, &v) || !InUse(v.voter)) {
        return;
    }
    char wanted[128];
    char title[256], file[256];
    // This default stands both for an empty level and for one this machine does not know.
    StrCopyN(wanted, CP866("оставаться здесь"), sizeof wanted);
    if (v.level[0] != 0 && FindNetMissionByID(v.level, title, file)) {
        std::snprintf(wanted, sizeof wanted, CP866("'%s' сложн:%i эн:%i бон:%i"), title, v.skill, v.energy,
                      v.bonusTime);
    }
    Msg_ParamsForNextMessage(0x90, 0);
    NetCli_ShowMsg(CP866("'\x01%c%s\x02' хочет: \x01%c%s\x02"), Cli(v.voter).name, wanted, v.voter, -1, 1);
}

void Pings(int length) {
    if (length != kNetLenPings) {
        return;
    }
    for (int i = 0; i < NET_PLAYERS; i++) {
        if (!InUse(i)) {
            continue;
        }
        // Moves towards ten times the received byte, two thirds of the way each time: from 0, a
        // steady 6 gives 40, 53, 57 and so nears 60.
        Cli(i).ping = (Cli(i).ping + 20 * NetMsgBuf[i]) / 3;
        Cli(i).voiceLine = NetMsgBuf[16 + i];
    }
}

void Masks(int type, int length) {
    // The length is checked against the type, as the masks differ in size: 32 bits for bags, 64
    // for bonuses and trees.
    if (type == NetMsg_BagStates && length == kNetLenBagStates) {
        NetCli_BagStatesChanged(GetU32(NetMsgBuf));
    } else if (type == NetMsg_BonusStates && length == kNetLenBonusStates) {
        NetCli_BonusesStatesChanged(GetMask64(NetMsgBuf));
    } else if (type == NetMsg_TreeStates && length == kNetLenTreeStates) {
        NetCli_TreesStatesChanged(GetMask64(NetMsgBuf));
    }
}

// Type 26 in the game: a player is born at a birth point.
void SomebodyBirth(int length) {
    const int slot = NetMsgBuf[0];
    if (length != kNetLenPlayerBorn || !ValidSlot(slot) || slot == NetCli_LocalSlot()) {
        return;
    }
    // A player still alive here dies first, with no killer, so that the birth starts from a
    // finished life. An empty slot starts with a zero score, not with that of an earlier player.
    if (Rec(slot).state == NETPLR_ALIVE) {
        RemotePlayerDeath(slot, kNoKiller);
    }
    if (Rec(slot).state == NETPLR_EMPTY) {
        ClearScore(slot);
    }
    NetCli_ShowMsg(CP866("'\x01%c%s\x02' в игре"), Cli(slot).name, nullptr, slot, -1, 0);
    RemotePlayerBirth_Point(slot, NetMsgBuf[1]);
    Win32_Trace("net player: %d '%s' state %d", slot, Cli(slot).name, Rec(slot).state);
}

const char* DeathFormat(const NetDeathBody& d) {
    switch (d.kind) {
    case 2:
        return MissionWaterPainKind == 1 ? CP866("Прощай, '\x01%c%s\x02'! (кислотный ожог)")
                                         : CP866("Прощай, '\x01%c%s\x02'! (лава)");
    case 1:
        return CP866("Прощай, '\x01%c%s\x02'! (падение)");
    case 3:
        return CP866("Прощай, '\x01%c%s\x02'! (самоуничтожение)");
    default:
        break;
    }
    // The kinds 1 to 3 have a cause of their own and name no killer. Of the rest, a killer who is
    // not in the game, such as 255, gets the bare line.
    if (!InUse(d.killer)) {
        return CP866("Прощай, '\x01%c%s\x02'!");
    }
    if (d.killer == d.victim) {
        return CP866("Прощай, '\x01%c%s\x02'! (по собственной вине)");
    }
    // The one format with two names; the flag named in SomebodyDeath must be true in exactly this
    // case, or the second name stays blank.
    return CP866("Прощай, '\x01%c%s\x02'! ('\x01%c%s\x02')");
}

// Type 27 in the game: the death's line, its bag and the victim's soul.
void SomebodyDeath(int32_t time, int length) {
    NetDeathBody d;
    if (!ReadDeath(NetMsgBuf, length, &d) || !InUse(d.victim)) {
        return;
    }
    TakeScore(d.victim, d.victimScore);
    // When victim and killer are the same, the victim's score stands; taking the killer's too
    // would overwrite it.
    if (d.killer != d.victim && InUse(d.killer)) {
        TakeScore(d.killer, d.killerScore);
    }
    const char* format = DeathFormat(d);
    const bool named = d.kind != 1 && d.kind != 2 && d.kind != 3 && InUse(d.killer) && d.killer != d.victim;
    NetCli_ShowMsg(format, Cli(d.victim).name, named ? Cli(d.killer).name : nullptr, d.victim,
                   named ? d.killer : -1, 0);
    // Comes before the test for the local player, because our own death can leave a bag as well.
    NetCli_Bag_SomebodyDead(NetMsgBuf, length);
    if (d.victim == NetCli_LocalSlot()) {
        return;
    }
    if (Rec(d.victim).state == NETPLR_ALIVE) {
        RemotePlayerDeath(d.victim, d.killer);
        return;
    }
    // For a player not alive here only the place is corrected, standing still and with heading 0.
    NetPos at = d.pos;
    at.heading = 0;
    at.speed = 0;
    PlaceAt(d.victim, time, at);
}

// Type 28 in the game: a player has left. 0 when it is the local player.
int SomebodyDisconnected(int length) {
    const int slot = NetMsgBuf[0];
    if (length != kNetLenPlayerLeft || !InUse(slot)) {
        return 1;
    }
    if (slot == NetCli_LocalSlot()) {
        return 0;
    }
    const NetScore s = UnpackScore(NetMsgBuf + 1);
    TakeScore(slot, s);
    // Ten kills, three deaths and one suicide show as 6, followed by the three numbers.
    const int score = std::clamp(s.kills - s.deaths - s.suicides, -999, 999);
    char text[48];
    std::snprintf(text, sizeof text, "%i  %i %i %i", score, s.kills, s.deaths, s.suicides);
    NetCli_ShowMsg(CP866("'\x01%c%s\x02': отсоединение, очки \x01%c%s\x02"), Cli(slot).name, text, slot, -1,
                   1);
    // A player's bag has the number of the slot, so it must go before the slot is free for someone
    // else. The test against 32 keeps the shift within the mask.
    if (slot < NetCliWorld.bagCount && slot < 32 && (NetCliWorld.bagMask & (1u << slot)) != 0) {
        const NetBagInfo none{kNetNoBag, 0, 0, 0};
        NetCli_SetBag(slot, &none, 0);
    }
    if (Rec(slot).state == NETPLR_ALIVE) {
        RemotePlayerDeath(slot, kNoKiller);
    }
    ResetPlayerNONE(slot);
    return 1;
}

void SendOwnPosition(int me) {
    uint8_t body[kNetLenPos];
    PackPos(body, NetPos{HeroData.x, HeroData.y, HeroData.z, HeroData.heading, ComputeSpeedOfLocPlayer(),
                         LocalPhoneInUse()});
    // The message type is the slot number itself; Received takes types below NetMsg_Bullet as
    // positions in the same way.
    Put(me, body, 0);
}

void SendBirth(int me) {
    uint8_t body[kNetLenPlayerBorn] = {};
    body[0] = uint8_t(me);
    body[1] = uint8_t(LocalPlayerBirth());
    // Must be packed after the call to LocalPlayerBirth, so that the message has the player's
    // place as it is after the birth.
    const NetPlayerWorld& r = Rec(me);
    PackPos(body + 2, NetPos{r.x, r.y, r.z, r.heading, r.speedClass, 0});
    Put(NetMsg_PlayerBorn, body, 0);
    // Cleared so that one request gives one birth.
    LocalBirthRequest = 0;
    RecomputeCamPos();
}

void SendPending() {
    uint8_t body[8];
    if (NetCliWorld.bagsTaken != 0) {
        PutU32(body, NetCliWorld.bagsTaken);
        Put(NetMsg_BagStates, body, 0);
        // Each mask is cleared once it is put, so a change is told once; a mask of 0 sends
        // nothing.
        NetCliWorld.bagsTaken = 0;
    }
    if (NetCliWorld.bonusesTaken != 0) {
        PutMask64(body, NetCliWorld.bonusesTaken);
        Put(NetMsg_BonusStates, body, 0);
        NetCliWorld.bonusesTaken = 0;
    }
    if (NetCliWorld.treesFelled != 0) {
        PutMask64(body, NetCliWorld.treesFelled);
        Put(NetMsg_TreeStates, body, 0);
        NetCliWorld.treesFelled = 0;
    }
}

// One received message of a running game: -1 goes on, else the step's result.
int Received(const NetMsgHeader& h) {
    const int length = h.length;
    if (h.type < NetMsg_Bullet) {
        Position(h.type, h.time, length);
        return -1;
    }
    switch (h.type) {
    case NetMsg_Bullet:
        RecvABullet(length);
        break;
    case NetMsg_Sound:
        RecvASound(length);
        break;
    case NetMsg_Message:
        RecvChat(h.type, length);
        break;
    case NetMsg_Pings:
        Pings(length);
        break;
    case NetMsg_BagStates:
    case NetMsg_BonusStates:
    case NetMsg_TreeStates:
        Masks(h.type, length);
        break;
    case NetMsg_ChangeMap:
        // Only an ignored message lets the loop go on; 0 and 2 end the step with the rest of the
        // queue unread.
        if (const int r = ChangeMap(length); r != 1) {
            return r;
        }
        break;
    case NetMsg_PlayerInfo:
        NetCli_SomebodyInfo(0, h.time, length);
        break;
    case NetMsg_WorldState:
        WorldStateInGame(length);
        break;
    case NetMsg_PlayerBorn:
        SomebodyBirth(length);
        break;
    case NetMsg_PlayerDead:
        SomebodyDeath(h.time, length);
        break;
    case NetMsg_PlayerLeft:
        if (SomebodyDisconnected(length) == 0) {
            return 0;
        }
        break;
    case NetMsg_Tagged:
        if (length >= 1 && NetMsgBuf[0] == 'm') {
            RecvChat(h.type, length);
        } else if (length >= 1 && NetMsgBuf[0] == 'v') {
            RecvPlayerVote(length);
        }
        break;
    case NetMsg_ClientLeft:
        return 0;
    case NetMsg_LinkLost:
        SetResultRatingTable();
        Leave();
        break;
    default:
        break;
    }
    return -1;
}

} // namespace

void NetCli_SetTicks(std::atomic<uint32_t>* ticks) {
    g_ticks = ticks;
}

std::atomic<uint32_t>* NetCli_Ticks() {
    return g_ticks ? g_ticks : pTicks;
}

uint32_t NetCli_Now() {
    std::atomic<uint32_t>* t = NetCli_Ticks();
    return t ? t->load(std::memory_order_relaxed) : 0;
}

int NetCli_LocalSlot() {
    return NetC_ClientNum();
}

void NetCli_ClearPlayers() {
    for (int i = 0; i < NET_PLAYERS; i++) {
        Cli(i) = NetCliPlayer{};
        Rec(i) = NetPlayerWorld{};
    }
}

int NetCli_ClientStep(int pump) {
    const int me = NetCli_LocalSlot();
    if (ValidSlot(me)) {
        // The birth is put before the position, so that the others are told of it ahead of the
        // first position of the new life.
        if (LocalBirthRequest != 0 && Rec(me).state == NETPLR_DEAD) {
            SendBirth(me);
        }
        SendOwnPosition(me);
    }
    SendPending();
    // With pump at 0 the caller has to see to Net_Exec; this step then just reads what has already
    // come in.
    if (pump) {
        Net_Exec();
    }
    Np_ExecClient();
    if (Net_State() == NetRole_None) {
        return 0;
    }
    NetCliRatingsValid = 1;
    NetMsgHeader h;
    while (NetC_Get(&h, NetMsgBuf, kNetMaxPayload)) {
        if (Np_ClientHandler(h.type, NetMsgBuf, h.length) != 0) {
            continue; // voice chat's own
        }
        if (const int r = Received(h); r >= 0) {
            Win32_Trace("net step: %d", r);
            return r;
        }
    }
    return 1;
}

void NetCli_SomebodyInfo(int join, int32_t time, int length) {
    NetPlayerInfoBody b;
    if (!ReadPlayerInfo(NetMsgBuf, length, &b)) {
        return;
    }
    const int slot = b.player;
    // Of our own record only the score is taken from the server; place, name and colour stay as
    // they are here.
    if (slot == NetCli_LocalSlot()) {
        TakeScore(slot, b.score);
        return;
    }
    // Kept because the state is overwritten below, and the choice between birth, death and no
    // change needs both.
    const int previous = Rec(slot).state;
    // a player entering the game takes an empty slot; its scores are the server's
    if (!join && b.state == NETPLR_ALIVE && previous == NETPLR_EMPTY) {
        ResetPlayerNONE(slot);
    }
    TakeScore(slot, b.score);
    PlaceAt(slot, time, b.pos);
    Rec(slot).state = b.state;
    CleanNetName(NetMsgBuf + 7, Cli(slot).name);
    Cli(slot).colour = b.colour;
    Win32_Trace("net player: %d '%s' state %d", slot, Cli(slot).name, b.state);
    // While joining, the player is simply put into the received state; in a running game only a
    // change of state calls for a birth or a death.
    if (join) {
        if (b.state == NETPLR_DEAD) {
            RemotePlayerSilentDeath(slot);
        } else {
            RemotePlayerBirth(1, slot);
        }
        return;
    }
    if (b.state == NETPLR_ALIVE) {
        if (previous != NETPLR_ALIVE) {
            RemotePlayerBirth(0, slot);
        }
        return;
    }
    if (previous == NETPLR_ALIVE) {
        NetCli_ShowMsg(CP866("Прощай, '\x01%c%s\x02'!"), Cli(slot).name, nullptr, slot, -1, 1);
        RemotePlayerDeath(slot, kNoKiller);
    } else if (previous == NETPLR_EMPTY) {
        RemotePlayerNONE2DEAD(slot);
    }
}

void NetCli_JoinSomebodyBirth(int length) {
    const int slot = NetMsgBuf[0];
    if (length != kNetLenPlayerBorn || !ValidSlot(slot) || slot == NetCli_LocalSlot() ||
        Rec(slot).state == NETPLR_ALIVE) {
        return;
    }
    if (Rec(slot).state == NETPLR_EMPTY) {
        ClearScore(slot);
    }
    RemotePlayerBirth(1, slot);
}

void NetCli_JoinSomebodyDeath(int length) {
    const int slot = NetMsgBuf[0];
    if (length != kNetLenPlayerDead || !ValidSlot(slot) || slot == NetCli_LocalSlot() ||
        Rec(slot).state == NETPLR_DEAD) {
        return;
    }
    if (Rec(slot).state == NETPLR_EMPTY) {
        ClearScore(slot);
    }
    RemotePlayerSilentDeath(slot);
}

void NetCli_JoinSomebodyDisconnected(int length) {
    const int slot = NetMsgBuf[0];
    if (length != kNetLenPlayerLeft || !ValidSlot(slot) || slot == NetCli_LocalSlot() || !InUse(slot)) {
        return;
    }
    // Death comes without a line, then the slot is emptied, as in SomebodyDisconnected but with no
    // score shown and no bag removed.
    if (Rec(slot).state == NETPLR_ALIVE) {
        RemotePlayerSilentDeath(slot);
    }
    ResetPlayerNONE(slot);
}

void NetCli_Bag_SomebodyDead(const uint8_t* body, int length) {
    NetDeathBody d;
    // A weapon number from kNetNoBag up means the victim left nothing.
    if (!ReadDeath(body, length, &d) || d.weapon >= kNetNoBag) {
        return;
    }
    const NetBagInfo bag{d.weapon, d.amount, d.pos.x, d.pos.y};
    NetCli_SetBag(d.victim, &bag, d.pos.z);
}

void NetCli_SendLocPlayerInfo() {
    const int me = NetCli_LocalSlot();
    if (!ValidSlot(me)) {
        return;
    }
    // Byte 0 is the slot, 1 the state, 2 the colour, 7 to 22 the name, and the place starts at 23;
    // bytes 3 to 6 stay zero.
    uint8_t body[kNetLenPlayerInfo] = {};
    body[0] = uint8_t(me);
    body[1] = uint8_t(Rec(me).state);
    // the name as the server keeps it and the others see it ("No Name" for none), in our own
    // tables too
    static_assert(sizeof UserCfg.PlayerName == kNetNameSize, "the setting is read as a name field");
    char name[kNetNameSize] = {};
    CleanNetName(reinterpret_cast<const uint8_t*>(UserCfg.PlayerName), name);
    StrCopyN(Cli(me).name, name, sizeof Cli(me).name);
    std::memcpy(body + 7, name, kNetNameSize);
    // The setting can hold any number, so it is held to the range that NetCli_ColourCode accepts.
    Cli(me).colour = std::clamp(UserCfg.PlayerColor, 0, kNetColours - 1);
    body[2] = uint8_t(Cli(me).colour);
    const NetPlayerWorld& r = Rec(me);
    PackPos(body + 23, NetPos{r.x, r.y, r.z, r.heading, ComputeSpeedOfLocPlayer(), LocalPhoneInUse()});
    Put(NetMsg_PlayerInfo, body, 0);
}

int ComputeSpeedOfLocPlayer() {
    const int me = NetCli_LocalSlot();
    if (!ValidSlot(me) || Rec(me).state != NETPLR_ALIVE) {
        return 0;
    }
    // A jump is reported as 7 whatever the speed; diving is left to the speed below.
    if (HeroData.jumping != 0 && HeroData.state != HERO_DIVING) {
        return 7;
    }
    const int64_t s = HeroData.speed;
    if (s <= 1000) {
        return 0;
    }
    return int(std::clamp<int64_t>(s * 6 * 65536 / 52000, 1, 6));
}

int LocalPhoneInUse() {
    const int status = Np_Status();
    // Np_DoInput is asked only in status 2 or 3, and only its answer 1 counts as talking.
    return (status == 2 || status == 3) && Np_DoInput() == 1 ? 1 : 0;
}

uint8_t NetCli_ColourCode(int colourIndex) {
    // the mission palette keeps the sixteen player colours at 208..223 in network games
    if (colourIndex < 0 || colourIndex >= kNetColours) {
        return 255;
    }
    return uint8_t(208 + colourIndex);
}

void NetCli_ShowMsg(const char* format, const char* name1, const char* name2, int player1, int player2,
                    int unique) {
    if (name2 == nullptr) {
        // A missing name becomes an empty string, because the same four values go to every format;
        // a format with one name leaves the last two unread.
        name2 = "";
        player2 = -1;
    }
    // The code stands in the text as a character after \x01. It is 208 or more, and never 0, which
    // would end the string early.
    auto code = [](int player) -> int {
        if (UserCfg.ColorNames == 0 || !ValidSlot(player)) {
            return 255;
        }
        return NetCli_ColourCode(Cli(player).colour);
    };
    if (unique) {
        ShowMsgUniq(format, code(player1), name1, code(player2), name2);
    } else {
        ShowMsg(format, code(player1), name1, code(player2), name2);
    }
    char line[400];
    std::snprintf(line, sizeof line, format, code(player1), name1, code(player2), name2);
    Win32_Trace("net msg: %s", line);
}

int NetCli_GetListOfOtherPlayers(const char* names[16], int colours[16], int numbers[16]) {
    int n = 0;
    for (int i = 0; i < NET_PLAYERS; i++) {
        if (i == NetCli_LocalSlot() || !InUse(i)) {
            continue;
        }
        // The lists are filled without gaps, and numbers leads back to the slot: with 0, 2 and 5
        // in use and 2 our own, the two entries give 0 and 5. The names point into NetCliPlayers
        // and are not copies.
        names[n] = Cli(i).name;
        colours[n] = NetCli_ColourCode(Cli(i).colour);
        numbers[n] = i;
        n++;
    }
    return n;
}

int NetCli_PhoneSameChannelInUse(int line) {
    for (int i = 0; i < NET_PLAYERS; i++) {
        // The flag comes with positions and the line with pings, so the two can be of different
        // age.
        if (i != NetCli_LocalSlot() && InUse(i) && Cli(i).voiceFlag != 0 && Cli(i).voiceLine == line) {
            return 1;
        }
    }
    return 0;
}

void NetCli_RememberVisiblePlayers() {
    // Cleared first, so that without a valid slot no old markers remain.
    ClearNetPlayerMarkers();
    const int me = NetCli_LocalSlot();
    if (!ValidSlot(me)) {
        return;
    }
    for (int i = 0; i < NET_PLAYERS; i++) {
        Object& o = ObjectsArray[size_t(i)];
        // Water parts the view: a player is marked only when on the same side of the surface as
        // the local one.
        if (i == me || !InUse(i) || o.phase == NO_PHASE ||
            o.underWater != ObjectsArray[size_t(me)].underWater) {
            continue;
        }
        Identify_NetPlayer(&o, i);
    }
}
