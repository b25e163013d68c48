// The DOS builds' network drivers on the virtual DOS machine: real-mode memory, the serial line on
// the UARTs (opening, interrupt routines, flow control, frames across a looped cable), and the
// IPX and UDP drivers against the machine's hub (their wire bytes, the checks of what peers send,
// completion of sends).
#include "dos/netcomdos.h"
#include "dos/netdos.h"
#include "dos/netipxdos.h"
#include "dos/netudpdos.h"
#include "net/net.h"
#include "net/netcom.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/network.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using vdos::test::HubDatagram;

constexpr uint8_t T_Number = 2; // guaranteed, 8 bytes
constexpr uint32_t kLoopback = 0x7F000001;

// Both tables get the same entries, so a type number means the same thing on either side of a
// session. The index is the message type; the second member, 8, matches the body length that the
// session test sends and reads.
void Types(NetTypeMsg* a, NetTypeMsg* b) {
    for (NetTypeMsg* t : {a, b}) {
        t[1] = NetTypeMsg{3, 8};
        t[T_Number] = NetTypeMsg{NTF_Guaranteed, 8};
    }
}

// Must use the same name that Context gives to Net_Begin: the expected header bytes of connect
// requests and the fingers of control blocks are computed from it, and they would stop matching if
// only one of the two texts changed.
uint32_t Base() {
    return NetFinger_Str("K.U.V.");
}

// A machine with its hub and serial ports, and transport contexts with the DOS drivers.
struct NetDos {
    // Net_Begin gets the address of this counter, so it has to outlive every context. Tests that
    // need transport time to pass advance it by hand.
    std::atomic<uint32_t> ticks{1000};
    // Owned here: the destructor deletes each context that Context() made.
    std::vector<NetContext*> contexts;

    explicit NetDos(const vdos::SerialConfig& serial = {}, uint64_t idleStepUs = 200) {
        vdos::Config c;
        c.manualClock = true;
        c.headless = true;
        c.network.ipx = true;
        c.network.udp = true;
        c.network.hub = true;
        c.serial = serial;
        vdos::Boot(c);
        vdos::test::SetIdleStepUs(idleStepUs);
    }
    // The contexts go first, while the machine their DOS drivers work on is still up. The current
    // context is then cleared so that it does not point at a deleted one, and only after that does
    // the machine stop.
    ~NetDos() {
        for (NetContext* ctx : contexts) {
            Net_DeleteContext(ctx);
        }
        Net_SetContext(nullptr);
        vdos::Shutdown();
    }
    // A copy would delete the same contexts a second time, and Net_Begin would still hold the
    // address of the first object's ticks.
    NetDos(const NetDos&) = delete;
    NetDos& operator=(const NetDos&) = delete;

    // The new context stays current after the call, so Net_GetInit and Net_ExecCmd that follow act
    // on it. A test with two contexts must switch back with Net_SetContext. The driver set is
    // chosen before Net_Begin, for this context alone.
    NetContext* Context() {
        NetContext* ctx = Net_NewContext();
        contexts.push_back(ctx);
        Net_SetContext(ctx);
        Net_SetDriverSet(NetDos_Drivers());
        Net_Begin(16, &ticks, 100, "K.U.V.", Types);
        return ctx;
    }
};

// ---- real-mode memory ----

TEST(DosNetMemory, RequestsAreRoundedUpToParagraphs) {
    NetDos dos;
    struct Case {
        uint32_t bytes, paragraphs;
    };
    // A paragraph is 16 bytes. 565 bytes need 35 paragraphs and 5 bytes, so 36 (576 bytes), while
    // 624 and 1024 divide evenly into 39 and 64. The last three sit at the edges: 1 and 16 bytes
    // both take one paragraph, 17 takes two.
    const Case cases[] = {{565, 36}, {624, 39}, {1024, 64}, {1, 1}, {16, 1}, {17, 2}};
    for (const Case& k : cases) {
        uint16_t selector = 0;
        const uint32_t linear = NetDos_RealAlloc(k.bytes, &selector);
        ASSERT_NE(linear, 0u) << k.bytes;
        uint32_t base = 0, limit = 0;
        ASSERT_TRUE(vdos::SelectorInfo(selector, &base, &limit)) << k.bytes;
        EXPECT_EQ(base, linear) << k.bytes;
        EXPECT_EQ(linear % 16, 0u) << k.bytes;
        // A selector's limit is the last valid offset, not the size: the block of 36 paragraphs
        // has the limit 575.
        EXPECT_EQ(limit + 1, k.paragraphs * 16) << k.bytes;
        NetDos_RealFree(selector, vdos::BootCount());
        EXPECT_FALSE(vdos::SelectorInfo(selector, &base, &limit)) << k.bytes << ": given back";
    }
    // The request is a whole megabyte, all that real mode can address below 1 MB. Failure is
    // reported as the linear address 0, and the selector pointer may be null here.
    EXPECT_EQ(NetDos_RealAlloc(0x100000, nullptr), 0u) << "more than conventional memory holds";
}

TEST(DosNetMemory, ABlockOfAnEarlierMachineIsLeftAlone) {
    NetDos dos;
    uint16_t old = 0;
    ASSERT_NE(NetDos_RealAlloc(565, &old), 0u);
    // Read before the second boot, because afterwards BootCount speaks of the new machine and the
    // old block could no longer be told from the new one.
    const uint32_t oldBoot = vdos::BootCount();
    NetDos again; // a fresh machine
    uint16_t now = 0;
    ASSERT_NE(NetDos_RealAlloc(565, &now), 0u);
    // The rest of the test depends on this: only when both machines gave out the same number can
    // the late free hit the wrong block, so that the boot count alone has to tell them apart.
    ASSERT_EQ(now, old) << "the new machine hands out the same selector";
    NetDos_RealFree(old, oldBoot);
    uint32_t base = 0, limit = 0;
    EXPECT_TRUE(vdos::SelectorInfo(now, &base, &limit)) << "the new machine's block stays";
}

