// The message interface: puts and gets of both sides, commands, names and status texts.
#include "net/net.h"

#include "common/bytes.h"
#include "common/cp866.h"
#include "common/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Every context that exists, chained through liveNext, so that the exit handler can stop their
// driver threads and close their sockets while the socket layer still stands. None of this has
// a destructor: the default context is never destroyed, since a static one would be torn down
// after the socket layer's own statics, under threads still using them.
std::mutex g_liveLock;
NetContext* g_live = nullptr;
// Null stands for the default context, which Net_Context then creates on first use.
NetContext* g_current = nullptr;

NetContext* Live(NetContext* ctx) {
    std::lock_guard guard(g_liveLock);
    ctx->liveNext = g_live;
    g_live = ctx;
    return ctx;
}

// Walks the links rather than the contexts, so removing the head needs no case of its own. A
// context that is not in the chain changes nothing.
void Unlive(NetContext* ctx) {
    std::lock_guard guard(g_liveLock);
    for (NetContext** link = &g_live; *link; link = &(*link)->liveNext) {
        if (*link == ctx) {
            *link = ctx->liveNext;
            ctx->liveNext = nullptr;
            return;
        }
    }
}

NetContext* DefaultContext() {
    // The function-local static creates and chains the default context once, at the first call,
    // whatever the order of static initialisation.
    static NetContext* const ctx = Live(new NetContext());
    return ctx;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// Every call starts with a clean last result; before Net_Begin nothing works.
bool Enter(NetContext& n) {
    n.lastResult = 0;
    if (!n.begun) {
        n.lastResult = -3;
        return false;
    }
    // A role value outside the enumeration gets a code of its own, apart from the -3 of a call
    // made before Net_Begin.
    if (n.role >= NetRole_Count) {
        n.lastResult = -100;
        return false;
    }
    return true;
}

// The roles each part of the interface works in.
constexpr std::initializer_list<NetRole> kServerSide = {NetRole_Local, NetRole_ServerOnly,
                                                        NetRole_ServerPlaying};
constexpr std::initializer_list<NetRole> kClientSide = {NetRole_Local, NetRole_Connecting, NetRole_Client,
                                                        NetRole_ServerPlaying};
// Adds the search role, which has messages to read in clientQ but may not put any.
constexpr std::initializer_list<NetRole> kClientIn = {NetRole_Local, NetRole_Connecting, NetRole_Client,
                                                      NetRole_ServerPlaying, NetRole_Search};
// Leaves out the connecting role: clearing the stream needs an accepted connection or a local
// server.
constexpr std::initializer_list<NetRole> kClientStream = {NetRole_Local, NetRole_Client,
                                                          NetRole_ServerPlaying};

// Sets the result itself on a mismatch, so callers only have to return 0.
bool RoleIn(std::initializer_list<NetRole> roles) {
    for (NetRole r : roles) {
        if (NC().role == r) {
            return true;
        }
    }
    NetSetResult(-3);
    return false;
}

// Any non-zero result counts as failure here, positive ones included, such as the 3 of ServerPut.
int Ok() {
    return NC().lastResult == 0 ? 1 : 0;
}

// The game may set any byte but the transport's free, bare joining and connecting states.
bool StateAllowed(int state) {
    // The range test matters because callers store the state in a byte: 256 would be cut to 0, the
    // state of a free slot.
    return state != NetClient_Free && state != NetClient_Joining && state != NetClient_Connecting &&
           state >= 0 && state <= UINT8_MAX;
}

// The queue that the server side reads: client 0's put queue in the local role.
NetQ& ServerReadQueue() {
    return NC().role == NetRole_Local ? NC().clients[0].putQ : NC().serverQ;
}

// Delivers to the player in the same process through clientQ, without blocks or a driver. No link
// exists to confirm a guaranteed message, so the notice is made here: Delivered or LinkLost goes
// to the queue the server side reads, with the message type as its one-byte body.
void ServerPutLocalMsg(int type, int32_t time, const void* body, int length) {
    NetContext& n = NC();
    const int32_t f = n.tableB[type].flags;
    uint8_t t = uint8_t(type);
    if (!(f & NTF_Guaranteed)) {
        NetQueue_Put(&n.clientQ, 0, type, time, body, length);
        return;
    }
    if (!NetQueue_Put(&n.clientQ, 0, type, time, body, length)) {
        NetQueue_Put(&ServerReadQueue(), 0, NetMsg_LinkLost, time, &t, 1);
        NetSetResult(-2);
    } else if (!(f & NTF_NoConfirm)) {
        NetQueue_Put(&ServerReadQueue(), 0, NetMsg_Delivered, time, &t, 1);
    }
    if (type == NetMsg_ClientLeft) {
        // Set whether or not the put succeeded; AfterGet replaces it with 1 once the departure or
        // its confirmation is read.
        n.clients[0].endState = 12;
    }
}

// Narrows the mask in two passes so that the caller can tell the failures apart: -7 when no
// addressed slot is occupied, 3 when occupied slots remain but none may take this type. With
// clients 0 and 2 present, 0xFFFF becomes 0x0005; for a type flagged NTF_NotLocal on a playing
// server it then becomes 0x0004.
int ServerPut(uint32_t mask, int type, int32_t time, const void* body, int length) {
    NetContext& n = NC();
    for (int i = 0; i < kNetMaxClients; i++) {
        if (i >= n.maxClients || n.clients[size_t(i)].state == NetClient_Free) {
            mask &= ~(1u << i);
        }
    }
    if (mask == 0) {
        NetSetResult(-7);
        return 0;
    }
    const int32_t f = n.tableB[type].flags;
    for (int i = 0; i < kNetMaxClients; i++) {
        // Slot 0 is the local player except on a server without one, where it is a remote client
        // like the others.
        const bool local = i == 0 && n.role != NetRole_ServerOnly;
        if ((mask & (1u << i)) &&
            ((local && (f & NTF_NotLocal)) || !NetClient_StatePasses(n.clients[size_t(i)].state, f))) {
            mask &= ~(1u << i);
        }
    }
    if (mask == 0) {
        NetSetResult(3);
        return 0;
    }
    // One client's failure does not stop the loop, so the others still get the message.
    for (int i = 0; i < kNetMaxClients; i++) {
        if (!(mask & (1u << i))) {
            continue;
        }
        if (i == 0 && n.role != NetRole_ServerOnly) {
            ServerPutLocalMsg(type, time, body, length);
            continue;
        }
        NetClient& c = n.clients[size_t(i)];
        if (!(f & NTF_Guaranteed)) {
            NetQueue_Put(&c.putQ, i, type, time, body, length);
            continue;
        }
        // Guaranteed messages go straight into the client's guaranteed block. If they do not fit,
        // the server side finds a LinkLost from that client in its own queue.
        if (!NetQueue_PutGB(i, n.tableB, type, time, body, length)) {
            uint8_t t = uint8_t(type);
            NetQueue_Put(&n.serverQ, i, NetMsg_LinkLost, time, &t, 1);
        }
        if (type == NetMsg_ClientLeft) {
            c.endState = 12;
        }
    }
    return Ok();
}

// What every get does after taking a message: the end of a peer is seen exactly once.
void AfterGet(NetMsgHeader* h, const uint8_t* body, int size, uint8_t& endState) {
    if (h->type == NetMsg_ClientLeft) {
        endState = 1;
        return;
    }
    // Confirmation that our own ClientLeft arrived also ends the link, so the Delivered notice is
    // turned into an empty ClientLeft. The size and length are tested before body[0] is read, and
    // once endState is 1 the notice passes through unchanged.
    if (h->type == NetMsg_Delivered && size >= 1 && h->length >= 1 && body[0] == NetMsg_ClientLeft &&
        endState != 1) {
        endState = 1;
        h->type = NetMsg_ClientLeft;
        h->length = 0;
    }
}

int GetFrom(NetQ& q, NetMsgHeader* h, void* buffer, int size) {
    const int r = NetQueue_Get(&q, h, buffer, size);
    // A message taken while an error was recorded is still reported as nothing received.
    if (r == 0 || NC().lastResult != 0) {
        return 0;
    }
    return 1;
}

// The client's put when the server is in the same process: the message goes directly into the
// queue the server side reads. The body must be writable, since the relay guard may rewrite it;
// NetC_Put passes its own copy.
void ClientPutQueueMsg(int type, int32_t time, uint8_t* body, int length) {
    NetContext& n = NC();
    const int32_t f = n.tableA[type].flags;
    // A server information request is answered at once into the client's own queue. The caller's
    // body is not used; the current time serves as the echo.
    if (type == NetMsg_ServerInfo) {
        uint8_t info[58];
        NetExt_ServerInfo(info, uint32_t(NetNow()));
        NetQueue_Put(&n.clientQ, 0, NetMsg_ServerInfo, time, info, 58);
        return;
    }
    // Dropped without a result code, so NetC_Put still reports success.
    if (f & NTF_Internal) {
        return;
    }
    NetQ& q = ServerReadQueue();
    uint8_t t = uint8_t(type);
    // This branch returns before the relay below, so guaranteed messages from the local player are
    // not relayed here.
    if (f & NTF_Guaranteed) {
        if (!NetQueue_Put(&q, 0, type, time, body, length)) {
            NetQueue_Put(&n.clientQ, 0, NetMsg_LinkLost, time, &t, 1);
            NetSetResult(-2);
        } else if (!(f & NTF_NoConfirm)) {
            NetQueue_Put(&n.clientQ, 0, NetMsg_Delivered, time, &t, 1);
        }
        if (type == NetMsg_ClientLeft) {
            n.clients[0].endState = 12;
        }
        return;
    }
    // The guard runs before both the put and the relay, so that the server and the other clients
    // see the same rewritten body, or none of them sees it.
    if (n.role == NetRole_ServerPlaying && (f & NTF_Relay) && n.relayGuard &&
        !n.relayGuard(0, type, body, NetDef_BodyLength(n.tableA[type], length))) {
        return;
    }
    NetQueue_Put(&q, 0, type, time, body, length);
    if (n.role == NetRole_ServerPlaying && (f & NTF_Relay)) {
        // The relay mask leaves out client 0, the sender. With nobody else to take the message
        // ServerPut sets -7 or 3, which would make a lone host's successful put look failed, so
        // these two are put back to 0. Other results stay.
        const int16_t keep = n.lastResult;
        ServerPut(0xFFFEu, type, time, body, length);
        n.lastResult = keep == 0 && (n.lastResult == 3 || n.lastResult == -7) ? 0 : n.lastResult;
    }
}

struct StatusText {
    int level;
    const char* text;
};
// A text's position is its message number, so the order must not change. The level is what PutMsg
// compares with the context's textLevel.
const std::array<StatusText, 11> kTexts = {{
    {1, CP866("Неизвестная версия игрового сервера")},
    {1, CP866("Слишком много игроков в игре")},
    {1, CP866("Окончилось время ожидания")},
    {1, CP866("Неверный пароль")},
    {2, CP866("COM%d: Модем не готов")},
    {2, CP866("COM%d: Нет несущей")},
    {2, CP866("COM%d: Ошибка инициализации модема")},
    {2, CP866("COM%d: Ошибка сброса модема")},
    {2, CP866("COM%d: Нет ответа от модема")},
    {3, "COM%d: -> %s"},
    {3, "COM%d: <- %s"},
}};

} // namespace

