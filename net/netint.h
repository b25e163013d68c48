// The transport's records: type tables, queues, blocks, drivers, clients and the context holding them.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// ---- Message types -------------------------------------------------------------------------------

// Flag bits of a type-table entry.
enum : int32_t {
    NTF_Priority = 0xF,         // drop priority 0..15 when a queue is full
    NTF_Guaranteed = 0x10,      // acknowledged, ordered blocks; never dropped from a queue
    NTF_VarLength = 0x20,       // the sender gives the length, coded in the message
    NTF_ShortLength = 0x40,     // with NTF_VarLength: one length byte
    NTF_OwnTime = 0x80,         // carries its own time as a difference to the block time
    NTF_LatestOnly = 0x100,     // a new one replaces the queued one of the same client
    NTF_QueueFront = 0x200,     // inserted before the read position
    NTF_ToJoining = 0x400,      // broadcasts reach only clients whose state has bit 7 set
    NTF_ToPlayers = 0x800,      // broadcasts reach only clients whose state has bit 7 clear
    NTF_NotLocal = 0x1000,      // broadcasts skip the server's local client 0
    NTF_TransportOnly = 0x2000, // the application may not put it
    NTF_Internal = 0x4000,      // consumed by the transport on receipt
    NTF_NoConfirm = 0x8000,     // no delivery confirmation for its sender
    NTF_AcceptStale = 0x10000,  // processed even from an older ordinary block
    NTF_Relay = 0x20000,        // the server relays it to the other clients
};
// The drop priority a flag word carries in NTF_Priority: 0 goes first when a queue is full.
constexpr int kNetDropLast = 15; // what guaranteed messages count as
constexpr int32_t NetDropPriority(int level) {
    return int32_t(level) & NTF_Priority;
}

// The transport's own message types.
enum : uint8_t {
    NetMsg_Text = 242,
    NetMsg_ServerInfo = 243,
    NetMsg_LinkError = 244,
    NetMsg_ClientLeft = 245,
    NetMsg_ClientJoined = 246,
    NetMsg_GClear = 247,
    NetMsg_LinkLost = 248,
    NetMsg_Delivered = 249,
    NetMsg_TimeSynced = 250,
    NetMsg_Ping = 251,
    NetMsg_SyncTimer = 252,
    NetMsg_Reserved = 253, // registered, never sent
    NetMsg_BlockNak = 254,
    NetMsg_BlockAsk = 255,
};

struct NetTypeMsg {
    int32_t flags = -1;  // -1: the type is not in use
    uint16_t length = 0; // body length of a fixed-length type
};
constexpr size_t kNetTypes = 256; // a type is one byte
using NetTypeTable = std::array<NetTypeMsg, kNetTypes>;
// The game's callback filling table A (client to server) and table B (server to client).
using NetTypeCallback = void (*)(NetTypeMsg* tableA, NetTypeMsg* tableB);

// Largest payload of a block, largest guaranteed and ordinary bodies.
constexpr int kNetMaxPayload = 500;
constexpr int kNetMaxGuaranteed = 500;
constexpr int kNetMaxOrdinary = 400;
constexpr int kNetMaxShort = 255;
constexpr int kNetMaxClients = 16;

// ---- Statistics -----------------------------------------------------------------------------------

// Passed-on and discarded counters with peaks and current holdings (queues, blocks).
struct NetStat {
    int32_t bytes = 0, count = 0;   // taken out / passed on
    int32_t bytes2 = 0, count2 = 0; // removed / released
    uint16_t peakBytes = 0, peakCount = 0;
    uint16_t curBytes = 0, curCount = 0;
};
// Received blocks that came too late, twice, or too old / out of the window.
struct NetStatIn {
    int32_t lateBytes = 0, lateCount = 0;
    int32_t dupBytes = 0, dupCount = 0;
    int32_t oldBytes = 0, oldCount = 0;
};
// Guaranteed blocks sent: bytes, blocks with repeats, stream clears, a spare counter.
struct NetStatGOut {
    int32_t bytes = 0, blocks = 0, clears = 0, spare = 0;
};

// ---- Queues ---------------------------------------------------------------------------------------

