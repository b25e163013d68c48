// Voice messages from peers: a stream of (side, type, client, length, body) records handed to the
// server's relay and to the client's receiver, each input on freshly reset voice state with all
// 16 clients present; what the relay puts is checked against the frame's bounds.
#include "net/netint.h"
#include "tests/fuzz/fuzz_limits.h"
#include "voice/npint.h"
#include "voice/voice.h"
#include "voice/voicesvc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Records of four bytes and a frame's body: enough of them to fill a talker's playback ring twice.
constexpr size_t kMaxInput = 2 * kNpTalkerBlocks * (4 + kNpFrameBody);

int Role() {
    return NetRole_ServerPlaying;
}
int Present(int client) {
    return client >= 0 && client < 16 ? 1 : 0;
}
int Free(int) {
    return 1000;
}
int ServerPut(int client, int type, const void* body, int length) {
    if (client < 0 || client >= 16 || length < 0 || length > kNpFrameBody || (length > 0 && !body) ||
        type < NpMsg_Near || type > NpMsg_Spare2) {
        std::abort();
    }
    const uint8_t* b = static_cast<const uint8_t*>(body);
    if (length > 0 && (b[0] & 31) >= 16) {
        std::abort(); // a relayed frame names a talker slot
    }
    return 1;
}
int32_t Distance(int a, int b) {
    return std::abs(a * 37 % 11 - b * 37 % 11);
}

VoiceSvc Fakes() {
    VoiceSvc s = Np_DefaultServices();
    s.Role = Role;
    s.ClientState = Present;
    s.ServerPut = ServerPut;
    s.ServerGFreeLen = Free;
    s.DistBetweenClients = Distance;
    return s;
}
const VoiceSvc kFakes = Fakes();

// The receiving side without a sound driver: talking in half duplex, nothing is played back.
void ResetVoice() {
    Np_SetServices(&kFakes);
    Np_InitServer();
    Np_NewPlay(1);
    Np_Capture().status.store(NpHalfTalking);
    Np_ResetCoders();
    Np_ClearSlot();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    ResetVoice();
    size_t at = 0;
    std::vector<uint8_t> body;
    while (size - at >= 4) {
        const uint8_t side = data[at], type = data[at + 1], client = data[at + 2];
        const size_t length = std::min<size_t>(data[at + 3], size - at - 4);
        body.assign(data + at + 4, data + at + 4 + length);
        at += 4 + length;
        if (side & 1) {
            Np_ServerHandler(type, int(int8_t(client)), body.data(), int(length));
        } else {
            Np_ClientHandler(type, body.data(), int(length));
        }
        if (side & 2) {
            Np_ExecServer(client);
        }
    }
    Np_Capture().status.store(NpOff);
    return 0;
}