NetContext* Net_Context() {
    return g_current ? g_current : DefaultContext();
}

// Returns the context that was in effect, never null, so callers can hand it back to restore it.
// Null selects the default one.
NetContext* Net_SetContext(NetContext* ctx) {
    NetContext* old = Net_Context();
    g_current = ctx ? ctx : DefaultContext();
    return old;
}

NetContext* Net_NewContext() {
    return Live(new NetContext());
}

// The context leaves the chain first, so that Net_EndAll can no longer reach it. NetLow_Shutdown
// works on the current context, so this one is made current for the call. If it was current
// before, the default takes over rather than a pointer to freed memory.
void Net_DeleteContext(NetContext* ctx) {
    if (!ctx || ctx == DefaultContext()) {
        return;
    }
    Unlive(ctx);
    NetContext* old = Net_SetContext(ctx);
    NetLow_Shutdown();
    Net_SetContext(old == ctx ? nullptr : old);
    delete ctx;
}

void Net_EndAll() {
    std::lock_guard live(g_liveLock);
    NetContext* old = Net_Context();
    // Each context is made current in turn because NetLow_Shutdown takes no argument, and its lock
    // keeps calls from other threads out meanwhile.
    for (NetContext* ctx = g_live; ctx; ctx = ctx->liveNext) {
        std::lock_guard guard(ctx->lock);
        g_current = ctx;
        NetLow_Shutdown();
    }
    g_current = old;
    // Comes last, as the shutdowns above still have sockets to close.
    NetDrv_EndWinsock();
}