// A power-of-two ring of packed message records. Positions only grow; they are kept
// unsigned so that their wrap after 4 GB of traffic is defined.
struct NetQ {
    uint32_t head = 0, tail = 0, cursor = 0;
    uint32_t mask = 0;
    int32_t size = 0;
    int32_t capacity = 0; // the size used by the free-space test (flow control may lower it)
    uint8_t* data = nullptr;
    const NetTypeTable* types = nullptr;
    uint32_t multi = 0; // each record carries its client number
    NetStat stat;
};

struct NetMsgHeader {
    uint8_t client = 0;
    uint8_t type = 0;
    uint16_t length = 0;
    int32_t time = 0;
};

// ---- Blocks and drivers ---------------------------------------------------------------------------

struct NetDriver;

// Block kind bits of data blocks.
enum : uint8_t {
    NBK_Epoch = 0x07,
    NBK_Guaranteed = 0x08,
    NBK_LongStart = 0x10,
    NBK_LongMiddle = 0x20,
    NBK_LongEnd = 0x40,
    NBK_NewStream = 0x80,
};
// Driver state bits of a block.
enum : uint8_t {
    NBS_Queued = 0x80,
    NBS_Held = 0x40,
    NBS_Converted = 0x20,
    NBS_MustSend = 0x10,
};

struct NetAddress {
    std::array<uint8_t, 18> b{};
};

struct NetBlock {
    NetBlock* next = nullptr;    // the transport's lists (guaranteed ring, received lists)
    NetBlock* drvNext = nullptr; // the driver's send and receive lists
    NetDriver* driver = nullptr; // owner
    uint8_t client = 0;          // 0..15, or 255 for a peer outside the session
    uint8_t kind = 0;
    uint8_t drvState = 0;
    uint16_t length = 0;
    uint16_t sequence = 0;
    int32_t time = 0;
    uint8_t longType = 0;  // sent guaranteed block ending a long message: its type
    uint16_t longEnd = 0;  // ... and the offset where it ends
    uint16_t readPos = 0;  // received guaranteed block: where delivery goes on
    uint8_t longDone = 0;  // received: the long message ending here was taken out
    uint8_t late = 0;      // received ordinary block accepted below the newest
    uint8_t acksTaken = 0; // received ordinary block: its acknowledgements were applied already
    int32_t sendTime = 0;
    NetAddress from; // sender of a received block (drivers fill it)
    std::array<uint8_t, kNetMaxPayload> data{};
};

// A block of a client's guaranteed ring: it leaves a driver only through GetGPuted or
// PutGClear and belongs to the ring, not to the driver's pool. Control blocks (client 255)
// share the kind values 8 to 10 with the guaranteed bit but are pool blocks.
inline bool NetBlockInRing(const NetBlock* b) {
    return b->client != 255 && (b->kind & (NBK_Guaranteed | NBK_LongStart)) != 0;
}

// The fifteen operations every driver fills in.
struct NetDriverOps {
    int (*PutTo)(NetDriver* d, NetBlock* b, const NetAddress* to); // send outside the session
    void (*Put)(NetDriver* d, NetBlock* b);       // send a session block; length 0 parks it idle
    void (*PutGClear)(NetDriver* d, NetBlock* b); // withdraw a block from the send list
    int (*GetGPuted)(NetDriver* d, NetBlock* b);  // 1 when sending finished (it leaves the list)
    NetBlock* (*GetPuted)(NetDriver* d);          // a finished ordinary send block for reuse
    NetBlock* (*Get)(NetDriver* d);               // the next received block
    void (*GetAddress)(NetDriver* d, const NetBlock* b, NetAddress* a); // sender of a received block
    void (*ToGet)(NetDriver* d, NetBlock* b);                           // give a block back for receiving
    int (*EQAddress)(const NetAddress* a, const NetAddress* b);
    int (*NewClient)(NetDriver* d, int client); // attach a client; 0 on failure
    void (*DelClient)(NetDriver* d, int client);
    NetBlock* (*NewBlock)(NetDriver* d);
    void (*DelBlock)(NetDriver* d, NetBlock* b);
    void (*ToStrAddress)(const NetAddress* a, char* text); // text of at most 64 bytes
    int (*FromStrAddress)(NetAddress* a, const char* text);
};
static_assert(sizeof(NetDriverOps) == 15 * sizeof(void*), "fifteen driver operations");

