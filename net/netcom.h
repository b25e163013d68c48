// The serial cable and modem driver: COM1..COM4 as transport drivers, byte-stuffed frames with a
// CRC over a communication port, and the modem's AT dialogue.
#pragma once
#include "net/net.h"

// Fills the four port records and makes them available (they are opened when a session begins).
void NetCom_Init();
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
