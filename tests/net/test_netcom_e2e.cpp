// Two processes, a server and a client, play over serial ports joined by a pty null-modem relay.
#include "tests/net/nullmodem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

int RunPeer(const std::string& line, const std::string& args, const std::string& output = "") {
    std::string cmd = "KUV_COM1=" + line + " timeout 90 " + SERPEER_PATH + " " + args;
    if (!output.empty()) {
        cmd += " >" + output + " 2>&1";
    }
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits until the file holds the text or the peer has ended; false when neither within the limit.
bool WaitForLine(const std::string& path, const std::string& text, const std::future<int>& peer) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        if (ReadAll(path).find(text) != std::string::npos) {
            return true;
        }
        if (peer.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) {
            return false;
        }
    }
    return false;
}

TEST(NetComTwoProcesses, GuaranteedMessagesOverAPtyPair) {
    NullModem relay;
    if (!relay.Start()) {
        GTEST_SKIP() << "no ptys here";
    }
    const std::string serverOut = testing::TempDir() + "serpeer_server_" + std::to_string(getpid()) + ".txt";
    std::remove(serverOut.c_str());
    auto server =
        std::async(std::launch::async, [&] { return RunPeer(relay.slave[0], "server 300", serverOut); });
    ASSERT_TRUE(WaitForLine(serverOut, "server: COM1 open", server))
        << "the server did not open its port within a minute: " << ReadAll(serverOut);
    // the port belongs to the server now: a second program cannot open it
    EXPECT_EQ(RunPeer(relay.slave[0], "server 1"), 2);
    auto client = std::async(std::launch::async, [&] { return RunPeer(relay.slave[1], "client 300"); });
    EXPECT_EQ(client.get(), 0) << "client";
    EXPECT_EQ(server.get(), 0) << "server: " << ReadAll(serverOut);
    std::remove(serverOut.c_str());
}

} // namespace
