// The Windows builds' serial line: the driver's rings over the communication ports COM1..COM4.
#include "net/netcom.h"

#include "platform/serial/wincomm.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// Moves bytes between a line's two rings and a Windows communication port. Open configures the
// port and allocates the rings, Pull fills the receive ring, Push drains the send ring, and Close
// gives everything back. The ring marks run on past the ring's size and are masked only to form an
// index, which needs sizes that are powers of two. The serial code reaches these functions through
// the table that NetCom_Init hands over.
constexpr uint32_t kRxSize = kNetComRxSize;
constexpr uint32_t kTxSize = kNetComTxSize;

// The port's handle, kept in the line state; none before the port is opened.
wc::HANDLE Handle(const NetComLineState* p) {
    // On an unopened line the system calls get an invalid handle and fail, so no bytes move and
    // DSR and CD read as off.
    return p->lineHandle ? p->lineHandle : wc::INVALID_HANDLE_VALUE;
}

constexpr DWORD kPurgeAll = wc::PURGE_TXABORT | wc::PURGE_RXABORT | wc::PURGE_TXCLEAR | wc::PURGE_RXCLEAR;

// The codes divide 115200: code 6 gives 115200 / 6 = 19200. A code without a case gets 9600.
uint32_t BaudOf(int speedCode) {
    switch (speedCode) {
    case 1:
        return 115200;
    case 2:
        return 57600;
    case 3:
        return 38400;
    case 6:
        return 19200;
    case 48:
        return 2400;
    case 96:
        return 1200;
    case 192:
        return 600;
    case 384:
        return 300;
    default:
        return 9600;
    }
}

// 0 when open; -1 when the port cannot be opened or set, -2 when memory is missing.
int WinLow_Open(NetComLineState* line, const NetComPort& record) {
    NetComLineState* p = line;
    const int speedCode = record.speedCode;
    char name[16];
    std::snprintf(name, sizeof(name), "COM%d", p->index + 1);
    wc::HANDLE h = wc::CreateFileA(name, wc::GENERIC_READ | wc::GENERIC_WRITE, 0, nullptr, wc::OPEN_EXISTING,
                                   0, nullptr);
    if (h == wc::INVALID_HANDLE_VALUE) {
        return -1;
    }
    wc::SetupComm(h, 2048, 2048);
    wc::PurgeComm(h, kPurgeAll);
    wc::COMMTIMEOUTS t;
    // With both read totals at zero, MAXDWORD makes ReadFile return at once with the bytes already
    // there, so Pull does not wait for the line.
    t.ReadIntervalTimeout = wc::MAXDWORD;
    wc::SetCommTimeouts(h, &t);
    wc::DCB dcb;
    wc::GetCommState(h, &dcb);
    dcb.BaudRate = BaudOf(speedCode);
    dcb.fBinary = 1;
    dcb.fParity = 0;
    dcb.fOutxCtsFlow = (p->portFlags & NetComPort_Cts) ? 1 : 0;
    dcb.fOutxDsrFlow = (p->portFlags & NetComPort_Dsr) ? 1 : 0;
    dcb.fDtrControl = wc::DTR_CONTROL_ENABLE;
    dcb.fRtsControl = wc::RTS_CONTROL_ENABLE;
    // After a line error the port refuses further reads and writes until ClearCommError, which is
    // why both transfer helpers call it when they fail.
    dcb.fAbortOnError = 1;
    // XON/XOFF stays off because binary data may contain those two byte values.
    dcb.fOutX = dcb.fInX = 0;
    dcb.ByteSize = 8;
    dcb.Parity = wc::NOPARITY;
    dcb.StopBits = wc::ONESTOPBIT;
    if (!wc::SetCommState(h, &dcb)) {
        wc::CloseHandle(h);
        return -1;
    }
    // Drops bytes that arrived before the new speed and format took effect.
    wc::PurgeComm(h, kPurgeAll);
    NetCom_ResetRings(p);
    p->rx.reset(new (std::nothrow) uint8_t[kRxSize]);
    p->tx.reset(new (std::nothrow) uint8_t[kTxSize]);
    if (!p->rx || !p->tx) {
        p->rx.reset();
        p->tx.reset();
        wc::CloseHandle(h);
        return -2;
    }
    // Stored last, so a failed open leaves no closed handle in the line state.
    p->lineHandle = h;
    return 0;
}