// ---- the serial line ----

void Forbidden() {}

TEST(DosNetSerial, OpeningFindsTheUartAndInstallsTheRoutine) {
    struct Case {
        const char* what;
        vdos::UartType type;
        uint16_t irq;
        uint8_t flags;
        bool opens;
        bool fifo;
    };
    const Case cases[] = {
        {"IRQ 9", vdos::UartType::U16550A, 9, 0x01, false, false},
        {"no UART", vdos::UartType::Absent, 4, 0x01, false, false},
        {"16550A asked for its FIFO", vdos::UartType::U16550A, 4, 0x01, true, true},
        {"16550A without the FIFO flag", vdos::UartType::U16550A, 4, 0x00, true, false},
        {"16550 (its FIFO does not work)", vdos::UartType::U16550, 4, 0x01, true, false},
        {"16450", vdos::UartType::U16450, 4, 0x01, true, false},
        {"8250", vdos::UartType::U8250, 4, 0x01, true, false},
    };
    for (const Case& k : cases) {
        vdos::SerialConfig serial;
        serial.ports[0] = vdos::SerialPortConfig{.type = k.type, .line = "none"};
        // Each case boots its own machine, so vectors, the interrupt mask and UART registers left
        // by one case cannot decide the next.
        NetDos dos(serial);
        dos.Context();
        // IRQ 0 to 7 arrive at vectors 8 to 15, so IRQ 4 is vector 12, the number used in the
        // checks below. The marker goes in before the port is opened, since opening is what saves
        // the old vector.
        vdos::SetPmVector(uint8_t(k.irq + 8), Forbidden);
        // Port 0x21 is the mask register of the first interrupt controller, where a set bit blocks
        // its IRQ. The value is kept to show that a failed opening changes nothing.
        const uint8_t picBefore = inp(0x21);
        // The port settings have to be in place before Net_ExecCmd, which opens the line with
        // them.
        NetComPort& port = Net_GetInit()->com[0];
        port.irq = k.irq;
        port.flags = k.flags;
        port.speedCode = 1;
        const int ok = Net_ExecCmd(NetCmd_ServerOnly, NetDrv_COM1);
        EXPECT_EQ(ok != 0, k.opens) << k.what;
        if (!k.opens) {
            EXPECT_EQ(Net_LastResult(), -10) << k.what;
            EXPECT_EQ(vdos::GetPmVector(uint8_t(k.irq + 8)), Forbidden) << k.what;
            EXPECT_EQ(inp(0x21), picBefore) << k.what;
            continue;
        }
        NetDriver* d = NetDrv_ByBit(NetDrv_COM1);
        EXPECT_EQ(vdos::GetPmVector(12), NetComDos_Routine(k.fifo, false, 0)) << k.what;
        // Bit 0 is the wish for the FIFO on the way in and the outcome afterwards: the 16550,
        // 16450 and 8250 cases ask with 0x01 and must end with the bit clear, together with the
        // routine for a UART without FIFO.
        EXPECT_EQ((NetCom_Line(d)->portFlags & 1) != 0, k.fifo) << k.what;
        EXPECT_EQ(inp(0x21) & 0x10, 0) << k.what << ": IRQ 4 unmasked";
        EXPECT_EQ(inp(0x3F9), 0x03) << k.what << ": received-data and transmitter-empty interrupts";
        EXPECT_EQ(inp(0x3FB), 0x03) << k.what << ": 8 data bits, no parity, one stop bit";
        // 0x0B is DTR (1), RTS (2) and OUT2 (8). On a PC the UART's interrupt reaches the
        // controller only while OUT2 is set, so without it the installed routine would never run.
        EXPECT_EQ(inp(0x3FC) & 0x0B, 0x0B) << k.what << ": DTR, RTS, OUT2";
        NetLow_Shutdown();
        EXPECT_EQ(vdos::GetPmVector(12), Forbidden) << k.what << ": the old vector is back";
        EXPECT_EQ(inp(0x21) & 0x10, 0x10) << k.what << ": IRQ 4 masked again";
        EXPECT_EQ(inp(0x3F9), 0x00) << k.what;
    }
}

// The frame on the line: every 0x70 doubled, 0x70 0x00 at the end.
std::vector<uint8_t> Stuff(const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> out;
    for (uint8_t c : frame) {
        out.push_back(c);
        // Doubling keeps data from looking like a frame end. The frame 41 70 00 goes out as 41 70
        // 70 00 70 00: the reader takes the first pair as one data byte 0x70, then a plain 0x00,
        // and only the last pair ends the frame.
        if (c == 0x70) {
            out.push_back(0x70);
        }
    }
    out.push_back(0x70);
    out.push_back(0x00);
    return out;
}

