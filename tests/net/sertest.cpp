// Shared fixtures of the serial tests.
#include "tests/net/sertest.h"

#include "tests/net/nettest.h"

#include "common/bytes.h"
#include "platform/serial/wincomm.h"
#include "platform/sys/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>

// ---- the clock ----

namespace {

// The counter that the installed clock reads. It is global because the clock's functions take no
// context argument; while it is null the time reads 0.
std::atomic<std::atomic<uint32_t>*> g_clockTicks{nullptr};

uint32_t TickMilliseconds() {
    std::atomic<uint32_t>* t = g_clockTicks.load();
    return t ? TicksToMs(t->load()) : 0;
}
// Returns at once: time here moves only when a test raises the counter, so waiting would gain
// nothing.
void NoSleep(uint32_t) {}
const ClockSource kTickClock = {TickMilliseconds, NoSleep};

} // namespace

TickClock::TickClock(std::atomic<uint32_t>* ticks) {
    // The counter is set before the clock is installed, so the first reading already finds it. The
    // destructor undoes this in reverse.
    g_clockTicks = ticks;
    Sys_SetClock(&kTickClock);
}

TickClock::~TickClock() {
    Sys_SetClock(nullptr);
    g_clockTicks = nullptr;
}

// ---- two contexts on two ports ----

SerWorld::~SerWorld() {
    // The contexts are deleted before their ports lose the devices they were started on.
    Net_DeleteContext(client);
    Net_DeleteContext(server);
    Net_SetContext(nullptr);
    Comm_SetDevice(serverPort, nullptr);
    Comm_SetDevice(clientPort, nullptr);
}

// Returns 0 when Net_Begin fails, otherwise the command's result. *ctx is set in either case, so
// the destructor cleans up after a failed start too.
int SerWorld::Start(NetContext** ctx, int port, const char* device, uint8_t flags, int command,
                    const char* phone) {
    *ctx = Net_NewContext();
    Use(*ctx);
    if (!Net_Begin(16, &ticks, 100, "K.U.V.", TestTypes)) {
        return 0;
    }
    // Device, flags and phone number must be in place before the command that opens the port, and
    // Net_GetInit needs the context selected above.
    Comm_SetDevice(port, device);
    NetInit* init = Net_GetInit();
    // Ports count from 1, array entries and driver bits from 0: port 2 uses com[1] and bit 1 << 1,
    // which is 2.
    init->com[size_t(port - 1)].flags = flags;
    std::snprintf(init->phone.data(), init->phone.size(), "%s", phone);
    return Net_ExecCmd(command, 1 << (port - 1));
}

void SerWorld::Step(int n) {
    for (int i = 0; i < n; i++) {
        ticks++;
        for (NetContext* c : {server, client}) {
            // A test may step with only one side started.
            if (c) {
                Use(c);
                Net_Exec();
            }
        }
    }
}

// Steps until both ends agree, since one side can consider itself connected before the other. On
// success the client's context is left current.
bool SerWorld::Connect(int maxTicks) {
    for (int i = 0; i < maxTicks; i++) {
        Step();
        Use(server);
        // The server's view is read from its client table, at the first slot that its role leaves
        // for a remote client.
        const bool serverHas =
            server->clients[NetRole_FirstRemote(server->role)].state == NetClient_Connected;
        Use(client);
        if (serverHas && Net_State() == NetRole_Client) {
            return true;
        }
    }
    return false;
}

// Selects the context as well, because the driver lookup works on the current one, and leaves it
// selected.
NetDriver* SerWorld::Port(NetContext* ctx, int port) {
    Use(ctx);
    return NetDrv_ByBit(1 << (port - 1));
}

// Empties the current context's queue, so the caller selects the context first. Its role decides
// which side's Get is used; messages of types not counted here are discarded.
void SerDrain(SerEvents* events) {
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    const uint8_t role = Net_State();
    const bool server = NetRole_Serves(role);
    while (server ? NetS_Get(&h, buf.data(), 600) : NetC_Get(&h, buf.data(), 600)) {
        if (h.type == NetMsg_Text) {
            // The text ends at its first zero byte or at the message's length, so a missing
            // terminator does no harm.
            events->texts.emplace_back(reinterpret_cast<const char*>(buf.data()),
                                       strnlen(reinterpret_cast<const char*>(buf.data()), h.length));
        } else if (h.type == NetMsg_LinkError) {
            events->linkErrors++;
        } else if (h.type == NetMsg_ClientLeft) {
            events->left++;
        } else if (h.type == NetMsg_ClientJoined) {
            events->joined++;
        }
    }
}

