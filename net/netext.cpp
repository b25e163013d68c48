// Fingers, server information, and the connection steps that the control blocks drive.
#include "net/net.h"

#include "common/bytes.h"
#include "common/text.h"

#include <cstring>

namespace {

// The finger table is linear (T[a ^ b] = T[a] ^ T[b]); these are its values for the single
// bits. Every program that is to meet the others must use the same ones.
constexpr std::array<uint32_t, 8> kFingerBits = {0x04C11DB7, 0x09823B6E, 0x130476DC, 0x2608EDB8,
                                                 0x4C11DB70, 0x9823B6E0, 0x34867077, 0x690CE0EE};

// Combines the single-bit values by XOR: entry 3 is 0x04C11DB7 ^ 0x09823B6E = 0x0D4326D9.
constexpr std::array<uint32_t, 256> MakeFingerTable() {
    std::array<uint32_t, 256> t{};
    for (int i = 0; i < 256; i++) {
        uint32_t v = 0;
        for (int k = 0; k < 8; k++) {
            if (i & (1 << k)) {
                v ^= kFingerBits[size_t(k)];
            }
        }
        t[size_t(i)] = v;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kFingerTable = MakeFingerTable();

// Gives the slot a finger that no other taken slot has, by hashing a running counter on top of the
// base finger and trying the next count on a clash.
void ConnectMakeFinger(int client) {
    NetContext& n = NC();
    while (true) {
        uint16_t v = ++n.fingerCounter;
        char digits[8];
        size_t len = 0;
        // The digits come out lowest first, so 123 is hashed as "321"; five digits are the most a
        // 16-bit count needs. A count that wraps to 0 gives no digits and so the base finger
        // itself, which the test below rejects.
        for (; v != 0; v = uint16_t(v / 10)) {
            digits[len++] = char('0' + v % 10);
        }
        const uint32_t f = NetFinger_StrInc(n.baseFinger, digits, len);
        // the base finger marks control blocks: a connection must never carry it
        bool used = f == n.baseFinger;
        for (int i = 0; i < kNetMaxClients; i++) {
            // The slot's own old finger does not count as a clash, nor do those left in free
            // slots.
            used = used || (i != client && n.clients[size_t(i)].state != NetClient_Free &&
                            n.clients[size_t(i)].finger == f);
        }
        if (!used) {
            n.clients[size_t(client)].finger = f;
            return;
        }
    }
}

} // namespace

// Works in pieces: hashing "ab" and then "cd" from the result equals hashing "abcd". The byte
// shifted out at the top picks the table entry. From 0, the first character goes in unchanged, so
// "A" alone gives 0x41.
uint32_t NetFinger_StrInc(uint32_t h, const char* text, size_t n) {
    for (size_t i = 0; i < n; i++) {
        h = ((h << 8) | uint8_t(text[i])) ^ kFingerTable[h >> 24];
    }
    return h;
}

uint32_t NetFinger_Str(const char* text) {
    return NetFinger_StrInc(0, text, std::strlen(text));
}

// Writes exactly 58 bytes: version at 0, names at 20 and 36, client counts at 52 and 53, echo at
// 54. Bytes 2..19 stay zero here; the searching side puts the sender's address there in
// SInfoGetBlock.
void NetExt_ServerInfo(uint8_t* out, uint32_t echo) {
    NetContext& n = NC();
    std::memset(out, 0, 58);
    PutU16(out, n.version);
    std::memcpy(out + 20, n.hostName.data(), 16);
    out[35] = 0;
    std::memcpy(out + 36, n.levelName.data(), 16);
    out[51] = 0;
    out[52] = n.clientsInSession;
    out[53] = n.mostPlayers;
    PutU32(out + 54, echo);
}

void GetServerInfo(int client, const uint8_t* body, int length) {
    uint8_t info[58];
    // A body shorter than four bytes has no echo value to read, so 0 is sent back.
    NetExt_ServerInfo(info, length >= 4 ? GetU32(body) : 0);
    NetClient& c = NC().clients[size_t(client)];
    if (c.putQ.data) {
        NetQueue_Put(&c.putQ, client, NetMsg_ServerInfo, NetNow(), info, 58);
    }
}

namespace {

// These numbers travel in a block's kind and index kControlLength, so a new kind also needs its
// length in that table.
enum : uint8_t {
    CB_Search = 1,
    CB_Info = 2,
    CB_Connect = 3,
    CB_Accept = 4,
    CB_Refuse = 5,
    CB_ServerStatAsk = 6,
    CB_ServerStat = 7,
    CB_ClientStatAsk = 8,
    CB_OwnStat = 9,
    CB_ClientStat = 10,
    CB_Challenge = 11,
};
// Payload length of each control kind (0: not a control kind).
constexpr std::array<uint16_t, 12> kControlLength = {
    0, 4, 58, 34, 39, 1, 1, kNetServerStatSize, 2, kNetOwnStatSize, kNetClientStatSize, kNetChallengeSize};

// The code is the one-byte payload of CB_Refuse, and the client passes 0..3 on to NetType_MsgNum
// as they are.
constexpr uint8_t kRefuseVersion = 0, kRefuseFull = 1, kRefuseGuardian = 3;
constexpr int kStatusNoAnswer = 3;

// Returns a received block to the driver it came from. This must happen once per block, after its
// data and address have been read, because the driver may fill it again.
void GiveBack(NetBlock* b) {
    b->driver->ops.ToGet(b->driver, b);
}

// Appends at the tail, so requests are answered in the order they came. The old link is cleared
// first, or the walk could run on into another list.
void Enqueue(NetBlock** q, NetBlock* b) {
    b->next = nullptr;
    while (*q) {
        q = &(*q)->next;
    }
    *q = b;
}

NetBlock* Dequeue(NetBlock** q) {
    NetBlock* b = *q;
    if (b) {
        *q = b->next;
        b->next = nullptr;
    }
    return b;
}

// A free send block of a driver, or null (the answer waits for a later step).
NetBlock* FreeSendBlock(NetDriver* d) {
    NetBlock* b = d->ops.GetPuted(d);
    if (b) {
        // Wipes what the block's last use left behind; 255 is the client number NetDrv_ClientOf
        // gives control blocks.
        b->driver = d;
        b->client = 255;
        b->sequence = 0;
        b->time = 0;
        b->drvState = 0;
    }
    return b;
}

// Returns 0 with nothing sent when the driver has no free send block. Most callers ignore that and
// leave it to a later repeat or a new request. The payload must fit the block's data, as the
// length is not checked.
int SendControl(NetDriver* d, const NetAddress& to, uint8_t kind, const uint8_t* payload, int length) {
    NetBlock* b = FreeSendBlock(d);
    if (!b) {
        return 0;
    }
    b->kind = kind;
    b->length = uint16_t(length);
    std::memcpy(b->data.data(), payload, size_t(length));
    d->ops.PutTo(d, b, &to);
    NC().blockOut.bytes += length;
    NC().blockOut.count++;
    return 1;
}

void ConnectSendConnect(int client, NetDriver* d) {
    NetContext& n = NC();
    NetClient& c = n.clients[size_t(client)];
    // Layout of the accept: slot at 0, finger at 1, host name at 5, level name at 21, counts at 37
    // and 38. The names give up their 16th byte, so bytes 20 and 36 stay zero and end them.
    uint8_t p[39] = {};
    p[0] = uint8_t(client);
    PutU32(p + 1, c.finger);
    std::memcpy(p + 5, n.hostName.data(), 15);
    std::memcpy(p + 21, n.levelName.data(), 15);
    p[37] = n.clientsInSession;
    p[38] = n.mostPlayers;
    SendControl(d, c.address, CB_Accept, p, 39);
    // Set whether or not a block was free, so a failed send also waits out the resend time before
    // the next try.
    c.acceptSent = NetNow();
}

void Refuse(NetDriver* d, const NetAddress& to, uint8_t code) {
    SendControl(d, to, CB_Refuse, &code, 1);
}

// One queued connect request of a server.
void ConnectRequest(NetBlock* b) {
    NetContext& n = NC();
    NetDriver* d = b->driver;
    NetAddress from;
    d->ops.GetAddress(d, b, &from);
    // A client repeats its request until it gets an answer, so a request from an address that
    // already has a slot must not take a second one. A lost accept is repeated by ConnectPutBlock.
    for (int i = 0; i < kNetMaxClients; i++) {
        const NetClient& c = n.clients[size_t(i)];
        if (c.state != NetClient_Free && c.driver == d && d->ops.EQAddress(&c.address, &from)) {
            return; // that client has its accept already
        }
    }
    // Version and free places are tested before the guardian, which is thus asked only about
    // clients that could be let in.
    if (GetU16(b->data.data()) != n.version) {
        Refuse(d, from, kRefuseVersion);
        return;
    }
    if (n.clientsInSession >= n.maxClients) {
        Refuse(d, from, kRefuseFull);
        return;
    }
    if (n.guardian) {
        char text[64] = {};
        d->ops.ToStrAddress(&from, text);
        text[63] = 0;
        uint8_t challenge[kNetChallengeSize] = {};
        // 1 lets the client in, 2 sends back the challenge the guardian wrote, and anything else
        // refuses. A challenge takes no slot: the client answers it with a new connect request,
        // whose 32 bytes of join data start at offset 2.
        const int verdict = n.guardian(text, b->data.data() + 2, challenge);
        if (verdict == 2) {
            SendControl(d, from, CB_Challenge, challenge, kNetChallengeSize);
            return;
        }
        if (verdict != 1) {
            Refuse(d, from, kRefuseGuardian);
            return;
        }
    }
    // This can still fail when the driver or the put queue cannot be set up, and the client is
    // then told the server is full.
    const int slot = ConnectAcceptClient(d, from);
    if (slot < 0) {
        Refuse(d, from, kRefuseFull);
        return;
    }
    ConnectSendConnect(slot, d);
}

void ConnectPutBlock() {
    NetContext& n = NC();
    for (int i = NetRole_FirstRemote(n.role); i < n.maxClients; i++) {
        NetClient& c = n.clients[size_t(i)];
        if (c.state != NetClient_Connecting || !c.driver) {
            continue;
        }
        // Any block received from the client shows that the accept has arrived, which ends the
        // repeating. Until then the time-out is tested before the resend time, so a silent client
        // is ended and not sent another accept.
        if (c.rNewest != 0xFFFF || c.grLast != 0xFFFF) {
            c.state = NetClient_Connected;
        } else if (NetSince(c.lastRecv) > c.driver->timeout) {
            EndClientServer(i);
        } else if (NetSince(c.acceptSent) > c.driver->resend) {
            ConnectSendConnect(i, c.driver);
        }
    }
    while (NetBlock* b = Dequeue(&n.connectQ)) {
        ConnectRequest(b);
        GiveBack(b);
    }
}

void InfoPutBlock() {
    NetContext& n = NC();
    while (NetBlock* b = Dequeue(&n.searchQ)) {
        uint8_t info[58];
        // The searcher's four bytes go back to it unchanged as the echo.
        NetExt_ServerInfo(info, GetU32(b->data.data()));
        NetAddress from;
        b->driver->ops.GetAddress(b->driver, b, &from);
        SendControl(b->driver, from, CB_Info, info, 58);
        GiveBack(b);
    }
}

void ServerStatPutBlock() {
    NetContext& n = NC();
    NetContext::StatAsk& s = n.serverStatAsk;
    if (s.pending) {
        s.pending = false;
        // Bit 0 clears the server's counters and sends no answer; without it the statistics are
        // sent.
        if (s.flags & 1) {
            NetQueue_ClearStatBlock(&n.serverQ.stat);
            NetQueue_ClearStatBlock(&n.blockOut);
            NetQueue_ClearStatBlock(&n.blockIn);
        } else {
            uint8_t out[kNetServerStatSize];
            NetExt_ServerStat(out);
            SendControl(s.driver, s.from, CB_ServerStat, out, kNetServerStatSize);
        }
    }
    NetContext::StatAsk& a = n.clientStatAsk;
    if (a.pending) {
        // Only the pending mark is taken back. Driver and address stay recorded, because the
        // client's reply, handled further down in a later step, is sent on to them.
        a.pending = false;
        // The index is in range before the test below, since DoGetQClientStat drops numbers from
        // kNetMaxClients up. Slot 0 is valid only for a NetRole_ServerOnly server.
        NetClient& c = n.clients[a.client];
        const bool valid = a.client < n.maxClients && c.state != NetClient_Free && c.driver &&
                           (n.role == NetRole_ServerOnly || a.client != 0);
        if (valid) {
            if (a.flags & 1) {
                NetQueue_ClearStatBlock(&c.gStat);
                NetQueue_ClearStatGBlockOut(&c.gOut);
                NetQueue_ClearStatBlock(&c.putQ.stat);
                NetQueue_ClearStatBlock(&c.grStat);
                NetQueue_ClearStatBlockIn(&c.grIn);
                NetQueue_ClearStatBlock(&c.rStat);
                NetQueue_ClearStatBlockIn(&c.rIn);
            }
            // Bit 1 asks for the server's side alone, so the client's part of the answer stays
            // zero. Otherwise the question goes on to the client with the same flags: 0 brings its
            // statistics back through statQ, 1 clears the counters on both sides without an
            // answer, and 3 clears the server's and answers at once.
            if (a.flags & 2) {
                uint8_t out[kNetClientStatSize] = {};
                NetExt_ClientStat(a.client, out + kNetOwnStatSize);
                SendControl(a.driver, a.from, CB_ClientStat, out, kNetClientStatSize);
            } else {
                const uint8_t ask[2] = {a.flags, a.client};
                SendControl(c.driver, c.address, CB_ClientStatAsk, ask, 2);
            }
        }
    }
    while (NetBlock* b = Dequeue(&n.statQ)) {
        const uint8_t client = b->data[0];
        // Byte 0 is the number the client wrote itself, so it is checked before it is used as an
        // index. The driver is null until someone has asked, and then there is nobody to answer.
        if (client < n.maxClients && n.clients[client].state != NetClient_Free && n.clientStatAsk.driver) {
            uint8_t out[kNetClientStatSize];
            std::memcpy(out, b->data.data(), kNetOwnStatSize);
            NetExt_ClientStat(client, out + kNetOwnStatSize);
            // the answer goes to whoever asked for this client's statistics, over the driver
            // the question came on (the client's answer may have come over another one)
            SendControl(n.clientStatAsk.driver, n.clientStatAsk.from, CB_ClientStat, out, kNetClientStatSize);
        }
        GiveBack(b);
    }
}

void ClientStatPutBlock() {
    NetContext& n = NC();
    NetContext::StatAsk& s = n.ownStatAsk;
    if (!s.pending) {
        return;
    }
    s.pending = false;
    NetClient& c = n.clients[0];
    // A clearing request resets the client's totals and its connection's counters, and gets no
    // answer.
    if (s.flags & 1) {
        NetQueue_ClearStatBlock(&n.clientQ.stat);
        NetQueue_ClearStatBlock(&n.blockOut);
        NetQueue_ClearStatBlock(&n.blockIn);
        NetQueue_ClearStatBlock(&c.gStat);
        NetQueue_ClearStatGBlockOut(&c.gOut);
        NetQueue_ClearStatBlock(&c.putQ.stat);
        NetQueue_ClearStatBlock(&c.grStat);
        NetQueue_ClearStatBlockIn(&c.grIn);
        NetQueue_ClearStatBlock(&c.rStat);
        NetQueue_ClearStatBlockIn(&c.rIn);
        return;
    }
    uint8_t out[kNetOwnStatSize];
    NetExt_OwnStat(out);
    SendControl(s.driver, s.from, CB_OwnStat, out, kNetOwnStatSize);
}

// The connecting client's step: wait for the driver, give up after the time-out, ask again.
void DoClientPutBlock() {
    NetContext& n = NC();
    NetClient& c = n.clients[0];
    if (c.state != NetClient_Connecting || !c.driver) {
        return;
    }
    NetDriver* d = c.driver;
    NetAddress server = n.init.serverAddress;
    // 0 means the line is not ready yet and negative that the address is not known; a driver
    // without Ready counts as ready. Ready is handed a local copy of the address, and the request
    // goes to what that copy then holds.
    const int ready = d->life.Ready ? d->life.Ready(d, &server) : 1;
    if (ready == 0) {
        // Moving lastRecv along keeps the time-out from running during set-up. A negative answer
        // does not do this, so an address that is never found ends in the time-out.
        c.lastRecv = NetNow(); // the line is still being set up
        return;
    }
    if (NetSince(c.lastRecv) > d->timeout) {
        // endState makes the report go out once; 2 also stops further requests and makes later
        // answers ignored.
        if (c.endState == 0) {
            NetType_MsgNum(kStatusNoAnswer);
            c.endState = 2;
        }
        return;
    }
    // the request never goes out before the server's address is known
    if (ready < 0 || c.endState != 0 || NetSince(n.connectSent) <= d->resend) {
        return;
    }
    uint8_t p[34];
    PutU16(p, n.version);
    std::memcpy(p + 2, n.init.joinData.data(), 32);
    // The send time moves only when a block really went out, so without a free block the next step
    // tries again.
    if (SendControl(d, server, CB_Connect, p, 34)) {
        n.connectSent = NetNow();
    }
}

void DoClientGetBlock(NetBlock* b) {
    NetContext& n = NC();
    NetClient& c = n.clients[0];
    if (c.endState != 0 || c.state != NetClient_Connecting || !c.driver) {
        return;
    }
    // the answer must come over the driver the requests went out on; its sender becomes the
    // server's address (a server with several addresses may answer from another one)
    NetDriver* d = c.driver;
    if (b->driver != d) {
        return;
    }
    NetAddress from;
    d->ops.GetAddress(d, b, &from);
    if (b->kind == CB_Challenge) {
        // the next request carries the answer, at once
        if (n.challengeAnswer) {
            n.challengeAnswer(b->data.data(), n.init.joinData.data());
            // Puts the last send just past the resend time: with a resend of 50 it lies 51 ticks
            // back, so the test in DoClientPutBlock passes on its next run.
            n.connectSent = NetDiff(NetNow(), d->resend + 1);
        }
        return;
    }
    if (b->kind == CB_Refuse) {
        const uint8_t code = b->data[0];
        // Codes above 3 are reported as 0.
        NetType_MsgNum(code > 3 ? 0 : code);
        c.endState = 2;
        return;
    }
    const uint8_t number = b->data[0];
    // The number comes from the other side and becomes this client's ownNumber, so one beyond the
    // slots is dropped and the connecting goes on.
    if (number >= kNetMaxClients) {
        return;
    }
    char host[16] = {}, level[16] = {};
    std::memcpy(host, b->data.data() + 5, 15);
    std::memcpy(level, b->data.data() + 21, 15);
    ClientTakeAccept(number, GetU32(b->data.data() + 1), host, level, b->data[37], b->data[38], from);
}

void SInfoGetBlock(NetBlock* b) {
    NetContext& n = NC();
    uint8_t info[58];
    std::memcpy(info, b->data.data(), 58);
    NetAddress from;
    b->driver->ops.GetAddress(b->driver, b, &from);
    // Fills bytes 2..19, which the server left zero, with its address as this side's driver sees
    // it. The application thus gets an address it can connect to.
    std::memcpy(info + 2, from.b.data(), 18);
    // The names came off the wire, so their last bytes are set to zero again here.
    info[35] = 0;
    info[51] = 0;
    NetQueue_Put(&n.clientQ, 0, NetMsg_ServerInfo, NetNow(), info, 58);
}

// There is one record of each sort: a second question before the next step replaces the first. The
// address is copied now because the block is given back right after.
void RecordAsk(NetContext::StatAsk& s, NetBlock* b, uint8_t flags, uint8_t client) {
    s.pending = true;
    s.flags = flags;
    s.client = client;
    s.driver = b->driver;
    b->driver->ops.GetAddress(b->driver, b, &s.from);
}

void DoGetQClientStat(NetBlock* b) {
    NetContext& n = NC();
    const uint8_t flags = b->data[0], client = b->data[1];
    if (client >= kNetMaxClients) {
        return;
    }
    // A client is asked about itself and the slot number goes unused in its answer; a server is
    // asked about the slot named.
    RecordAsk(n.role == NetRole_Client ? n.ownStatAsk : n.clientStatAsk, b, flags, client);
}

void DrainQueue(NetBlock** q) {
    while (NetBlock* b = Dequeue(q)) {
        GiveBack(b);
    }
}

} // namespace

// Takes 24 bytes, as does NetStat_WriteIn, while NetStat_WriteGOut takes 16. The fixed offsets in
// the three statistics functions below rest on these sizes.
void NetStat_Write(uint8_t* p, const NetStat& s) {
    PutI32(p, s.bytes);
    PutI32(p + 4, s.count);
    PutI32(p + 8, s.bytes2);
    PutI32(p + 12, s.count2);
    PutU16(p + 16, s.peakBytes);
    PutU16(p + 18, s.peakCount);
    PutU16(p + 20, s.curBytes);
    PutU16(p + 22, s.curCount);
}

void NetStat_WriteIn(uint8_t* p, const NetStatIn& s) {
    const int32_t v[6] = {s.lateBytes, s.lateCount, s.dupBytes, s.dupCount, s.oldBytes, s.oldCount};
    for (int i = 0; i < 6; i++) {
        PutI32(p + 4 * i, v[i]);
    }
}

void NetStat_WriteGOut(uint8_t* p, const NetStatGOut& s) {
    PutI32(p, s.bytes);
    PutI32(p + 4, s.blocks);
    PutI32(p + 8, s.clears);
    PutI32(p + 12, s.spare);
}

void NetExt_ServerStat(uint8_t* out) {
    NetContext& n = NC();
    std::memset(out, 0, kNetServerStatSize);
    PutU32(out, uint32_t(NetNow()));
    // The 24-byte rows start at 4 and the totals at 388 = 4 + 24 * 16, so there is room for 16
    // slots. More would run into the totals.
    for (int i = 0; i < kNetMaxClients; i++) {
        const NetClient& c = n.clients[size_t(i)];
        uint8_t* e = out + 4 + 24 * i;
        e[0] = c.state;
        e[1] = c.state != NetClient_Free && c.driver ? c.driver->bit : 0;
        std::memcpy(e + 2, c.address.b.data(), 18);
        PutI32(e + 20, c.clockOffset);
    }
    NetStat_Write(out + 388, n.serverQ.stat);
    NetStat_Write(out + 412, n.blockOut);
    NetStat_Write(out + 436, n.blockIn);
}

void NetExt_OwnStat(uint8_t* out) {
    NetContext& n = NC();
    const NetClient& c = n.clients[0];
    // The fields lie end to end, which leaves them unaligned after the one-byte number: 1 + 4 puts
    // the first counters at 5, and the last ones end at 241.
    std::memset(out, 0, kNetOwnStatSize);
    out[0] = n.ownNumber;
    PutU32(out + 1, uint32_t(NetNow()));
    NetStat_Write(out + 5, n.clientQ.stat);
    NetStat_Write(out + 29, n.blockOut);
    NetStat_Write(out + 53, n.blockIn);
    PutI32(out + 77, c.clockOffset);
    NetStat_Write(out + 81, c.gStat);
    NetStat_WriteGOut(out + 105, c.gOut);
    NetStat_Write(out + 121, c.putQ.stat);
    NetStat_Write(out + 145, c.grStat);
    NetStat_WriteIn(out + 169, c.grIn);
    NetStat_Write(out + 193, c.rStat);
    NetStat_WriteIn(out + 217, c.rIn);
}

// Writes only the server's part, so callers pass a pointer kNetOwnStatSize bytes into the whole
// answer. The slot must be a valid index.
void NetExt_ClientStat(int client, uint8_t* out) {
    const NetClient& c = NC().clients[size_t(client)];
    std::memset(out, 0, kNetClientStatSize - kNetOwnStatSize);
    PutU32(out, uint32_t(NetNow()));
    PutI32(out + 4, c.clockOffset);
    NetStat_Write(out + 8, c.gStat);
    NetStat_WriteGOut(out + 32, c.gOut);
    NetStat_Write(out + 48, c.putQ.stat);
    NetStat_Write(out + 72, c.grStat);
    NetStat_WriteIn(out + 96, c.grIn);
    NetStat_Write(out + 120, c.rStat);
    NetStat_WriteIn(out + 144, c.rIn);
}

// The guardian gets the address as text of at most 63 characters, the join data, and a zeroed
// challenge buffer of kNetChallengeSize bytes to fill. Null lets in everyone who passes the
// version and room tests.
void NetS_SetCallBackConnect(int (*guardian)(const char*, const uint8_t*, uint8_t*)) {
    NetContext& n = NC();
    std::lock_guard guard(n.lock);
    n.guardian = guardian;
}

// The answer function reads the challenge and changes the join data in place, so the next connect
// request carries the result. With null, challenges are ignored.
void NetC_SetCallBackChallenge(void (*answer)(const uint8_t*, uint8_t*)) {
    NetContext& n = NC();
    std::lock_guard guard(n.lock);
    n.challengeAnswer = answer;
}

void NetS_SetRelayGuard(int (*guard)(int, int, uint8_t*, int)) {
    NetContext& n = NC();
    std::lock_guard lock(n.lock);
    n.relayGuard = guard;
}

// A received control block, sorted by kind and role. Each kind's payload has one length:
// anything else is given back unread.
void NetExt_GetBlock(NetBlock* b) {
    NetContext& n = NC();
    const uint8_t kind = b->kind;
    // The kind is tested against the table's size before it is used as an index. Later code reads
    // payloads at fixed offsets without testing lengths, so it depends on this check.
    if (kind == 0 || kind >= kControlLength.size() || b->length != kControlLength[kind]) {
        GiveBack(b);
        return;
    }
    const bool server = NetServing();
    // A case that queues the block returns, and the queue's reader gives the block back. The other
    // cases are done with it at once and break to the GiveBack at the end.
    switch (kind) {
    case CB_Search:
        if (server) {
            Enqueue(&n.searchQ, b);
            return;
        }
        break;
    case CB_Info:
        if (n.role == NetRole_Search) {
            SInfoGetBlock(b);
        }
        break;
    case CB_Connect:
        if (server) {
            Enqueue(&n.connectQ, b);
            return;
        }
        break;
    case CB_Accept:
    case CB_Refuse:
    case CB_Challenge:
        // Once ClientTakeAccept has changed the role, a repeated accept falls through here and is
        // given back.
        if (n.role == NetRole_Connecting) {
            DoClientGetBlock(b);
        }
        break;
    case CB_ServerStatAsk:
        if (server) {
            RecordAsk(n.serverStatAsk, b, b->data[0], 0);
        }
        break;
    case CB_ClientStatAsk:
        if (n.role == NetRole_Client || server) {
            DoGetQClientStat(b);
        }
        break;
    case CB_OwnStat:
        if (server) {
            Enqueue(&n.statQ, b);
            return;
        }
        break;
    default:
        break;
    }
    GiveBack(b);
}

void NetExt_PutBlocks() {
    NetContext& n = NC();
    switch (n.role) {
    case NetRole_Connecting:
        DoClientPutBlock();
        break;
    case NetRole_Client:
        ClientStatPutBlock();
        break;
    case NetRole_ServerOnly:
    case NetRole_ServerPlaying:
        ConnectPutBlock();
        InfoPutBlock();
        ServerStatPutBlock();
        break;
    case NetRole_Search:
        for (int k = 0; NetDriver* d = NextDrv(k); k++) {
            if (d->life.SearchStep) {
                d->life.SearchStep(d);
            }
        }
        break;
    default:
        break;
    }
    // nothing stays queued past the step that received it
    DrainQueue(&n.searchQ);
    DrainQueue(&n.connectQ);
    DrainQueue(&n.statQ);
}

// Returns the new slot, or -1 with the slot still free. The caller sends the accept itself.
int ConnectAcceptClient(NetDriver* d, const NetAddress& address) {
    NetContext& n = NC();
    if (n.clientsInSession >= n.maxClients) {
        return -1;
    }
    int slot = -1;
    for (int i = NetRole_FirstRemote(n.role); i < n.maxClients && slot < 0; i++) {
        if (n.clients[size_t(i)].state == NetClient_Free) {
            slot = i;
        }
    }
    if (slot < 0) {
        return -1;
    }
    NetClient& c = n.clients[size_t(slot)];
    if (!d->ops.NewClient(d, slot)) {
        return -1;
    }
    // The driver's share of the client is undone if the queue fails. The state is set only after
    // both have succeeded, so a failure leaves nothing counted.
    if (!NetQ_New(&c.putQ, 512, &n.tableB, 0)) {
        d->ops.DelClient(d, slot);
        return -1;
    }
    ConnectMakeFinger(slot);
    c.state = NetClient_Connecting;
    c.endState = 0;
    n.clientsInSession++;
    c.address = address;
    c.clockOffset = 0;
    c.lastSend = 0;
    c.pingTime = c.pingSmooth = c.pingLast = c.pingPeer = 0;
    c.flowBudget = c.flowCarry = 0;
    // Starts the time-out from now; an old value left in the slot could end the new client in the
    // next ConnectPutBlock.
    c.lastRecv = NetNow();
    c.acceptSent = NetNow();
    NetTime_BeginSync(slot);
    return slot;
}

void ClientTakeAccept(uint8_t number, uint32_t finger, const char* host, const char* level, uint8_t clients,
                      uint8_t most, const NetAddress& server) {
    NetContext& n = NC();
    // Accepts only the first answer: a later one finds the role changed, and one after a refusal
    // or time-out finds endState set.
    if (n.role != NetRole_Connecting || n.clients[0].endState != 0) {
        return;
    }
    NetClient& c = n.clients[0];
    n.ownNumber = number;
    c.finger = finger;
    // the names come from the accept block: at most 15 characters each, whether or not terminated
    n.hostName.fill(0);
    n.levelName.fill(0);
    // Copying at most 15 characters into the cleared arrays keeps a zero at the end even if the
    // sender's name has none.
    std::memcpy(n.hostName.data(), host, strnlen(host, n.hostName.size() - 1));
    std::memcpy(n.levelName.data(), level, strnlen(level, n.levelName.size() - 1));
    n.clientsInSession = clients;
    n.mostPlayers = most;
    c.address = server;
    n.role = NetRole_Client;
    c.clockOffset = 0;
    c.lastSend = 0;
    c.pingTime = c.pingSmooth = c.pingLast = c.pingPeer = 0;
    c.lastRecv = NetNow();
    NetTime_BeginSync(0);
    c.state = NetClient_Connected;
    // The joined notice goes into the client's own queue and, with the next call, also out to slot
    // 0, the server, for which finger, address and state have to be set by now.
    NetQueue_Put(&n.clientQ, 0, NetMsg_ClientJoined, NetNow(), nullptr, 0);
    NetQueue_PutGB(0, n.tableA, NetMsg_ClientJoined, NetNow(), nullptr, 0);
}