// Takes the whole frames out of a receive ring, undoing the stuffing.
struct Unstuffer {
    // Kept between calls, because the receive ring may be emptied in the middle of a frame.
    std::vector<uint8_t> plain;
    // Set when the last byte read was the first 0x70 of a pair. It has to survive between calls
    // too, as the second byte of the pair may not have arrived yet.
    bool escape = false;
};
void Unstuff(NetComLineState& p, Unstuffer* u, std::vector<std::vector<uint8_t>>* frames) {
    while (p.rxRead != p.rxWrite) {
        // The indices run on without being wrapped; only the access is masked, which requires a
        // ring size that is a power of two. Equal indices mean an empty ring.
        const uint8_t c = p.rx[p.rxRead++ & (kNetComRxSize - 1)];
        if (u->escape) {
            u->escape = false;
            if (c == 0x00) {
                frames->push_back(u->plain);
                u->plain.clear();
                // The reader's own tally of frames removed from the ring, the counterpart of
                // framesSeen. It must go up once for each whole frame, not for each call.
                p.framesTaken++;
            } else {
                u->plain.push_back(c);
            }
        } else if (c == 0x70) {
            u->escape = true;
        } else {
            u->plain.push_back(c);
        }
    }
}

TEST(DosNetSerial, LoopedPortsCarryAThousandStuffedFramesUnderFlowControl) {
    vdos::SerialConfig serial;
    serial.ports[0] = vdos::SerialPortConfig{.type = vdos::UartType::U16550A, .line = "loop:COM2"};
    serial.ports[1] = vdos::SerialPortConfig{.type = vdos::UartType::U16550A, .line = "loop:COM1"};
    NetDos dos(serial, 100);
    const NetComLine* line = NetComDos_Line();
    NetComLineState a, b;
    a.index = 0;
    a.portFlags = 0x07; // FIFO, CTS and DSR flow control
    b.index = 1;
    b.portFlags = 0x00;
    NetComPort ra{.portAddress = 0x3F8, .irq = 4, .speedCode = 1, .secondCode = 3};
    NetComPort rb{.portAddress = 0x2F8, .irq = 3, .speedCode = 1, .secondCode = 3};
    ASSERT_EQ(line->Open(&a, ra), 0);
    ASSERT_EQ(line->Open(&b, rb), 0);
    EXPECT_EQ(vdos::GetPmVector(12), NetComDos_Routine(true, true, 0));
    EXPECT_EQ(vdos::GetPmVector(11), NetComDos_Routine(false, false, 1));
    // Both ports are open before interrupts are let in. From here on the interrupt routines move
    // the bytes while the loop idles.
    vdos::Sti();

    // The fixed seed makes each run send the same frames, so a failure can be repeated.
    std::mt19937 random(45);
    std::vector<std::vector<uint8_t>> sent, got;
    Unstuffer partial;
    struct Hold {
        size_t at; // frames written when the lines drop
        int lines; // what the other end shows meanwhile
    };
    // The values are modem status bits: 0x10 is CTS and 0x20 is DSR. Forcing 0x10 leaves CTS up
    // and drops DSR, and 0x20 does the reverse, so each of the two flow control flags is tested
    // alone.
    const Hold holds[] = {{300, 0x10}, {700, 0x20}}; // DSR low, then CTS low
    size_t holdIndex = 0;
    int held = 0;
    uint32_t heldTxRead = 0;
    // The bound on idle steps turns a line that has stopped into a failed count of frames rather
    // than an endless loop.
    for (int idle = 0; idle < 400000 && got.size() < 1000; idle++) {
        if (held == 0 && holdIndex < std::size(holds) && sent.size() == holds[holdIndex].at) {
            vdos::test::SerialForceLines(1, holds[holdIndex].lines);
            held = 1;
        }
        if (held > 0) {
            // The read index is sampled in the same pass that forces the lines, before the next
            // Idle, so even one byte leaving after the drop is noticed.
            if (held == 1) {
                heldTxRead = a.txRead;
            }
            EXPECT_EQ(a.txRead, heldTxRead) << "nothing leaves while a line of the flow control is down";
            // held starts at 1 and goes up once per pass, so the hold covers 300 passes with their
            // check. Moving holdIndex on at the release keeps the same frame count from starting
            // the hold again.
            if (++held > 300) {
                // Shows that the standstill came from the flow control: with an empty transmit
                // ring the read index would have stood still anyway.
                EXPECT_NE(a.txRead, a.txWrite) << "bytes waited in the transmit ring";
                vdos::test::SerialForceLines(1, -1);
                held = 0;
                holdIndex++;
            }
        }
        while (sent.size() < 1000) {
            // Frames are 10 to 59 bytes long, and about a quarter of the bytes are 0x70, so the
            // stuffing is hit often and in runs.
            std::vector<uint8_t> frame(10 + random() % 50);
            for (uint8_t& c : frame) {
                c = uint8_t(random() % 4 == 0 ? 0x70 : random());
            }
            frame[random() % (frame.size() - 1)] = 0x70;
            // Puts the pair 0x70 0x00 into the middle of every frame. It looks exactly like a
            // frame end, and only the doubling on the wire keeps the receiver from cutting the
            // frame there.
            frame[frame.size() / 2] = 0x70;
            frame[frame.size() / 2 + 1] = 0x00;
            const std::vector<uint8_t> wire = Stuff(frame);
            // The unsigned difference of the indices is the number of bytes waiting, even after
            // they overflow. A frame goes in whole or not at all; one that does not fit is thrown
            // away and another is drawn in a later pass, so sent lists only what was really
            // written.
            if (kNetComTxSize - (a.txWrite - a.txRead) < wire.size()) {
                break;
            }
            for (uint8_t c : wire) {
                a.tx[a.txWrite++ & (kNetComTxSize - 1)] = c;
            }
            sent.push_back(frame);
        }
        line->Push(&a);
        vdos::Idle();
        Unstuff(b, &partial, &got);
    }
    ASSERT_EQ(got.size(), 1000u);
    // Proves that both holds took place and ended. They start on an exact frame count, so a count
    // that was stepped over would otherwise leave the flow control untested without a sign.
    EXPECT_EQ(holdIndex, std::size(holds));
    EXPECT_EQ(b.framesSeen, 1000u) << "every frame end was counted, none inside a frame";
    for (size_t i = 0; i < got.size(); i++) {
        ASSERT_EQ(got[i], sent[i]) << "frame " << i;
    }
    line->Close(&a);
    line->Close(&b);
}