// ---- traffic ----

// A message: its number, then a pattern heavy in stuffing bytes.
std::vector<uint8_t> SerMessage(uint32_t n, uint32_t longest) {
    // Lengths run from 4, room for the number, up to longest, which must be at least 4. With
    // longest 10, message 6 has 10 bytes and message 7 has 4 again.
    std::vector<uint8_t> m(4 + n % (longest - 3));
    PutU32(m.data(), n);
    for (size_t i = 4; i < m.size(); i++) {
        // For message 0, bytes 4, 5 and 6 are 0x00, 5 and 0x70; the number shifts the pattern from
        // message to message.
        m[i] = (i + n) % 3 == 0 ? 0x70 : ((i + n) % 3 == 1 ? 0x00 : uint8_t(i));
    }
    return m;
}

// Both ways at once until every message has come, in order and intact; false when the steps
// run out.
bool SerExchange(SerWorld& w, const SerTraffic& t) {
    // Index 0 is the server and 1 the client; got counts what that side received, sent what it
    // queued.
    uint32_t sent[2] = {0, 0}, got[2] = {0, 0}, confirmed[2] = {0, 0};
    NetMsgHeader h;
    std::vector<uint8_t> buf(600);
    const int slot = NetRole_FirstRemote(w.server->role);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(t.seconds);
    auto more = [&](int step) {
        // A positive t.seconds bounds the run by real time, and maxSteps is then ignored.
        return t.seconds > 0 ? std::chrono::steady_clock::now() < limit : step < t.maxSteps;
    };
    for (int step = 0; more(step); step++) {
        for (int side = 0; side < 2; side++) {
            w.Use(side == 0 ? w.server : w.client);
            for (uint32_t k = 0; k < t.perStep && sent[side] < t.count; k++) {
                // With inFlight 4, a side that has sent 6 and had 2 confirmed waits. Zero sets no
                // such limit.
                if (t.inFlight > 0 && sent[side] - confirmed[side] >= t.inFlight) {
                    break;
                }
                const std::vector<uint8_t> m = SerMessage(sent[side], t.longest);
                const int ok = side == 0 ? NetS_Put(slot, T_GVar, 0, m.data(), int(m.size()))
                                         : NetC_Put(T_GVar, 0, m.data(), int(m.size()));
                // A refused message is not counted as sent, so the same number is tried again in
                // the next step.
                if (!ok) {
                    break;
                }
                sent[side]++;
            }
            while (side == 0 ? NetS_Get(&h, buf.data(), 600) : NetC_Get(&h, buf.data(), 600)) {
                // A delivery notice carries the delivered message's type in its first byte, so
                // other types do not open the window.
                if (h.type == NetMsg_Delivered && h.length >= 1 && buf[0] == T_GVar) {
                    confirmed[side]++;
                }
                if (h.type != T_GVar) {
                    continue;
                }
                // Both sides send the same numbered sequence, so the receiver's own count tells
                // which message is due; a lost, repeated or swapped one shows as a mismatch.
                const std::vector<uint8_t> want = SerMessage(got[side], t.longest);
                EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + h.length), want)
                    << "message " << got[side];
                // A wrong length ends the exchange at once, while wrong bytes of the right length
                // are recorded as a failure and the run continues.
                if (h.length != want.size()) {
                    return false;
                }
                got[side]++;
            }
        }
        // Both directions must be complete; confirmations still outstanding are not waited for.
        if (got[0] == t.count && got[1] == t.count) {
            return true;
        }
        w.Step();
        if (t.pause) {
            t.pause();
        }
    }
    ADD_FAILURE() << "server got " << got[0] << ", client got " << got[1] << " of " << t.count << " within "
                  << (t.seconds > 0 ? std::to_string(t.seconds) + " s"
                                    : std::to_string(t.maxSteps) + " steps");
    return false;
}