void Net_EndAtExit() {
    static std::once_flag once;
    // However many times Net_Begin runs, the handler is registered once per process.
    std::call_once(once, [] { std::atexit(Net_EndAll); });
}

int16_t Net_LastResult() {
    return NC().lastResult;
}

// ---- server side ----

int NetS_Put(int target, int type, int timeOffset, const void* body, int length) {
    NetContext& n = NC();
    Guard g(n.lock);
    // The order counts: the type is checked before ServerPut uses it as an index into tableB.
    if (!Enter(n) || !RoleIn(kServerSide) || !CheckPutMsg(n.tableB, type, length)) {
        return 0;
    }
    uint32_t mask;
    // A slot number selects one bit (3 gives 0x0008), 255 addresses everyone and 254 everyone but
    // client 0.
    if (target >= 0 && target < kNetMaxClients) {
        mask = 1u << target;
    } else if (target == 255) {
        mask = 0xFFFF;
    } else if (target == 254) {
        mask = 0xFFFE;
    } else {
        NetSetResult(-7);
        return 0;
    }
    // Only the low byte of the offset counts, as a signed value from -128 to 127; 200 would act as
    // -56.
    return ServerPut(mask, type, NetNow() + int8_t(timeOffset), body, length);
}

int NetS_PutExclude(int excluded, int type, int timeOffset, const void* body, int length) {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n) || !RoleIn(kServerSide) || !CheckPutMsg(n.tableB, type, length)) {
        return 0;
    }
    // Excluding 2 gives 0xFFFB. A number outside the slots excludes nobody, so the message goes to
    // all.
    const uint32_t mask =
        (excluded >= 0 && excluded < kNetMaxClients) ? (0xFFFFu & ~(1u << excluded)) : 0xFFFFu;
    return ServerPut(mask, type, NetNow() + int8_t(timeOffset), body, length);
}

