// Sessions: the roles, their begin and exit routines, the transport step and the countdowns.
#include "net/net.h"

#include "common/text.h"

#include <algorithm>

namespace {

// These are bits of a driver mask, not indices. Drivers are begun and ended in this order, and
// BeginClient takes the first one whose bit is set, so serial ports come before IPX and IPX before
// UDP.
constexpr std::array<uint8_t, kNetDrivers> kDriverOrder = {NetDrv_COM1, NetDrv_COM2, NetDrv_COM3,
                                                           NetDrv_COM4, NetDrv_IPX,  NetDrv_UDP};

// Each size has to be a power of two, because the queue wraps its positions with size - 1. For
// example, 7 clients get 8192 bytes and 8 get 16384.
int ServerLenGetQueue(int clients) {
    if (clients > 15) {
        return 32768;
    }
    if (clients >= 8) {
        return 16384;
    }
    if (clients >= 4) {
        return 8192;
    }
    return clients >= 2 ? 4096 : 2048;
}

void ResetClient(NetClient& c) {
    // The queue's buffer is freed first; the assignment below would otherwise lose the pointer to
    // it.
    NetQ_Del(&c.putQ);
    c = NetClient{};
}

// Back to no role: both in-queues go, no driver stays active.
void NetNone() {
    NetContext& n = NC();
    NetQ_Del(&n.serverQ);
    NetQ_Del(&n.clientQ);
    // Cleared outright, so a driver whose End has not finished is no longer asked. Callers that
    // want to wait for it check EndDrivers first.
    n.activeDrivers = 0;
    n.cmdKind = n.cmdDrivers = 0;
    n.exitCount = 0;
    n.role = NetRole_None;
    // The local, client and search roles lower maxClients to 1; this brings back the number given
    // to Net_Begin.
    n.maxClients = n.beginMaxClients;
    n.clientsInSession = 0;
}

// Ends every active driver; those that end leave the set. 1 when none is left.
int EndDrivers() {
    NetContext& n = NC();
    for (uint8_t bit : kDriverOrder) {
        if (!(n.activeDrivers & bit)) {
            continue;
        }
        NetDriver* d = NetDrv_ByBit(bit);
        // A driver without an End hook counts as ended. One whose hook returns 0 keeps its bit and
        // is asked again at the next call.
        if (!d->life.End || d->life.End(d)) {
            n.activeDrivers = uint8_t(n.activeDrivers & ~bit);
        }
    }
    return n.activeDrivers == 0;
}

// Clients go before drivers, since each client is deleted through its driver's ops. It also serves
// a half-made start: slots without a driver and queues without a buffer are passed over.
void Fail() {
    DelAllClients();
    EndDrivers();
    NetNone();
}

NetDriver* BeginDriver(uint8_t bit, int command) {
    NetDriver* d = NetDrv_ByBit(bit);
    // The bit becomes active only after Begin succeeds, so EndDrivers does not end a driver that
    // failed to start.
    if (!d || !(NC().existDrivers & bit) || !d->life.Begin || !d->life.Begin(d, command)) {
        return nullptr;
    }
    NC().activeDrivers |= bit;
    return d;
}

int BeginLocal() {
    NetContext& n = NC();
    // The two directions of a local game: clientQ holds what the client side reads, and client 0's
    // putQ what goes the other way. No driver is involved.
    if (!NetQ_New(&n.clientQ, 1024, &n.tableB, 0) || !NetQ_New(&n.clients[0].putQ, 1024, &n.tableA, 0)) {
        Fail();
        return 0;
    }
    NetClient& c = n.clients[0];
    c.state = NetClient_Connected;
    c.endState = c.syncState = 0;
    c.clockOffset = 0;
    n.ownNumber = 0;
    n.clientsInSession = 1;
    n.mostPlayers = 1;
    n.maxClients = 1;
    n.role = NetRole_Local;
    // With no transport to announce the client, both sides are told directly that it has joined.
    NetQueue_Put(&n.clientQ, 0, NetMsg_ClientJoined, NetNow(), nullptr, 0);
    NetQueue_Put(&c.putQ, 0, NetMsg_ClientJoined, NetNow(), nullptr, 0);
    return 1;
}

// Attaches client 0 to a driver and makes the client side's queues.
int BeginClientSide(NetDriver* d, bool putQueue) {
    NetContext& n = NC();
    n.maxClients = 1;
    // The driver is entered in the slot only after NewClient succeeds, so DelAllClients calls
    // DelClient for attached clients alone. On failure the caller runs Fail to undo the rest.
    if (!d->ops.NewClient(d, 0)) {
        NetSetResult(-1);
        return 0;
    }
    n.clients[0].driver = d;
    if (!NetQ_New(&n.clientQ, 2048, &n.tableB, 0)) {
        return 0;
    }
    return !putQueue || NetQ_New(&n.clients[0].putQ, 512, &n.tableA, 0);
}

int BeginClient(int drivers) {
    NetContext& n = NC();
    for (uint8_t bit : kDriverOrder) {
        if (!(drivers & bit)) {
            continue;
        }
        // Only the first requested driver is tried: with COM2 and UDP both set, a failure of COM2
        // fails the start and UDP is not attempted.
        NetDriver* d = BeginDriver(bit, NetCmd_Client);
        if (!d || !BeginClientSide(d, true)) {
            Fail();
            return 0;
        }
        NetClient& c = n.clients[0];
        c.state = NetClient_Connecting;
        c.endState = c.syncState = 0;
        c.clockOffset = c.lastSend = 0;
        c.pingTime = c.pingSmooth = c.pingLast = c.pingPeer = 0;
        n.epoch = 0;
        // The silence timeout in CheckTimeLastGet measures from this stamp, so it has to start at
        // the present time.
        c.lastRecv = NetNow();
        n.clientsInSession = 1;
        n.mostPlayers = 1;
        n.role = NetRole_Connecting;
        return 1;
    }
    // Reached only when the mask names none of the known drivers.
    NetSetResult(-4);
    return 0;
}

int BeginServerOnly(int drivers, int command) {
    NetContext& n = NC();
    for (uint8_t bit : kDriverOrder) {
        if (drivers & bit) {
            // A server opens every requested driver and puts up with single failures; the start
            // fails only when none became active.
            BeginDriver(bit, command);
        }
    }
    if (n.activeDrivers == 0) {
        Fail();
        return 0;
    }
    n.maxClients = n.beginMaxClients;
    n.mostPlayers = n.maxClients;
    // The last argument makes each record carry its client's number, as this one queue takes the
    // messages of all clients.
    if (!NetQ_New(&n.serverQ, ServerLenGetQueue(n.maxClients), &n.tableA, 1)) {
        Fail();
        return 0;
    }
    n.epoch = 1;
    n.clientsInSession = 0;
    n.role = NetRole_ServerOnly;
    return 1;
}

int BeginServer(int drivers) {
    NetContext& n = NC();
    // On failure the call has already cleaned up. From here on BeginServer has to call Fail
    // itself, since drivers and the server queue exist.
    if (!BeginServerOnly(drivers, NetCmd_Server)) {
        return 0;
    }
    if (!NetQ_New(&n.clientQ, 2048, &n.tableB, 0)) {
        Fail();
        return 0;
    }
    // The server's own player takes slot 0 with no driver set here, so the timeout check passes it
    // over. Both queues then get its joined message.
    NetClient& c = n.clients[0];
    c.state = NetClient_Connected;
    c.endState = c.syncState = 0;
    c.clockOffset = 0;
    c.pingTime = c.pingSmooth = c.pingLast = c.pingPeer = 0;
    c.lastSend = c.lastRecv = NetNow();
    n.ownNumber = 0;
    n.clientsInSession = 1;
    NetQueue_Put(&n.clientQ, 0, NetMsg_ClientJoined, NetNow(), nullptr, 0);
    NetQueue_Put(&n.serverQ, 0, NetMsg_ClientJoined, NetNow(), nullptr, 0);
    n.role = NetRole_ServerPlaying;
    return 1;
}

int BeginSearch(int drivers) {
    NetContext& n = NC();
    // Compared for equality, so a search runs on exactly one datagram driver; a mask with both IPX
    // and UDP is refused.
    if (drivers != NetDrv_IPX && drivers != NetDrv_UDP) {
        NetSetResult(-4);
        return 0;
    }
    NetDriver* d = BeginDriver(uint8_t(drivers), NetCmd_Search);
    if (!d || !BeginClientSide(d, false)) {
        Fail();
        return 0;
    }
    n.clients[0].state = NetClient_Searching;
    n.clients[0].lastRecv = NetNow();
    n.clientsInSession = 1;
    n.mostPlayers = 1;
    n.role = NetRole_Search;
    return 1;
}

void EndClient() {
    DelAllClients();
    if (EndDrivers()) {
        NetNone();
    } else {
        // A driver is still closing: the next CheckExit counts this 1 down to 0 and comes back
        // here, step after step, until EndDrivers reports that none is left.
        NC().exitCount = 1;
    }
}

void EndServer() {
    NetContext& n = NC();
    bool clientsLeft = false;
    for (int i = 0; i < kNetMaxClients; i++) {
        clientsLeft = clientsLeft || n.clients[size_t(i)].state != NetClient_Free;
    }
    // Drivers are not ended while a client slot is taken, as the clients still need them. Until
    // then exitCount 1 brings the next step back here.
    if (!clientsLeft && EndDrivers()) {
        NetNone();
        return;
    }
    n.exitCount = 1;
}

void EndSearch() {
    DelAllClients();
    EndDrivers();
    NetNone();
}

void ExitServer() {
    NetContext& n = NC();
    if (n.exitCount != 0) {
        return;
    }
    bool any = false;
    for (int i = 0; i < n.maxClients; i++) {
        NetClient& c = n.clients[size_t(i)];
        if (c.state == NetClient_Free) {
            continue;
        }
        any = true;
        if (c.endState == 0) {
            // Guaranteed messages still waiting are dropped first, so that the leave message does
            // not queue up behind them. The client then keeps its slot for 12 steps in which it
            // can be sent.
            NetS_GClear(i);
            NetS_Put(i, NetMsg_ClientLeft, 0, nullptr, 0);
            c.endState = 12;
        }
    }
    // Both countdowns start at 12. In the twelfth CheckExit exitCount reaches 0 first, finds the
    // slots still taken and is set back to 1; the same call then frees the clients, and the
    // thirteenth ends the drivers.
    n.exitCount = any ? 12 : 1;
}

void ExitRole() {
    NetContext& n = NC();
    NetClient& own = n.clients[0];
    switch (n.role) {
    case NetRole_Local:
        if (n.exitCount == 0) {
            // NetLow_ExecCmd runs a step right after this, which leaves 1. The queues therefore
            // last until the next step, and both sides can still read the leave message.
            n.exitCount = 2;
            NetQueue_Put(&n.clientQ, 0, NetMsg_ClientLeft, NetNow(), nullptr, 0);
            NetQueue_Put(&own.putQ, 0, NetMsg_ClientLeft, NetNow(), nullptr, 0);
        }
        break;
    case NetRole_Connecting:
        if (own.endState == 0 && own.state != NetClient_Free) {
            // There is no session to take leave of yet, so the step that follows in the same
            // command ends the client.
            own.endState = 1;
        }
        break;
    case NetRole_Client:
        if (own.endState == 0 && own.state != NetClient_Free) {
            NetC_GClear();
            NetC_Put(NetMsg_ClientLeft, 0, nullptr, 0);
            // Counted down by CheckExit: at 2 the leave message is queued for the application, and
            // one step later EndClient runs.
            own.endState = 12;
        }
        break;
    case NetRole_ServerOnly:
    case NetRole_ServerPlaying:
        ExitServer();
        break;
    case NetRole_Search:
        EndSearch();
        break;
    default:
        break;
    }
}

// The silent peer's or failed driver's end reaches the application as 245.
void ReportLeft(int client) {
    NetContext& n = NC();
    // While connecting nothing is queued, as neither branch covers that role.
    if (n.role == NetRole_Client) {
        NetQueue_Put(&n.clientQ, 0, NetMsg_ClientLeft, NetNow(), nullptr, 0);
    } else if (NetRole_Serves(n.role)) {
        NetQueue_Put(&n.serverQ, client, NetMsg_ClientLeft, NetNow(), nullptr, 0);
    }
}

} // namespace