// What the session layer calls around the operations: open and close, the step hooks, searching.
struct NetDriverLife {
    int (*Begin)(NetDriver* d, int command); // 1 when the line or socket is open
    int (*End)(NetDriver* d);                // 1 when closed, 0 while still busy (a modem hangs up)
    void (*ExecBegin)(NetDriver* d);         // start of each transport step (may be null)
    void (*ExecEnd)(NetDriver* d);           // end of each transport step (may be null)
    void (*SearchStep)(NetDriver* d);        // in the search role (may be null)
    // A client's driver: 1 once it knows the server's address (given, resolved, dialled),
    // which it then writes to `server`; 0 while the line is still being set up (a modem
    // dialling: the connect time-out waits for it); -1 while the address is not known yet (a
    // host look-up: the time-out runs, so a name that never resolves ends the attempt).
    // Null: always ready, server address from NetInit.
    int (*Ready)(NetDriver* d, NetAddress* server);
};

struct NetDriver {
    uint8_t bit = 0;       // 1, 2, 4, 8 (COM1..4), 16 (IPX), 32 (UDP)
    uint8_t portState = 0; // serial drivers
    int32_t transit = 2;
    int32_t resend = 12;
    int32_t nakInterval = 16;
    int32_t timeout = 1091;
    int32_t searchInterval = 18;
    uint16_t gWindow = 4;
    uint16_t lateWindow = 0;
    uint16_t sendWanted = 0, sendHeld = 0;
    NetBlock* sendList = nullptr;
    uint16_t recvWanted = 0, recvHeld = 0;
    NetBlock* recvList = nullptr;
    NetDriverOps ops{};
    NetDriverLife life{};
    void* user = nullptr;        // the driver's own state
    std::shared_ptr<void> owner; // keeps that state alive as long as the record
};

constexpr int kNetDrivers = 6;

// ---- Clients --------------------------------------------------------------------------------------

// The state byte of a client slot. The transport's own states have bit 7 set; the game gives a
// connected client any other value of its own (NetClient_InPlay when it takes the player into
// play), which has bit 7 clear, so that broadcasts can pick joining clients or players.
enum : uint8_t {
    NetClient_Free = 0,
    NetClient_InPlay = 1,       // the game's value for a player taken into play
    NetClient_Searching = 1,    // the own slot while searching for servers
    NetClient_Joining = 0x80,   // bit 7: not (yet) in play; 128 itself is never a slot's state
    NetClient_Connecting = 129, // server: accepted, nothing heard yet; client: asking to connect
    NetClient_Connected = 130,  // connected, not yet in play
};
// Whether a broadcast of a type with these flags reaches a client in this state.
inline bool NetClient_StatePasses(uint8_t state, int32_t flags) {
    const bool joining = (state & NetClient_Joining) != 0;
    if ((flags & NTF_ToJoining) && !joining) {
        return false;
    }
    return !((flags & NTF_ToPlayers) && joining);
}

struct NetClient {
    uint8_t state = NetClient_Free; // NetClient_* of the transport, else the game's values
    uint8_t endState = 0; // leave countdown: 12 after an end message, 2 after a failure, 1 confirmed
    uint8_t syncState = 0;
    uint32_t finger = 0;
    NetAddress address;
    int32_t clockOffset = 0;
    int32_t lastSend = 0, lastRecv = 0;
    // guaranteed send ring: in flight from gFirst up to gFill, free from gFill to gLast
    NetBlock* gFirst = nullptr;
    NetBlock* gFill = nullptr;
    NetBlock* gLast = nullptr;
    uint16_t gSeq = 0xFFFF;
    NetStat gStat;
    NetStatGOut gOut;
    uint16_t seq = 0xFFFF; // ordinary send sequence
    NetQ putQ;
    // guaranteed receive state
    NetBlock* grList = nullptr;
    uint16_t grLast = 0xFFFF;
    int32_t grNewStream = 0, grAckDue = 0, grLastNak = 0;
    NetStat grStat;
    NetStatIn grIn;
    // ordinary receive state
    NetBlock* rList = nullptr;
    uint16_t rNewest = 0xFFFF;
    uint32_t rWindow = 0xFFFFFFFF;
    NetStat rStat;
    NetStatIn rIn;
    bool rMarked = false;
    NetDriver* driver = nullptr;
    // ping state and flow control
    int32_t pingTime = 0, pingSmooth = 0, pingLast = 0, pingPeer = 0;
    int32_t flowBudget = 0, flowCarry = 0;
    int32_t acceptSent = 0; // server: when the accept was last sent to this connecting client
};

