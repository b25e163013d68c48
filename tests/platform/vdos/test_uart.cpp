// The machine's serial ports on a manual clock: what each UART type answers, bytes at the line
// speed, overruns, the FIFO's trigger and time-out, the interrupt priorities and the interrupt
// line, the cable between two ports, the lines to other programs (unix and TCP sockets, a pty, a
// modem), the head tracker on its line and the VIPPORT port.
#include "platform/serial/modem.h"
#include "platform/serial/serline.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/serial.h"
#include "platform/vdos/trackers.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"

#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Drives the emulated serial ports as a DOS program would, through inp and outp on a base address
// plus a register offset. A test boots a machine with Ports and Boot, sets the line with Speed or
// Open, then moves virtual time with Run. Received, Send and the two Await helpers build on Run,
// because bytes move only as the manual clock advances. The fixture shuts the machine down after
// each test, while a second boot within a test replaces the first. Expected values are raw
// register contents, and several reads clear what they report, so the order of reads matters
// throughout.
constexpr uint16_t COM1 = 0x3F8;
constexpr uint16_t COM2 = 0x2F8;
// Registers.
constexpr uint16_t DATA = 0, IER = 1, IIR = 2, LCR = 3, MCR = 4, LSR = 5, MSR = 6, SCR = 7;
// One character of 10 bits at 19200 bits per second lasts 520.83 us.
constexpr uint64_t kCharUs = 521;

// Both lines default to "none" and not to an empty string, because an empty setting is taken from
// the environment. COM2 stays a 16550A whatever type is asked for COM1.
vdos::SerialConfig Ports(vdos::UartType com1, std::string line1 = "none", std::string line2 = "none") {
    vdos::SerialConfig c;
    c.ports[0] = {.type = com1, .line = std::move(line1)};
    c.ports[1] = {.type = vdos::UartType::U16550A, .line = std::move(line2)};
    return c;
}

class Uart : public ::testing::Test {
  protected:
    // Runs even when a failed ASSERT leaves the test early. Tests that shut down themselves reach
    // Shutdown a second time here, so it has to accept that.
    void TearDown() override { vdos::Shutdown(); }
    static void Boot(const vdos::SerialConfig& serial) {
        vdos::Config c;
        c.manualClock = true;
        c.headless = true;
        c.serial = serial;
        vdos::Boot(c);
    }
    // The divisor is 115200 over the speed: 6 gives 19200 and 12 gives 9600. Bit 80h of LCR puts
    // the divisor latch in place of DATA and IER, so the word write fills both latch bytes. The
    // last LCR write must clear that bit, or later data would land in the divisor. The default 03h
    // means 8 data bits, no parity and 1 stop bit.
    static void Speed(uint16_t base, uint16_t divisor, uint8_t lcr = 0x03) {
        outp(base + LCR, uint8_t(0x80 | lcr));
        outpw(base + DATA, divisor);
        outp(base + LCR, lcr);
    }
    // 19200 bits per second, 8N1, and the FIFO on: the tests read only every millisecond.
    static void Open(uint16_t base) {
        Speed(base, 6);
        // A write at the IIR offset reaches the FIFO control register: 07h turns the FIFOs on,
        // empties both and sets the trigger at one byte.
        outp(base + IIR, 0x07);
    }
    // Moves the clock by us, a poll point at every millisecond and at the end.
    static void Run(uint64_t us) {
        // Strictly greater, so the last step below is never more than 1000 us and Run(1000) is a
        // single step. Run(2605) steps 1000, 1000 and 605; Run(0) is just a poll point.
        while (us > 1000) {
            vdos::test::AdvanceUs(1000);
            vdos::Idle();
            us -= 1000;
        }
        vdos::test::AdvanceUs(us);
        vdos::Idle();
    }
    // Drains the receiver while data-ready is set. The bound ends the loop on an absent port,
    // whose status reads FFh for ever. Each status read also clears the overrun bit, so a test
    // that checks for an overrun must read LSR before calling this.
    static std::string Received(uint16_t base) {
        std::string s;
        for (int n = 0; n < 4096 && (inp(base + LSR) & 0x01); n++) {
            s += char(inp(base + DATA));
        }
        return s;
    }
    // Waits up to 10 ms of virtual time for the holding register to empty, then writes in either
    // case. On return the last byte is only handed to the port, not yet sent, which is why callers
    // run the clock afterwards.
    static void Send(uint16_t base, const std::string& text) {
        for (char c : text) {
            for (int n = 0; n < 100 && !(inp(base + LSR) & 0x20); n++) {
                Run(100);
            }
            outp(base + DATA, uint8_t(c));
        }
    }
    // Runs up to ms milliseconds until text has come in.
    static std::string Await(uint16_t base, const std::string& text, int ms = 200) {
        std::string got;
        // Searches all that has come so far, since the text may be split between two milliseconds.
        // The result can hold more than the text, and at the limit it is whatever arrived.
        for (int i = 0; i < ms && got.find(text) == std::string::npos; i++) {
            Run(1000);
            got += Received(base);
        }
        return got;
    }
    // Runs a millisecond at a time until text has come in from another program: its bytes travel
    // in real time, which a loaded machine stretches, so the limit is in real time too.
    static std::string AwaitOutside(uint16_t base, const std::string& text) {
        std::string got;
        // Each try also moves the virtual clock by 1 ms, so the virtual time this takes is not
        // fixed. A time-out fails the test but still returns the bytes received, which lets the
        // caller's comparison show them.
        EXPECT_TRUE(WaitUntil("another program's bytes at the port", [&] {
            Run(1000);
            got += Received(base);
            return got.find(text) != std::string::npos;
        }));
        return got;
    }
};