uint8_t Net_State() {
    return NC().role;
}

void DelAllClients() {
    NetContext& n = NC();
    // Goes over every slot, not just maxClients, which may have been lowered to 1. DelClient has
    // to come before the reset, which wipes the driver pointer.
    for (int i = 0; i < kNetMaxClients; i++) {
        NetClient& c = n.clients[size_t(i)];
        if (c.driver && c.driver->ops.DelClient) {
            c.driver->ops.DelClient(c.driver, i);
        }
        ResetClient(c);
    }
    n.clientsInSession = 0;
}

void NetLow_Shutdown() {
    NetContext& n = NC();
    if (!n.begun || n.role == NetRole_None) {
        return;
    }
    DelAllClients();
    EndDrivers();
    NetNone(); // a serial port still hanging up is left to the system
}

void EndClientServer(int client) {
    NetContext& n = NC();
    NetClient& c = n.clients[size_t(client)];
    if (c.state == NetClient_Free) {
        return;
    }
    if (c.driver && c.driver->ops.DelClient) {
        c.driver->ops.DelClient(c.driver, client);
    }
    ResetClient(c);
    if (n.clientsInSession > 0) {
        n.clientsInSession--;
    }
}

int Net_Begin(int maxClients, std::atomic<uint32_t>* ticks, uint16_t version, const char* appName,
              NetTypeCallback callback) {
    NetContext& n = NC();
    // A session still running is ended first, while its clients, drivers and queues can still be
    // reached.
    if (n.begun && n.role != NetRole_None) {
        DelAllClients();
        EndDrivers();
        NetNone();
    }
    n.ticks = ticks;
    n.lastResult = 0;
    n.role = NetRole_None;
    n.maxClients = uint8_t(std::clamp(maxClients, 1, kNetMaxClients));
    n.beginMaxClients = n.maxClients;
    // One bit for each client slot: 4 clients give 0x0F.
    n.allClientsMask = uint16_t((1u << n.maxClients) - 1);
    n.version = version;
    StrCopyN(n.appName.data(), appName ? appName : "", n.appName.size());
    StrCopyN(n.hostName.data(), "UNKNOWN", n.hostName.size());
    StrCopyN(n.levelName.data(), "UNKNOWN_LEVEL", n.levelName.size());
    n.mostPlayers = 16;
    n.maxPayload = kNetMaxPayload;
    n.baseFinger = NetFinger_Str(n.appName.data());
    n.textLevel = 3;
    n.exitCount = 0;
    n.epoch = 0;
    for (NetClient& c : n.clients) {
        ResetClient(c);
    }
    if (!NetDef_SetTypeMsgs(callback)) {
        // With begun false, NetLow_Shutdown does nothing; the drivers and the clock have not been
        // set up at this point.
        n.begun = false;
        NetSetResult(-9);
        return 0;
    }
    NetDrv_InitAll();
    NetTime_Begin();
    n.begun = true;
    Net_EndAtExit();
    return 1;
}