void WinLow_Close(NetComLineState* line) {
    NetComLineState* p = line;
    if (p->lineHandle) {
        wc::PurgeComm(p->lineHandle, kPurgeAll);
        wc::CloseHandle(p->lineHandle);
    }
    p->lineHandle = nullptr;
    NetCom_ResetRings(p);
    p->rx.reset();
    p->tx.reset();
}

void WinLow_Clear(NetComLineState* line) {
    NetComLineState* p = line;
    if (p->lineHandle) {
        wc::PurgeComm(p->lineHandle, kPurgeAll);
    }
    NetCom_ResetRings(p);
}

// A line error is cleared and the bytes count as not moved.
DWORD GetBufFromPort(NetComLineState* p, uint8_t* buffer, uint32_t size) {
    DWORD got = 0;
    if (!wc::ReadFile(Handle(p), buffer, size, &got, nullptr)) {
        DWORD errors = 0;
        wc::ClearCommError(Handle(p), &errors, nullptr);
        return 0;
    }
    return std::min<DWORD>(got, size);
}

DWORD PutBufToPort(NetComLineState* p, const uint8_t* data, uint32_t size) {
    DWORD sent = 0;
    if (!wc::WriteFile(Handle(p), data, size, &sent, nullptr)) {
        DWORD errors = 0;
        wc::ClearCommError(Handle(p), &errors, nullptr);
        return 0;
    }
    return std::min<DWORD>(sent, size);
}

// Two parts cover the wrap. In a 1024-byte ring with rxRead 900 and rxWrite 1000, the first part
// reads up to 24 bytes at index 1000 and the second up to 900 at index 0. A short read means the
// port is empty and ends the loop.
void WinLow_Pull(NetComLineState* line) {
    NetComLineState* p = line;
    for (int part = 0; part < 2; part++) {
        const uint32_t used = p->rxWrite - p->rxRead;
        if (used >= kRxSize) {
            break;
        }
        const uint32_t at = p->rxWrite & (kRxSize - 1);
        const uint32_t room = std::min(kRxSize - used, kRxSize - at);
        const DWORD got = GetBufFromPort(p, p->rx.get() + at, room);
        NetCom_CountFrameEnds(p, p->rx.get() + at, got);
        p->rxWrite += got;
        if (got < room) {
            break;
        }
    }
    // full, and no whole frame in it: it holds the start of a broken one
    if (p->rxWrite - p->rxRead >= kRxSize && p->framesTaken >= p->framesSeen) {
        // Marks, frame counts and the escape flag are reset together, so nothing of the dropped
        // bytes affects the next frame.
        p->rxWrite = p->rxRead = 0;
        p->framesSeen = p->framesTaken = 0;
        p->rxEscape = false;
    }
}

void WinLow_Push(NetComLineState* line) {
    NetComLineState* p = line;
    for (int part = 0; part < 2; part++) {
        const uint32_t used = p->txWrite - p->txRead;
        if (used == 0) {
            break;
        }
        const uint32_t at = p->txRead & (kTxSize - 1);
        const uint32_t size = std::min(used, kTxSize - at);
        const DWORD sent = PutBufToPort(p, p->tx.get() + at, size);
        // Advances by what the port took; the rest stays in the ring for the next Push.
        p->txRead += sent;
        if (sent < size) {
            break;
        }
    }
}

bool WinLow_IsDSR(NetComLineState* line) {
    DWORD status = 0;
    return wc::GetCommModemStatus(Handle(line), &status) && (status & wc::MS_DSR_ON);
}

bool WinLow_IsCD(NetComLineState* line) {
    DWORD status = 0;
    return wc::GetCommModemStatus(Handle(line), &status) && (status & wc::MS_RLSD_ON);
}

constexpr NetComLine kWinLine = {
    .Open = WinLow_Open,
    .Close = WinLow_Close,
    .Clear = WinLow_Clear,
    .Pull = WinLow_Pull,
    .Push = WinLow_Push,
    .IsDSR = WinLow_IsDSR,
    .IsCD = WinLow_IsCD,
};

} // namespace

void NetCom_Init() {
    NetCom_InitLine(&kWinLine);
}