// --- the UART types ------------------------------------------------------------------------

TEST_F(Uart, EachTypeAnswersAProbeAsItsKind) {
    // The expected answers to the usual detection sequence; fifoBits are the top two bits of IIR
    // after the FIFO is switched on.
    struct Case {
        vdos::UartType type;
        uint8_t ier, scratch, fifoBits;
    };
    // The probe tells the kinds apart step by step: nothing drives the bus for an absent port
    // (FFh), the 8250 has no scratch register, the 16450 has no FIFO, the 16550 shows only bit 7
    // and the 16550A shows both bits.
    const Case cases[] = {
        {vdos::UartType::Absent, 0xFF, 0xFF, 0xC0},  {vdos::UartType::U8250, 0x00, 0xFF, 0x00},
        {vdos::UartType::U16450, 0x00, 0x55, 0x00},  {vdos::UartType::U16550, 0x00, 0x55, 0x80},
        {vdos::UartType::U16550A, 0x00, 0x55, 0xC0},
    };
    for (const Case& c : cases) {
        Boot(Ports(c.type));
        int type = int(c.type);
        outp(COM1 + IER, 0);
        EXPECT_EQ(inp(COM1 + IER), c.ier) << type;
        outp(COM1 + SCR, 0x55);
        EXPECT_EQ(inp(COM1 + SCR), c.scratch) << type;
        outp(COM1 + IIR, 0x01);
        EXPECT_EQ(inp(COM1 + IIR) & 0xC0, c.fifoBits) << type;
        if (c.type == vdos::UartType::Absent) {
            continue;
        }
        outp(COM1 + LCR, 0x83);
        // A word write covers COM1 and COM1 + 1, the low and high latch bytes, so 34h and 12h must
        // both be kept.
        outpw(COM1, 0x1234);
        EXPECT_EQ(inpw(COM1), 0x1234) << type << ": the divisor latch";
        outp(COM1 + LCR, 0x03);
        EXPECT_EQ(inp(COM1 + LCR), 0x03) << type;
        EXPECT_EQ(inp(0x3E8 + IER), 0xFF) << "COM3 is absent on a plain machine";
    }
}

// What a program reads of both ports' registers, the divisor latch too.
std::vector<int> Registers() {
    std::vector<int> r;
    for (uint16_t base : {COM1, COM2}) {
        // DATA is left out because reading it would take a byte from the receiver. Reading IIR,
        // LSR and MSR can clear pending conditions, so two lists compare equal only when each is
        // taken once, straight after a boot.
        for (uint16_t reg : {IER, IIR, LCR, MCR, LSR, MSR, SCR}) {
            r.push_back(inp(base + reg));
        }
        // The latch is opened only for the divisor and LCR is put back, so the call leaves the
        // line settings as it found them.
        const uint8_t lcr = inp(base + LCR);
        outp(base + LCR, uint8_t(lcr | 0x80));
        r.push_back(inpw(base + DATA));
        outp(base + LCR, lcr);
    }
    return r;
}

