// The serial ports: 8250, 16450, 16550 and 16550A UARTs with their FIFOs, interrupt sources
// and modem lines, sending and receiving at the programmed speed on the virtual clock, and the
// lines behind them (none, a cable between two ports, sockets, a pty, a tty, a modem, the head
// tracker).
#include "common/untraced.h"
#include "platform/vdos/serial.h"

#include "platform/serial/modem.h"
#include "platform/serial/serline.h"
#include "platform/sys/clock.h"
#include "platform/vdos/vdosint.h"
#include "platform/vdos/vdostest.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace vdos {
namespace {

// Register offsets from the base.
enum : uint16_t {
    REG_DATA = 0,
    REG_IER = 1,
    REG_IIR = 2,
    REG_LCR = 3,
    REG_MCR = 4,
    REG_LSR = 5,
    REG_MSR = 6,
    REG_SCR = 7
};

constexpr uint8_t IER_RECEIVE = 0x01;
constexpr uint8_t IER_THR_EMPTY = 0x02;
constexpr uint8_t IER_LINE = 0x04;
constexpr uint8_t IER_MODEM = 0x08;

constexpr uint8_t LCR_DLAB = 0x80;

constexpr uint8_t MCR_DTR = 0x01;
constexpr uint8_t MCR_RTS = 0x02;
constexpr uint8_t MCR_OUT1 = 0x04;
constexpr uint8_t MCR_OUT2 = 0x08;
constexpr uint8_t MCR_LOOP = 0x10;

constexpr uint8_t LSR_DATA_READY = 0x01;
constexpr uint8_t LSR_OVERRUN = 0x02;
constexpr uint8_t LSR_ERRORS = 0x1E;
constexpr uint8_t LSR_THR_EMPTY = 0x20;
constexpr uint8_t LSR_IDLE = 0x40;

constexpr uint8_t MSR_CTS = 0x10;
constexpr uint8_t MSR_DSR = 0x20;
constexpr uint8_t MSR_RING = 0x40;
constexpr uint8_t MSR_DCD = 0x80;

// Interrupt identifications, highest priority first.
enum : uint8_t {
    IIR_LINE = 6,
    IIR_RECEIVE = 4,
    IIR_TIMEOUT = 0x0C,
    IIR_THR_EMPTY = 2,
    IIR_MODEM = 0,
    IIR_NONE = 1
};

constexpr size_t kFifo = 16;
constexpr std::array<size_t, 4> kTriggers = {1, 4, 8, 14};
// Bytes taken from a line ahead of their arrival, and bytes waiting for a line that is slow to
// take them.
constexpr size_t kInboundMax = 4096;
constexpr size_t kOutboundMax = 4096;
constexpr uint32_t kClockHz = 115200;

struct Port {
    int com = 0;
    UartType type = UartType::Absent;
    uint16_t base = 0;
    int irq = 0;
    // Registers.
    uint8_t ier = 0, lcr = 0, mcr = 0, scr = 0, dll = 0x0C, dlm = 0;
    bool fifo = false;
    size_t trigger = 1;
    uint8_t errors = 0;   // line status bits 1..4 until the line status is read
    uint8_t lines = 0;    // modem status bits 4..7 as last seen
    uint8_t msrDelta = 0; // modem status bits 0..3 until the modem status is read
    // Receiving: the FIFO (or the one receive register), and bytes on their way.
    std::deque<uint8_t> rx;
    std::deque<uint8_t> inbound;
    uint64_t nextArrivalUs = 0;
    uint64_t lastRxUs = 0; // last arrival or read: the FIFO's time-out counts from it
    bool timeout = false;
    // Sending: the FIFO (or the holding register) and the shift register.
    std::deque<uint8_t> tx;
    bool shifting = false;
    uint8_t shift = 0;
    uint64_t shiftDoneUs = 0;
    bool thrEmptyPending = false;
    std::deque<uint8_t> outbound;
    // The interrupt output as last driven.
    bool irqOut = false;
    // The line behind the port.
    SerLine* line = nullptr;
    SerModem* modem = nullptr;
    uint32_t appliedBaud = 0;
    int forcedLines = -1;
};

struct Serial {
    std::array<Port, SERIAL_PORTS> ports;
    std::array<SerCable*, SERIAL_PORTS> cables{}; // by the lower port of each pair
    bool manual = false;
    bool virtualSysClock = false;
};
Serial s;

// The modem's clock on a machine whose clock a test moves.
uint32_t VirtualMilliseconds() {
    return uint32_t(ClockUs() / 1000);
}
void VirtualSleep(uint32_t ms) {
    test::AdvanceUs(uint64_t(ms) * 1000);
}
constexpr ClockSource kVirtualClock = {.Milliseconds = VirtualMilliseconds, .Sleep = VirtualSleep};

KUV_UNTRACED bool Present(const Port& p) {
    return p.type != UartType::Absent;
}
bool FifoCapable(const Port& p) {
    return p.type == UartType::U16550 || p.type == UartType::U16550A;
}
// The 16550's FIFO is announced but never used.
bool FifoWorks(const Port& p) {
    return p.fifo && p.type == UartType::U16550A;
}
size_t Capacity(const Port& p) {
    return FifoWorks(p) ? kFifo : 1;
}

uint32_t Divisor(const Port& p) {
    uint32_t d = uint32_t(p.dll) | (uint32_t(p.dlm) << 8);
    return d == 0 ? 65536 : d;
}

// One character on the line: start bit, data bits, parity and stop bits, at the divisor's speed.
uint64_t CharUs(const Port& p) {
    uint32_t halfBits = 2 + 2 * (5 + (p.lcr & 3u)) + ((p.lcr & 0x08) ? 2 : 0);
    halfBits += (p.lcr & 0x04) ? ((p.lcr & 3u) == 0 ? 3 : 4) : 2;
    uint64_t num = uint64_t(halfBits) * Divisor(p) * 1000000u;
    uint64_t den = 2ull * kClockHz;
    return (num + den - 1) / den;
}

bool ReceiveReady(const Port& p) {
    return FifoWorks(p) ? p.rx.size() >= p.trigger : !p.rx.empty();
}

uint8_t PendingId(const Port& p) {
    if ((p.ier & IER_LINE) && (p.errors & LSR_ERRORS)) {
        return IIR_LINE;
    }
    if ((p.ier & IER_RECEIVE) && ReceiveReady(p)) {
        return IIR_RECEIVE;
    }
    if ((p.ier & IER_RECEIVE) && p.timeout) {
        return IIR_TIMEOUT;
    }
    if ((p.ier & IER_THR_EMPTY) && p.thrEmptyPending) {
        return IIR_THR_EMPTY;
    }
    if ((p.ier & IER_MODEM) && (p.msrDelta & 0x0F)) {
        return IIR_MODEM;
    }
    return IIR_NONE;
}

// The interrupt output reaches the controller through OUT2 (not in loopback); the controller
// sees its rising edges.
void DriveIrq(Port& p) {
    bool out = (p.mcr & MCR_OUT2) && !(p.mcr & MCR_LOOP) && PendingId(p) != IIR_NONE;
    if (out && !p.irqOut) {
        RaiseIrq(p.irq);
    }
    p.irqOut = out;
}

void SetLines(Port& p, uint8_t lines) {
    uint8_t changed = uint8_t(p.lines ^ lines);
    if (changed & MSR_CTS) {
        p.msrDelta |= 0x01;
    }
    if (changed & MSR_DSR) {
        p.msrDelta |= 0x02;
    }
    if ((p.lines & MSR_RING) && !(lines & MSR_RING)) {
        p.msrDelta |= 0x04; // the ring indicator's trailing edge
    }
    if (changed & MSR_DCD) {
        p.msrDelta |= 0x08;
    }
    p.lines = lines;
}

// In loopback the modem outputs come back as the modem inputs.
uint8_t LoopLines(const Port& p) {
    return uint8_t(((p.mcr & MCR_RTS) ? MSR_CTS : 0) | ((p.mcr & MCR_DTR) ? MSR_DSR : 0) |
                   ((p.mcr & MCR_OUT1) ? MSR_RING : 0) | ((p.mcr & MCR_OUT2) ? MSR_DCD : 0));
}

uint8_t LineStatusLines(Port& p) {
    if (p.forcedLines >= 0) {
        return uint8_t(p.forcedLines & 0xF0);
    }
    if (!p.line) {
        return 0;
    }
    return uint8_t(SerLine_Status(p.line) & (MSR_CTS | MSR_DSR | MSR_RING | MSR_DCD));
}

void Arrive(Port& p, uint8_t byte, uint64_t at) {
    if (p.rx.size() < Capacity(p)) {
        p.rx.push_back(byte);
    } else {
        p.errors |= LSR_OVERRUN; // the byte in the shift register is lost
    }
    p.lastRxUs = at;
    p.timeout = false;
}

// Moves the next byte of the transmit FIFO into the shift register; the FIFO's becoming empty
// is the transmitter-empty interrupt.
void StartShift(Port& p, uint64_t now) {
    if (p.shifting || p.tx.empty()) {
        return;
    }
    p.shift = p.tx.front();
    p.tx.pop_front();
    p.shifting = true;
    p.shiftDoneUs = now + CharUs(p);
    if (p.tx.empty()) {
        p.thrEmptyPending = true;
    }
}

void FlushOutbound(Port& p) {
    while (p.line && !p.outbound.empty()) {
        uint8_t chunk[256];
        size_t n = std::min(p.outbound.size(), sizeof chunk);
        std::copy_n(p.outbound.begin(), n, chunk);
        int sent = SerLine_Write(p.line, chunk, n);
        if (sent <= 0) {
            if (sent < 0) {
                p.outbound.clear();
            }
            return;
        }
        p.outbound.erase(p.outbound.begin(), p.outbound.begin() + sent);
    }
}

void ShiftDone(Port& p, uint64_t at) {
    p.shifting = false;
    if (p.mcr & MCR_LOOP) {
        Arrive(p, p.shift, at);
    } else if (p.line && p.outbound.size() < kOutboundMax) {
        p.outbound.push_back(p.shift);
        FlushOutbound(p);
    }
    StartShift(p, at);
}

void ApplySpeed(Port& p) {
    uint32_t baud = kClockHz / Divisor(p);
    if (!p.line || baud == 0 || baud == p.appliedBaud) {
        return;
    }
    p.appliedBaud = baud;
    SerLine_Apply(p.line, SerSettings{.baud = baud});
}

void ResetFifos(Port& p, bool receive, bool transmit) {
    if (receive) {
        p.rx.clear();
        p.timeout = false;
    }
    if (transmit) {
        p.tx.clear();
    }
}

// --- registers ---------------------------------------------------------------------------

uint8_t ReadData(Port& p) {
    if (p.lcr & LCR_DLAB) {
        return p.dll;
    }
    uint8_t byte = 0;
    if (!p.rx.empty()) {
        byte = p.rx.front();
        p.rx.pop_front();
    }
    p.timeout = false;
    p.lastRxUs = ClockUs();
    return byte;
}

uint8_t ReadIir(Port& p) {
    uint8_t id = PendingId(p);
    if (id == IIR_THR_EMPTY) {
        p.thrEmptyPending = false; // reading it as the source answers it
    }
    uint8_t fifoBits = !p.fifo ? 0 : p.type == UartType::U16550A ? 0xC0 : 0x80;
    return uint8_t(id | fifoBits);
}

uint8_t ReadLsr(Port& p) {
    uint8_t v = p.errors;
    if (!p.rx.empty()) {
        v |= LSR_DATA_READY;
    }
    if (p.tx.empty()) {
        v |= LSR_THR_EMPTY;
        if (!p.shifting) {
            v |= LSR_IDLE;
        }
    }
    p.errors = 0;
    return v;
}

uint8_t ReadMsr(Port& p) {
    uint8_t v = uint8_t(p.lines | p.msrDelta);
    p.msrDelta = 0;
    return v;
}

uint8_t Read(Port& p, uint16_t reg) {
    switch (reg) {
    case REG_DATA:
        return ReadData(p);
    case REG_IER:
        return (p.lcr & LCR_DLAB) ? p.dlm : p.ier;
    case REG_IIR:
        return ReadIir(p);
    case REG_LCR:
        return p.lcr;
    case REG_MCR:
        return p.mcr;
    case REG_LSR:
        return ReadLsr(p);
    case REG_MSR:
        return ReadMsr(p);
    default:
        return p.type == UartType::U8250 ? 0xFF : p.scr;
    }
}

void WriteData(Port& p, uint8_t v) {
    if (p.lcr & LCR_DLAB) {
        p.dll = v;
        return;
    }
    if (p.tx.size() < Capacity(p)) {
        p.tx.push_back(v);
    } else if (!FifoWorks(p)) {
        p.tx.back() = v; // the holding register is overwritten
    }
    p.thrEmptyPending = false;
    StartShift(p, ClockUs());
}

void WriteIer(Port& p, uint8_t v) {
    if (p.lcr & LCR_DLAB) {
        p.dlm = v;
        return;
    }
    bool thrNewlyOn = (v & IER_THR_EMPTY) && !(p.ier & IER_THR_EMPTY);
    p.ier = uint8_t(v & 0x0F);
    if (thrNewlyOn && p.tx.empty()) {
        p.thrEmptyPending = true; // enabling it with the register empty raises it at once
    }
}

void WriteFcr(Port& p, uint8_t v) {
    if (!FifoCapable(p)) {
        return;
    }
    bool on = (v & 0x01) != 0;
    if (on != p.fifo) {
        ResetFifos(p, true, true);
    }
    p.fifo = on;
    ResetFifos(p, (v & 0x02) != 0, (v & 0x04) != 0);
    p.trigger = kTriggers[(v >> 6) & 3];
}

void WriteMcr(Port& p, uint8_t v) {
    uint8_t before = p.mcr;
    p.mcr = uint8_t(v & 0x1F);
    if (p.mcr & MCR_LOOP) {
        SetLines(p, LoopLines(p));
    } else if (before & MCR_LOOP) {
        SetLines(p, LineStatusLines(p));
    }
    if (p.line && ((before ^ p.mcr) & (MCR_DTR | MCR_RTS | MCR_LOOP))) {
        bool loop = (p.mcr & MCR_LOOP) != 0;
        SerLine_SetControl(p.line, !loop && (p.mcr & MCR_DTR), !loop && (p.mcr & MCR_RTS));
    }
}

void Write(Port& p, uint16_t reg, uint8_t v) {
    switch (reg) {
    case REG_DATA:
        WriteData(p, v);
        break;
    case REG_IER:
        WriteIer(p, v);
        break;
    case REG_IIR:
        WriteFcr(p, v);
        break;
    case REG_LCR:
        p.lcr = v;
        if (!(v & LCR_DLAB)) {
            ApplySpeed(p);
        }
        break;
    case REG_MCR:
        WriteMcr(p, v);
        break;
    case REG_SCR:
        p.scr = v;
        break;
    default:
        break; // the line and modem status registers are read-only
    }
}

Port* PortAt(uint16_t address) {
    for (Port& p : s.ports) {
        if (Present(p) && (address & ~7u) == p.base) {
            return &p;
        }
    }
    return nullptr;
}

uint8_t In(uint16_t address) {
    Port* p = PortAt(address);
    if (!p) {
        return 0xFF;
    }
    uint8_t v = Read(*p, uint16_t(address & 7));
    DriveIrq(*p);
    return v;
}

void Out(uint16_t address, uint8_t value) {
    Port* p = PortAt(address);
    if (!p) {
        return;
    }
    Write(*p, uint16_t(address & 7), value);
    DriveIrq(*p);
}

const PortDevice kUartPorts = {.In = In, .Out = Out};

// --- time ----------------------------------------------------------------------------------

// Asked at every poll point when the ports' clock work falls due: the answer follows the clock
// and the ports' settings (the work it leads to is traced): untraced by the fuzz searches.
KUV_UNTRACED uint64_t PortDue(const Port& p) {
    uint64_t due = UINT64_MAX;
    if (p.shifting) {
        due = std::min(due, p.shiftDoneUs);
    }
    if (!p.inbound.empty()) {
        due = std::min(due, p.nextArrivalUs);
    }
    if (FifoWorks(p) && !p.rx.empty() && !p.timeout) {
        due = std::min(due, p.lastRxUs + 4 * CharUs(p)); // four characters' silence
    }
    return due;
}

KUV_UNTRACED uint64_t Due() {
    uint64_t due = UINT64_MAX;
    for (const Port& p : s.ports) {
        if (Present(p)) {
            due = std::min(due, PortDue(p));
        }
    }
    return due;
}

void RunPort(Port& p, uint64_t at) {
    if (p.shifting && p.shiftDoneUs <= at) {
        ShiftDone(p, p.shiftDoneUs);
    }
    if (!p.inbound.empty() && p.nextArrivalUs <= at) {
        uint8_t byte = p.inbound.front();
        p.inbound.pop_front();
        if (!(p.mcr & MCR_LOOP)) {
            Arrive(p, byte, p.nextArrivalUs); // in loopback the line's input is cut off
        }
        p.nextArrivalUs += CharUs(p);
    }
    if (FifoWorks(p) && !p.rx.empty() && !p.timeout && p.lastRxUs + 4 * CharUs(p) <= at) {
        p.timeout = true;
    }
    DriveIrq(p);
}

KUV_UNTRACED void Run(uint64_t dueUs) {
    for (Port& p : s.ports) {
        if (Present(p) && PortDue(p) <= dueUs) {
            RunPort(p, dueUs);
        }
    }
}

const ClockClient kClock = {.Due = Due, .Run = Run};

// Takes what the lines have brought and follows their status lines.
void PollLines() {
    for (Port& p : s.ports) {
        if (!Present(p)) {
            continue;
        }
        FlushOutbound(p);
        if (p.line && p.inbound.size() < kInboundMax) {
            uint8_t chunk[256];
            size_t room = std::min(kInboundMax - p.inbound.size(), sizeof chunk);
            int got = SerLine_Read(p.line, chunk, room);
            if (got > 0) {
                if (p.inbound.empty()) {
                    p.nextArrivalUs = std::max(p.nextArrivalUs, ClockUs() + CharUs(p));
                }
                p.inbound.insert(p.inbound.end(), chunk, chunk + got);
            }
        }
        if (!(p.mcr & MCR_LOOP)) {
            SetLines(p, LineStatusLines(p));
        }
        DriveIrq(p);
    }
}

// What a waiting machine sleeps on for the lines: each line's descriptor, or a look soon at a line
// without one and at bytes that wait for a line slow to take them. A port without a line has
// nothing to come.
void WatchLines(PollWait* wait) {
    for (Port& p : s.ports) {
        if (!Present(p) || !p.line) {
            continue;
        }
        const int fd = SerLine_WaitFd(p.line);
        if (fd < 0 || !p.outbound.empty()) {
            wait->soon = true;
        }
        if (fd >= 0) {
            wait->fds.push_back(fd);
        }
    }
}

const Poller kLinePoller = {.Poll = PollLines, .Watch = WatchLines};

// --- lines ---------------------------------------------------------------------------------

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string ConfiguredLine(const SerialPortConfig& c, int com) {
    if (!c.line.empty()) {
        return c.line;
    }
    char name[16];
    std::snprintf(name, sizeof name, "KUV_COM%d", com);
    const char* env = std::getenv(name);
    return env && *env ? std::string(env) : std::string("none");
}

// COMn of "loop:COMn" as an index, -1 when it names no port.
int LoopTarget(const std::string& text) {
    if (!StartsWith(text, "loop:COM") || text.size() != 9 || text[8] < '1' || text[8] > '4') {
        return -1;
    }
    return text[8] - '1';
}

void Complain(int com, const std::string& text, const char* why) {
    if (!s.manual) {
        std::fprintf(stderr, "vdos: COM%d \"%s\": %s\n", com, text.c_str(), why);
    }
    NoteUnsupported("serial line of COM", uint32_t(com));
}

SerLine* OpenLine(const std::string& name) {
    int error = 0;
    return SerLine_Open(name.c_str(), &error);
}

// A null-modem to a machine elsewhere: connect when it listens, else listen for it.
SerLine* OpenNullModem(const std::string& kind, const std::string& address) {
    SerLine* line = OpenLine(kind + ":" + address);
    return line ? line : OpenLine(kind + "-listen:" + address);
}

SerLine* OpenConfigured(Port& p, const std::string& text) {
    if (StartsWith(text, "unix:")) {
        return OpenNullModem("unix", text.substr(5));
    }
    if (StartsWith(text, "tcp:")) {
        return OpenNullModem("tcp", text.substr(4));
    }
    if (text == "pty") {
        SerLine* line = OpenLine("pty");
        if (line) {
            std::fprintf(stderr, "vdos: COM%d is %s\n", p.com, SerLine_Name(line));
        }
        return line;
    }
    if (StartsWith(text, "tty:")) {
        return OpenLine(text.substr(4));
    }
    if (StartsWith(text, "modem:")) {
        char name[32];
        std::snprintf(name, sizeof name, "vdos-COM%d-modem", p.com);
        p.modem = Modem_New(SerialModemExchange(), name, text.substr(6).c_str());
        if (!p.modem) {
            return nullptr;
        }
        if (s.manual) {
            Sys_SetClock(&kVirtualClock);
            s.virtualSysClock = true;
        }
        return OpenLine(std::string("mem:") + name);
    }
    if (text == "iglasses") {
        return OpenLine(std::string("mem:") + HeadTrackerLineName());
    }
    return nullptr;
}

// A cable between two ports; the other port's own line setting must be free for it.
void OpenLoop(int a, int b, const std::array<std::string, SERIAL_PORTS>& texts) {
    Port& pa = s.ports[size_t(a)];
    Port& pb = s.ports[size_t(b)];
    const std::string& other = texts[size_t(b)];
    bool free = other == "none" || LoopTarget(other) == a;
    if (a == b || !Present(pb) || pb.line || !free) {
        Complain(pa.com, texts[size_t(a)], "the other port cannot take the cable");
        return;
    }
    int low = std::min(a, b), high = std::max(a, b);
    char nameLow[32], nameHigh[32];
    std::snprintf(nameLow, sizeof nameLow, "vdos-cable-COM%d", low + 1);
    std::snprintf(nameHigh, sizeof nameHigh, "vdos-cable-COM%d", high + 1);
    s.cables[size_t(low)] = SerCable_New(nameLow, nameHigh, SerCableParams{.capacity = 65536});
    if (!s.cables[size_t(low)]) {
        Complain(pa.com, texts[size_t(a)], "no cable");
        return;
    }
    s.ports[size_t(low)].line = OpenLine(std::string("mem:") + nameLow);
    s.ports[size_t(high)].line = OpenLine(std::string("mem:") + nameHigh);
}

void OpenLines(const SerialConfig& config) {
    std::array<std::string, SERIAL_PORTS> texts;
    for (int i = 0; i < SERIAL_PORTS; i++) {
        texts[size_t(i)] = ConfiguredLine(config.ports[size_t(i)], i + 1);
    }
    for (int i = 0; i < SERIAL_PORTS; i++) {
        Port& p = s.ports[size_t(i)];
        const std::string& text = texts[size_t(i)];
        if (!Present(p) || p.line || text == "none") {
            continue;
        }
        int target = LoopTarget(text);
        if (target >= 0) {
            OpenLoop(i, target, texts);
            continue;
        }
        p.line = OpenConfigured(p, text);
        if (!p.line) {
            Complain(p.com, text, "cannot be opened; the port has no line");
        }
    }
}

void CloseLines() {
    for (Port& p : s.ports) {
        if (p.line) {
            SerLine_Close(p.line);
            p.line = nullptr;
        }
        if (p.modem) {
            Modem_Delete(p.modem);
            p.modem = nullptr;
        }
    }
    for (SerCable*& c : s.cables) {
        SerCable_Delete(c);
        c = nullptr;
    }
    if (s.virtualSysClock) {
        Sys_SetClock(nullptr);
        s.virtualSysClock = false;
    }
}

// The state a boot starts from, copied into place: the ports' queues keep their memory from boot to
// boot (a fresh queue costs two allocations, and a boot would make sixteen).
const Serial& FreshSerial() {
    static const Serial fresh;
    return fresh;
}

} // namespace