int NetS_Get(NetMsgHeader* h, void* buffer, int size) {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n) || !RoleIn(kServerSide)) {
        return 0;
    }
    if (!GetFrom(ServerReadQueue(), h, buffer, size)) {
        return 0;
    }
    // A message may carry a client number without a slot, such as 255 for a sender outside the
    // session; it has no endState to update.
    if (h->client < kNetMaxClients) {
        AfterGet(h, static_cast<const uint8_t*>(buffer), size, n.clients[h->client].endState);
    }
    return 1;
}

int NetS_GClear(int client) {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n) || !RoleIn(kServerSide)) {
        return 0;
    }
    if (client < 0 || client >= n.maxClients || n.clients[size_t(client)].state == NetClient_Free) {
        NetSetResult(-7);
        return 0;
    }
    // The local player's stream is clientQ itself. It is cleared before the GClear notice goes in,
    // so the notice stays for the client to read; a remote client's stream is cleared in the block
    // layer.
    if (n.role == NetRole_Local || (n.role == NetRole_ServerPlaying && client == 0)) {
        NetQueue_RemG(&n.clientQ, 0);
        NetQueue_Put(&n.clientQ, 0, NetMsg_GClear, NetNow(), nullptr, 0);
    } else {
        NetLow_GClear(client);
    }
    return Ok();
}

