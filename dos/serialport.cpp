// The head tracker's serial-port driver: the UART probe and set-up, the interrupt handlers
// (plain and FIFO, per slot), and the rings the game side reads and fills.
#include "dos/serialport.h"

#include "dos/lowmem.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/vdos.h"

#include <array>
#include <memory>
#include <new>

namespace {

// Register offsets from the base.
enum : uint16_t {
    UART_DATA = 0,
    UART_IER = 1,
    UART_IIR = 2,
    UART_LCR = 3,
    UART_MCR = 4,
    UART_LSR = 5,
    UART_MSR = 6,
    UART_SCR = 7
};
// Interrupt identifications (bits 0..2 of the identification register).
enum : uint8_t { ID_MODEM = 0, ID_TRANSMIT = 2, ID_RECEIVE = 4, ID_LINE = 6 };

constexpr uint8_t LSR_DATA_READY = 0x01;
constexpr uint8_t LSR_HOLDING_EMPTY = 0x20;
constexpr uint8_t LSR_TRANSMITTER_EMPTY = 0x40;
constexpr uint8_t LCR_DLAB = 0x80;
constexpr uint8_t MCR_DTR_RTS_OUT2 = 0x0B;
constexpr uint8_t FCR_FIFO_TRIGGER_4 = 0x41;
constexpr uint8_t IER_RECEIVE_TRANSMIT = 0x03;
constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint16_t PIC_MASK = 0x21;
constexpr uint8_t PIC_EOI = 0x20;
// A 16550A with a scratch register: the only type whose FIFO is used.
constexpr int kType16550AWithScratch = 5;
constexpr uint32_t kRingLimit = SERIAL_RING - 1; // a ring holds at most 1023 bytes
constexpr int kFifoSend = 16;
// A UART that never stops reporting sources cannot hold the program at interrupt time.
constexpr int kServiceMax = 4096;

struct PortRecord {
    bool open = false;
    uint16_t base = 0;
    int irq = 0;
    uint32_t rxWrite = 0, rxRead = 0;
    std::unique_ptr<uint8_t[]> rx;
    uint32_t txWrite = 0, txRead = 0;
    std::unique_ptr<uint8_t[]> tx;
    vdos::PmHandler saved = nullptr;
};

std::array<SerialPortSetup, SERIAL_SLOTS> g_setup{};
std::array<PortRecord, SERIAL_SLOTS> g_ports;
bool g_locked = false;

// Interrupts off while it lives; the flag comes back as it was.
struct InterruptsOff {
    bool was = vdos::InterruptsEnabled();
    InterruptsOff() { vdos::Cli(); }
    ~InterruptsOff() {
        if (was) {
            vdos::Sti();
        }
    }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;
};

uint16_t Reg(const PortRecord& p, uint16_t offset) {
    return uint16_t(p.base + offset);
}

void StoreReceived(PortRecord& p, uint8_t byte) {
    if (p.rxWrite - p.rxRead < kRingLimit) {
        p.rx[p.rxWrite & (SERIAL_RING - 1)] = byte;
        p.rxWrite++;
    } // else the byte is dropped
}

void Receive(PortRecord& p, bool fifo) {
    do {
        StoreReceived(p, inp(Reg(p, UART_DATA)));
    } while (fifo && (inp(Reg(p, UART_LSR)) & LSR_DATA_READY));
}

void Transmit(PortRecord& p, bool fifo) {
    for (int n = 0; n < (fifo ? kFifoSend : 1) && p.txRead != p.txWrite; n++) {
        outp(Reg(p, UART_DATA), p.tx[p.txRead & (SERIAL_RING - 1)]);
        p.txRead++;
    }
}

void Service(PortRecord& p, bool fifo) {
    for (int n = 0; n < kServiceMax; n++) {
        switch (inp(Reg(p, UART_IIR)) & 7) {
        case ID_MODEM:
            inp(Reg(p, UART_MSR));
            break;
        case ID_LINE:
            inp(Reg(p, UART_LSR));
            break;
        case ID_RECEIVE:
            Receive(p, fifo);
            if (inp(Reg(p, UART_LSR)) & LSR_TRANSMITTER_EMPTY) {
                Transmit(p, fifo);
            }
            break;
        case ID_TRANSMIT:
            Transmit(p, fifo);
            break;
        default:
            return;
        }
    }
}

template <int Slot, bool Fifo> void Handler() {
    Service(g_ports[Slot], Fifo);
    outp(PIC_COMMAND, PIC_EOI);
}

// The eight entry points: plain handlers for slots 0..3, then FIFO handlers.
constexpr std::array<vdos::PmHandler, 2 * SERIAL_SLOTS> kHandlers = {
    Handler<0, false>, Handler<1, false>, Handler<2, false>, Handler<3, false>,
    Handler<0, true>,  Handler<1, true>,  Handler<2, true>,  Handler<3, true>,
};
static_assert(kHandlers.size() == 8);

void LockOnce() {
    if (g_locked) {
        return;
    }
    Dpmi_LockRegion(g_ports.data(), uint32_t(sizeof g_ports));
    Dpmi_LockRegion(kHandlers.data(), uint32_t(sizeof kHandlers));
    g_locked = true;
}

// The type: 0 8250, 1 16450 (a scratch register), 2 16550, 4 16550A (plus 1 with scratch);
// -1 when no UART answers.
int Probe(const PortRecord& p) {
    outp(Reg(p, UART_IER), 0);
    if (inp(Reg(p, UART_IER)) != 0) {
        return -1;
    }
    uint8_t lcr = inp(Reg(p, UART_LCR));
    outp(Reg(p, UART_LCR), 0x1B);
    bool lcrOk = inp(Reg(p, UART_LCR)) == 0x1B;
    outp(Reg(p, UART_LCR), 0x03);
    lcrOk = lcrOk && inp(Reg(p, UART_LCR)) == 0x03;
    outp(Reg(p, UART_LCR), lcr);
    if (!lcrOk) {
        return -1;
    }
    uint8_t scr = inp(Reg(p, UART_SCR));
    outp(Reg(p, UART_SCR), 0x55);
    bool s1 = inp(Reg(p, UART_SCR)) == 0x55;
    outp(Reg(p, UART_SCR), 0xAA);
    bool s2 = inp(Reg(p, UART_SCR)) == 0xAA;
    outp(Reg(p, UART_SCR), scr);
    int type = (s1 && s2) ? 1 : 0;
    outp(Reg(p, UART_IIR), 1);
    uint8_t iir = inp(Reg(p, UART_IIR));
    outp(Reg(p, UART_IIR), 0);
    if (iir & 0x80) {
        type += (iir & 0x40) ? 4 : 2;
    }
    return type;
}

// Reads away whatever the UART holds and answers what it reports.
void Drain(PortRecord& p) {
    InterruptsOff off;
    for (int i = 0; i < 16; i++) {
        inp(Reg(p, UART_DATA));
    }
    for (int n = 0; n < kServiceMax; n++) {
        uint8_t id = inp(Reg(p, UART_IIR)) & 7;
        if (id == ID_MODEM) {
            inp(Reg(p, UART_MSR));
        } else if (id == ID_RECEIVE) {
            inp(Reg(p, UART_DATA));
        } else if (id == ID_LINE) {
            inp(Reg(p, UART_LSR));
        } else if (id != ID_TRANSMIT) {
            break; // reading the identification answered a transmitter-empty source
        }
    }
    p.rxWrite = p.rxRead = p.txWrite = p.txRead = 0;
}

bool Valid(int slot) {
    return slot >= 0 && slot < SERIAL_SLOTS;
}

PortRecord* OpenSlot(int slot) {
    return Valid(slot) && g_ports[size_t(slot)].open ? &g_ports[size_t(slot)] : nullptr;
}

bool AllocateRings(PortRecord& p) {
    p.rx.reset(new (std::nothrow) uint8_t[SERIAL_RING]);
    p.tx.reset(new (std::nothrow) uint8_t[SERIAL_RING]);
    if (!p.rx || !p.tx) {
        p.rx.reset();
        p.tx.reset();
        return false;
    }
    Dpmi_LockRegion(p.rx.get(), SERIAL_RING);
    Dpmi_LockRegion(p.tx.get(), SERIAL_RING);
    return true;
}

void FreeRings(PortRecord& p) {
    if (p.rx) {
        Dpmi_UnlockRegion(p.rx.get(), SERIAL_RING);
    }
    if (p.tx) {
        Dpmi_UnlockRegion(p.tx.get(), SERIAL_RING);
    }
    p.rx.reset();
    p.tx.reset();
}

// Programs speed and line and raises DTR, RTS and OUT2: false when the divisor does not stay.
bool Program(PortRecord& p, const SerialPortSetup& setup) {
    auto lcr = uint8_t(setup.lineControl);
    outp(Reg(p, UART_LCR), uint8_t(lcr | LCR_DLAB));
    outpw(Reg(p, UART_DATA), uint16_t(setup.divisor));
    bool kept = inpw(Reg(p, UART_DATA)) == setup.divisor;
    outp(Reg(p, UART_LCR), lcr);
    if (!kept) {
        return false;
    }
    outp(Reg(p, UART_MCR), MCR_DTR_RTS_OUT2);
    return true;
}

} // namespace

