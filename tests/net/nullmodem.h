// A null-modem relay between two ptys, for tests and for two programs on one machine.
#pragma once
#include <atomic>
#include <string>
#include <thread>

// Two ptys whose masters a thread joins like a null-modem cable: what is written to one slave
// is read from the other. The relay holds each slave open itself, so a program may open and
// close its side at will.
struct NullModem {
    std::string slave[2];
    int master[2] = {-1, -1};
    int keep[2] = {-1, -1};
    std::atomic<bool> running{false};
    std::thread relay;

    bool Start(); // false when this system gives no ptys
    void Stop();
    ~NullModem() { Stop(); }
};
