// Arbitrary blocks from a peer, fed to the receive path of a server and of a client.
#include "net/memlink.h"
#include "net/net.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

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

struct Harness {
    std::atomic<uint32_t> ticks{100};
    MemLink* link = nullptr;
    NetContext* server = nullptr;
    NetContext* client = nullptr;
    int slot = 0;

    Harness() {
        link = MemLink_New(MemLinkParams{}, &ticks);
        server = Net_NewContext();
        Net_SetContext(server);
        Net_Begin(16, &ticks, 100, "K.U.V.", FuzzTypes);
        MemLink_Install(link, NetDrv_UDP, 1, 1);
        client = Net_NewContext();
        Net_SetContext(client);
        Net_Begin(16, &ticks, 100, "K.U.V.", FuzzTypes);
        MemLink_Install(link, NetDrv_UDP, 100, 1);
        // nothing of the peers' own traffic: only the fuzzer's blocks arrive
        MemLink_SetTap(
            link, [](void*, uint16_t, uint16_t, const uint8_t*, size_t) { return false; }, nullptr);
    }

    static void Restart(int command) {
        Net_ExecCmd(NetCmd_End, 0);
        for (int i = 0; i < 20 && Net_State() != 0; i++) {
            Net_Exec();
        }
        Net_ExecCmd(command, NetDrv_UDP);
    }

    // A block may end the session (245, a link error): connect again for the next input.
    void Connect() {
        Net_SetContext(server);
        if (Net_State() != 5) {
            Restart(NetCmd_Server);
        }
        if (slot == 0 || server->clients[size_t(slot)].state == 0) {
            slot = ConnectAcceptClient(NetDrv_ByBit(NetDrv_UDP), MemLink_Address(100));
        }
        Net_SetContext(client);
        if (Net_State() != 3) {
            Restart(NetCmd_Client);
            ClientTakeAccept(uint8_t(slot), 0, "h", "l", 1, 16, MemLink_Address(1));
        }
    }
};

void Drain(bool server) {
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    while (server ? NetS_Get(&h, buf.data(), 600) : NetC_Get(&h, buf.data(), 600)) {
    }
}

} // namespace

// Input: one byte choosing the receiver (bit 0) and then datagrams, each a one-byte length
// scale (length = byte * 2 + next bit) followed by its bytes; a step runs after each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    if (size < 1) {
        return 0;
    }
    h.Connect();
    const bool toServer = (data[0] & 1) == 0;
    size_t pos = 1;
    while (pos < size) {
        size_t len = size_t(data[pos]) * 2 + ((data[0] >> 1) & 1);
        pos++;
        len = std::min(len, size - pos);
        if (toServer) {
            MemLink_Inject(h.link, 100, 1, data + pos, len);
        } else {
            MemLink_Inject(h.link, 1, 100, data + pos, len);
        }
        pos += len;
        h.ticks += 3;
        Net_SetContext(toServer ? h.server : h.client);
        Net_Exec();
        Drain(toServer);
        if (toServer) {
            Drain(false); // the local player's queue on the server
        }
    }
    return 0;
}
