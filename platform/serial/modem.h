// A scripted Hayes-style modem for tests. Its computer side is an in-process serial end
// ("mem:NAME"); its telephone side calls other modems of the same exchange by number.
// Commands: AT, Z, E0/E1, Dnumber (T or P first), A, H/H0, O, and any other letter (S, &, X ...)
// with its digits is taken and answered OK. Replies are verbal: OK, ERROR, RING, BUSY,
// CONNECT rate, NO CARRIER. On line, "+++" after a second of silence, within a second
// per character and followed by a second of silence returns to commands (the call stays up).
// Time is the program's clock (platform/sys/clock.h), so tests drive it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ModemExchange;
struct SerModem;

// What a test makes the modem do besides behaving.
struct ModemScript {
    bool powered = true;    // DSR (and CTS) on
    bool mute = false;      // takes commands but never answers
    std::string errorOn;    // a command line containing this text is answered ERROR
    int busyCalls = 0;      // so many calls to this modem are answered BUSY
    bool neverRing = false; // calls to it ring nowhere (the caller hears NO CARRIER after the wait)
};

// Timing of the modems, in milliseconds.
constexpr uint32_t kModemGuardMs = 1000;     // silence around "+++"
constexpr uint32_t kModemRingMs = 6000;      // between two RINGs
constexpr uint32_t kModemTrainMs = 1500;     // from answer to CONNECT
constexpr uint32_t kModemNoAnswerMs = 50000; // a caller gives up
constexpr size_t kModemLineMax = 60;         // longest command line taken

ModemExchange* Modem_NewExchange();
// Deletes the exchange; its modems must be gone.
void Modem_DeleteExchange(ModemExchange* exchange);
// A modem with a telephone number, openable as "mem:NAME". Null when the name is taken.
SerModem* Modem_New(ModemExchange* exchange, const char* name, const char* number);
// Withdraws its end and hangs up; the port using it must be closed first.
void Modem_Delete(SerModem* modem);
void Modem_SetScript(SerModem* modem, const ModemScript& script);
// The call fails on the line: both modems lose the carrier and say NO CARRIER.
void Modem_DropCarrier(SerModem* modem);
bool Modem_Connected(SerModem* modem);

// What the modem saw and did, with the clock's time: every command line ("ATZ"), "+++" when
// an escape was taken, "RING", "BUSY", "CONNECT", "NO CARRIER", "DTR off".
struct ModemEvent {
    uint32_t ms = 0;
    std::string text;
};
std::vector<ModemEvent> Modem_Log(SerModem* modem);