// ---- Set-up block ---------------------------------------------------------------------------------

// Flags of a serial port record.
enum : uint8_t {
    NetComPort_Fifo = 0x01,  // use the 16550A's FIFO
    NetComPort_Cts = 0x02,   // CTS flow control
    NetComPort_Dsr = 0x04,   // DSR watched and used for flow control
    NetComPort_Cd = 0x08,    // carrier watched
    NetComPort_Modem = 0x10, // a modem on the line
    NetComPort_Tone = 0x20,  // tone dialling
};
struct NetComPort {
    uint16_t portAddress = 0, irq = 0, speedCode = 3, secondCode = 3;
    uint8_t flags = 0x2F;
    std::array<char, 40> initString{};
    std::array<char, 40> secondString{};
    std::array<char, 16> hangupString{};
};

struct NetInit {
    std::array<uint8_t, 32> joinData{};
    int32_t addressGiven = 0;
    NetAddress serverAddress;
    std::array<char, 32> phone{};
    std::array<NetComPort, 4> com{};
    uint16_t ipxClientSocket = 0, ipxServerSocket = 21000;
    std::array<char, 82> ipxServerText{};
    uint16_t udpClientPort = 0, udpServerPort = 21000;
    std::array<char, 256> udpServerHost{};
};

// ---- Drivers of a build -----------------------------------------------------------------------

// The driver set-up routines a build brings, run by Net_Begin in this order: the serial ports,
// IPX, UDP (WinSock is started before IPX when the set asks for it).
struct NetDriverSet {
    void (*InitCom)();
    void (*InitIpx)();
    void (*InitUdp)();
    bool winsock;
};

// ---- The context ----------------------------------------------------------------------------------

// The session role a program takes (one at a time), the byte Net_State reports.
enum NetRole : uint8_t {
    NetRole_None = 0,
    NetRole_Local = 1,         // server and client in one program, through two queues, no driver
    NetRole_Connecting = 2,    // client asking a server to take it
    NetRole_Client = 3,        // client connected to a server
    NetRole_ServerOnly = 4,    // server without a local player
    NetRole_ServerPlaying = 5, // server with a local player as client 0
    NetRole_Search = 6,        // looking for servers
    NetRole_Count
};
// Roles that serve remote clients over drivers.
inline bool NetRole_Serves(int role) {
    return role == NetRole_ServerOnly || role == NetRole_ServerPlaying;
}
// Roles in which client 0 is a local player whose messages pass through queues, not blocks.
inline bool NetRole_LocalClient(int role) {
    return role == NetRole_Local || role == NetRole_ServerPlaying;
}
// The first client slot that a server's remote clients take (client 0 plays on the server).
inline int NetRole_FirstRemote(int role) {
    return role == NetRole_ServerPlaying ? 1 : 0;
}

// Everything the transport keeps. One program normally has one; tests run a server and
// clients side by side, each in its own, switching with Net_SetContext.
struct NetContext {
    NetContext* liveNext = nullptr; // the chain of every context that exists (the exit handler's)
    bool begun = false;
    std::recursive_mutex lock;
    std::atomic<uint32_t>* ticks = nullptr;
    int16_t lastResult = 0;

    NetTypeTable tableA, tableB;