TEST(DosNetSerial, AFullRingWithoutWholeFramesStartsAgain) {
    vdos::SerialConfig serial;
    serial.ports[0] = vdos::SerialPortConfig{.type = vdos::UartType::U16550A, .line = "loop:COM2"};
    serial.ports[1] = vdos::SerialPortConfig{.type = vdos::UartType::U16550A, .line = "loop:COM1"};
    NetDos dos(serial, 100);
    const NetComLine* line = NetComDos_Line();
    NetComLineState a, b;
    a.index = 0;
    b.index = 1;
    ASSERT_EQ(line->Open(&a, NetComPort{.portAddress = 0x3F8, .irq = 4, .speedCode = 1, .secondCode = 3}), 0);
    ASSERT_EQ(line->Open(&b, NetComPort{.portAddress = 0x2F8, .irq = 3, .speedCode = 1, .secondCode = 3}), 0);
    vdos::Sti();
    // 2047 bytes of one endless frame fill the ring; the next byte starts it again
    uint32_t written = 0;
    // The byte 0x41 never forms a frame end, and nothing reads the receiving ring, so it can only
    // fill up. The inner loop goes no further than the room in the transmit ring.
    for (int idle = 0; idle < 100000 && written < 2048 + 10; idle++) {
        while (written < 2048 + 10 && a.txWrite - a.txRead < kNetComTxSize) {
            a.tx[a.txWrite++ & (kNetComTxSize - 1)] = 0x41;
            written++;
        }
        line->Push(&a);
        vdos::Idle();
    }
    // The loop above ends when the last byte is written to the transmit ring, not when it has
    // crossed the cable; these steps let the remainder arrive.
    for (int idle = 0; idle < 2000; idle++) {
        vdos::Idle();
    }
    // 2058 bytes were sent. The 2048th finds the ring full with 2047 and is dropped along with
    // them, which leaves 2058 - 2048 = 10.
    EXPECT_EQ(b.rxWrite - b.rxRead, 10u) << "the broken frame's start was dropped, the rest kept";
    line->Close(&a);
    line->Close(&b);
}

// A server on COM1 and a client on COM2, cabled together: guaranteed messages whose bodies hold
// the stuffing bytes arrive whole and in order.
TEST(DosNetSerial, ASessionCrossesTheCable) {
    vdos::SerialConfig serial;
    serial.ports[0] = vdos::SerialPortConfig{.type = vdos::UartType::U16550A, .line = "loop:COM2"};
    // A UART without a working FIFO at this end, so the session runs between the two kinds of
    // interrupt routine.
    serial.ports[1] = vdos::SerialPortConfig{.type = vdos::UartType::U16450, .line = "loop:COM1"};
    NetDos dos(serial, 100);
    NetContext* server = dos.Context();
    // The context just made is current, so this sets the server's own port table; the client's is
    // filled in after its context is made.
    Net_GetInit()->com[0].speedCode = 1;
    ASSERT_TRUE(Net_ExecCmd(NetCmd_ServerOnly, NetDrv_COM1));
    NetContext* client = dos.Context();
    Net_GetInit()->com[1].speedCode = 1;
    ASSERT_TRUE(Net_ExecCmd(NetCmd_Client, NetDrv_COM2));
    vdos::Sti();
    constexpr uint32_t kCount = 200;
    uint32_t sent = 0, next = 0;
    NetMsgHeader h;
    uint8_t buf[600];
    for (int step = 0; step < 40000 && next < kCount; step++) {
        // Both contexts were given the address of the same counter, so server and client see the
        // same time.
        dos.ticks++;
        for (int i = 0; i < 4; i++) {
            vdos::Idle();
        }
        Net_SetContext(server);
        Net_Exec();
        while (NetS_Get(&h, buf, sizeof(buf))) {
            if (h.type == T_Number) {
                // The number of the message expected next is part of the comparison, low byte
                // first, so a lost, repeated or swapped message fails at once. The bytes around it
                // are the stuffing byte and the frame end pattern.
                const uint8_t want[8] = {0x70, 0x00, 0x70, 0x70, uint8_t(next), uint8_t(next >> 8),
                                         0x70, 0x00};
                ASSERT_EQ(std::memcmp(buf, want, 8), 0) << "message " << next;
                next++;
            }
        }
        Net_SetContext(client);
        Net_Exec();
        // The client's messages are not checked, only taken out so that they do not pile up.
        while (NetC_Get(&h, buf, sizeof(buf))) {
        }
        // Nothing is sent until the server has accepted the client. When NetC_Put refuses a
        // message, sent stays as it is and the same number is tried again in the next step.
        while (Net_State() == NetRole_Client && sent < kCount) {
            const uint8_t body[8] = {0x70, 0x00, 0x70, 0x70, uint8_t(sent), uint8_t(sent >> 8), 0x70, 0x00};
            if (!NetC_Put(T_Number, 0, body, 8)) {
                break;
            }
            sent++;
        }
    }
    EXPECT_EQ(next, kCount);
}

// ---- IPX ----

// The IPX header's fields (most significant byte first).
uint16_t BE16(const std::vector<uint8_t>& v, size_t at) {
    return uint16_t(v[at] << 8 | v[at + 1]);
}

