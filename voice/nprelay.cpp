// The voice relay on the server: one slot per client, fed by voice frames, voice controls and the
// transport's join and leave messages; each frame goes to the listeners chosen by proximity or
// by channel loudness, with the talker's number put into its header.
#include "net/netint.h"
#include "voice/voice.h"
#include "voice/voicesvc.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Decides on the server which clients receive a voice message. Np_ServerHandler sorts the input:
// joins and leaves open and close slots, tagged messages go to Control, and voice goes to Frame,
// which updates the talker's slot and sends copies through Relay. The g_relay array holds the
// state, indexed by client number, and a slot without a line takes no part. Np_ExecServer has to
// be called as time passes, so that loudness fades and quiet talkers fall back. Voice is swallowed
// until Np_NewPlay has allowed it.
constexpr int kSlots = 16;
constexpr int kNoLine = -1;
// Talking and Listening slots both receive; Deaf ones do not. A voice message from a Deaf client
// on a line ends that state.
enum : int32_t { Talking = 0, Listening = 1, Deaf = 2 };
constexpr int32_t kQuietMax = 63;
constexpr int32_t kLoudnessMax = INT32_MAX / 2; // far above what decay lets talkers reach

struct NpRelaySlot {
    int32_t line = kNoLine;
    int32_t state = Deaf;
    int32_t quiet = 0;
    int32_t loudness = 0;
    // A channel frame reaches this listener while fewer than this many other talkers are louder
    // than its sender.
    int32_t maxTalkers = 1;
    int32_t channelRelay = 1;
    int32_t guaranteed = 0;
};

std::array<NpRelaySlot, kSlots> g_relay;
int g_voiceAllowed = 0;

// The line and the loudness are left alone, so a client keeps its channel into a new play.
void Fresh(NpRelaySlot& s) {
    s.quiet = 0;
    s.state = Deaf;
    s.maxTalkers = 1;
    s.channelRelay = 1;
}

bool ValidLine(int line) {
    return line == kNpLineNear || (line >= 0 && line < kNpChannels);
}