// A boot gives every port the state of the first boot, whatever the ports held: registers as they
// were, nothing received, nothing left to send.
TEST_F(Uart, ABootStartsEveryPortAfresh) {
    Boot(Ports(vdos::UartType::U16550A));
    const std::vector<int> fresh = Registers();
    for (uint16_t base : {COM1, COM2}) {
        Open(base);
        outp(base + MCR, 0x1F); // loopback, all outputs
        outp(base + IER, 0x0F);
        outp(base + SCR, 0x5A);
        // One byte goes to the shifter and sixteen fill the FIFO, so the last three find it full.
        for (int i = 0; i < 20; i++) {
            outp(base + DATA, uint8_t('a' + i)); // more than the FIFO holds: some wait, some overrun
        }
    }
    // Long enough for a few bytes to arrive and short enough that others still wait to be sent, so
    // the next boot has both directions to clear.
    Run(5 * kCharUs);
    ASSERT_NE(inp(COM1 + LSR) & 0x01, 0) << "bytes were received before the boot";
    Boot(Ports(vdos::UartType::U16550A));
    EXPECT_EQ(Registers(), fresh);
    // Loopback again, so that any byte left in a transmitter would come back to its own receiver.
    // The 40 character times below are twice what 20 bytes need.
    for (uint16_t base : {COM1, COM2}) {
        Open(base);
        outp(base + MCR, 0x10);
    }
    Run(40 * kCharUs);
    EXPECT_EQ(Received(COM1), "") << "nothing of the last machine's queues arrives";
    EXPECT_EQ(Received(COM2), "");
}

// --- time on the line ----------------------------------------------------------------------

TEST_F(Uart, BytesTakeACharacterTimeAndAnUnreadByteIsOverrun) {
    Boot(Ports(vdos::UartType::U16450));
    Speed(COM1, 6);
    outp(COM1 + MCR, 0x10); // loopback: what is sent comes back
    outp(COM1 + DATA, 'A');
    // Bit 20h says the holding register is free, and 40h that the shifter is empty too. A went
    // straight to the shifter, so only 20h is set; B then fills the holding register and both bits
    // are off.
    EXPECT_EQ(inp(COM1 + LSR), 0x20) << "A is being sent: the holding register is free, the line not";
    outp(COM1 + DATA, 'B');
    EXPECT_EQ(inp(COM1 + LSR), 0x00);
    outp(COM1 + DATA, 'C'); // over B, still waiting in the holding register
    // A character lasts 520.83 us, so it is not complete at 520 us and is at 521.
    Run(kCharUs - 1);
    EXPECT_EQ(inp(COM1 + LSR) & 0x01, 0) << "not yet one character time";
    Run(1);
    EXPECT_EQ(inp(COM1 + LSR), 0x21) << "A is in, C is being sent";
    EXPECT_EQ(inp(COM1 + DATA), 'A');
    Run(kCharUs);
    EXPECT_EQ(inp(COM1 + LSR), 0x61);
    EXPECT_EQ(inp(COM1 + DATA), 'C');

    outp(COM1 + DATA, 'D');
    Run(kCharUs);
    outp(COM1 + DATA, 'E');
    Run(kCharUs);
    // 63h is 61h, an idle sender with a byte ready, plus the overrun bit 02h. The port keeps the
    // unread D and loses E, as the Received check below shows.
    EXPECT_EQ(inp(COM1 + LSR), 0x63) << "E came while D was unread";
    EXPECT_EQ(inp(COM1 + LSR), 0x61) << "reading the line status clears the overrun";
    EXPECT_EQ(Received(COM1), "D");

    // 11 bits at 9600 bits per second last 1145.83 us, so F must be missing at 1145 us and present
    // at 1146.
    Speed(COM1, 12, 0x07); // 9600 bits per second, 8 data bits and 2 stop bits: 11 bits
    outp(COM1 + DATA, 'F');
    Run(1145);
    EXPECT_EQ(Received(COM1), "");
    Run(1);
    EXPECT_EQ(Received(COM1), "F");
}

