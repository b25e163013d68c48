// An impairing UDP relay for the network runs: between one client (on the front socket) and a
// server on 127.0.0.1 (behind the back socket) it loses, sends twice and holds back datagrams
// (a held one goes after the next that passes), each by its own share in percent.
#pragma once
#include "platform/winsock/winsock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

struct ProxyShares {
    int drop = 10, hold = 10, dup = 10; // percent of the datagrams
};

struct Proxy {
    ws::SOCKET front = ws::INVALID_SOCKET, back = ws::INVALID_SOCKET;
    uint16_t serverPort = 0;
    ProxyShares shares;
    std::atomic<bool> running{true};
    std::mutex lock;
    std::mt19937 random{12345};
    uint32_t clientIp = 0;
    uint16_t clientPort = 0;
    std::vector<uint8_t> heldToServer, heldToClient; // a datagram kept back to be overtaken
    std::atomic<int> dropped{0}, duplicated{0}, reordered{0}, passed{0};
    std::thread a, b;

    Proxy(uint16_t frontPort, uint16_t server, ProxyShares s = {}, uint32_t seed = 12345);
    ~Proxy();
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;
};