// A client that has asked a server at 127.0.0.1:5208 (socket 5208h) to connect.
struct IpxClient {
    // Declared first, so the machine is running before the other members are filled and is the
    // last to go.
    NetDos dos;
    NetDriver* d = nullptr;
    uint16_t socket = 0;
    HubDatagram request;
    IpxClient() {
        dos.Context();
        // The text is network, node and socket. The node 7F0000015208 is the IPv4 address 7F000001
        // followed by the port 5208h, which is how the hub finds the peer; the part after # is the
        // IPX socket.
        std::snprintf(Net_GetInit()->ipxServerText.data(), 82, "0:7F0000015208#5208");
        EXPECT_TRUE(Net_ExecCmd(NetCmd_Client, NetDrv_IPX));
        d = NetDrv_ByBit(NetDrv_IPX);
        // Taking the request also empties the hub's list, so that later counts of datagrams start
        // from zero.
        const auto out = vdos::test::HubTake();
        EXPECT_EQ(out.size(), 1u) << "the connect request";
        if (!out.empty()) {
            request = out[0];
            // Bytes 28 and 29 of an IPX header are the sender's socket. It is chosen while the
            // driver opens, so the tests must learn it here to address the client.
            socket = BE16(request.bytes, 28);
        }
    }
    // A datagram for this client from ip:port (the IPX header with the given length field).
    void Deliver(uint16_t port, uint32_t finger, uint8_t kind, size_t payload, int lengthField = -1,
                 uint16_t toSocket = 0) {
        // 30 bytes of IPX header and 12 of the transport's own are cleared, and the payload stays
        // 0x5A so that the tests can recognise its first and last byte.
        std::vector<uint8_t> p(30 + 12 + payload, 0x5A);
        std::fill(p.begin(), p.begin() + 42, 0);
        // A negative lengthField means the true size; any other value goes into the header as it
        // is, without changing the bytes delivered.
        const size_t n = lengthField >= 0 ? size_t(lengthField) : p.size();
        p[2] = uint8_t(n >> 8);
        p[3] = uint8_t(n);
        // Bytes 16 and 17 are the destination socket, high byte first. A toSocket of 0 stands for
        // the client's own.
        p[16] = uint8_t((toSocket ? toSocket : socket) >> 8);
        p[17] = uint8_t(toSocket ? toSocket : socket);
        p[28] = 0x52;
        p[29] = 0x08;
        std::memcpy(p.data() + 30, &finger, 4); // little-endian host
        p[34] = kind;
        p[35] = 0;
        vdos::test::HubDeliver(HubDatagram{.ipx = true, .ip = kLoopback, .port = port, .bytes = p});
        // Gives the machine a step to hand the datagram to a listening block; the tests call Get
        // directly afterwards.
        vdos::Idle();
    }
};

TEST(DosNetIpx, TheConnectRequestIsAnIpxDatagramOfBothBuilds) {
    IpxClient c;
    const std::vector<uint8_t>& p = c.request.bytes;
    ASSERT_EQ(p.size(), 30u + 12 + 34);
    EXPECT_EQ(c.request.ip, kLoopback);
    EXPECT_EQ(c.request.port, 0x5208) << "sent to the immediate address: the node's IPv4 and port";
    EXPECT_EQ(BE16(p, 2), 76) << "length";
    EXPECT_EQ(p[5], 4) << "packet exchange";
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 6, p.begin() + 18),
              (std::vector<uint8_t>{0, 0, 0, 0, 0x7F, 0, 0, 1, 0x52, 0x08, 0x52, 0x08}))
        << "destination network, node and socket";
    // Sockets given out on request lie from 4000h to 7FFFh, so the two top bits must read 01.
    EXPECT_EQ(c.socket & 0xC000, 0x4000) << "a dynamic socket";
    const uint32_t base = Base();
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 30, p.begin() + 42),
              (std::vector<uint8_t>{uint8_t(base), uint8_t(base >> 8), uint8_t(base >> 16),
                                    uint8_t(base >> 24), 3, 0, 0, 0, 0, 0, 0, 0}))
        << "finger (the base finger), kind 3, sequence 0, time 0";
}