int NetS_SetClientState(int client, int state) {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n) || !RoleIn(kServerSide)) {
        return 0;
    }
    if (client < 0 || client >= n.maxClients) {
        NetSetResult(-7);
        return 0;
    }
    NetClient& c = n.clients[size_t(client)];
    // The old state is tested as well as the new one, so the game cannot move a slot out of a
    // state that belongs to the transport.
    if (!StateAllowed(state) || !StateAllowed(c.state)) {
        NetSetResult(-4);
        return 0;
    }
    c.state = uint8_t(state);
    return 1;
}

int NetS_ClientState(int client) {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n) || !RoleIn(kServerSide) || client < 0 || client >= n.maxClients) {
        return 0;
    }
    return n.clients[size_t(client)].state;
}

int NetS_ClientPing(int client) {
    NetContext& n = NC();
    Guard g(n.lock);
    // The local player has no link and gives 0. As with the other cases here, the last result
    // stays 0, so a 0 alone does not tell why.
    if (!Enter(n) || !NetRole_Serves(n.role) || client < 0 || client >= n.maxClients ||
        (n.role == NetRole_ServerPlaying && client == 0) ||
        n.clients[size_t(client)].state == NetClient_Free) {
        return 0;
    }
    const NetClient& c = n.clients[size_t(client)];
    // Widened to 64 bits so that neither the sum nor the product overflows. Values of 10 and 10
    // give (20 * 55 + 1) / 20 = 55.
    return int32_t(((int64_t(c.pingSmooth) + c.pingPeer) * 55 + 1) / 20);
}

int NetS_GPutFreeLen(int client) {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n) || !NetRole_Serves(n.role) || client < 0 || client >= n.maxClients ||
        n.clients[size_t(client)].state == NetClient_Free) {
        return 0;
    }
    // The local player is fed through clientQ, so its free space is the answer; a negative figure
    // is reported as 0.
    if (n.role == NetRole_ServerPlaying && client == 0) {
        return std::max(0, NetQ_Free(&n.clientQ));
    }
    return NetGB_FreeLen(client);
}

// ---- client side ----

int NetC_Put(int type, int timeOffset, const void* body, int length) {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n) || !RoleIn(kClientSide) || !CheckPutMsg(n.tableA, type, length)) {
        return 0;
    }
    const int32_t f = n.tableA[type].flags;
    const int32_t time = NetNow() + int8_t(timeOffset);
    const int bodyLen = NetDef_BodyLength(n.tableA[type], length);
    // A writable copy, since the time stamp below and the relay guard change the body while the
    // caller's is const. It starts zeroed, so a null body with a length is sent as zeros.
    std::array<uint8_t, kNetMaxGuaranteed> copy{};
    if (body && bodyLen > 0) {
        std::memcpy(copy.data(), body, size_t(bodyLen));
    }
    // The request carries the time of sending in its first four bytes; the answer brings it back
    // as the echo from which NetC_Get works out the elapsed time.
    if (type == NetMsg_ServerInfo && bodyLen >= 4) {
        PutU32(copy.data(), uint32_t(NetNow()));
    }
    if (n.role == NetRole_Local || n.role == NetRole_ServerPlaying) {
        ClientPutQueueMsg(type, time, copy.data(), length);
        return Ok();
    }
    NetClient& own = n.clients[0];
    // In the connecting role slot 0 can still be free, and then there is no connection to queue
    // on.
    if (own.state == NetClient_Free) {
        NetSetResult(-3);
        return 0;
    }
    if (!(f & NTF_Guaranteed)) {
        NetQueue_Put(&own.putQ, 0, type, time, copy.data(), length);
        return Ok();
    }
    // The failure is told twice: as a LinkLost in the client's own queue, naming the type, and as
    // the result -2.
    if (!NetQueue_PutGB(0, n.tableA, type, time, copy.data(), length)) {
        uint8_t t = uint8_t(type);
        NetQueue_Put(&n.clientQ, 0, NetMsg_LinkLost, time, &t, 1);
        NetSetResult(-2);
    }
    if (type == NetMsg_ClientLeft) {
        own.endState = 12;
    }
    return Ok();
}

