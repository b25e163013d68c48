// The session set-up procedures that the network menus drive a frame at a time: the driver choice,
// the server search, the connection and the server start with its own player.
#include "netgame/netsetup.h"

#include "common/bytes.h"
#include "common/cp866.h"
#include "common/text.h"
#include "net/net.h"
#include "netgame/netcli.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "netgame/netmsg.h"
#include "netgame/netparams.h"
#include "netgame/netsrv.h"
#include "platform/win32/trace.h"
#include "shell/core/config.h"
#include "shell/core/msglog.h"
#include "shell/core/statevars.h"
#include "world/core/networld.h"
#include "world/hero/netplayers.h"
#include "world/statics/netbonus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

// Three procedures (server search, client connection, server start with its own player) share
// NetConnectStep, so they cannot overlap. An Init call sets the step back to 0, and a Step call
// then does the work of one state, pumping Net_Exec and reading waiting messages into the shared
// NetMsgBuf. The client and the server's own player both end in ConnectToServer_WaitStart, where
// an accepted world state raises the step from 4 to 5. A failure sets -1, which later Step calls
// keep until the next Init.
int NetConnectStep = 0;
int NetIsServer = 0;
char NetJoinPassword[kNetPasswordMax + 1] = {};

namespace {

// Layout as read here: version at 0, 18-byte address at 2, host name at 20, level name at 36, then
// the two player counts at 52 and 53. A shorter answer is refused before these offsets are used.
constexpr int kServerInfoSize = 58;
constexpr int kAddressSize = 18;
constexpr uint16_t kVersion = 100;

struct FoundServer {
    std::array<uint8_t, kServerInfoSize> info;
    char host[kNetNameSize];
    char level[kNetNameSize];
    int problem;
};

// The first g_nFound records are filled, in order of arrival; a full list may have a problem
// record overwritten in place.
std::array<FoundServer, kMaxFoundServers> g_found{};
int g_nFound = 0;
bool g_searchIPX = false;

int g_drivers = 0; // driver bits of the session
// This and g_levelKnown outlive a single frame because the two messages they stand for may arrive
// in different frames and in either order.
bool g_synced = false;
bool g_levelKnown = false;

// The console's lines and the steps reached, for the end-to-end runs.
void Console(const char* line) {
    Cons_AddMsg(line);
    Win32_Trace("net console: %s", line);
}

// Takes the step as it was before this frame's work, so frames that merely wait leave no trace
// line.
int Traced(const char* what, int before) {
    if (NetConnectStep != before) {
        if (NetConnectStep == 5) {
            Win32_TraceHeap(); // the game joined: the same place at each change of map
        }
        Win32_Trace("net %s step: %d", what, NetConnectStep);
    }
    return NetConnectStep;
}

void PutText(char* field, size_t size, const void* text) {
    // Clears the whole field first, so that a shorter text leaves no tail of an earlier one.
    std::memset(field, 0, size);
    StrCopyN(field, static_cast<const char*>(text), size);
}

// A level name of a received body, trimmed.
void ReadLevel(const uint8_t* field, char out[kNetNameSize]) {
    // Also used for host names, which have the same field size.
    ReadNetText(field, kNetNameSize, out, kNetNameSize - 1);
    AllTrimNameSafe(out, kNetNameSize - 1);
}

bool KnownMission(const char* level) {
    // The title and file buffers are needed by the call but dropped; what counts is whether the
    // level was found.
    char title[256], file[256];
    return FindNetMissionByID(level, title, file) != 0;
}

void Leave() {
    // The leave message is put after the clear, so the clear cannot discard it. The step is not
    // changed here: the caller goes on polling and fails once NetMsg_ClientLeft comes in or the
    // network state drops to none.
    NetC_GClear();
    NetC_Put(NetMsg_ClientLeft, 0, nullptr, 0);
}

void Overflow() {
    Console(CP866("** ПЕРЕПОЛНЕНИЕ КАНАЛА **"));
    Leave();
}

void Disconnected() {
    Console(CP866("** ОТСОЕДИНЕНИЕ **"));
}

// The host and level names of an answer, trimmed; false when either is empty.
bool AnswerNames(const uint8_t* info, char host[kNetNameSize], char level[kNetNameSize]) {
    ReadLevel(info + 20, host);
    ReadLevel(info + 36, level);
    return host[0] != 0 && level[0] != 0;
}

// Gives null for an index outside the filled part of the list; the getters turn that into 0, an
// empty text or an untouched buffer.
const FoundServer* Found(int i) {
    return i >= 0 && i < g_nFound ? &g_found[size_t(i)] : nullptr;
}

void Init_ConnectToServer() {
    // Both flags must fall with the step, or a second connection would pass state 1 on what the
    // previous one had learned.
    NetConnectStep = 0;
    g_synced = false;
    g_levelKnown = false;
    NetCli_ClearPlayers();
}

int ConnectToServer_BeClient() {
    Console(CP866("СОЕДИНЕНИЕ..."));
    // The password is handed over before the client command starts the connection.
    NetCli_SetJoinPassword(NetJoinPassword);
    return Net_ExecCmd(NetCmd_Client, g_drivers) ? 1 : -1;
}

// Empties the message queue once a frame and stays in state 1 until both flags are set. If the
// time sync comes in frame 3 and the map in frame 5, frame 5 returns 2.
int ConnectToServer_GetLevelInfo() {
    if (Net_State() == NetRole_None) {
        return -1;
    }
    Net_Exec();
    NetMsgHeader h;
    while (NetC_Get(&h, NetMsgBuf, kNetMaxPayload)) {
        switch (h.type) {
        case NetMsg_ClientLeft:
            Disconnected();
            return -1;
        case NetMsg_LinkLost:
            // Asks to leave but does not fail yet; the remaining messages are still read.
            Overflow();
            break;
        case NetMsg_TimeSynced:
            g_synced = true;
            break;
        case NetMsg_ChangeMap: {
            // A body of another length is ignored, since the fixed offsets below would not fit it.
            if (h.length != kNetLenChangeMap) {
                break;
            }
            char level[kNetNameSize];
            ReadLevel(NetMsgBuf, level);
            // A map missing from this machine ends the connection before the session's level name
            // is touched.
            if (!KnownMission(level)) {
                return -1;
            }
            // TakeWorldState later compares the world's level with this name.
            Net_SetLevelName(level);
            NetCliVoiceAllowed = NetMsgBuf[16] != 0;
            g_levelKnown = true;
            break;
        }
        case NetMsg_Text: {
            char line[256];
            ReadNetText(NetMsgBuf, h.length, line, sizeof line - 1);
            Console(line);
            break;
        }
        default:
            break;
        }
    }
    return g_synced && g_levelKnown ? 2 : 1;
}

// The world of the game the client enters; false when it is another level's (the client leaves).
bool TakeWorldState(int length) {
    NetWorldStateBody w;
    // An unreadable body changes nothing, and the caller keeps waiting for another.
    if (!ReadWorldState(NetMsgBuf, length, &w)) {
        return false;
    }
    // The stored name was trimmed when it was received, so this one must be trimmed too for the
    // comparison to match.
    AllTrimNameSafe(w.level, kNetNameSize - 1);
    if (std::strcmp(w.level, Net_LevelName()) != 0) {
        Leave();
        return false;
    }
    SkillLevel = w.skill;
    NetCliWorld.energyValue = w.energy;
    NetCli_InitBonuses(w.bonusMask);
    NetCli_InitTrees(w.treeMask);
    NetBagInfo bags[kNetBagSlots];
    for (int i = 0; i < kNetBagSlots; i++) {
        const NetBagRec& b = w.bags[size_t(i)];
        // Bag positions arrive as whole units and become 16.16 fixed point: 5 turns into 327680.
        bags[i] = NetBagInfo{b.kind, b.amount, b.x << 16, b.y << 16};
    }
    NetCli_InitCreateBags(bags);
    const int me = NetCli_LocalSlot();
    // The slot is checked before it indexes the player table; the local player enters with zero
    // scores.
    if (me >= 0 && me < NET_PLAYERS) {
        NetPlayers[size_t(me)].kills = NetPlayers[size_t(me)].deaths = NetPlayers[size_t(me)].thirdScore = 0;
    }
    // Comes last, when the bonuses, trees and bags are already set up.
    NetC_SetClientState(NetClient_InPlay);
    return true;
}

// Zero means failure to the callers, which then set the step to -1.
int ServerStep() {
    return NetSrv_ServerStep(NetRole_ServerPlaying, 0, 0, 0, 0, 0, 0, NetCli_Ticks(), nullptr);
}

void Init_BeNondedServer(const char* level, int changeMap, int skill, int energy, int bonusTime, int voice) {
    bool failed = false;
    if (!changeMap) {
        Net_SetHostName(UserCfg.HostName);
        Net_SetLevelName(level);
    } else {
        // A running server changes its map instead of being given new names. The result is kept
        // until the end because the reset of NetConnectStep below would wipe out a -1 set here.
        failed = NetSrv_ChangeMap(level, voice) == 0;
    }
    NetConnectStep = 0;
    g_levelKnown = false;
    NetCli_ClearPlayers();
    NetSrv_ServerInitPlayData(NetCli_Ticks(), skill, energy, bonusTime, voice);
    if (failed) {
        NetConnectStep = -1;
    }
}

// Steps the server before polling its own client side. Unlike the remote client it does not wait
// for a time sync, and the arrival of the map message is enough: its body is not read.
int BeNondedServer_GetLevelInfo() {
    if (Net_State() == NetRole_None || !ServerStep()) {
        return -1;
    }
    Net_Exec();
    NetMsgHeader h;
    while (NetC_Get(&h, NetMsgBuf, kNetMaxPayload)) {
        if (h.type == NetMsg_ClientLeft) {
            return -1;
        }
        if (h.type == NetMsg_LinkLost) {
            Leave();
        } else if (h.type == NetMsg_ChangeMap) {
            g_levelKnown = true;
        }
    }
    return g_levelKnown ? 2 : 1;
}

} // namespace

