// The machine's serial ports COM1..COM4: which UART each one has and what it is wired to.
#pragma once
#include <array>
#include <cstdint>
#include <string>

struct ModemExchange;

namespace vdos {

enum class UartType : uint8_t {
    Absent, // nothing answers at the port's addresses (every register reads FFh)
    U8250,  // no scratch register
    U16450,
    U16550,  // its FIFO never works: it runs as a 16450 that says it has one
    U16550A, // 16-byte receive and transmit FIFOs
};

// Where a port's line goes, by text:
//   ""               the environment's KUV_COMn, else "none"
//   "none"           nothing: the status lines are down and what is sent is lost
//   "loop:COMn"      a null-modem cable to another port of this machine
//   "unix:PATH"      a null-modem to another machine over a unix socket: connects to PATH when
//                    someone listens there, else listens at PATH for the other one
//   "tcp:HOST:PORT"  the same over TCP (a listening port binds HOST only)
//   "pty"            a new pseudo-terminal; its slave path is printed and SerialPortName gives it
//   "tty:PATH"       a real serial device
//   "modem:NUMBER"   a scripted Hayes modem with that telephone number (SerialModemExchange)
//   "iglasses"       the head tracker of the head-mounted display (platform/vdos/trackers.h)
// Lines that carry no status lines of their own show DSR, CTS and DCD while the other side is
// there.
struct SerialPortConfig {
    UartType type = UartType::U16550A;
    std::string line;
};

inline constexpr int SERIAL_PORTS = 4;
// COM1 3F8h (IRQ 4), COM2 2F8h (IRQ 3), COM3 3E8h (IRQ 4), COM4 2E8h (IRQ 3).
inline constexpr std::array<uint16_t, SERIAL_PORTS> kSerialBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr std::array<int, SERIAL_PORTS> kSerialIrq = {4, 3, 4, 3};

// A plain machine has COM1 and COM2 and no COM3 and COM4.
struct SerialConfig {
    std::array<SerialPortConfig, SERIAL_PORTS> ports = {
        SerialPortConfig{},
        SerialPortConfig{},
        SerialPortConfig{.type = UartType::Absent, .line = ""},
        SerialPortConfig{.type = UartType::Absent, .line = ""},
    };
};

// The name another program opens to reach a port (a pty's slave path, a listening socket's
// address); empty when there is none. com is 1..4.
std::string SerialPortName(int com);

// The exchange that the machine's modems are connected to: a test adds its own modem here
// and calls, or is called by, a port's modem.
ModemExchange* SerialModemExchange();

} // namespace vdos
