// Two processes, a server and a client, meet on 127.0.0.1 through a proxy that drops,
// duplicates and reorders datagrams: over UDP, and over IPX carried in UDP.
#include "platform/winsock/winsock.h"
#include "tests/net/netproxy.h"
#include "tests/net/portblock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int RunPeer(const std::string& args) {
    const std::string cmd = std::string("timeout 90 ") + NETPEER_PATH + " " + args;
    return std::system(cmd.c_str());
}

// Runs netpeer and collects what it prints (standard error too); the exit status, or -1 when it
// did not exit by itself.
int RunPeerOutput(const std::string& args, std::string* out) {
    const std::string cmd = std::string("timeout 90 ") + NETPEER_PATH + " " + args + " 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) {
        return -1;
    }
    char buf[256];
    while (std::fgets(buf, sizeof(buf), f)) {
        *out += buf;
    }
    const int status = pclose(f);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tests' ports in the program's block: each test its own, so that one left behind by an
// earlier test of the same program cannot take another's datagrams.
constexpr uint16_t kImpairedPorts = 0; // four
constexpr uint16_t kLeavePorts = 4;    // two a case
constexpr uint16_t kDosPorts = 16;     // two

// Waits until a socket of this machine is bound to the UDP port (the started server's), or the
// server has ended; true in the first case.
bool WaitServing(uint16_t port, std::future<int>& server) {
    char local[16];
    std::snprintf(local, sizeof(local), ":%04X ", unsigned(port));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        if (server.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) {
            return false;
        }
        // the local address is the second field: "  12: 00000000:5DC0 00000000:0000 07 ..."
        FILE* f = std::fopen("/proc/net/udp", "r");
        if (!f) {
            return true; // no table to look at: the client's resends wait for the server instead
        }
        char line[256];
        bool bound = false;
        while (!bound && std::fgets(line, sizeof(line), f)) {
            const char* slot = std::strchr(line, ':');
            const char* colon = slot ? std::strchr(slot + 1, ':') : nullptr;
            bound = colon && std::strncmp(colon, local, 6) == 0;
        }
        std::fclose(f);
        if (bound) {
            return true;
        }
    }
    return false;
}

TEST(NetTwoProcesses, GuaranteedMessagesThroughAnImpairedLink) {
    ASSERT_NE(TestPortBase(), 0) << "no free block of test ports";
    const uint16_t base = uint16_t(TestPortBase() + kImpairedPorts);
    struct Case {
        const char* driver;
        uint16_t serverPort; // UDP port, or the IPX tunnel port
    };
    const Case cases[] = {{"udp", base}, {"ipx", uint16_t(base + 2)}};
    for (const Case& k : cases) {
        const uint16_t proxyPort = uint16_t(k.serverPort + 1);
        setenv("KUV_IPX_TUNNEL_PORT", std::to_string(k.serverPort).c_str(), 1);
        Proxy proxy(proxyPort, k.serverPort);
        ASSERT_NE(proxy.front, ws::INVALID_SOCKET) << k.driver;
        char ipxText[32];
        std::snprintf(ipxText, sizeof(ipxText), "0:7F000001%04X#5208", unsigned(proxyPort));
        const std::string host = std::string(k.driver) == "ipx" ? ipxText : "127.0.0.1";
        const std::string port = std::to_string(k.serverPort);
        auto server = std::async(std::launch::async, [&] {
            return RunPeer(std::string("server ") + k.driver + " " + port + " 1000");
        });
        ASSERT_TRUE(WaitServing(k.serverPort, server)) << k.driver << ": the server did not start";
        auto client = std::async(std::launch::async, [&] {
            return RunPeer(std::string("client ") + k.driver + " " + std::to_string(proxyPort) + " " + host +
                           " 1000");
        });
        EXPECT_EQ(client.get(), 0) << k.driver << ": client";
        EXPECT_EQ(server.get(), 0) << k.driver << ": server";
        EXPECT_GT(proxy.dropped.load(), 0) << k.driver;
        EXPECT_GT(proxy.duplicated.load(), 0) << k.driver;
        EXPECT_GT(proxy.reordered.load(), 0) << k.driver;
    }
}

// A program that ends with live sessions (its driver threads running, sockets open) exits
// with the status it meant: 0 from main or exit(), 1 after a fatal report.
TEST(NetTwoProcesses, ProgramsEndWithLiveSessions) {
    struct Case {
        const char* driver;
        const char* how;
        int status;
    };
    const Case cases[] = {{"udp", "return", 0}, {"udp", "exit", 0}, {"udp", "fatal", 1},
                          {"ipx", "return", 0}, {"ipx", "exit", 0}, {"ipx", "fatal", 1}};
    ASSERT_NE(TestPortBase(), 0) << "no free block of test ports";
    uint16_t port = uint16_t(TestPortBase() + kLeavePorts);
    for (const Case& k : cases) {
        setenv("KUV_IPX_TUNNEL_PORT", std::to_string(port).c_str(), 1);
        std::string output;
        const int status = RunPeerOutput(
            std::string("leave ") + k.driver + " " + std::to_string(port) + " " + k.how, &output);
        port = uint16_t(port + 2);
        EXPECT_EQ(status, k.status) << k.driver << ", " << k.how << ":\n" << output;
        EXPECT_NE(output.find("both sessions live"), std::string::npos) << k.driver << ", " << k.how;
        if (k.status == 0) {
            EXPECT_NE(output.find("at exit the roles are 0 and 0"), std::string::npos)
                << k.driver << ", " << k.how << ": the sessions end before the program's static objects go";
        }
        const bool reported = output.find("Net: a fatal report with live sessions") != std::string::npos;
        EXPECT_EQ(reported, k.status == 1) << k.driver << ", " << k.how << ": the report is shown";
    }
}

} // namespace

namespace {

// A client of the DOS builds (their drivers on a virtual DOS machine) and a server of the Windows
// builds meet: over UDP by the server's address, over IPX by a search broadcast that finds it.
TEST(NetTwoProcesses, DosClientMeetsWindowsServer) {
    ASSERT_NE(TestPortBase(), 0) << "no free block of test ports";
    const uint16_t base = uint16_t(TestPortBase() + kDosPorts);
    setenv("KUV_NET_BROADCAST", "127.255.255.255", 1);
    struct Case {
        const char* driver;
        const char* server; // what the client is given
    };
    const Case cases[] = {{"udp", "127.0.0.1"}, {"ipx", "search"}};
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& k = cases[i];
        const std::string port = std::to_string(base + i);
        setenv("KUV_IPX_TUNNEL_PORT", port.c_str(), 1);
        auto server = std::async(std::launch::async, [&] {
            return RunPeer(std::string("server ") + k.driver + " " + port + " 100");
        });
        ASSERT_TRUE(WaitServing(uint16_t(base + i), server)) << k.driver << ": the server did not start";
        std::string output;
        const int client = RunPeerOutput(
            std::string("dosclient ") + k.driver + " " + port + " " + k.server + " 100", &output);
        EXPECT_EQ(client, 0) << k.driver << ":\n" << output;
        EXPECT_NE(output.find("server took 100 messages"), std::string::npos) << k.driver << ":\n" << output;
        if (std::string(k.server) == "search") {
            EXPECT_NE(output.find("the search found a server at 00000000:7f000001"), std::string::npos)
                << output;
        }
        EXPECT_EQ(server.get(), 0) << k.driver << ": server";
    }
}

} // namespace