// The proximity slot nearest to j (the first of equal distances), -1 for none.
int Nearest(int j) {
    int best = -1;
    int32_t bestDistance = 0;
    for (int k = 0; k < kSlots; k++) {
        if (k == j || g_relay[size_t(k)].line != kNpLineNear) {
            continue;
        }
        const int32_t d = Np_Svc().DistBetweenClients(j, k);
        if (best < 0 || d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

void Relay(int to, int type, const uint8_t* body, int length) {
    const VoiceSvc& svc = Np_Svc();
    if (type != NpMsg_Channel) {
        svc.ServerPut(to, type, body, length);
        return;
    }
    const int free = svc.ServerGFreeLen(to);
    // A frame needs its own length plus 500 bytes free, an empty message just over 500. Otherwise
    // this listener goes without it.
    if (length > 0 ? free >= length + 500 : free > 500) {
        svc.ServerPut(to, type, body, length);
    }
}

void Frame(int type, int c, uint8_t* body, int length) {
    g_relay[size_t(c)].guaranteed = type == NpMsg_Channel ? 1 : 0;
    NpRelaySlot& talker = g_relay[size_t(c)];
    if (talker.line == kNoLine) {
        return;
    }
    if (length > 0) {
        talker.state = Talking;
        talker.quiet = 0;
        // Loudness code 19 adds 9728 per frame; Np_ExecServer wears the sum down again.
        talker.loudness = std::min(talker.loudness + (body[0] & 31) * 512, kLoudnessMax);
        // Must follow the line above, since it overwrites the loudness bits. Sequence 5 with code
        // 19 is 179; from client 3 it becomes 163.
        body[0] = uint8_t((body[0] & 0xE0) | c);
    } else {
        talker.state = Listening;
    }
    if (talker.line == kNpLineNear) {
        for (int j = 0; j < kSlots; j++) {
            const NpRelaySlot& l = g_relay[size_t(j)];
            // Each listener hears only its nearest client on the near line, talking or not: a
            // silent neighbour hides a talker farther away.
            if (j != c && l.line == kNpLineNear && l.state != Deaf && Nearest(j) == c) {
                Relay(j, type, body, length);
            }
        }
        return;
    }
    if (!talker.channelRelay) {
        return;
    }
    for (int i = 0; i < kSlots; i++) {
        const NpRelaySlot& l = g_relay[size_t(i)];
        if (i == c || l.line != talker.line || l.state == Deaf) {
            continue;
        }
        int louder = 0;
        for (int k = 0; k < kSlots; k++) {
            const NpRelaySlot& o = g_relay[size_t(k)];
            // Only a strictly greater loudness counts, so with a limit of 1 two equally loud
            // talkers are both heard.
            if (k != c && k != i && o.line == talker.line && o.state == Talking &&
                o.loudness > talker.loudness) {
                louder++;
            }
        }
        if (louder < l.maxTalkers) {
            Relay(i, type, body, length);
        }
    }
}

void Control(int c, const uint8_t* body, int length) {
    if (length < 1) {
        return;
    }
    NpRelaySlot& s = g_relay[size_t(c)];
    switch (body[0]) {
    case 'C':
        // A slot without a client, or a line out of range, leaves the old line in place.
        if (length >= 2 && s.line != kNoLine && ValidLine(body[1])) {
            s.line = body[1];
            s.guaranteed = 0;
        }
        break;
    case 'D':
        s.state = Deaf;
        break;
    case 'E':
        s.state = Listening;
        break;
    case 'G':
        if (length >= 2 && body[1] >= 1 && body[1] <= 4) {
            s.maxTalkers = body[1];
        }
        break;
    default:
        break;
    }
}

} // namespace

void Np_InitServer() {
    for (NpRelaySlot& s : g_relay) {
        s = NpRelaySlot{};
    }
}

void Np_DoneServer() {
    Np_InitServer();
}

void Np_NewPlay(int voiceAllowed) {
    g_voiceAllowed = voiceAllowed ? 1 : 0;
    for (int i = 0; i < kSlots; i++) {
        NpRelaySlot& s = g_relay[size_t(i)];
        Fresh(s);
        // Slots of absent clients are closed here. Present ones without a line get the near line
        // only if voice is allowed.
        if (Np_Svc().ClientState(i) == 0) {
            s.line = kNoLine;
        } else if (g_voiceAllowed && s.line < 0) {
            s.line = kNpLineNear;
        }
    }
}

int Np_ServerHandler(int type, int client, uint8_t* body, int length) {
    const bool slot = client >= 0 && client < kSlots;
    if (type == NetMsg_ClientJoined || type == NetMsg_ClientLeft) {
        if (!slot) {
            return 1;
        }
        NpRelaySlot& s = g_relay[size_t(client)];
        // A repeated join for a slot in use changes nothing, so the chosen channel survives.
        if (type == NetMsg_ClientJoined && s.line == kNoLine) {
            Fresh(s);
            s.line = kNpLineNear;
            s.guaranteed = 0;
        } else if (type == NetMsg_ClientLeft && s.line != kNoLine) {
            s.line = kNoLine;
            s.state = Deaf;
        }
        return 1;
    }
    if (type == NpMsg_Tagged) {
        if (slot && body) {
            Control(client, body, length);
        }
        return 1;
    }
    if (type < NpMsg_Near || type > NpMsg_Spare2) {
        return 0;
    }
    // Frame reads the first byte of any message with a length, so odd lengths and missing bodies
    // stop here.
    if (!g_voiceAllowed || !slot || (length != 0 && length != kNpFrameBody) || (length > 0 && !body)) {
        return 1;
    }
    Frame(type, client, body, length);
    return 1;
}

void Np_ExecServer(uint32_t passed) {
    if (!g_voiceAllowed || passed == 0) {
        return;
    }
    for (NpRelaySlot& s : g_relay) {
        if (s.line == kNoLine || s.state == Deaf) {
            s.loudness = 0;
            continue;
        }
        for (uint32_t t = 0; t < passed && s.loudness > 0; t++) {
            // The product needs 64 bits. Rounding down brings even 1 to 0, so the loop ends early:
            // 9728 goes to 9386 in one step.
            s.loudness = int32_t(int64_t(s.loudness) * 988 / 1024);
        }
        s.quiet =
            int32_t(std::min<uint32_t>(uint32_t(s.quiet) + std::min<uint32_t>(passed, kQuietMax), kQuietMax));
        // After 63 units without a frame the loudness is dropped. A talker on guaranteed messages
        // stays Talking until its empty message arrives.
        if (s.quiet >= kQuietMax) {
            s.loudness = 0;
            s.quiet = kQuietMax;
            if (!s.guaranteed) {
                s.state = Listening;
            }
        }
    }
}

int Np_ClientLine(int client) {
    if (client < 0 || client >= kSlots) {
        return 15;
    }
    const NpRelaySlot& s = g_relay[size_t(client)];
    if (s.state == Deaf || s.line == kNoLine) {
        return 15;
    }
    // Zero stands for the near line, so channel 2 is reported as 3, and 15 means no voice.
    return s.line == kNpLineNear ? 0 : s.line + 1;
}
