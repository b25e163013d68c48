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

void ConnectMakeFinger(int client) {
    NetContext& n = NC();
    while (true) {
        uint16_t v = ++n.fingerCounter;
        char digits[8];
        size_t len = 0;
        for (; v != 0; v = uint16_t(v / 10)) {
            digits[len++] = char('0' + v % 10);
        }
        const uint32_t f = NetFinger_StrInc(n.baseFinger, digits, len);
        bool used = false;
        for (int i = 0; i < kNetMaxClients; i++) {
            used =
                used || (i != client && n.clients[size_t(i)].state != 0 && n.clients[size_t(i)].finger == f);
        }
        if (!used) {
            n.clients[size_t(client)].finger = f;
            return;
        }
    }
}

} // namespace

uint32_t NetFinger_StrInc(uint32_t h, const char* text, size_t n) {
    for (size_t i = 0; i < n; i++) {
        h = ((h << 8) | uint8_t(text[i])) ^ kFingerTable[h >> 24];
    }
    return h;
}

uint32_t NetFinger_Str(const char* text) {
    return NetFinger_StrInc(0, text, std::strlen(text));
}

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
    NetExt_ServerInfo(info, length >= 4 ? GetU32(body) : 0);
    NetClient& c = NC().clients[size_t(client)];
    if (c.putQ.data) {
        NetQueue_Put(&c.putQ, client, NetMsg_ServerInfo, NetNow(), info, 58);
    }
}

// Control blocks (search, connect, statistics) are answered by the connection layer;
// until it exists they go back to their driver unread.
void NetExt_GetBlock(NetBlock* b) {
    b->driver->ops.ToGet(b->driver, b);
}

// The server's watch over accepted clients: connected once anything arrives from them,
// dropped when nothing does within the time-out.
void NetExt_PutBlocks() {
    NetContext& n = NC();
    if (n.role != 4 && n.role != 5) {
        return;
    }
    for (int i = n.role == 5 ? 1 : 0; i < n.maxClients; i++) {
        NetClient& c = n.clients[size_t(i)];
        if (c.state != 129) {
            continue;
        }
        if (c.rNewest != 0xFFFF || c.grLast != 0xFFFF) {
            c.state = 130;
        } else if (NetSince(c.lastRecv) > c.driver->timeout) {
            EndClientServer(i);
        }
    }
}

int ConnectAcceptClient(NetDriver* d, const NetAddress& address) {
    NetContext& n = NC();
    if (n.clientsInSession >= n.maxClients) {
        return -1;
    }
    int slot = -1;
    for (int i = n.role == 5 ? 1 : 0; i < n.maxClients && slot < 0; i++) {
        if (n.clients[size_t(i)].state == 0) {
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
    if (!NetQ_New(&c.putQ, 512, &n.tableB, 0)) {
        d->ops.DelClient(d, slot);
        return -1;
    }
    ConnectMakeFinger(slot);
    c.state = 129;
    c.endState = 0;
    n.clientsInSession++;
    c.address = address;
    c.clockOffset = 0;
    c.lastSend = 0;
    c.pingTime = c.pingSmooth = c.pingLast = c.pingPeer = 0;
    c.flowBudget = c.flowCarry = 0;
    c.lastRecv = NetNow();
    NetTime_BeginSync(slot);
    return slot;
}

void ClientTakeAccept(uint8_t number, uint32_t finger, const char* host, const char* level, uint8_t clients,
                      uint8_t most, const NetAddress& server) {
    NetContext& n = NC();
    if (n.role != 2 || n.clients[0].endState != 0) {
        return;
    }
    NetClient& c = n.clients[0];
    n.ownNumber = number;
    c.finger = finger;
    // the names come from the accept block: at most 15 characters each, whether or not terminated
    n.hostName.fill(0);
    n.levelName.fill(0);
    std::memcpy(n.hostName.data(), host, strnlen(host, n.hostName.size() - 1));
    std::memcpy(n.levelName.data(), level, strnlen(level, n.levelName.size() - 1));
    n.clientsInSession = clients;
    n.mostPlayers = most;
    c.address = server;
    n.role = 3;
    c.clockOffset = 0;
    c.lastSend = 0;
    c.pingTime = c.pingSmooth = c.pingLast = c.pingPeer = 0;
    c.lastRecv = NetNow();
    NetTime_BeginSync(0);
    c.state = 130;
    NetQueue_Put(&n.clientQ, 0, NetMsg_ClientJoined, NetNow(), nullptr, 0);
    NetQueue_PutGB(0, n.tableA, NetMsg_ClientJoined, NetNow(), nullptr, 0);
}