int NetLow_ExecCmd(int kind, int drivers) {
    NetContext& n = NC();
    int ok = 1;
    // Start commands count only when there is no role, and within a session only the end command
    // does anything. Any other combination returns 1 without effect.
    if (n.role == NetRole_None) {
        n.putStart = n.getStart = 0;
        switch (kind) {
        case NetCmd_Local:
            ok = BeginLocal();
            break;
        case NetCmd_Client:
            ok = BeginClient(drivers);
            break;
        case NetCmd_ServerOnly:
            ok = BeginServerOnly(drivers, NetCmd_ServerOnly);
            break;
        case NetCmd_Server:
            ok = BeginServer(drivers);
            break;
        case NetCmd_Search:
            ok = BeginSearch(drivers);
            break;
        default:
            break;
        }
    } else if (kind == NetCmd_End) {
        ExitRole();
    }
    // A new session, or one just told to end, gets its first step at once. A failed start has no
    // role left and is skipped.
    if (n.role != NetRole_None) {
        NetLow_Exec();
    }
    return ok;
}

void NetLow_Exec() {
    NetContext& n = NC();
    if (n.role == NetRole_Local) {
        // A local game has no blocks to move; only its exit countdown has to run.
        CheckExit();
        return;
    }
    for (int k = 0; NetDriver* d = NextDrv(k); k++) {
        if (d->life.ExecBegin) {
            d->life.ExecBegin(d);
        }
    }
    GetPuttedBlocks();
    GetBlocks();
    NetTime_Exec();
    PutBlocks();
    for (int k = 0; NetDriver* d = NextDrv(k); k++) {
        if (d->life.ExecEnd) {
            d->life.ExecEnd(d);
        }
    }
    // Comes after this step's blocks are taken in and before CheckExit, so a peer found silent
    // here is reported in the same step and removed in the next.
    CheckTimeLastGet();
    CheckExit();
}