// ---- Driver choice

int Net_EnableIPX(int useText, const void* address, int socket) {
    NetInit* init = Net_GetInit();
    if (useText && address) {
        PutText(init->ipxServerText.data(), init->ipxServerText.size(), address);
        init->addressGiven = 0;
    } else if (address) {
        std::memcpy(init->serverAddress.b.data(), address, kAddressSize);
        init->addressGiven = 1;
    }
    init->ipxServerSocket = uint16_t(socket);
    return NetDrv_IPX;
}

int Net_EnableUDP(int useText, const void* address, int port) {
    NetInit* init = Net_GetInit();
    if (useText && address) {
        PutText(init->udpServerHost.data(), init->udpServerHost.size(), address);
        init->addressGiven = 0;
    } else if (address) {
        std::memcpy(init->serverAddress.b.data(), address, kAddressSize);
        init->addressGiven = 1;
    }
    init->udpServerPort = uint16_t(port);
    return NetDrv_UDP;
}

int Net_EnableCOM(int direct) {
    // Out-of-range settings are pulled in: 0 uses port 1 and 9 uses port 4. The same number
    // selects the set-up record and, at the end, the driver bit, so port 3 fills com[2] and
    // returns 4.
    const int n = std::clamp(int(GlobalCfg.ComPortNum), 1, 4);
    NetInit* init = Net_GetInit();
    NetComPort& port = init->com[size_t(n - 1)];
    port.portAddress = uint16_t(GlobalCfg.ComPortAddr);
    port.irq = uint16_t(GlobalCfg.ComPortIRQ);
    port.speedCode = uint16_t(GetCodeNet_ComPortSpeed(GlobalCfg.ComPortSpeed));
    port.secondCode = 3;
    // A 16550A port with CTS on a modem link (direct is 0) gives 0x01 + 0x02 + 0x10 = 0x13.
    port.flags = uint8_t((GlobalCfg.ComPortUse16550A ? 0x01 : 0) | (GlobalCfg.ComPortUseCTS ? 0x02 : 0) |
                         (GlobalCfg.ComPortUseDSR ? 0x04 : 0) | (GlobalCfg.ComPortUseCD ? 0x08 : 0) |
                         (direct ? 0 : 0x10) | (GlobalCfg.ModemTouchTone ? 0x20 : 0));
    PutText(port.initString.data(), port.initString.size(), GlobalCfg.ModemInitStr);
    PutText(port.secondString.data(), port.secondString.size(), GlobalCfg.ModemClearStr);
    PutText(port.hangupString.data(), port.hangupString.size(), GlobalCfg.ModemHangupStr);
    PutText(init->phone.data(), init->phone.size(), GlobalCfg.PhoneNumber);
    return 1 << (n - 1);
}

