// Arbitrary bytes on a serial line: to a server's port with a client attached (frames, stuffing,
// CRCs, control blocks), or to a calling modem port as its modem's replies (the AT dialogue).
#include "net/net.h"
#include "net/netcom.h"
#include "platform/serial/serline.h"
#include "platform/win32/wincomm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void FuzzTypes(NetTypeMsg* a, NetTypeMsg* b) {
    const NetTypeMsg types[] = {
        {3, 8},
        {NTF_Guaranteed | NTF_VarLength, 0},
        {NTF_Relay | NTF_VarLength | NTF_ShortLength | 4, 0},
        {NTF_OwnTime | NTF_VarLength | NTF_ShortLength, 0},
    };
    for (int i = 0; i < 4; i++) {
        a[i] = types[i];
        b[i] = types[i];
    }
}

struct Harness {
    std::atomic<uint32_t> ticks{100};
    SerCable* cable = nullptr;
    SerLine* raw = nullptr;

    Harness() {
        SerCableParams params;
        params.capacity = 1 << 16;
        cable = SerCable_New("fuzz-port", "fuzz-raw", params);
        raw = SerLine_Open("mem:fuzz-raw", nullptr);
        SerLine_SetControl(raw, true, true);
        for (int port = 1; port <= 4; port++) {
            Comm_SetDevice(port, "mem:fuzz-port");
        }
    }
};

void Drain() {
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    while (NetS_Get(&h, buf.data(), 600) || NetC_Get(&h, buf.data(), 600)) {
    }
}

} // namespace

// Input: a first byte (bit 0: the modem client, else the cable server), then records of a
// step byte (ticks to pass), a length byte and that many line bytes; a transport step follows
// each record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    if (size < 1) {
        return 0;
    }
    uint8_t sink[4096];
    while (SerLine_Read(h.raw, sink, sizeof(sink)) > 0) {
    }
    const bool modem = data[0] & 1;
    NetContext* ctx = Net_NewContext();
    Net_SetContext(ctx);
    Net_Begin(16, &h.ticks, 100, "K.U.V.", FuzzTypes);
    NetInit* init = Net_GetInit();
    if (modem) {
        init->com[1].flags = 0x3F;
        init->com[1].secondString[0] = 'A';
        init->com[1].secondString[1] = 'T';
        init->phone[0] = '1';
        Net_ExecCmd(NetCmd_Client, NetDrv_COM2);
    } else {
        init->com[0].flags = 0x2F;
        Net_ExecCmd(NetCmd_Server, NetDrv_COM1);
        ConnectAcceptClient(NetDrv_ByBit(NetDrv_COM1), NetAddress{});
    }
    size_t pos = 1;
    while (pos + 2 <= size) {
        const uint8_t step = data[pos];
        const size_t len = std::min<size_t>(data[pos + 1], size - pos - 2);
        pos += 2;
        SerLine_Write(h.raw, data + pos, len);
        pos += len;
        h.ticks += step % 64;
        Net_Exec();
        Drain();
        while (SerLine_Read(h.raw, sink, sizeof(sink)) > 0) {
        }
    }
    Net_DeleteContext(ctx);
    Net_SetContext(nullptr);
    return 0;
}