void CheckTimeLastGet() {
    NetContext& n = NC();
    const int32_t now = NetNow();
    if (n.role == NetRole_Client) {
        NetClient& c = n.clients[0];
        if (c.state != NetClient_Free && c.endState == 0 && c.driver &&
            NetDiff(now, c.lastRecv) > c.driver->timeout) {
            c.endState = 2;
        }
        return;
    }
    if (!NetRole_Serves(n.role)) {
        return;
    }
    for (int i = NetRole_FirstRemote(n.role); i < n.maxClients; i++) {
        NetClient& c = n.clients[size_t(i)];
        // Clients still connecting or already leaving are exempt, and so is a slot without a
        // driver, which has no timeout to compare with.
        if (c.state != NetClient_Free && c.state != NetClient_Connecting && c.endState == 0 && c.driver &&
            NetDiff(now, c.lastRecv) > c.driver->timeout) {
            c.endState = 2;
        }
    }
}

void CheckExit() {
    NetContext& n = NC();
    // exitCount ends the whole session and endState a single client. 0 means that no countdown
    // runs, so it is tested before it is lowered.
    if (n.exitCount != 0 && --n.exitCount == 0) {
        switch (n.role) {
        case NetRole_Local:
            DelAllClients();
            NetNone();
            break;
        case NetRole_Connecting:
        case NetRole_Client:
            EndClient();
            break;
        case NetRole_ServerOnly:
        case NetRole_ServerPlaying:
            EndServer();
            break;
        case NetRole_Search:
            EndSearch();
            break;
        default:
            break;
        }
    }
    if (n.role == NetRole_None) {
        return;
    }
    // The role is tested on every pass because EndClient may have ended the session and freed the
    // queues.
    for (int i = 0; i < n.maxClients && n.role != NetRole_None; i++) {
        NetClient& c = n.clients[size_t(i)];
        if (c.state == NetClient_Free || c.endState == 0) {
            continue;
        }
        // `was` is the value before the step: 3 only becomes 2, 2 reports the client as left, and
        // 1 removes it. The report thus comes one step before the slot is cleared.
        const uint8_t was = c.endState--;
        if (was == 1) {
            if (n.role == NetRole_Connecting || n.role == NetRole_Client) {
                EndClient();
            } else if (NetRole_Serves(n.role)) {
                EndClientServer(i);
            }
        } else if (was == 2) {
            ReportLeft(i);
        }
    }
}