SerialPortSetup* Serial_Setup(int slot) {
    return Valid(slot) ? &g_setup[size_t(slot)] : nullptr;
}

int Serial_Open(int slot) {
    LockOnce();
    if (!Valid(slot)) {
        return SERIAL_BAD_SLOT;
    }
    PortRecord& p = g_ports[size_t(slot)];
    if (p.open) {
        return SERIAL_ALREADY_OPEN;
    }
    p.rxWrite = p.rxRead = p.txWrite = p.txRead = 0;
    const SerialPortSetup& setup = g_setup[size_t(slot)];
    if (setup.irq < 3 || setup.irq > 7) {
        return SERIAL_BAD_IRQ;
    }
    p.base = uint16_t(setup.base);
    p.irq = setup.irq;
    int type = Probe(p);
    if (type < 0) {
        return SERIAL_NO_UART;
    }
    bool fifo = type == kType16550AWithScratch && (setup.flags & SERIAL_USE_FIFO);
    if (fifo) {
        outp(Reg(p, UART_IIR), FCR_FIFO_TRIGGER_4);
    }
    if (!Program(p, setup)) {
        return SERIAL_NO_UART;
    }
    Drain(p);
    if (!AllocateRings(p)) {
        return SERIAL_NO_MEMORY;
    }
    auto vector = uint8_t(p.irq + 8);
    p.saved = vdos::GetPmVector(vector);
    vdos::SetPmVector(vector, kHandlers[size_t(slot + (fifo ? SERIAL_SLOTS : 0))]);
    outp(PIC_MASK, uint8_t(inp(PIC_MASK) & ~(1u << p.irq)));
    {
        InterruptsOff off;
        outp(Reg(p, UART_IER), IER_RECEIVE_TRANSMIT);
        outp(Reg(p, UART_IER), IER_RECEIVE_TRANSMIT);
        p.open = true;
    }
    return SERIAL_OK;
}

