// The head tracker's serial-port driver: four slots, each an interrupt-driven 8250/16450/16550
// UART with a 1024-byte receive ring and a 1024-byte transmit ring.
#pragma once
#include <cstdint>

inline constexpr int SERIAL_SLOTS = 4;
inline constexpr uint32_t SERIAL_RING = 1024;

// A slot's port, filled by the slot's user before Serial_Open.
struct SerialPortSetup {
    int32_t base;        // the UART's first I/O port
    int32_t irq;         // 3..7 (the master interrupt controller only)
    int32_t divisor;     // 115200 / divisor bits per second
    int32_t lineControl; // written to the line control register
    int32_t flags;       // SERIAL_USE_FIFO
};
inline constexpr int32_t SERIAL_USE_FIFO = 0x01; // use a 16550A's FIFO when it has one

// Results of Serial_Open.
enum SerialOpenResult : int {
    SERIAL_OK = 0,
    SERIAL_NO_UART = -1, // no UART answers, or it does not take the divisor
    SERIAL_NO_MEMORY = -2,
    SERIAL_BAD_IRQ = -3,
    SERIAL_BAD_SLOT = -4,
    SERIAL_ALREADY_OPEN = -5,
};

// The setup of slot 0..3 (null for another slot).
SerialPortSetup* Serial_Setup(int slot);

// Programs the slot's UART and installs its interrupt handler.
int Serial_Open(int slot);
// Disables the UART's interrupts, masks its IRQ, puts the old handler back, frees the rings.
void Serial_Close(int slot);
// Queues a byte and starts sending: 1, or 0 when the slot is closed or its ring full.
int Serial_PutChar(int slot, uint8_t byte);
// The next received byte 0..255, or -1 when the slot is closed or nothing waits.
int Serial_GetChar(int slot);
// Bytes waiting (0 when closed).
uint32_t Serial_RxCount(int slot);
// Forget what waits to be sent, or what was received.
void Serial_FlushTx(int slot);
void Serial_FlushRx(int slot);
