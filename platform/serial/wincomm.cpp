// Communication ports over serial lines: opening "COMn", settings, time-outs, reads, writes,
// the error word and the status lines.
#include "platform/serial/wincomm.h"

#include "platform/serial/serline.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

// PortOfName accepts one digit only, so nine is the highest port. The tables have kPorts + 1 slots
// so that a port number indexes them directly; slot 0 stays unused.
constexpr int kPorts = 9;

// The record behind a port handle: the handle is this object's address. CreateFileA makes it and
// CloseHandle deletes it, both under the table lock.
struct CommPort {
    int port = 0; // 1..9
    SerLine* line = nullptr;
    wc::DCB dcb;
    wc::COMMTIMEOUTS timeouts;
    // CE_ bits pile up here until ClearCommError hands them out and zeroes them.
    DWORD errors = 0;
    // Both start on, so opening a port raises DTR and RTS before any settings are made.
    bool dtr = true, rts = true;
};

// The open ports and the configured names. Never destroyed: a port may still be closed by the
// destructor of another static record at exit.
struct CommTable {
    // Held while the line is called too, which is bearable because line calls return at once.
    std::mutex lock; // every call
    // Decides whether a handle is valid: only addresses in this set are ever dereferenced.
    std::set<CommPort*> open;
    std::array<bool, kPorts + 1> portOpen{};
    std::array<std::string, kPorts + 1> device;
    // Tells a configured name from none at all; without it DeviceOf goes on to the environment.
    std::array<bool, kPorts + 1> deviceSet{};
};
// Built on first use, so static constructors in other files can already call in.
CommTable& T() {
    static CommTable* table = new CommTable();
    return *table;
}
// Each thread sees its own last failure. A successful call leaves the old value in place.
thread_local DWORD t_lastError = 0;

BOOL Fail(DWORD error) {
    t_lastError = error;
    return FALSE_;
}

// The caller must hold the table lock. The pointer is looked up by value, so null,
// INVALID_HANDLE_VALUE or a closed handle yields null without being read.
CommPort* Find(wc::HANDLE h) {
    auto* p = static_cast<CommPort*>(h);
    return T().open.count(p) ? p : nullptr;
}

// "COMn" or "\\.\COMn" with n 1..9; 0 for any other name.
int PortOfName(const char* name) {
    if (!name) {
        return 0;
    }
    if (std::strncmp(name, "\\\\.\\", 4) == 0) {
        name += 4;
    }
    // The tests run left to right and stop at the first mismatch, so a name shorter than three
    // letters is not read past its terminator.
    const bool com = (name[0] == 'C' || name[0] == 'c') && (name[1] == 'O' || name[1] == 'o') &&
                     (name[2] == 'M' || name[2] == 'm');
    // The name must end right after the digit: "COM3" gives 3, while "COM10" fails because name[4]
    // is '0', and "COM0" fails the range.
    if (!com || name[3] < '1' || name[3] > '9' || name[4] != 0) {
        return 0;
    }
    return name[3] - '0';
}

// The first source that answers wins: the name from Comm_SetDevice, then the environment variable,
// then the system's own serial port. The caller holds the lock and passes a port from 1 to 9.
std::string DeviceOf(int port) {
    if (T().deviceSet[size_t(port)]) {
        return T().device[size_t(port)];
    }
    char variable[16];
    std::snprintf(variable, sizeof(variable), "KUV_COM%d", port);
    // A variable that is set but empty counts as not set.
    if (const char* v = std::getenv(variable); v && v[0] != 0) {
        return v;
    }
    // Ports count from 1 and these devices from 0: COM1 is /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(port - 1);
}

void SetLines(CommPort* p) {
    SerLine_SetControl(p->line, p->dtr, p->rts);
}

// A failed transfer: the error word remembers it; with abort-on-error later calls fail too.
BOOL LineError(CommPort* p, DWORD* count) {
    // With fAbortOnError set, this bit makes ReadFile and WriteFile refuse to touch the line until
    // ClearCommError resets it.
    p->errors |= wc::CE_IOE;
    *count = 0;
    return Fail(p->dcb.fAbortOnError ? wc::ERROR_OPERATION_ABORTED : wc::ERROR_GEN_FAILURE);
}

} // namespace