void Serial_Close(int slot) {
    PortRecord* p = OpenSlot(slot);
    if (!p) {
        return;
    }
    outp(Reg(*p, UART_IER), 0);
    outp(Reg(*p, UART_MCR), 0);
    Drain(*p);
    outp(PIC_MASK, uint8_t(inp(PIC_MASK) | (1u << p->irq)));
    vdos::SetPmVector(uint8_t(p->irq + 8), p->saved);
    FreeRings(*p);
    p->open = false;
}

int Serial_PutChar(int slot, uint8_t byte) {
    PortRecord* p = OpenSlot(slot);
    if (!p || p->txWrite - p->txRead >= kRingLimit) {
        return 0;
    }
    p->tx[p->txWrite & (SERIAL_RING - 1)] = byte;
    p->txWrite++;
    InterruptsOff off;
    // The holding register's emptying was reported once, and answered with nothing to send
    // when the ring was empty then; no further interrupt comes until a byte is written to it.
    // Waiting for the whole transmitter to fall idle would leave this byte in the ring while
    // the previous one is still on the line: a free holding register takes it at once.
    if (inp(Reg(*p, UART_LSR)) & LSR_HOLDING_EMPTY) {
        outp(Reg(*p, UART_DATA), p->tx[p->txRead & (SERIAL_RING - 1)]);
        p->txRead++;
    }
    return 1;
}

int Serial_GetChar(int slot) {
    PortRecord* p = OpenSlot(slot);
    if (!p || p->rxRead == p->rxWrite) {
        return -1;
    }
    uint8_t byte = p->rx[p->rxRead & (SERIAL_RING - 1)];
    p->rxRead++;
    return byte;
}

uint32_t Serial_RxCount(int slot) {
    PortRecord* p = OpenSlot(slot);
    return p ? p->rxWrite - p->rxRead : 0;
}

void Serial_FlushTx(int slot) {
    PortRecord* p = OpenSlot(slot);
    if (p) {
        InterruptsOff off;
        p->txRead = p->txWrite;
    }
}

void Serial_FlushRx(int slot) {
    PortRecord* p = OpenSlot(slot);
    if (p) {
        InterruptsOff off;
        p->rxRead = p->rxWrite;
    }
}