void SerialReset(const SerialConfig& config, bool manualClock) {
    CloseLines();
    s = FreshSerial();
    s.manual = manualClock;
    for (int i = 0; i < SERIAL_PORTS; i++) {
        Port& p = s.ports[size_t(i)];
        p.com = i + 1;
        p.type = config.ports[size_t(i)].type;
        p.base = kSerialBase[size_t(i)];
        p.irq = kSerialIrq[size_t(i)];
        if (Present(p)) {
            AddPorts(p.base, 8, &kUartPorts);
        }
    }
    OpenLines(config);
    for (Port& p : s.ports) {
        if (Present(p)) {
            ApplySpeed(p);
            SetLines(p, LineStatusLines(p));
            p.msrDelta = 0;
        }
    }
    AddClockClient(&kClock);
    AddPoller(&kLinePoller);
}

void SerialShutdown() {
    CloseLines();
}

std::string SerialPortName(int com) {
    if (com < 1 || com > SERIAL_PORTS || !s.ports[size_t(com - 1)].line) {
        return "";
    }
    return SerLine_Name(s.ports[size_t(com - 1)].line);
}

ModemExchange* SerialModemExchange() {
    static ModemExchange* exchange = Modem_NewExchange();
    return exchange;
}

void test::SerialForceLines(int com, int lines) {
    if (com < 1 || com > SERIAL_PORTS) {
        return;
    }
    Port& p = s.ports[size_t(com - 1)];
    p.forcedLines = lines < 0 ? -1 : (lines & 0xF0);
    if (Present(p) && !(p.mcr & MCR_LOOP)) {
        SetLines(p, LineStatusLines(p));
        DriveIrq(p);
    }
}

} // namespace vdos
