// Our stand-in for the Win32 communication-port calls the serial network driver makes: a port
// "COM1".."COM9" opened with CreateFileA, its line settings, time-outs, reads and writes, error
// word, DTR/RTS and the modem-status lines. Each port is a serial line (platform/serial):
//   Comm_SetDevice(n, name)   set by the program or a test, else
//   the environment variable KUV_COMn (a device path, "unix:PATH" or "mem:NAME"), else
//   /dev/ttyS(n-1).
// Differences kept on purpose: reads never wait (the only time-out form the game uses; others
// are refused), and writes take what the line accepts now instead of blocking the caller.
// The names live in namespace wc so that they never meet the window stand-in's handles.
#pragma once
#include "platform/win32/wintypes.h"

#include <cstddef>

namespace wc {

using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t(0));

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

// Last-error codes.
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;

// Line settings. Our record keeps every flag in a field of its own.
constexpr BYTE DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
constexpr BYTE RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2;
constexpr BYTE NOPARITY = 0;
constexpr BYTE ONESTOPBIT = 0;
struct DCB {
    DWORD DCBlength = sizeof(DCB);
    DWORD BaudRate = 9600;
    BOOL fBinary = 1;
    BOOL fParity = 0;
    BOOL fOutxCtsFlow = 0; // send only while CTS is on
    BOOL fOutxDsrFlow = 0; // send only while DSR is on
    BYTE fDtrControl = DTR_CONTROL_ENABLE;
    BOOL fDsrSensitivity = 0;
    BOOL fOutX = 0, fInX = 0; // XON/XOFF (not offered)
    BYTE fRtsControl = RTS_CONTROL_ENABLE;
    BOOL fAbortOnError = 0; // after a line error reads and writes fail until ClearCommError
    BYTE ByteSize = 8;
    BYTE Parity = NOPARITY;
    BYTE StopBits = ONESTOPBIT;
};

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout = 0;
    DWORD ReadTotalTimeoutMultiplier = 0;
    DWORD ReadTotalTimeoutConstant = 0;
    DWORD WriteTotalTimeoutMultiplier = 0;
    DWORD WriteTotalTimeoutConstant = 0;
};

struct COMSTAT {
    DWORD cbInQue = 0;  // bytes received, not yet read
    DWORD cbOutQue = 0; // bytes not yet sent (always 0 here: writes hand them on at once)
};

// Line errors of the error word.
constexpr DWORD CE_RXOVER = 0x0001;
constexpr DWORD CE_FRAME = 0x0008;
constexpr DWORD CE_IOE = 0x0400;

constexpr DWORD PURGE_TXABORT = 0x0001, PURGE_RXABORT = 0x0002;
constexpr DWORD PURGE_TXCLEAR = 0x0004, PURGE_RXCLEAR = 0x0008;

constexpr DWORD SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6;

constexpr DWORD MS_CTS_ON = 0x0010, MS_DSR_ON = 0x0020, MS_RING_ON = 0x0040, MS_RLSD_ON = 0x0080;

// Opens "COMn" (n 1..9); anything else fails with ERROR_FILE_NOT_FOUND. The port is held
// exclusively (ERROR_ACCESS_DENIED when it is open already). DTR and RTS come on.
HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD creation, DWORD flags,
                   HANDLE templateFile);
BOOL CloseHandle(HANDLE port);
BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
BOOL PurgeComm(HANDLE port, DWORD flags);
BOOL GetCommState(HANDLE port, DCB* dcb);
BOOL SetCommState(HANDLE port, const DCB* dcb);
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts);
BOOL ReadFile(HANDLE port, void* buffer, DWORD size, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE port, const void* buffer, DWORD size, DWORD* written, void* overlapped);
BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status);
BOOL EscapeCommFunction(HANDLE port, DWORD function);
BOOL GetCommModemStatus(HANDLE port, DWORD* status);
// The error of the calling thread's last failed call.
DWORD GetLastError();

} // namespace wc

// Which serial line COMn uses (n 1..9); null forgets the setting. The name is read at each open.
void Comm_SetDevice(int port, const char* name);
// The line name COMn opens now, written into out (at most size - 1 characters).
void Comm_DeviceName(int port, char* out, size_t size);