// ---- IPX address text

void Net_IpxAdrToString(const uint8_t* a, char* text) {
    // Prints the network from bytes 6 to 9 and the node from its second copy at 10 to 15. That is
    // 8 + 1 + 12 = 21 characters, and the terminator makes kIpxAddressText.
    std::snprintf(text, kIpxAddressText, "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x", a[6], a[7], a[8], a[9],
                  a[10], a[11], a[12], a[13], a[14], a[15]);
}

// Checks the characters before writing, so a refused text leaves the address untouched. Short
// parts are filled with zeros on the left: "1:2A" gives network 00000001 and node 00000000002a.
// Without a colon the whole text is the node and the network stays zero.
int Net_IpxAdrFromString(const char* text, int socket, uint8_t* a) {
    if (text == nullptr || text[0] == 0) {
        return 0;
    }
    for (const char* p = text; *p; p++) {
        if (*p != ':' && CharHex(*p) < 0) {
            return 0;
        }
    }
    std::memset(a, 0, kAddressSize);
    PutU16(a + 16, uint16_t(socket));
    // hexadecimal digits from the right end of [from, to) into bytes [first, first + n), low end first
    auto fill = [&](const char* from, const char* to, int first, int n) {
        int nibble = 0;
        // Stops after 2 * n digits, so surplus digits on the left are dropped.
        for (const char* p = to; p > from && nibble < 2 * n; nibble++) {
            --p;
            const int byte = first + n - 1 - nibble / 2;
            // The two digits of a byte are joined by OR, which relies on the address having been
            // zeroed above.
            a[byte] = uint8_t(a[byte] | (CharHex(*p) << (4 * (nibble % 2))));
        }
    };
    const char* first = std::strchr(text, ':');
    const char* last = std::strrchr(text, ':');
    const char* node = text;
    if (first != nullptr) {
        fill(text, first, 6, 4);
        // With several colons the network ends at the first and the node begins after the last;
        // what lies between is ignored.
        node = last + 1;
    }
    fill(node, node + std::strlen(node), 0, 6);
    // The node appears twice in the address, and Net_IpxAdrToString reads this copy.
    std::memcpy(a + 10, a, 6);
    return 1;
}