// Follows the receive interrupt through IIR, whose top bits C0h say the FIFO is on: C1h is nothing
// pending, C4h the trigger reached and CCh the time-out. Received is called only at the end of
// each part, since it would empty the FIFO under test.
TEST_F(Uart, TheFifoRaisesAtItsTriggerOrAfterFourQuietCharacters) {
    Boot(Ports(vdos::UartType::U16550A));
    Speed(COM1, 6);
    outp(COM1 + MCR, 0x10);
    outp(COM1 + IIR, 0x41); // FIFO on, trigger at 4
    outp(COM1 + IER, 0x01);
    for (char c : std::string("abc")) {
        outp(COM1 + DATA, uint8_t(c));
    }
    Run(3 * kCharUs);
    EXPECT_EQ(inp(COM1 + IIR), 0xC1) << "three bytes lie below the trigger";
    // The quiet time counts from the last byte's arrival: 4 x 521 = 2084 us, so one microsecond
    // less still shows nothing.
    Run(4 * kCharUs - 1);
    EXPECT_EQ(inp(COM1 + IIR), 0xC1);
    Run(1);
    EXPECT_EQ(inp(COM1 + IIR), 0xCC) << "the time-out (4 in the low three bits)";
    EXPECT_EQ(inp(COM1 + DATA), 'a');
    EXPECT_EQ(inp(COM1 + IIR), 0xC1) << "a read answers the time-out";
    Run(4 * kCharUs);
    EXPECT_EQ(inp(COM1 + IIR), 0xCC) << "and it comes back while bytes stay";
    // b and c are still unread, so d and e bring the count to the trigger of 4.
    outp(COM1 + DATA, 'd');
    outp(COM1 + DATA, 'e');
    Run(2 * kCharUs);
    EXPECT_EQ(inp(COM1 + IIR), 0xC4) << "four bytes reach the trigger";
    EXPECT_EQ(Received(COM1), "bcde");

    outp(COM1 + IIR, 0x07); // FIFOs cleared, trigger at 1
    std::string seventeen = "0123456789ABCDEFG";
    for (char c : seventeen) {
        outp(COM1 + DATA, uint8_t(c));
    }
    EXPECT_EQ(inp(COM1 + LSR) & 0x20, 0) << "sixteen wait behind the one being sent";
    Run(17 * kCharUs);
    // LSR is read before Received, whose own status reads would clear the overrun bit. The sixteen
    // bytes already in the FIFO survive; only G is lost.
    EXPECT_EQ(inp(COM1 + LSR) & 0x02, 0x02) << "the seventeenth found the receive FIFO full";
    EXPECT_EQ(Received(COM1), seventeen.substr(0, 16));
}

// The FIFO stays off here, so a single unread byte is enough for an overrun. All four sources are
// then pending at once, and each must show up in IIR in its fixed order.
TEST_F(Uart, InterruptSourcesAreIdentifiedByPriority) {
    Boot(Ports(vdos::UartType::U16550A));
    Speed(COM1, 6);
    outp(COM1 + MCR, 0x11); // loopback, DTR on: DSR changes
    outp(COM1 + IER, 0x0F);
    EXPECT_EQ(inp(COM1 + IIR), 0x02) << "enabling it with the holding register empty";
    // 00h means a modem status change, not an idle port; that is 01h. MSR is deliberately not read
    // here, so the change is still pending in the loop below.
    EXPECT_EQ(inp(COM1 + IIR), 0x00) << "read once, it is answered: the modem status is next";
    outp(COM1 + DATA, 'X');
    outp(COM1 + DATA, 'Y');
    Run(2 * kCharUs); // Y overruns X
    std::vector<int> order;
    // Each pass answers the source it was given, which uncovers the next. 02h needs no branch, as
    // reading IIR already answers it. The two spare passes must both read 01h.
    for (int n = 0; n < 6; n++) {
        uint8_t id = inp(COM1 + IIR);
        order.push_back(id);
        if (id == 0x06) {
            inp(COM1 + LSR);
        } else if (id == 0x04) {
            EXPECT_EQ(inp(COM1 + DATA), 'X');
        } else if (id == 0x00) {
            // 20h is DSR itself and 02h its change bit.
            EXPECT_EQ(inp(COM1 + MSR), 0x22) << "DSR on, and its change";
        }
    }
    EXPECT_EQ(order, (std::vector<int>{0x06, 0x04, 0x02, 0x00, 0x01, 0x01}));
}

