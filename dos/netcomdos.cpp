// The DOS builds' serial network driver: the line routines under the serial driver on the PC's
// 8250-family UARTs, programmed directly, with one of four interrupt routines per port moving
// bytes between the UART and the driver's rings at interrupt time.
#include "dos/netcomdos.h"

#include "dos/lowmem.h"
#include "dos/netdos.h"
#include "net/netcom.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/vdos.h"

#include <array>
#include <new>

namespace {

// Register offsets from the base.
enum : uint16_t {
    UART_DATA = 0,
    UART_IER = 1,
    UART_IIR = 2, // reading; writing: FIFO control
    UART_LCR = 3,
    UART_MCR = 4,
    UART_LSR = 5,
    UART_MSR = 6,
    UART_SCR = 7,
};
// Interrupt identifications (bits 0..2).
enum : uint8_t { ID_MODEM = 0, ID_TRANSMIT = 2, ID_RECEIVE = 4, ID_LINE = 6 };

constexpr uint8_t LSR_DATA_READY = 0x01;
constexpr uint8_t LSR_TRANSMITTER_EMPTY = 0x40;
constexpr uint8_t MSR_CTS = 0x10;
constexpr uint8_t MSR_DSR = 0x20;
constexpr uint8_t MSR_DCD = 0x80;
constexpr uint8_t LCR_DLAB = 0x80;
constexpr uint8_t MCR_DTR_RTS_OUT2 = 0x0B;
constexpr uint8_t FCR_ENABLE = 0x01;
constexpr uint8_t FCR_TRIGGER_4 = 0x41;
constexpr uint8_t IER_RECEIVE_TRANSMIT = 0x03;
constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint16_t PIC_MASK = 0x21;
constexpr uint8_t PIC_EOI = 0x20;
constexpr uint32_t kRxLimit = kNetComRxSize - 1; // bytes the receive ring holds at most
constexpr int kFifoSend = 16;
// A UART that never stops reporting sources cannot hold the program at interrupt time.
constexpr int kServiceMax = 4096;

// What the interrupt routines of a port work on.
struct DosLine {
    bool open = false;
    uint16_t base = 0;
    int irq = 0;
    uint8_t mask = 0; // modem status bits that must all be set to send
    NetComLineState* state = nullptr;
    vdos::PmHandler saved = nullptr;
    bool fifo = false;
};
std::array<DosLine, 4> g_lines;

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

uint16_t Reg(const DosLine& l, uint16_t offset) {
    return uint16_t(l.base + offset);
}

// A received byte into the ring. A full ring with every completed frame taken holds only the
// start of a broken frame: it starts again (the byte is lost either way).
void Store(NetComLineState* p, uint8_t byte) {
    if (p->rxWrite - p->rxRead < kRxLimit) {
        p->rx[p->rxWrite & (kNetComRxSize - 1)] = byte;
        p->rxWrite++;
        NetCom_CountFrameEnds(p, &byte, 1);
        return;
    }
    if (p->framesTaken >= p->framesSeen) {
        p->rxWrite = p->rxRead = 0;
        p->framesSeen = p->framesTaken = 0;
        p->rxEscape = false;
    }
}

bool MaySend(const DosLine& l, bool flow) {
    return !flow || (inp(Reg(l, UART_MSR)) & l.mask) == l.mask;
}

void Transmit(DosLine& l, bool fifo, bool flow) {
    NetComLineState* p = l.state;
    if (!MaySend(l, flow)) {
        return;
    }
    for (int n = 0; n < (fifo ? kFifoSend : 1) && p->txRead != p->txWrite; n++) {
        outp(Reg(l, UART_DATA), p->tx[p->txRead & (kNetComTxSize - 1)]);
        p->txRead++;
    }
}

void Service(DosLine& l, bool fifo, bool flow) {
    for (int n = 0; n < kServiceMax; n++) {
        switch (inp(Reg(l, UART_IIR)) & 7) {
        case ID_MODEM:
            inp(Reg(l, UART_MSR));
            break;
        case ID_RECEIVE:
            do {
                Store(l.state, inp(Reg(l, UART_DATA)));
            } while (fifo && (inp(Reg(l, UART_LSR)) & LSR_DATA_READY));
            if (inp(Reg(l, UART_LSR)) & LSR_TRANSMITTER_EMPTY) {
                Transmit(l, fifo, flow);
            }
            break;
        case ID_TRANSMIT:
            Transmit(l, fifo, flow);
            break;
        case ID_LINE:
            inp(Reg(l, UART_LSR));
            break;
        default:
            return;
        }
    }
}

template <int Com, bool Fifo, bool Flow> void Routine() {
    DosLine& l = g_lines[Com];
    if (l.open && l.state) {
        Service(l, Fifo, Flow);
    }
    outp(PIC_COMMAND, PIC_EOI);
}

template <bool Fifo, bool Flow, int... Com> constexpr std::array<vdos::PmHandler, 4> Routines() {
    return {Routine<Com, Fifo, Flow>...};
}

constexpr std::array<vdos::PmHandler, 16> Join(const std::array<vdos::PmHandler, 4> (&parts)[4]) {
    std::array<vdos::PmHandler, 16> all{};
    for (size_t k = 0; k < 4; k++) {
        for (size_t i = 0; i < 4; i++) {
            all[k * 4 + i] = parts[k][i];
        }
    }
    return all;
}

// The sixteen interrupt routines: without FIFO with flow control for COM1 to COM4, with FIFO
// with flow control, without FIFO without flow control, with FIFO without flow control.
constexpr std::array<vdos::PmHandler, 4> kRoutineParts[4] = {
    Routines<false, true, 0, 1, 2, 3>(),
    Routines<true, true, 0, 1, 2, 3>(),
    Routines<false, false, 0, 1, 2, 3>(),
    Routines<true, false, 0, 1, 2, 3>(),
};
constexpr std::array<vdos::PmHandler, 16> kRoutines = Join(kRoutineParts);
static_assert(kRoutines.size() == 16);

// The UART's type: 0 8250, 1 16450, 2 16550, 3 16550A; -1 when none answers or its line control
// does not keep what is written.
int Identify(const DosLine& l) {
    const uint8_t lcr = inp(Reg(l, UART_LCR));
    outp(Reg(l, UART_LCR), 0x1B);
    bool kept = inp(Reg(l, UART_LCR)) == 0x1B;
    outp(Reg(l, UART_LCR), 0x03);
    kept = kept && inp(Reg(l, UART_LCR)) == 0x03;
    outp(Reg(l, UART_LCR), lcr);
    if (!kept) {
        return -1;
    }
    const uint8_t scr = inp(Reg(l, UART_SCR));
    outp(Reg(l, UART_SCR), 0x55);
    bool scratch = inp(Reg(l, UART_SCR)) == 0x55;
    outp(Reg(l, UART_SCR), 0xAA);
    scratch = scratch && inp(Reg(l, UART_SCR)) == 0xAA;
    outp(Reg(l, UART_SCR), scr);
    outp(Reg(l, UART_IIR), FCR_ENABLE);
    const uint8_t iir = inp(Reg(l, UART_IIR));
    outp(Reg(l, UART_IIR), 0);
    if (!(iir & 0x80)) {
        return scratch ? 1 : 0;
    }
    return (iir & 0x40) ? 3 : 2;
}

void DosLow_Clear(NetComLineState* p) {
    DosLine& l = g_lines[size_t(p->index)];
    InterruptsOff off;
    for (int i = 0; i < 16; i++) {
        inp(Reg(l, UART_DATA));
    }
    for (int n = 0; n < kServiceMax; n++) {
        const uint8_t id = inp(Reg(l, UART_IIR)) & 7;
        if (id == ID_MODEM) {
            inp(Reg(l, UART_MSR));
        } else if (id == ID_RECEIVE) {
            inp(Reg(l, UART_DATA));
        } else if (id == ID_LINE) {
            inp(Reg(l, UART_LSR));
        } else if (id != ID_TRANSMIT) {
            break; // reading the identification answered a transmitter-empty source
        }
    }
    NetCom_ResetRings(p);
}

int DosLow_Open(NetComLineState* p, const NetComPort& record) {
    if (p->index < 0 || p->index > 3) {
        return -1;
    }
    DosLine& l = g_lines[size_t(p->index)];
    if (record.irq < 3 || record.irq > 7) {
        return -3;
    }
    l = DosLine{};
    l.base = record.portAddress;
    l.irq = record.irq;
    outp(Reg(l, UART_IER), 0);
    if (inp(Reg(l, UART_IER)) != 0) {
        return -1;
    }
    const int type = Identify(l);
    if (type < 0) {
        return -1;
    }
    l.fifo = type == 3 && (p->portFlags & NetComPort_Fifo);
    if (l.fifo) {
        outp(Reg(l, UART_IIR), FCR_TRIGGER_4);
    } else {
        p->portFlags = uint8_t(p->portFlags & ~NetComPort_Fifo);
    }
    const uint16_t divisor = record.speedCode;
    outp(Reg(l, UART_LCR), LCR_DLAB);
    outp(Reg(l, UART_DATA), uint8_t(divisor));
    outp(Reg(l, UART_IER), uint8_t(divisor >> 8));
    const uint16_t back = uint16_t(inp(Reg(l, UART_DATA)) | inp(Reg(l, UART_IER)) << 8);
    outp(Reg(l, UART_LCR), uint8_t(record.secondCode & 0x7F));
    if (back != divisor) {
        return -1;
    }
    outp(Reg(l, UART_MCR), MCR_DTR_RTS_OUT2);
    l.state = p;
    DosLow_Clear(p);
    p->rx.reset(new (std::nothrow) uint8_t[kNetComRxSize]);
    p->tx.reset(new (std::nothrow) uint8_t[kNetComTxSize]);
    if (!p->rx || !p->tx) {
        p->rx.reset();
        p->tx.reset();
        l.state = nullptr;
        return -2;
    }
    Dpmi_LockRegion(p->rx.get(), kNetComRxSize);
    Dpmi_LockRegion(p->tx.get(), kNetComTxSize);
    l.mask = uint8_t(((p->portFlags & NetComPort_Dsr) ? MSR_DSR : 0) |
                     ((p->portFlags & NetComPort_Cts) ? MSR_CTS : 0));
    const uint8_t vector = uint8_t(l.irq + 8);
    l.saved = vdos::GetPmVector(vector);
    vdos::SetPmVector(vector, NetComDos_Routine(l.fifo, l.mask != 0, p->index));
    l.open = true;
    outp(PIC_MASK, uint8_t(inp(PIC_MASK) & ~(1u << l.irq)));
    InterruptsOff off;
    outp(Reg(l, UART_IER), IER_RECEIVE_TRANSMIT);
    return 0;
}

void DosLow_Close(NetComLineState* p) {
    DosLine& l = g_lines[size_t(p->index)];
    if (!l.open) {
        return;
    }
    outp(Reg(l, UART_IER), 0);
    outp(Reg(l, UART_MCR), 0);
    DosLow_Clear(p);
    outp(PIC_MASK, uint8_t(inp(PIC_MASK) | (1u << l.irq)));
    vdos::SetPmVector(uint8_t(l.irq + 8), l.saved);
    Dpmi_UnlockRegion(p->rx.get(), kNetComRxSize);
    Dpmi_UnlockRegion(p->tx.get(), kNetComTxSize);
    p->rx.reset();
    p->tx.reset();
    l = DosLine{};
}

// The transmit start: with the transmitter empty (and the lines of the flow control up) one byte
// goes out; the transmitter-empty interrupt goes on from there.
void DosLow_Push(NetComLineState* p) {
    DosLine& l = g_lines[size_t(p->index)];
    if (!l.open) {
        return;
    }
    InterruptsOff off;
    if (p->txRead != p->txWrite && (inp(Reg(l, UART_LSR)) & LSR_TRANSMITTER_EMPTY) &&
        MaySend(l, l.mask != 0)) {
        outp(Reg(l, UART_DATA), p->tx[p->txRead & (kNetComTxSize - 1)]);
        p->txRead++;
    }
}

bool DosLow_IsDSR(NetComLineState* p) {
    return (inp(Reg(g_lines[size_t(p->index)], UART_MSR)) & MSR_DSR) != 0;
}

bool DosLow_IsCD(NetComLineState* p) {
    return (inp(Reg(g_lines[size_t(p->index)], UART_MSR)) & MSR_DCD) != 0;
}

constexpr NetComLine kDosLine = {
    .Open = DosLow_Open,
    .Close = DosLow_Close,
    .Clear = DosLow_Clear,
    .Pull = nullptr, // the interrupt routines fill the receive ring
    .Push = DosLow_Push,
    .IsDSR = DosLow_IsDSR,
    .IsCD = DosLow_IsCD,
};

} // namespace

const NetComLine* NetComDos_Line() {
    return &kDosLine;
}

vdos::PmHandler NetComDos_Routine(bool fifo, bool flow, int com) {
    const int kind = (flow ? 0 : 2) + (fifo ? 1 : 0);
    return kRoutines[size_t(kind * 4 + (com & 3))];
}

void NetComDos_Init() {
    NetCom_InitLine(&kDosLine);
    // the modem dialogue's step comes after the blocks are put, before UDP's send exchange
    static constexpr uint8_t kBits[4] = {NetDrv_COM1, NetDrv_COM2, NetDrv_COM3, NetDrv_COM4};
    for (uint8_t bit : kBits) {
        NetDriver* d = NetDrv_ByBit(bit);
        d->life.ExecEnd = d->life.ExecBegin;
        d->life.ExecBegin = nullptr;
    }
}