TEST(DosNetIpx, PeersDatagramsAreChecked) {
    IpxClient c;
    // the client is now connected as number 2 with finger 1234h to the server's node
    NetAddress server;
    // The leading byte 0x10 names the driver. It stands in a literal of its own because a hex
    // escape takes in all the hex digits that follow it, and the address begins with one.
    ASSERT_TRUE(c.d->ops.FromStrAddress(&server, "\x10"
                                                 "0:7F0000015208#5208"));
    // Puts the client into the session directly, as if the server's acceptance had arrived, so no
    // server has to run.
    ClientTakeAccept(2, 0x1234, "HOST", "LEVEL", 2, 8, server);
    ASSERT_EQ(Net_State(), NetRole_Client);
    struct Case {
        const char* what;
        uint16_t fromPort;
        uint32_t finger;
        size_t payload;
        int lengthField; // -1: the true one
        uint16_t toSocket;
        bool arrives; // a block comes out at all
        int client;   // and what it is
        int length;
    };
    const uint32_t base = Base();
    // A datagram that reaches a listening block but fails the checks still comes out, marked
    // client 255 with length 0, so that the block can be given back. Only what the service itself
    // refuses yields no block: the header says 60 where 30 + 12 + 8 = 50 bytes came, or the socket
    // is not open.
    const Case cases[] = {
        {"a session block from the server", 0x5208, 0x1234, 8, -1, 0, true, 0, 8},
        {"the largest payload", 0x5208, 0x1234, 500, -1, 0, true, 0, 500},
        {"a control block", 0x6000, base, 4, -1, 0, true, 255, 4},
        {"another sender with the session's finger", 0x5209, 0x1234, 8, -1, 0, true, 255, 0},
        {"an unknown finger", 0x5208, 0x4321, 8, -1, 0, true, 255, 0},
        {"header only", 0x5208, 0x1234, 0, -1, 0, true, 255, 0},
        {"longer than a listening block takes", 0x5208, 0x1234, 501, -1, 0, true, 255, 0},
        {"a length field that is not the datagram's", 0x5208, 0x1234, 8, 60, 0, false, 0, 0},
        {"another socket", 0x5208, 0x1234, 8, -1, 0x4999, false, 0, 0},
    };
    for (const Case& k : cases) {
        c.Deliver(k.fromPort, k.finger, 9, k.payload, k.lengthField, k.toSocket);
        NetBlock* b = c.d->ops.Get(c.d);
        ASSERT_EQ(b != nullptr, k.arrives) << k.what;
        if (!b) {
            continue;
        }
        EXPECT_EQ(b->client, k.client) << k.what;
        EXPECT_EQ(b->length, k.length) << k.what;
        EXPECT_EQ(b->kind, k.length ? 9 : 0) << k.what;
        if (k.length > 0) {
            EXPECT_EQ(b->data[0], 0x5A) << k.what;
            EXPECT_EQ(b->data[size_t(k.length - 1)], 0x5A) << k.what;
            NetAddress from;
            c.d->ops.GetAddress(c.d, b, &from);
            // An address starts with the six bytes of the immediate address, then network, node
            // and socket. Bytes 4 and 15 are thus the high port byte in the immediate address and
            // the low one in the node.
            EXPECT_EQ(from.b[4], k.fromPort >> 8) << k.what << ": the immediate address is the sender's node";
            EXPECT_EQ(from.b[15], uint8_t(k.fromPort)) << k.what;
        }
        // The block goes back to listening. Without this the cases would use up the receive blocks
        // one after the other.
        c.d->ops.ToGet(c.d, b);
    }
}

TEST(DosNetIpx, GuaranteedBlocksStayOutOfTheSendListAndFailuresBreakTheLink) {
    struct Case {
        int failuresBeforeGood;
        bool broken;
    };
    // The limit is three failed sends in a row: after two, a good one leaves the link whole.
    const Case cases[] = {{2, false}, {3, true}};
    for (const Case& k : cases) {
        IpxClient c;
        NetClient& own = NC().clients[0];
        NetBlock* g = own.gFirst;
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(NetBlockInRing(g));
        // One round: send the guaranteed block with or without a failure, look through the free
        // blocks, and ask for completion. Kind and length are set anew each time, as if the
        // transport had just filled the block.
        auto sendOnce = [&](bool fail) {
            vdos::test::HubFailSends(fail ? 1 : 0);
            g->kind = NBK_Guaranteed;
            g->length = 4;
            c.d->ops.Put(c.d, g);
            EXPECT_FALSE(NetDos_Listed(c.d->sendList, g)) << "a guaranteed block never enters the send list";
            std::vector<NetBlock*> free;
            while (NetBlock* b = c.d->ops.GetPuted(c.d)) {
                EXPECT_NE(b, g) << "GetPuted never hands it out";
                free.push_back(b);
            }
            for (NetBlock* b : free) {
                // A block put with length 0 is not sent but only returned to the free ones. They
                // are collected first and put back afterwards, since returning them inside the
                // loop would let GetPuted hand them out forever.
                b->length = 0;
                c.d->ops.Put(c.d, b); // parked again
            }
            // Expected after a failed send as well: the block is free again in either case, and
            // the failure shows itself only through the link error.
            EXPECT_EQ(c.d->ops.GetGPuted(c.d, g), 1);
        };
        for (int i = 0; i < k.failuresBeforeGood; i++) {
            sendOnce(true);
        }
        sendOnce(false);
        bool linkError = false;
        NetMsgHeader h;
        uint8_t buf[600];
        while (NetC_Get(&h, buf, sizeof(buf))) {
            linkError = linkError || h.type == NetMsg_LinkError;
        }
        EXPECT_EQ(linkError, k.broken) << k.failuresBeforeGood << " failed sends in a row";
        // The connect request was already taken by the constructor and failed sends never reach
        // the hub, so one datagram remains.
        EXPECT_EQ(vdos::test::HubTake().size(), size_t(1)) << "only the good send went out";
    }
}

TEST(DosNetIpx, AddressTexts) {
    NetDos dos;
    dos.Context();
    NetDriver* d = NetDrv_ByBit(NetDrv_IPX);
    ASSERT_TRUE(Net_ExistProtocols() & NetDrv_IPX);
    NetAddress a;
    ASSERT_TRUE(d->ops.FromStrAddress(&a, "\x10"
                                          "00000001:0000C0A80105"));
    // The text names no socket, so the default 5208h fills the last two bytes. The node C0A80105
    // with its two leading zero bytes appears twice, at the start and after the network number.
    const std::vector<uint8_t> want = {0, 0, 0xC0, 0xA8, 1,    5, 0, 0,    0,
                                       1, 0, 0,    0xC0, 0xA8, 1, 5, 0x52, 0x08};
    EXPECT_EQ(std::vector<uint8_t>(a.b.begin(), a.b.end()), want) << "the node is also the immediate address";
    char text[64];
    d->ops.ToStrAddress(&a, text);
    EXPECT_STREQ(text, "\x10"
                       "00000001:0000c0a80105#5208");
    EXPECT_FALSE(d->ops.FromStrAddress(&a, "00000001:0000C0A80105")) << "without the driver byte";
    EXPECT_FALSE(d->ops.FromStrAddress(&a, "\x10"
                                           "0:00G0"))
        << "not a digit";
}