// The test's handler of IRQ 4: answers every source, keeps what came.
std::string g_handled;
// Global because the handler is a plain function without arguments; the test resets it and
// g_handled before installing the handler.
int g_interrupts = 0;
void Com1Handler() {
    g_interrupts++;
    for (int n = 0; n < 16; n++) {
        // The mask drops the FIFO bits and bit 3, so a time-out (0Ch) is handled as received data
        // (4). The loop goes on until no source is left, with 16 passes as its bound.
        uint8_t id = inp(COM1 + IIR) & 7;
        if (id == 4) {
            g_handled += char(inp(COM1 + DATA));
        } else if (id == 0) {
            inp(COM1 + MSR);
        } else if (id == 6) {
            inp(COM1 + LSR);
        } else if (id != 2) {
            break;
        }
    }
    // The end-of-interrupt for the controller. Without it IRQ 4 would stay in service and the
    // missedEoi check would fail.
    outp(0x20, 0x20);
}

TEST_F(Uart, TheCableJoinsTwoPortsAndTheInterruptNeedsOut2AndTheMask) {
    // Naming COM2 on one side is enough: COM2's own line is "none", yet bytes and control lines
    // pass both ways.
    Boot(Ports(vdos::UartType::U16550A, "loop:COM2", "none"));
    g_handled.clear();
    g_interrupts = 0;
    // IRQ 4 arrives at vector 08h + 4 = 0Ch.
    vdos::SetPmVector(0x0C, Com1Handler);
    Speed(COM1, 6);
    Speed(COM2, 6);
    EXPECT_EQ(inp(COM1 + MSR) & 0xF0, 0) << "the other end has not raised DTR or RTS";
    outp(COM2 + MCR, 0x01);
    Run(1000);
    // AAh is DCD 80h and DSR 20h with their change bits 08h and 02h. This read clears the changes,
    // so the next value, B1h, carries only the change of CTS.
    EXPECT_EQ(inp(COM1 + MSR), 0xAA) << "its DTR is our DSR and DCD, with their changes";
    outp(COM2 + MCR, 0x03);
    Run(1000);
    EXPECT_EQ(inp(COM1 + MSR), 0xB1) << "its RTS is our CTS";

    outp(COM1 + IER, 0x01);
    // p stays unread in COM1 while first OUT2 and then the controller's mask hold its interrupt
    // back. Once both are open, the waiting byte is delivered without being sent again.
    outp(COM2 + DATA, 'p');
    Run(3000);
    EXPECT_EQ(g_interrupts, 0) << "without OUT2 the line is cut";
    outp(COM1 + MCR, 0x08);
    Run(1000);
    EXPECT_EQ(g_interrupts, 0) << "the controller masks IRQ 4 at boot";
    outp(0x21, uint8_t(inp(0x21) & ~0x10));
    Run(1000);
    EXPECT_EQ(g_handled, "p");
    outp(COM2 + DATA, 'q');
    Run(3000);
    EXPECT_EQ(g_handled, "pq");
    // One interrupt for each byte, so the blocked attempts left no extra ones behind.
    EXPECT_EQ(g_interrupts, 2);
    EXPECT_EQ(vdos::Diag().missedEoi, 0u);

    outp(COM1 + DATA, 'r');
    Run(3000);
    EXPECT_EQ(Received(COM2), "r");
    vdos::test::SerialForceLines(1, 0x40);
    // 40h is the ring indicator and 0Bh the changes of DCD, DSR and CTS as they drop. The ring's
    // start sets no change bit; only its end does, which adds 04h in the value BFh below.
    EXPECT_EQ(inp(COM1 + MSR), 0x4B) << "a test holds only the ring indicator on";
    vdos::test::SerialForceLines(1, -1);
    EXPECT_EQ(inp(COM1 + MSR), 0xBF) << "given back to the cable: the ring's end, CTS, DSR, DCD";
}