// ---- Search

void Init_SearchForServersIPX(int socket) {
    g_searchIPX = true;
    Net_GetInit()->ipxServerSocket = uint16_t(socket);
    NetConnectStep = 0;
    g_nFound = 0;
    g_found = {};
}

void Init_SearchForServersUDP(int port) {
    g_searchIPX = false;
    Net_GetInit()->udpServerPort = uint16_t(port);
    NetConnectStep = 0;
    g_nFound = 0;
    g_found = {};
}

// The search has no finished state: it stays at 1 while answers come in, and the caller may read
// the list meanwhile and end the search when it likes.
int Step_SearchForServers() {
    if (NetConnectStep == 0) {
        NetConnectStep = Net_ExecCmd(NetCmd_Search, g_searchIPX ? NetDrv_IPX : NetDrv_UDP) ? 1 : -1;
        return NetConnectStep;
    }
    if (NetConnectStep != 1) {
        return NetConnectStep = -1;
    }
    Net_Exec();
    // Checked after Net_Exec, so a network lost during this very call is noticed at once.
    if (Net_State() == NetRole_None) {
        return NetConnectStep = -1;
    }
    NetMsgHeader h;
    while (NetC_Get(&h, NetMsgBuf, kNetMaxPayload)) {
        if (h.type == NetMsg_ServerInfo) {
            TryToAddAFoundServer(NetMsgBuf, h.length);
        }
    }
    return NetConnectStep;
}