void NetLow_HardError(NetDriver* d) {
    NetContext& n = NC();
    const uint8_t body[2] = {d->bit, 0};
    switch (n.role) {
    case NetRole_Connecting:
    case NetRole_Client: {
        NetClient& c = n.clients[0];
        if (c.endState == 0 && c.state != NetClient_Free) {
            // The link error is queued now. In the client role, CheckExit adds the leave message
            // when it counts this 2 down; the step after that ends the session.
            c.endState = 2;
            NetQueue_Put(&n.clientQ, 0, NetMsg_LinkError, NetNow(), body, 2);
        }
        break;
    }
    case NetRole_ServerOnly:
    case NetRole_ServerPlaying:
        if (n.exitCount != 0) {
            break;
        }
        for (int i = 0; i < n.maxClients; i++) {
            NetClient& c = n.clients[size_t(i)];
            // A client in its 12-step goodbye is cut short to 2, since its link is gone. One
            // already at 1 or 2 is left alone, so its countdown is not drawn out or reported
            // twice.
            if (c.state != NetClient_Free && c.driver == d && (c.endState == 0 || c.endState > 2)) {
                NetQueue_Put(&n.serverQ, i, NetMsg_LinkError, NetNow(), body, 2);
                c.endState = 2;
            }
        }
        break;
    case NetRole_Search:
        if (n.exitCount == 0) {
            // Leaves the application at least one step to read the error before EndSearch frees
            // the queue.
            n.exitCount = 2;
            NetQueue_Put(&n.clientQ, 0, NetMsg_LinkError, NetNow(), body, 2);
        }
        break;
    default:
        break;
    }
}