// --- lines to other programs ---------------------------------------------------------------

int UnixSocket() {
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}
sockaddr_un UnixAddress(const std::string& path) {
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    // Bounded by the size of sun_path: a longer path would be cut, and the terminating zero is
    // always written.
    std::snprintf(at.sun_path, sizeof at.sun_path, "%s", path.c_str());
    return at;
}
std::string ReadSome(int fd, size_t want) {
    std::string got;
    // Reads without blocking so that WaitUntil keeps control of the time limit. The machine is not
    // run in here, so the caller must already have moved the clock far enough for the bytes to
    // leave the port. More than want may be returned.
    EXPECT_TRUE(WaitUntil("the machine's bytes at the other program", [&] {
        char buf[256];
        const ssize_t r = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (r > 0) {
            got.append(buf, size_t(r));
        }
        return got.size() >= want;
    }));
    return got;
}

TEST_F(Uart, AUnixSocketLinksTwoMachinesWhicheverComesFirst) {
    ScratchDir dir;
    std::string path = (dir.Path() / "com1").string();
    // Another machine listens: this one connects.
    int listener = UnixSocket();
    sockaddr_un at = UnixAddress(path);
    // The listener must exist before Boot, because the machine takes the connecting role only if
    // somebody already listens at the path.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    Boot(Ports(vdos::UartType::U16550A, "unix:" + path));
    int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    Open(COM1);
    Run(1000);
    // Only the level bits are compared, but the read also clears the change bits. That is why the
    // later 0Bh shows just the three lines dropping.
    EXPECT_EQ(inp(COM1 + MSR) & 0xF0, 0xB0) << "DCD, DSR and CTS while connected";
    Send(COM1, "hello");
    Run(6 * kCharUs);
    EXPECT_EQ(ReadSome(peer, 5), "hello");
    ASSERT_EQ(send(peer, "world", 5, 0), 5);
    EXPECT_EQ(AwaitOutside(COM1, "world"), "world");
    close(peer);
    close(listener);
    Run(1000);
    EXPECT_EQ(inp(COM1 + MSR), 0x0B) << "the lines drop when the other side goes";
    vdos::Shutdown();
    // Closing a listening socket leaves its file behind. It is removed so that the second half
    // starts with a free path.
    unlink(path.c_str());

    // Nobody listens: this machine waits at the path for the other one.
    Boot(Ports(vdos::UartType::U16550A, "unix:" + path));
    Open(COM1);
    EXPECT_EQ(vdos::SerialPortName(1), path);
    Run(1000);
    EXPECT_EQ(inp(COM1 + MSR) & 0xF0, 0);
    int other = UnixSocket();
    // The kernel completes the connect from the listener's queue, before the machine has noticed.
    // The Run after it gives the machine the poll point at which it takes the connection and
    // raises the lines.
    ASSERT_EQ(connect(other, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    Run(1000);
    EXPECT_EQ(inp(COM1 + MSR) & 0xF0, 0xB0);
    ASSERT_EQ(send(other, "ping", 4, 0), 4);
    EXPECT_EQ(AwaitOutside(COM1, "ping"), "ping");
    int third = UnixSocket();
    ASSERT_EQ(connect(third, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    Run(1000);
    char c = 0;
    // A result of 0 is an orderly close by the machine, while the first peer stays connected.
    EXPECT_EQ(recv(third, &c, 1, 0), 0) << "a second peer is turned away";
    close(third);
    close(other);
    vdos::Shutdown();
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "the socket file goes with the machine";
}

TEST_F(Uart, TcpListensOnAPortTheSystemPicksAndConnects) {
    Boot(Ports(vdos::UartType::U16550A, "tcp:127.0.0.1:0"));
    Open(COM1);
    std::string name = vdos::SerialPortName(1);
    ASSERT_EQ(name.rfind("127.0.0.1:", 0), 0u) << name;
    int port = std::atoi(name.c_str() + 10);
    ASSERT_GT(port, 0);
    int peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    // the connection is the listener's once the kernel has carried the handshake's last packet
    EXPECT_TRUE(WaitUntil("the machine to take the connection (DCD, DSR and CTS up)", [] {
        Run(1000);
        return (inp(COM1 + MSR) & 0xF0) == 0xB0;
    }));
    Send(COM1, "ab");
    Run(3 * kCharUs);
    EXPECT_EQ(ReadSome(peer, 2), "ab");
    close(peer);
    vdos::Shutdown();

    // A second machine that listens there is reached by connecting.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free one; getsockname below writes the chosen port back into
    // the same address for the machine's setting.
    at.sin_port = 0;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof at;
    getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
    Boot(Ports(vdos::UartType::U16550A, "tcp:127.0.0.1:" + std::to_string(ntohs(at.sin_port))));
    int accepted = accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    Open(COM1);
    ASSERT_EQ(send(accepted, "xyz", 3, 0), 3);
    EXPECT_EQ(AwaitOutside(COM1, "xyz"), "xyz");
    close(accepted);
    close(listener);
}

TEST_F(Uart, APtyIsUpWhileAProgramHasItsSlaveOpen) {
    Boot(Ports(vdos::UartType::U16550A, "none", "pty"));
    Open(COM2);
    std::string slave = vdos::SerialPortName(2);
    ASSERT_FALSE(slave.empty());
    Run(1000);
    EXPECT_EQ(inp(COM2 + MSR) & 0xF0, 0) << "nobody has the slave open";
    // O_NOCTTY keeps the slave from becoming the controlling terminal of the test process.
    int fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    // Without raw mode the terminal layer would act on 03h, 11h and 13h, translate CR and LF, and
    // echo what the machine sends.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    Run(1000);
    EXPECT_EQ(inp(COM2 + MSR) & 0xF0, 0xB0);
    // The length is given because the string starts with a zero byte. FFh stands last so that
    // waiting for it means all seven have arrived.
    const std::string all = std::string("\x00\x11\x13\x03\r\n\xFF", 7);
    ASSERT_EQ(write(fd, all.data(), all.size()), ssize_t(all.size()));
    EXPECT_EQ(AwaitOutside(COM2, "\xFF"), all) << "raw: every byte value passes";
    Send(COM2, "ok");
    Run(3 * kCharUs);
    char buf[8] = {};
    int n = 0;
    for (int i = 0; i < 100 && n < 2; i++) {
        ssize_t r = read(fd, buf + n, size_t(2 - n));
        n += r > 0 ? int(r) : 0;
    }
    EXPECT_EQ(std::string(buf, size_t(n)), "ok");
    close(fd);
    Run(1000);
    EXPECT_EQ(inp(COM2 + MSR) & 0xF0, 0);
}

TEST_F(Uart, TheModemCallsAnotherModemOfItsExchangeInVirtualTime) {
    Boot(Ports(vdos::UartType::U16550A, "modem:5551000"));
    Open(COM1);
    outp(COM1 + MCR, 0x03);
    EXPECT_EQ(Await(COM1, "OK\r\n", 1), "") << "nothing before a command";
    Send(COM1, "AT\r");
    // The modem echoes the command with its CR, then answers with CR LF, OK, CR LF.
    EXPECT_EQ(Await(COM1, "OK\r\n"), "AT\r\r\nOK\r\n");

    // The second modem joins the machine's own exchange under another number, which is what lets
    // the dialled call find it. The test plays its program through the "mem:" line.
    SerModem* far = Modem_New(vdos::SerialModemExchange(), "test-far-modem", "5552000");
    ASSERT_NE(far, nullptr);
    SerLine* farLine = SerLine_Open("mem:test-far-modem", nullptr);
    ASSERT_NE(farLine, nullptr);
    SerLine_SetControl(farLine, true, true);
    Send(COM1, "ATD5552000\r");
    Await(COM1, "\r", 50);
    char buf[64] = {};
    int n = SerLine_Read(farLine, reinterpret_cast<uint8_t*>(buf), sizeof buf - 1);
    EXPECT_NE(std::string(buf, size_t(std::max(n, 0))).find("RING"), std::string::npos);
    SerLine_Write(farLine, reinterpret_cast<const uint8_t*>("ATA\r"), 4);
    // The training time is measured on the virtual clock from the moment ATA is written, so the
    // bounds below do not depend on the load of the host.
    uint64_t answered = vdos::NowUs();
    std::string got = Await(COM1, "CONNECT 19200\r\n", 3000);
    EXPECT_NE(got.find("CONNECT 19200"), std::string::npos) << got;
    EXPECT_GE(vdos::NowUs() - answered, uint64_t(kModemTrainMs) * 1000) << "training takes its time";
    EXPECT_LT(vdos::NowUs() - answered, uint64_t(kModemTrainMs + 100) * 1000);
    SerLine_Close(farLine);
    vdos::Shutdown();
    Modem_Delete(far);
}

TEST_F(Uart, AnEmptyLineSettingTakesTheEnvironments) {
    // The environment belongs to the whole process, so the variable is set only around the boot
    // that reads it and does not reach later tests.
    setenv("KUV_COM2", "pty", 1);
    Boot(vdos::SerialConfig{});
    unsetenv("KUV_COM2");
    EXPECT_EQ(vdos::SerialPortName(2).rfind("/dev/pts/", 0), 0u);
    EXPECT_EQ(vdos::SerialPortName(1), "");
}

// --- the head tracker and the helmet's port ------------------------------------------------

TEST_F(Uart, TheHeadTrackerHearsOnlyItsSpeedAndAnswersSamples) {
    Boot(Ports(vdos::UartType::U16550A, "iglasses"));
    Open(COM1);
    // Changes the speed alone and leaves the FIFO on. The three bytes of "!R" and its CR then
    // count as three bytes of noise.
    Speed(COM1, 12);
    Send(COM1, "!R\r");
    EXPECT_EQ(Await(COM1, "O", 20), "") << "9600 bits per second are noise to it";
    EXPECT_EQ(vdos::HeadTrackerNoise(), 3u);
    Open(COM1);
    Send(COM1, "!R\r");
    EXPECT_EQ(Await(COM1, "O"), "O");
    vdos::HeadTrackerSetHead(-2, 0x1234);
    Send(COM1, "S");
    std::string packet = Await(COM1, std::string(1, char(0x34)), 50);
    // FFh, yaw FFFEh, pitch 1234h, two unused bytes, the sum of the seven bytes.
    const uint8_t want[8] = {0xFF, 0xFF, 0xFE, 0x12, 0x34, 0, 0, uint8_t(0xFF + 0xFF + 0xFE + 0x12 + 0x34)};
    // Await stopped at 34h, the fifth byte, so up to three may still be on the line: two zeros and
    // the sum. FFh + FFh + FEh + 12h + 34h = 342h, of which the low byte 42h is sent.
    Run(10 * kCharUs);
    packet += Received(COM1);
    EXPECT_EQ(packet, std::string(reinterpret_cast<const char*>(want), 8));
    Send(COM1, "!V\r");
    std::string version = Await(COM1, "003O", 200);
    EXPECT_EQ(version, vdos::HeadTrackerVersion(1, 3));
    EXPECT_EQ(version.size(), 60u);
    // The commands sent at the wrong speed are not in the list, and the closing CR is not kept.
    EXPECT_EQ(vdos::HeadTrackerHeard(), (std::vector<std::string>{"!R", "S", "!V"}));
}

TEST_F(Uart, TheHelmetPortRecordsWritesOnlyWhereNoDeviceIs) {
    setenv("VIPPORT", "2e0", 1);
    Boot(vdos::SerialConfig{});
    outp(0x2E0, 4);
    outp(0x2E1, 0x23);
    outp(0x2E2, 9);
    using W = std::pair<uint16_t, uint8_t>;
    // The setting is read as hexadecimal and covers that port and the next one, so the write to
    // 2E2h is not recorded.
    EXPECT_EQ(vdos::VipPortWrites(), (std::vector<W>{{0x2E0, 4}, {0x2E1, 0x23}}));
    // 3F8h belongs to COM1. The write must reach the UART's scratch register and leave no record,
    // and the empty list also shows that the boot dropped the earlier writes.
    setenv("VIPPORT", "3F8", 1);
    Boot(vdos::SerialConfig{});
    outp(COM1 + SCR, 0x5A);
    EXPECT_EQ(inp(COM1 + SCR), 0x5A) << "the UART keeps its ports";
    EXPECT_TRUE(vdos::VipPortWrites().empty());
    unsetenv("VIPPORT");
}

} // namespace