int NetC_Get(NetMsgHeader* h, void* buffer, int size) {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n) || !RoleIn(kClientIn)) {
        return 0;
    }
    if (!GetFrom(n.clientQ, h, buffer, size)) {
        return 0;
    }
    uint8_t* b = static_cast<uint8_t*>(buffer);
    // Both the message and the caller's buffer must hold the full 58 bytes, because the lines
    // below write up to its last byte.
    if (h->type == NetMsg_ServerInfo && h->length >= 58 && size >= 58) {
        b[35] = 0; // the names a peer sent end inside their fields
        b[51] = 0;
        const uint32_t echo = GetU32(b + 54);
        // Replaces the echoed time with the time since then, scaled by 55/2: a difference of 4 is
        // stored as 110. The 64-bit product keeps a large difference from overflowing.
        PutU32(b + 54, uint32_t(int64_t(NetSince(int32_t(echo))) * 55 / 2));
    }
    AfterGet(h, b, size, n.clients[0].endState);
    return 1;
}

int NetC_GClear() {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n) || !RoleIn(kClientStream)) {
        return 0;
    }
    // A connected client clears its stream in the block layer. In the other roles the stream is
    // the server's read queue, cleared before the notice is added.
    if (n.role == NetRole_Client) {
        NetLow_GClear(0);
        return 1;
    }
    NetQ& q = ServerReadQueue();
    NetQueue_RemG(&q, 0);
    NetQueue_Put(&q, 0, NetMsg_GClear, NetNow(), nullptr, 0);
    return Ok();
}

int NetC_SetClientState(int state) {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n) || !RoleIn(kClientSide)) {
        return 0;
    }
    if (!StateAllowed(state) || !StateAllowed(n.clients[0].state)) {
        NetSetResult(-4);
        return 0;
    }
    n.clients[0].state = uint8_t(state);
    return 1;
}

// Takes no lock and leaves the last result as it was.
int NetC_ClientNum() {
    return NC().ownNumber;
}

int NetC_ServerPing() {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n) || n.role != NetRole_Client) {
        return 0;
    }
    // On a connected client slot 0 stands for the server, so its two ping values are used, with
    // the same scaling as in NetS_ClientPing.
    return int32_t(((int64_t(n.clients[0].pingSmooth) + n.clients[0].pingPeer) * 55 + 1) / 20);
}

int NetC_GPutFreeLen() {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n)) {
        return 0;
    }
    if (n.role == NetRole_Client) {
        return NetGB_FreeLen(0);
    }
    return n.role == NetRole_ServerPlaying ? std::max(0, NetQ_Free(&n.serverQ)) : 0;
}

// ---- session ----

