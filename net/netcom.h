// The serial cable and modem driver: COM1..COM4 as transport drivers, byte-stuffed frames with a
// CRC over a communication port, and the modem's AT dialogue.
#pragma once
#include "net/net.h"

#include <cstdint>
#include <memory>

// Sizes of a port's rings (powers of two).
constexpr uint32_t kNetComRxSize = 2048;
constexpr uint32_t kNetComTxSize = 1024;

// What the serial driver and the line routines below it share of a port: the receive ring (what
// came in, frames still stuffed, with the count of frame ends seen and of frames taken) and the
// transmit ring.
struct NetComLineState {
    int32_t index = 0;     // 0..3
    uint8_t portFlags = 0; // the port record's flags, as the line may take them
    std::unique_ptr<uint8_t[]> rx;
    uint32_t rxWrite = 0, rxRead = 0;
    uint32_t framesSeen = 0, framesTaken = 0;
    bool rxEscape = false; // the last byte stored began a pair (0x70 and the next one)
    std::unique_ptr<uint8_t[]> tx;
    uint32_t txWrite = 0, txRead = 0;
    void* lineHandle = nullptr; // the line routines' own handle of the open port, if they keep one
};

// The line routines below the driver: the communication ports of the Windows builds, or the
// UARTs that the DOS builds program themselves.
struct NetComLine {
    // 0 when open (rings allocated); -1 no port or the settings do not take, -2 no memory for the
    // rings, -3 an interrupt line the port cannot use.
    int (*Open)(NetComLineState* p, const NetComPort& record);
    void (*Close)(NetComLineState* p);
    // Forgets what the line and both rings hold.
    void (*Clear)(NetComLineState* p);
    // Moves what arrived into the receive ring (null: the line fills it by itself).
    void (*Pull)(NetComLineState* p);
    // Starts sending what waits in the transmit ring.
    void (*Push)(NetComLineState* p);
    bool (*IsDSR)(NetComLineState* p);
    bool (*IsCD)(NetComLineState* p);
};

// Counts the frame ends among bytes just stored in the receive ring. A pair (0x70 and its
// follower) is taken whole, so the 0x00 after an escaped 0x70 0x70 is a data byte, not an end.
void NetCom_CountFrameEnds(NetComLineState* p, const uint8_t* data, uint32_t size);
// Resets both rings and their counters.
void NetCom_ResetRings(NetComLineState* p);

// Fills the four port records and makes them available (they are opened when a session begins):
// on the Windows builds' communication ports (net_host), or on the given line routines.
void NetCom_Init();
void NetCom_InitLine(const NetComLine* line);
int NetCom_Begin(NetDriver* d, int command);
// 0 while a modem still hangs up; the session layer calls again on later steps.
int NetCom_End(NetDriver* d);
// One step of the port's modem dialogue (the start of every transport step).
void NetCom_Exec(NetDriver* d);

// Open flags of a port.
enum : uint8_t {
    NetComOpen_Opened = 1,
    NetComOpen_Dialogue = 2,
    NetComOpen_HangUp = 4,
};
// The dialogue's states, as the modem code numbers them.
enum : int32_t {
    NetComModem_Start = 0,
    NetComModem_WaitDSR = 1,
    NetComModem_SendInit = 2,
    NetComModem_WaitInit = 3,
    NetComModem_SendSecond = 4,
    NetComModem_WaitSecond = 5,
    NetComModem_WaitRing = 6,
    NetComModem_SendCall = 7, // the dial command, or the answer after a ring
    NetComModem_WaitConnect = 8,
    NetComModem_Settle = 9,
    NetComModem_Online = 10,
    NetComModem_GuardBefore = 12,
    NetComModem_SendEscape = 13,
    NetComModem_GuardAfter = 14,
    NetComModem_SendHangUp = 15,
    NetComModem_Finished = 99,
};
// Ticks of the dialogue.
constexpr int32_t kNetComReplyWait = 182;    // for DSR and for each reply
constexpr int32_t kNetComConnectWait = 2182; // for CONNECT after dialling or answering
constexpr int32_t kNetComGuard = 91;         // silence before and after "+++"
constexpr int32_t kNetComCharGap = 4;        // between two characters to the modem; CONNECT to line up

// A port's dialogue state and open flags (tests and diagnostics).
int32_t NetCom_ModemState(const NetDriver* d);
uint8_t NetCom_OpenFlags(const NetDriver* d);
// A port's rings and line state (null for a driver that is not a serial port).
NetComLineState* NetCom_Line(NetDriver* d);
