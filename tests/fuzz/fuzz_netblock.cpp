// Arbitrary blocks from a peer, fed to the receive path of a server and of a client.
#include "net/net.h"
#include "net/testlink/memlink.h"
#include "tests/fuzz/fuzz_limits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {

// Room for a sequence of blocks long enough to drive a peer's estimates (ping, clock offset,
// flow budget) anywhere they can go; one block is at most kMemLinkHeader + 500 bytes.
constexpr size_t kMaxInput = 16384;
// Enough slots for a full session; more only make every set-up slower (the server's queue grows).
constexpr int kMaxClients = 4;

// Types of every length coding and the flags that change the receive path.
void FuzzTypes(NetTypeMsg* a, NetTypeMsg* b) {
    const NetTypeMsg types[] = {
        {3, 8},                                                              // 0 ordinary fixed
        {NTF_Guaranteed | NTF_VarLength, 0},                                 // 1 guaranteed, two-byte length
        {NTF_Relay | NTF_VarLength | NTF_ShortLength | 4, 0},                // 2 relay
        {NTF_Guaranteed, 500},                                               // 3 guaranteed, longest fixed
        {NTF_OwnTime | NTF_VarLength | NTF_ShortLength, 0},                  // 4 own time
        {NTF_Guaranteed | NTF_OwnTime | NTF_VarLength | NTF_ShortLength, 0}, // 5
        {NTF_AcceptStale | 2, 1},                                            // 6
        {NTF_VarLength | 1, 0},                                              // 7 ordinary, two-byte length
    };
    for (int i = 0; i < 8; i++) {
        a[i] = types[i];
        b[i] = types[i];
    }
}

// A server (link address 1) with a connected client (address 100), both in fresh contexts:
// every input meets the same session, so whatever it finds is found by that input alone.
struct Session {
    std::atomic<uint32_t> ticks{100};
    MemLink* link = nullptr;
    NetContext* server = nullptr;
    NetContext* client = nullptr;

    Session() {
        link = MemLink_New(MemLinkParams{}, &ticks);
        server = Net_NewContext();
        Net_SetContext(server);
        Net_Begin(kMaxClients, &ticks, 100, "K.U.V.", FuzzTypes);
        MemLink_Install(link, NetDrv_UDP, 1, 1);
        Net_ExecCmd(NetCmd_Server, NetDrv_UDP);
        const int slot = ConnectAcceptClient(NetDrv_ByBit(NetDrv_UDP), MemLink_Address(100));
        client = Net_NewContext();
        Net_SetContext(client);
        Net_Begin(kMaxClients, &ticks, 100, "K.U.V.", FuzzTypes);
        MemLink_Install(link, NetDrv_UDP, 100, 1);
        Net_ExecCmd(NetCmd_Client, NetDrv_UDP);
        ClientTakeAccept(uint8_t(slot), 0, "h", "l", 1, kMaxClients, MemLink_Address(1));
        // nothing of the peers' own traffic: only the fuzzer's blocks arrive
        MemLink_SetTap(
            link, [](void*, uint16_t, uint16_t, const uint8_t*, size_t) { return false; }, nullptr);
    }
    ~Session() {
        Net_DeleteContext(client);
        Net_DeleteContext(server);
        Net_SetContext(nullptr);
        MemLink_Delete(link);
    }
};

void Drain(bool server) {
    static std::array<uint8_t, 600> buf;
    NetMsgHeader h;
    while (server ? NetS_Get(&h, buf.data(), int(buf.size())) : NetC_Get(&h, buf.data(), int(buf.size()))) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    return 0;
}

// Input: one byte choosing the receiver (bit 0) and then datagrams, each a one-byte length
// scale (length = byte * 2 + bit 1 of the first byte) followed by its bytes; a step runs after each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) {
        return -1;
    }
    Session s;
    const bool toServer = (data[0] & 1) == 0;
    size_t pos = 1;
    while (pos < size) {
        size_t len = size_t(data[pos]) * 2 + ((data[0] >> 1) & 1);
        pos++;
        len = std::min(len, size - pos);
        if (toServer) {
            MemLink_Inject(s.link, 100, 1, data + pos, len);
        } else {
            MemLink_Inject(s.link, 1, 100, data + pos, len);
        }
        pos += len;
        s.ticks += 3;
        Net_SetContext(toServer ? s.server : s.client);
        Net_Exec();
        Drain(toServer);
        if (toServer) {
            Drain(false); // the local player's queue on the server
        }
    }
    return 0;
}