    uint8_t role = NetRole_None; // Net_State: a NetRole
    uint8_t cmdKind = 0, cmdDrivers = 0;
    uint8_t activeDrivers = 0;
    uint8_t existDrivers = 0, searchDrivers = 0;
    uint8_t exitCount = 0;
    uint8_t epoch = 0;
    uint8_t clientsInSession = 0, mostPlayers = 16;
    uint8_t maxClients = 1;
    uint16_t allClientsMask = 1;
    uint16_t version = 0;
    std::array<char, 16> appName{};
    std::array<char, 16> hostName{};
    std::array<char, 16> levelName{};
    uint32_t baseFinger = 0;
    int32_t textLevel = 3;
    int32_t maxPayload = kNetMaxPayload;
    int32_t fmtLevel = 0;
    std::array<char, 256> textBuf{};

    uint8_t ownNumber = 0;
    std::array<NetClient, kNetMaxClients> clients;
    NetQ serverQ; // the server's multi-client in-queue (table A)
    NetQ clientQ; // the client in-queue (table B)
    NetStat blockOut, blockIn;
    std::array<NetDriver, kNetDrivers> drivers;
    NetInit init;

    int putStart = 0, getStart = 0;
    uint8_t beginMaxClients = 1; // as given to Net_Begin (sessions may lower maxClients)
    uint16_t fingerCounter = 0;

    // clock synchronisation (client side)
    int16_t syncEpoch = -1; // the epoch remembered while synchronising; -1 none
    struct Probe {
        uint8_t index = 0;
        int32_t sent = 0, server = 0, received = 0;
    };
    std::array<Probe, 6> probes{};
    int32_t lastDrift = 0, driftCarry = 0;
    // Called where the synchronisation sets the tick counter (the game's timer rebases on it);
    // null: the counter is written directly.
    void (*setTicks)(uint32_t ticks) = nullptr;
    // The drivers Net_Begin sets up (null: the program's own, NetDrv_ProgramDrivers).
    const NetDriverSet* driverSet = nullptr;

    // control blocks waiting for the step's answers (chained through `next`)
    NetBlock* searchQ = nullptr;
    NetBlock* connectQ = nullptr;
    NetBlock* statQ = nullptr;
    int32_t connectSent = 0; // client: when the last connect request went out
    int32_t lastSearch = 0;
    // statistics requests: who asked, over which driver, with what flags
    struct StatAsk {
        bool pending = false;
        uint8_t flags = 0, client = 0;
        NetAddress from;
        NetDriver* driver = nullptr;
    };
    StatAsk serverStatAsk, clientStatAsk, ownStatAsk;
    // The connect guardian (server): 1 admits, 0 refuses (code 3), 2 answers the request with
    // the 16-byte challenge it wrote (control kind 11) instead.
    int (*guardian)(const char* address, const uint8_t* joinData, uint8_t* challenge) = nullptr;
    // The client's answer to a challenge: rewrites the join data its next request carries.
    void (*challengeAnswer)(const uint8_t* challenge, uint8_t* joinData) = nullptr;
    // The server's check of a message it relays (shots, sounds): may rewrite the body in place
    // (the sender's number); 0 drops the message.
    int (*relayGuard)(int client, int type, uint8_t* body, int length) = nullptr;
};

// The context the transport works on now (never null: a default one exists).
NetContext* Net_Context();
// Makes ctx current (null: the default context). Returns the previous one.
NetContext* Net_SetContext(NetContext* ctx);
NetContext* Net_NewContext();
void Net_DeleteContext(NetContext* ctx);

// Short names used inside the transport.
inline NetContext& NC() {
    return *Net_Context();
}
// Whether the current context serves remote clients.
inline bool NetServing() {
    return NetRole_Serves(NC().role);
}
inline int32_t NetNow() {
    return int32_t(NC().ticks ? NC().ticks->load(std::memory_order_relaxed) : 0);
}
inline void NetSetResult(int16_t r) {
    NC().lastResult = r;
}
// Tick arithmetic wraps like the 32-bit counter does (times from peers can be anything).
inline int32_t NetDiff(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}
inline int32_t NetAdd(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}
inline int32_t NetSince(int32_t t) {
    return NetDiff(NetNow(), t);
}