// ---- UDP ----

struct UdpClient {
    NetDos dos;
    NetDriver* d = nullptr;
    HubDatagram request;
    UdpClient() {
        dos.Context();
        NetInit* init = Net_GetInit();
        // The server is given as a finished address here, not as text as in the IPX client.
        init->addressGiven = 1;
        init->serverAddress = NetUDP_Address(kLoopback, 21000);
        EXPECT_TRUE(Net_ExecCmd(NetCmd_Client, NetDrv_UDP));
        d = NetDrv_ByBit(NetDrv_UDP);
        const auto out = vdos::test::HubTake();
        EXPECT_EQ(out.size(), 1u) << "the connect request";
        if (!out.empty()) {
            request = out[0];
        }
    }
    // The caller owns the block it gets and must return it with ToGet. The result is null when the
    // service did not accept the datagram.
    NetBlock* Receive(const std::vector<uint8_t>& datagram, uint16_t port = 21000) {
        vdos::test::HubDeliver(HubDatagram{.ipx = false, .ip = kLoopback, .port = port, .bytes = datagram});
        d->life.ExecBegin(d); // the receive exchange
        return d->ops.Get(d);
    }
};

std::vector<uint8_t> Udp(uint8_t kind, uint32_t finger, size_t payload) {
    // The header is 11 bytes: kind, finger, then sequence and time. Those last six keep the filler
    // 0x33, so only kind, finger and size matter to the cases that use it.
    std::vector<uint8_t> v(11 + payload, 0x33);
    v[0] = kind;
    std::memcpy(v.data() + 1, &finger, 4);
    return v;
}

TEST(DosNetUdp, TheConnectRequestIsTheWindowsDatagram) {
    UdpClient c;
    const std::vector<uint8_t>& v = c.request.bytes;
    ASSERT_EQ(v.size(), 11u + 34);
    EXPECT_EQ(c.request.ip, kLoopback);
    EXPECT_EQ(c.request.port, 21000);
    const uint32_t base = Base();
    EXPECT_EQ(std::vector<uint8_t>(v.begin(), v.begin() + 11),
              (std::vector<uint8_t>{3, uint8_t(base), uint8_t(base >> 8), uint8_t(base >> 16),
                                    uint8_t(base >> 24), 0, 0, 0, 0, 0, 0}))
        << "kind 3, the base finger, sequence 0, time 0";
}

TEST(DosNetUdp, PeersDatagramsAreChecked) {
    UdpClient c;
    ClientTakeAccept(1, 0x1234, "HOST", "LEVEL", 2, 8, NetUDP_Address(kLoopback, 21000));
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        uint16_t port;
        bool arrives;
        int client, kind, length;
    };
    // The short form has a header of one byte, the kind 32, and no finger. It therefore cannot
    // belong to a session and comes out as client 255, even from the server's address.
    auto shortForm = [](size_t payload) {
        std::vector<uint8_t> v(1 + payload, 0x44);
        v[0] = 32;
        return v;
    };
    // The two size limits act at different places. 11 + 501 = 512 bytes are more than the service
    // takes, so no block comes out; the short form with 501 is only 502 bytes, gets through the
    // service, and is then emptied by the driver's own check.
    const Case cases[] = {
        {"a session block", Udp(9, 0x1234, 8), 21000, true, 0, 9, 8},
        {"the largest", Udp(9, 0x1234, 500), 21000, true, 0, 9, 500},
        {"one byte too many for the service", Udp(9, 0x1234, 501), 21000, false, 0, 0, 0},
        {"header only", Udp(9, 0x1234, 0), 21000, true, 255, 0, 0},
        {"another sender", Udp(9, 0x1234, 8), 21001, true, 255, 0, 0},
        {"an unknown finger", Udp(9, 0x4321, 8), 21000, true, 255, 0, 0},
        {"a control block", Udp(2, Base(), 8), 21001, true, 255, 2, 8},
        {"short form", shortForm(5), 21000, true, 255, 32, 5},
        {"short form, largest", shortForm(500), 21000, true, 255, 32, 500},
        {"short form, empty", shortForm(0), 21000, true, 255, 0, 0},
        {"short form, too long", shortForm(501), 21000, true, 255, 0, 0},
    };
    for (const Case& k : cases) {
        NetBlock* b = c.Receive(k.datagram, k.port);
        ASSERT_EQ(b != nullptr, k.arrives) << k.what;
        if (!b) {
            continue;
        }
        EXPECT_EQ(b->client, k.client) << k.what;
        EXPECT_EQ(b->kind, k.kind) << k.what;
        EXPECT_EQ(b->length, k.length) << k.what;
        if (k.length > 0) {
            EXPECT_EQ(b->data[size_t(k.length - 1)], k.datagram.back()) << k.what;
        }
        c.d->ops.ToGet(c.d, b);
    }
}

// The server may answer a connect request with a challenge (control kind 11): the DOS client's
// next request carries the answer, as the Windows builds' does.
void Answer(const uint8_t* challenge, uint8_t* joinData) {
    for (int i = 0; i < 32; i++) {
        joinData[i] = uint8_t(challenge[i % 16] ^ 0xA5);
    }
}