void End_SearchForServers() {
    Net_Free();
}

int GetNFoundServers() {
    return g_nFound;
}

int GetFoundServer_Problem(int i) {
    const FoundServer* s = Found(i);
    // An index past the list also gives 0, the value of a usable server, so compare it with
    // GetNFoundServers first.
    return s ? s->problem : 0;
}

void GetFoundServer_SrvAddr(int i, uint8_t* address) {
    const FoundServer* s = Found(i);
    if (s) {
        // The caller's buffer must hold 18 bytes; it can be passed on as the binary address of a
        // connection.
        std::memcpy(address, s->info.data() + 2, kAddressSize);
    }
}

const char* GetFoundServer_SrvName(int i) {
    const FoundServer* s = Found(i);
    return s ? s->host : "";
}

const char* GetFoundServer_LvlName(int i) {
    const FoundServer* s = Found(i);
    return s ? s->level : "";
}

const char* GetFoundServer_PlrNums(int i) {
    static char text[16];
    const FoundServer* s = Found(i);
    std::snprintf(text, sizeof text, "%i/%i", s ? s->info[52] : 0, s ? s->info[53] : 0);
    return text;
}

int FoundServersOverIPX() {
    return g_searchIPX ? 1 : 0;
}

void TryToAddAFoundServer(const uint8_t* body, int length) {
    if (length < kServerInfoSize) {
        return;
    }
    for (int i = 0; i < g_nFound; i++) {
        // Servers are told apart by address alone. A repeated answer is dropped, so the names and
        // player counts of the first one stay.
        if (std::memcmp(g_found[size_t(i)].info.data() + 2, body + 2, kAddressSize) == 0) {
            return;
        }
    }
    // Built apart from the list, so an answer with an empty name leaves no half-filled record.
    FoundServer s{};
    std::memcpy(s.info.data(), body, kServerInfoSize);
    if (!AnswerNames(body, s.host, s.level)) {
        return;
    }
    // The version is tested first: an answer with both faults is marked 1, not 2.
    s.problem = GetU16(body) != kVersion ? 1 : !KnownMission(s.level) ? 2 : 0;
    if (g_nFound < kMaxFoundServers) {
        g_found[size_t(g_nFound++)] = s;
        return;
    }
    // With the list full, a usable answer replaces the first record that has a problem. A ninth
    // answer with a problem of its own is dropped, and so is a usable one when the eight kept are
    // usable too.
    if (s.problem != 0) {
        return;
    }
    for (FoundServer& f : g_found) {
        if (f.problem != 0) {
            f = s;
            return;
        }
    }
}

// ---- Connecting

void Init_ConnectToServerIPX(int useText, const void* address, int socket) {
    Cons_Reset();
    g_drivers = Net_EnableIPX(useText, address, socket);
    Init_ConnectToServer();
}

void Init_ConnectToServerUDP(int useText, const void* address, int port) {
    Cons_Reset();
    g_drivers = Net_EnableUDP(useText, address, port);
    Init_ConnectToServer();
}

void Init_ConnectToServerCOM(int direct) {
    Cons_Reset();
    g_drivers = Net_EnableCOM(direct);
    Init_ConnectToServer();
}

int Step_ConnectToServer() {
    const int before = NetConnectStep;
    switch (NetConnectStep) {
    case 0:
        NetConnectStep = ConnectToServer_BeClient();
        break;
    case 1:
        NetConnectStep = ConnectToServer_GetLevelInfo();
        break;
    // Does no network work; the caller gets one frame between learning the level and sending its
    // player's data.
    case 2:
        NetConnectStep = 3;
        break;
    case 3:
        NetCli_SendLocPlayerInfo();
        Net_Exec();
        NetConnectStep = 4;
        break;
    case 4:
        // ConnectToServer_WaitStart sets the step itself, so its result serves just this test,
        // which also passes while the step is still 4.
        if (ConnectToServer_WaitStart() >= 0) {
            NetIsServer = 0;
        }
        break;
    case 5:
        break;
    default:
        NetConnectStep = -1;
        break;
    }
    return Traced("connect", before);
}