namespace wc {

// Only the name matters; access, sharing and the other arguments are ignored.
HANDLE CreateFileA(const char* name, DWORD, DWORD, void*, DWORD, DWORD, HANDLE) {
    std::lock_guard guard(T().lock);
    const int port = PortOfName(name);
    if (port == 0) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // This guards the port number. Two numbers configured to the same device are told apart by
    // SerLine_Open, which reports SerErr_InUse.
    if (T().portOpen[size_t(port)]) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int error = SerErr_None;
    SerLine* line = SerLine_Open(DeviceOf(port).c_str(), &error);
    if (!line) {
        Fail(error == SerErr_InUse      ? ERROR_ACCESS_DENIED
             : error == SerErr_NotFound ? ERROR_FILE_NOT_FOUND
                                        : ERROR_GEN_FAILURE);
        return INVALID_HANDLE_VALUE;
    }
    CommPort* p = new CommPort();
    p->port = port;
    p->line = line;
    // The line starts at 9600 baud without flow control until SetCommState says otherwise.
    SerLine_Apply(line, SerSettings{});
    SetLines(p);
    T().open.insert(p);
    T().portOpen[size_t(port)] = true;
    return p;
}

BOOL CloseHandle(HANDLE h) {
    std::lock_guard guard(T().lock);
    CommPort* p = Find(h);
    if (!p) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // Closing the line also drops DTR and RTS. The record leaves the open set before it is
    // deleted, so Find refuses the handle from then on.
    SerLine_Close(p->line);
    T().portOpen[size_t(p->port)] = false;
    T().open.erase(p);
    delete p;
    return TRUE_;
}

// The requested queue sizes are ignored; the call only checks the handle.
BOOL SetupComm(HANDLE h, DWORD, DWORD) {
    std::lock_guard guard(T().lock);
    return Find(h) ? TRUE_ : Fail(ERROR_INVALID_HANDLE);
}

BOOL PurgeComm(HANDLE h, DWORD flags) {
    std::lock_guard guard(T().lock);
    CommPort* p = Find(h);
    if (!p) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // The abort flags act like the clear flags: no transfer is left pending between calls, so
    // there is only data to discard.
    SerLine_Purge(p->line, (flags & (PURGE_RXCLEAR | PURGE_RXABORT)) != 0,
                  (flags & (PURGE_TXCLEAR | PURGE_TXABORT)) != 0);
    return TRUE_;
}

BOOL GetCommState(HANDLE h, DCB* dcb) {
    std::lock_guard guard(T().lock);
    CommPort* p = Find(h);
    if (!p) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    *dcb = p->dcb;
    return TRUE_;
}

BOOL SetCommState(HANDLE h, const DCB* dcb) {
    std::lock_guard guard(T().lock);
    CommPort* p = Find(h);
    if (!p) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // the lines carry 8 data bits, no parity, one stop bit and no XON/XOFF
    if (!dcb || dcb->ByteSize != 8 || dcb->Parity != NOPARITY || dcb->StopBits != ONESTOPBIT || dcb->fOutX ||
        dcb->fInX || dcb->BaudRate == 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    SerSettings s;
    s.baud = dcb->BaudRate;
    s.ctsFlow = dcb->fOutxCtsFlow != 0;
    s.dsrFlow = dcb->fOutxDsrFlow != 0;
    // Applied before anything is stored, so a refused change leaves GetCommState reporting the
    // previous settings.
    if (!SerLine_Apply(p->line, s)) {
        return Fail(ERROR_GEN_FAILURE);
    }
    p->dcb = *dcb;
    // Every mode but disable turns the line on, replacing what EscapeCommFunction set earlier.
    p->dtr = dcb->fDtrControl != DTR_CONTROL_DISABLE;
    p->rts = dcb->fRtsControl != RTS_CONTROL_DISABLE;
    SetLines(p);
    return TRUE_;
}

BOOL GetCommTimeouts(HANDLE h, COMMTIMEOUTS* timeouts) {
    std::lock_guard guard(T().lock);
    CommPort* p = Find(h);
    if (!p) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    *timeouts = p->timeouts;
    return TRUE_;
}

BOOL SetCommTimeouts(HANDLE h, const COMMTIMEOUTS* t) {
    std::lock_guard guard(T().lock);
    CommPort* p = Find(h);
    if (!p) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // only reads that return at once with what has arrived
    if (!t || t->ReadIntervalTimeout != MAXDWORD || t->ReadTotalTimeoutMultiplier != 0 ||
        t->ReadTotalTimeoutConstant != 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // The write time-outs are kept for GetCommTimeouts but have no effect: WriteFile does not
    // wait.
    p->timeouts = *t;
    return TRUE_;
}

BOOL ReadFile(HANDLE h, void* buffer, DWORD size, DWORD* read, void*) {
    std::lock_guard guard(T().lock);
    CommPort* p = Find(h);
    DWORD dummy = 0;
    // The count is optional. It is zeroed before the handle check, so a failed call also reports 0
    // bytes.
    read = read ? read : &dummy;
    *read = 0;
    if (!p) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (p->dcb.fAbortOnError && p->errors) {
        return Fail(ERROR_OPERATION_ABORTED);
    }
    const int r = SerLine_Read(p->line, static_cast<uint8_t*>(buffer), size);
    // Nothing waiting is not a failure: 0 bytes gives TRUE_ with a count of 0. Only a negative
    // result means the line is gone.
    if (r < 0) {
        return LineError(p, read);
    }
    *read = DWORD(r);
    return TRUE_;
}

BOOL WriteFile(HANDLE h, const void* buffer, DWORD size, DWORD* written, void*) {
    std::lock_guard guard(T().lock);
    CommPort* p = Find(h);
    DWORD dummy = 0;
    written = written ? written : &dummy;
    *written = 0;
    if (!p) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (p->dcb.fAbortOnError && p->errors) {
        return Fail(ERROR_OPERATION_ABORTED);
    }
    // The line may take less than was offered: if it accepts 60 of 100 bytes, the call succeeds
    // with a count of 60 and the caller must send the rest again.
    const int r = SerLine_Write(p->line, static_cast<const uint8_t*>(buffer), size);
    if (r < 0) {
        return LineError(p, written);
    }
    *written = DWORD(r);
    return TRUE_;
}

BOOL ClearCommError(HANDLE h, DWORD* errors, COMSTAT* status) {
    std::lock_guard guard(T().lock);
    CommPort* p = Find(h);
    if (!p) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (errors) {
        *errors = p->errors;
    }
    // Cleared even when the caller passed no place for the word, and this lets transfers resume
    // under fAbortOnError.
    p->errors = 0;
    if (status) {
        status->cbInQue = DWORD(SerLine_Pending(p->line));
        status->cbOutQue = 0;
    }
    return TRUE_;
}

BOOL EscapeCommFunction(HANDLE h, DWORD function) {
    std::lock_guard guard(T().lock);
    CommPort* p = Find(h);
    if (!p) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    switch (function) {
    case SETDTR:
    case CLRDTR:
        // The set and clear codes share a branch; the comparison gives true for SETDTR and false
        // for CLRDTR. The stored DCB does not change.
        p->dtr = function == SETDTR;
        break;
    case SETRTS:
    case CLRRTS:
        p->rts = function == SETRTS;
        break;
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    SetLines(p);
    return TRUE_;
}

BOOL GetCommModemStatus(HANDLE h, DWORD* status) {
    std::lock_guard guard(T().lock);
    CommPort* p = Find(h);
    if (!p || !status) {
        return Fail(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    }
    // the line's bits have the values of the status word
    *status = SerLine_Status(p->line) & (MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON);
    return TRUE_;
}

// Needs no lock because the value belongs to the calling thread. It is meaningful only right after
// a failure.
DWORD GetLastError() {
    return t_lastError;
}

} // namespace wc

void Comm_SetDevice(int port, const char* name) {
    if (port < 1 || port > kPorts) {
        return;
    }
    std::lock_guard guard(T().lock);
    // A null name removes the setting. An open port keeps its line; the change counts from the
    // next CreateFileA.
    T().deviceSet[size_t(port)] = name != nullptr;
    T().device[size_t(port)] = name ? name : "";
}

void Comm_DeviceName(int port, char* out, size_t size) {
    if (!out || size == 0) {
        return;
    }
    // Emptied first, so a port out of range gives an empty string.
    out[0] = 0;
    if (port < 1 || port > kPorts) {
        return;
    }
    std::lock_guard guard(T().lock);
    // A name too long for the buffer is cut to fit and still terminated.
    std::snprintf(out, size, "%s", DeviceOf(port).c_str());
}
