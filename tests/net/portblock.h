// What the tests that open real sockets on the loopback network share: their UDP ports, and how
// long stopping a datagram driver may take.
#pragma once
#include <cstdint>

// Stopping a driver wakes its threads at once instead of leaving them to a time-out or to a
// datagram that may never come; the limit only leaves room for a loaded machine, where a woken
// thread can wait long for a processor.
constexpr int kQuickStopMs = 2000;

// Ports in one block, for the program's life: a test steps through them for its cases.
constexpr uint16_t kTestPortBlock = 32;

// The first port of a block that no other test program on this machine holds and that was free
// when it was taken. The blocks lie below the system's range of ephemeral ports, so that no socket
// bound to port 0 lands in them; a lock on a byte of a shared file keeps each block to one program
// until it exits. The same block for every call in one program.
uint16_t TestPortBase();