void End_ConnectToServerIfFail() {
    Net_Free();
}

// Must be called with the step at 4, since success raises the step by one and the callers take 5
// as ready. News of other players is applied while waiting, before the world arrives.
int ConnectToServer_WaitStart() {
    if (Net_State() == NetRole_None) {
        return NetConnectStep = -1;
    }
    Net_Exec();
    NetMsgHeader h;
    while (NetC_Get(&h, NetMsgBuf, kNetMaxPayload)) {
        switch (h.type) {
        case NetMsg_ClientLeft:
            Disconnected();
            return NetConnectStep = -1;
        case NetMsg_LinkLost:
            Overflow();
            break;
        case NetMsg_PlayerInfo:
            NetCli_SomebodyInfo(1, h.time, h.length);
            break;
        case NetMsg_PlayerBorn:
            NetCli_JoinSomebodyBirth(h.length);
            break;
        case NetMsg_PlayerDead:
            NetCli_JoinSomebodyDeath(h.length);
            break;
        case NetMsg_PlayerLeft:
            NetCli_JoinSomebodyDisconnected(h.length);
            break;
        case NetMsg_WorldState:
            if (TakeWorldState(h.length)) {
                // Returns at once, leaving later messages in the queue for the game to read.
                return ++NetConnectStep;
            }
            break;
        default:
            break;
        }
    }
    return NetConnectStep;
}

// ---- Serving

void Init_BeNondedServerIPX(int socket, const char* level, int skill, int energy, int bonusTime, int voice) {
    Cons_Reset();
    g_drivers = Net_EnableIPX(0, nullptr, socket);
    Init_BeNondedServer(level, 0, skill, energy, bonusTime, voice);
}

void Init_BeNondedServerUDP(int port, const char* level, int skill, int energy, int bonusTime, int voice) {
    Cons_Reset();
    g_drivers = Net_EnableUDP(0, nullptr, port);
    Init_BeNondedServer(level, 0, skill, energy, bonusTime, voice);
}

void Init_BeNondedServerCOM(int direct, const char* level, int skill, int energy, int bonusTime, int voice) {
    Cons_Reset();
    g_drivers = Net_EnableCOM(direct);
    Init_BeNondedServer(level, 0, skill, energy, bonusTime, voice);
}

void Init_BeNondedServerChangeMap(const char* level, int skill, int energy, int bonusTime, int voice) {
    Cons_Reset();
    // Chooses no driver, because the session keeps running; Step_BeNondedServer must then be
    // called with changeMap set.
    Init_BeNondedServer(level, 1, skill, energy, bonusTime, voice);
}

int Step_BeNondedServer(int changeMap) {
    const int before = NetConnectStep;
    switch (NetConnectStep) {
    case 0:
        // The server already runs, so the password and the server command are skipped.
        if (changeMap) {
            NetConnectStep = 1;
            break;
        }
        NetSrv_SetPassword(NetJoinPassword);
        NetConnectStep = Net_ExecCmd(NetCmd_Server, g_drivers) ? 1 : -1;
        break;
    case 1:
        NetConnectStep = BeNondedServer_GetLevelInfo();
        break;
    case 2:
        NetConnectStep = 3;
        break;
    case 3:
        if (!ServerStep()) {
            return NetConnectStep = -1;
        }
        NetCli_SendLocPlayerInfo();
        Net_Exec();
        NetConnectStep = 4;
        break;
    case 4:
        // The server must go on being stepped while its own player waits like a remote client.
        if (!ServerStep()) {
            return NetConnectStep = -1;
        }
        // Unlike the client's side, the flag changes only when the game can start.
        if (ConnectToServer_WaitStart() == 5) {
            NetIsServer = 1;
        }
        break;
    case 5:
        break;
    default:
        NetConnectStep = -1;
        break;
    }
    return Traced("server", before);
}

void End_BeNondedServerIfFail() {
    Net_Free();
}