TEST(DosNetUdp, AChallengeIsAnsweredInTheNextRequest) {
    UdpClient c;
    NetC_SetCallBackChallenge(Answer);
    std::vector<uint8_t> challenge = Udp(11, Base(), 16);
    for (int i = 0; i < 16; i++) {
        challenge[size_t(11 + i)] = uint8_t(i * 7);
    }
    vdos::test::HubDeliver(HubDatagram{.ipx = false, .ip = kLoopback, .port = 21000, .bytes = challenge});
    c.dos.ticks++;
    // This one call has to take in the challenge, run the callback and send the request again; the
    // hub is read straight afterwards.
    Net_Exec();
    const auto out = vdos::test::HubTake();
    ASSERT_EQ(out.size(), 1u) << "the request goes again at once";
    ASSERT_EQ(out[0].bytes.size(), 11u + 34);
    EXPECT_EQ(out[0].bytes[0], 3);
    for (int i = 0; i < 32; i++) {
        // The join data starts two bytes into the body, at 11 + 2 = 13, and its 32 bytes end the
        // datagram of 45. For i = 1 the value is 7 ^ 0xA5 = 0xA2, and i = 17 gives the same.
        EXPECT_EQ(out[0].bytes[size_t(13 + i)], uint8_t((i % 16) * 7 ^ 0xA5)) << "join data byte " << i;
    }
}

// The receive exchange lists only the blocks free now: a block the transport holds is never
// written, and datagrams beyond the free blocks wait at the service for the next exchange.
TEST(DosNetUdp, DatagramsBeyondTheFreeBlocksWaitForTheNextExchange) {
    UdpClient c;
    // The second byte is derived from the first, so a block with bytes of two datagrams mixed in
    // it shows up in the check below.
    auto shortForm = [](uint8_t mark) { return std::vector<uint8_t>{32, mark, uint8_t(mark ^ 0x5A)}; };
    NetBlock* held = c.Receive(shortForm(200));
    ASSERT_NE(held, nullptr);
    int free = 0;
    // Counted after one block was taken and not returned, so the held block is not among them and
    // the expected numbers do not depend on how many blocks the driver has.
    for (NetBlock* b = c.d->recvList; b; b = b->drvNext) {
        free++;
    }
    ASSERT_GT(free, 1);
    const int sent = free + 2;
    for (int i = 0; i < sent; i++) {
        vdos::test::HubDeliver(
            HubDatagram{.ipx = false, .ip = kLoopback, .port = 21000, .bytes = shortForm(uint8_t(i))});
    }
    std::vector<int> marks; // of each datagram taken, in order
    std::vector<int> perExchange;
    for (int exchange = 0; exchange < 2; exchange++) {
        c.d->life.ExecBegin(c.d);
        std::vector<NetBlock*> taken;
        while (NetBlock* b = c.d->ops.Get(c.d)) {
            EXPECT_EQ(b->length, 2) << "exchange " << exchange;
            EXPECT_EQ(b->data[1], b->data[0] ^ 0x5A) << "exchange " << exchange;
            marks.push_back(b->data[0]);
            taken.push_back(b);
        }
        perExchange.push_back(int(taken.size()));
        // Returned only after the exchange was counted, so the second one again has all the free
        // blocks and its count of 2 comes from the waiting datagrams alone.
        for (NetBlock* b : taken) {
            c.d->ops.ToGet(c.d, b);
        }
    }
    EXPECT_EQ(perExchange, (std::vector<int>{free, 2}));
    std::vector<int> want(static_cast<size_t>(sent));
    for (int i = 0; i < sent; i++) {
        want[size_t(i)] = i;
    }
    EXPECT_EQ(marks, want) << "each datagram once, in order";
    EXPECT_EQ(held->length, 2);
    EXPECT_EQ(held->data[0], 200) << "the held block keeps its datagram";
    c.d->ops.ToGet(c.d, held);
}

TEST(DosNetUdp, SentBlocksComeBackOnlyAfterTheServiceCompletedThem) {
    UdpClient c;
    NetBlock* b = c.d->ops.GetPuted(c.d);
    ASSERT_NE(b, nullptr);
    // 255 marks a block outside any session, which goes to the address given to PutTo.
    b->client = 255;
    b->kind = 1;
    b->length = 4;
    std::memcpy(b->data.data(), "\x01\x02\x03\x04", 4);
    const NetAddress to = NetUDP_Address(kLoopback, 21000);
    c.d->ops.PutTo(c.d, b, &to);
    std::vector<NetBlock*> free;
    // Takes every free block, so the absence of the sent one proves that it is still held back and
    // was not merely further down the list.
    while (NetBlock* f = c.d->ops.GetPuted(c.d)) {
        EXPECT_NE(f, b) << "still waiting for the service";
        free.push_back(f);
    }
    for (NetBlock* f : free) {
        f->length = 0;
        c.d->ops.Put(c.d, f);
    }
    c.d->life.ExecEnd(c.d); // the send exchange
    const auto out = vdos::test::HubTake();
    ASSERT_EQ(out.size(), 1u);
    // 11 bytes of header and 4 of body; index 14 is the last body byte, 0x04.
    EXPECT_EQ(out[0].bytes.size(), 15u);
    EXPECT_EQ(out[0].bytes[0], 1);
    EXPECT_EQ(out[0].bytes[14], 4);
    bool back = false;
    free.clear();
    while (NetBlock* f = c.d->ops.GetPuted(c.d)) {
        back = back || f == b;
        free.push_back(f);
    }
    EXPECT_TRUE(back) << "completed: free for the next send";
    // All blocks, the completed one included, are parked again with length 0, so the context is
    // deleted with none of them still taken out.
    for (NetBlock* f : free) {
        f->length = 0;
        c.d->ops.Put(c.d, f);
    }
}

} // namespace
