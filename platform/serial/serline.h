// Serial lines: what a serial port is wired to. A line is named by a text:
//   a device path    "/dev/ttyS0", "/dev/ttyUSB0", or a pty's slave "/dev/pts/3";
//   "unix:PATH"      a stream socket someone listens on (a virtual machine's serial port, a relay);
//   "tcp:HOST:PORT"  a TCP connection to someone listening there;
//   "unix-listen:PATH", "tcp-listen:HOST:PORT"
//                    waits for one peer at a time; the status lines are up while one is there;
//   "pty"            a new pseudo-terminal whose slave another program opens (SerLine_Name);
//   "mem:NAME"       an end made in this process: one end of a memory cable or a scripted modem.
// Every call returns at once: reads take what has arrived, writes what the line accepts now.
#pragma once
#include <cstddef>
#include <cstdint>

// Status lines as a port reads them (the bit values the Windows modem-status word uses).
constexpr uint32_t SerLine_CTS = 0x10;
constexpr uint32_t SerLine_DSR = 0x20;
constexpr uint32_t SerLine_RING = 0x40;
constexpr uint32_t SerLine_CD = 0x80;

// Why an open failed.
enum : int {
    SerErr_None = 0,
    SerErr_NotFound = 1, // no such device, socket or end
    SerErr_InUse = 2,    // another port holds it
    SerErr_Failed = 3,   // it exists but cannot be used as a line
};

struct SerSettings {
    uint32_t baud = 9600;
    bool ctsFlow = false; // send only while CTS is on
    bool dsrFlow = false; // send only while DSR is on
};

struct SerLine;

// Opens a line by name; null on failure with the reason in *error. An open line is held
// exclusively: a second open of the same device or end fails with SerErr_InUse.
SerLine* SerLine_Open(const char* name, int* error);
// Drops DTR and RTS and releases the line.
void SerLine_Close(SerLine* line);
// Speed and output flow control; 1 on success.
int SerLine_Apply(SerLine* line, const SerSettings& settings);
// Bytes read or written (0 when nothing moves now); -1 when the line has failed for good.
int SerLine_Read(SerLine* line, uint8_t* out, size_t max);
int SerLine_Write(SerLine* line, const uint8_t* data, size_t size);
void SerLine_SetControl(SerLine* line, bool dtr, bool rts);
uint32_t SerLine_Status(SerLine* line);
// Throws away what has arrived and not been read (input) and what waits to be sent (output).
void SerLine_Purge(SerLine* line, bool input, bool output);
size_t SerLine_Pending(SerLine* line); // bytes waiting to be read
// What the other side opens: a pty's slave path, a listening line's address; else empty.
const char* SerLine_Name(const SerLine* line);
// The descriptor a waiting program may sleep on: its input announces every change of what the
// line reads and of its status lines (bytes, a peer arriving or leaving). -1 when there is none and
// the line must be looked at again and again: an end made in this process, a port's status lines,
// a line whose other side is gone or not there yet.
int SerLine_WaitFd(SerLine* line);

// ---- ends made in this process ----

// What an in-process end does; `user` is the end's own record. Every routine may be called
// from any thread: the end keeps its own lock.
struct SerEndOps {
    bool (*Attach)(void* user); // a port opens it: false when one already has
    void (*Detach)(void* user); // the port closes it (its DTR and RTS drop)
    void (*Apply)(void* user, const SerSettings& settings);
    int (*Read)(void* user, uint8_t* out, size_t max);
    int (*Write)(void* user, const uint8_t* data, size_t size);
    void (*SetControl)(void* user, bool dtr, bool rts);
    uint32_t (*Status)(void* user);
    void (*Purge)(void* user, bool input, bool output);
    size_t (*Pending)(void* user);
};

// Makes an end openable as "mem:NAME" until it is withdrawn. Names are unique: registering a
// taken name fails (0).
int SerLine_Register(const char* name, const SerEndOps* ops, void* user);
void SerLine_Withdraw(const char* name);

// ---- the memory cable: a null-modem cable between two named ends ----

// Each end's DTR shows as the other end's DSR and CD, its RTS as the other's CTS. Each
// direction holds at most `capacity` bytes; noise flips one bit of a written byte at the
// given rate per 1000 bytes, from a seeded generator.
struct SerCableParams {
    size_t capacity = 4096;
    uint32_t seed = 1;
    int noisePerMille = 0;
};
struct SerCable;
SerCable* SerCable_New(const char* nameA, const char* nameB, const SerCableParams& params);
void SerCable_Delete(SerCable* cable);
uint64_t SerCable_Corrupted(const SerCable* cable); // bytes the noise changed so far
