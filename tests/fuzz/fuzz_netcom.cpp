// Arbitrary bytes on a serial line: to a server's port with a client attached (frames, stuffing,
// CRCs, control blocks), or to a calling modem port as its modem's replies (the AT dialogue).
#include "net/net.h"
#include "net/netcom.h"
#include "platform/serial/serline.h"
#include "platform/serial/wincomm.h"
#include "tests/fuzz/fuzz_limits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {

// Dozens of records of the longest kind.
constexpr size_t kMaxInput = 16384;
// Enough slots for a full session; more only make every set-up slower (the server's queue grows).
constexpr int kMaxClients = 4;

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

// A fresh cable for every input, the port's end under the driver, the raw end under the
// harness: no byte of one input waits in the cable for the next.
struct Cable {
    SerCable* cable = nullptr;
    SerLine* raw = nullptr;

    Cable() {
        SerCableParams params;
        params.capacity = 1 << 16;
        cable = SerCable_New("fuzz-port", "fuzz-raw", params);
        raw = SerLine_Open("mem:fuzz-raw", nullptr);
        SerLine_SetControl(raw, true, true);
    }
    ~Cable() {
        SerLine_Close(raw);
        SerCable_Delete(cable);
    }
    void Empty() {
        static uint8_t sink[4096];
        while (SerLine_Read(raw, sink, sizeof(sink)) > 0) {
        }
    }
};

void Drain() {
    static std::array<uint8_t, 600> buf;
    NetMsgHeader h;
    while (NetS_Get(&h, buf.data(), int(buf.size())) || NetC_Get(&h, buf.data(), int(buf.size()))) {
    }
}

} // namespace

// Input: a first byte (bit 0: the modem client, else the cable server), then records of a
// step byte (ticks to pass), a length byte and that many line bytes; a transport step follows
// each record.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    for (int port = 1; port <= 4; port++) {
        Comm_SetDevice(port, "mem:fuzz-port");
    }
    return 0;
}

// Input: a first byte (bit 0: the modem client, else the cable server), then records of a
// step byte (ticks to pass), a length byte and that many line bytes; a transport step follows
// each record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) {
        return -1;
    }
    Cable line;
    std::atomic<uint32_t> ticks{100};
    const bool modem = data[0] & 1;
    NetContext* ctx = Net_NewContext();
    Net_SetContext(ctx);
    Net_Begin(kMaxClients, &ticks, 100, "K.U.V.", FuzzTypes);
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
        SerLine_Write(line.raw, data + pos, len);
        pos += len;
        ticks += step % 64;
        Net_Exec();
        Drain();
        line.Empty();
    }
    Net_DeleteContext(ctx);
    Net_SetContext(nullptr);
    return 0;
}