int Net_ExecCmd(int kind, int drivers) {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n)) {
        return 0;
    }
    // Requested drivers that do not exist are dropped: asking for IPX and UDP (48) where only UDP
    // exists leaves 32.
    const int usable = drivers & n.existDrivers;
    if (n.role == NetRole_None) {
        // Local play and End need no driver, the client and server commands need one that exists,
        // and a search needs one that can search. Once a role is held only End is accepted.
        const bool ok = kind == NetCmd_Local || kind == NetCmd_End ||
                        (kind >= NetCmd_Client && kind <= NetCmd_Server && usable != 0) ||
                        (kind == NetCmd_Search && (drivers & n.searchDrivers) != 0);
        if (!ok) {
            NetSetResult(-4);
            return 0;
        }
        // Without a role there is nothing to end, which counts as success.
        if (kind == NetCmd_End) {
            return 1;
        }
    } else if (kind != NetCmd_End) {
        NetSetResult(-4);
        return 0;
    }
    // These two describe the command only while NetLow_ExecCmd runs; they are cleared again
    // whatever its outcome.
    n.cmdKind = uint8_t(kind);
    n.cmdDrivers = uint8_t(usable);
    // A search gets the drivers as requested, since they were tested against searchDrivers and not
    // existDrivers.
    const int ok = NetLow_ExecCmd(kind, kind == NetCmd_Search ? drivers : usable);
    n.cmdKind = n.cmdDrivers = 0;
    // Gives a failure that left no code a general one, so that a 0 from here always comes with a
    // reason.
    if (!ok && n.lastResult == 0) {
        NetSetResult(-4);
    }
    // Unlike Ok, positive results pass as success here; only negative ones fail.
    return ok && n.lastResult >= 0 ? 1 : 0;
}

int Net_Exec() {
    NetContext& n = NC();
    Guard g(n.lock);
    if (!Enter(n)) {
        return 0;
    }
    if (n.role != NetRole_None) {
        NetLow_Exec();
    }
    return 1;
}

// A null name clears the stored one, and 16 limits the copy to its field.
void Net_SetHostName(const char* name) {
    StrCopyN(NC().hostName.data(), name ? name : "", 16);
}
void Net_SetLevelName(const char* name) {
    StrCopyN(NC().levelName.data(), name ? name : "", 16);
}
const char* Net_LevelName() {
    return NC().levelName.data();
}

void PutMsg(int level, const char* text) {
    NetContext& n = NC();
    // Higher levels are more detailed: with a textLevel of 1 only texts of level 1 or below are
    // queued.
    if (n.textLevel < level || !text) {
        return;
    }
    // Picks the queue that the program itself reads in its role, so the text comes out of its next
    // gets. Without a role nobody reads and the text is dropped.
    NetQ* q = nullptr;
    switch (n.role) {
    case NetRole_Local:
        q = &n.clients[0].putQ;
        break;
    case NetRole_ServerOnly:
    case NetRole_ServerPlaying:
        q = &n.serverQ;
        break;
    case NetRole_Connecting:
    case NetRole_Client:
    case NetRole_Search:
        q = &n.clientQ;
        break;
    default:
        return;
    }
    char line[kNetMaxShort];
    StrCopyN(line, text, sizeof(line));
    // The length includes the terminator, so the reader gets a complete string; longer texts were
    // cut to the buffer above.
    NetQueue_Put(q, 0, NetMsg_Text, NetNow(), line, int(std::strlen(line)) + 1);
}

// Also stores the text's level in the context, where NetType_Msg picks it up, so this call must
// come before formatting and sending. An unknown number sets level 0.
const char* NetType_Fmt(int n) {
    if (n < 0 || n >= int(kTexts.size())) {
        NC().fmtLevel = 0;
        return "UNKNOWN MESSAGE";
    }
    NC().fmtLevel = kTexts[size_t(n)].level;
    return kTexts[size_t(n)].text;
}

char* NetType_Buffer() {
    return NC().textBuf.data();
}

void NetType_Msg() {
    // The caller formats into this buffer itself, so the last byte is forced to zero before the
    // text is read as a string.
    NC().textBuf.back() = 0;
    PutMsg(NC().fmtLevel, NC().textBuf.data());
}

// Sends the text as it stands: placeholders such as COM%d are not filled in. Those texts go
// through NetType_Buffer and NetType_Msg.
void NetType_MsgNum(int n) {
    const char* text = NetType_Fmt(n);
    PutMsg(NC().fmtLevel, text);
}
