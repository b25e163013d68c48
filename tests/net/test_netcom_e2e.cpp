// Two processes, a server and a client, play over serial ports joined by a pty null-modem relay.
#include "tests/net/nullmodem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <sys/wait.h>

namespace {

int RunPeer(const std::string& line, const std::string& args) {
    const std::string cmd = "KUV_COM1=" + line + " timeout 90 " + SERPEER_PATH + " " + args;
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NetComTwoProcesses, GuaranteedMessagesOverAPtyPair) {
    NullModem relay;
    if (!relay.Start()) {
        GTEST_SKIP() << "no ptys here";
    }
    auto server = std::async(std::launch::async, [&] { return RunPeer(relay.slave[0], "server 300"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // the port belongs to the server now: a second program cannot open it
    EXPECT_EQ(RunPeer(relay.slave[0], "server 1"), 2);
    auto client = std::async(std::launch::async, [&] { return RunPeer(relay.slave[1], "client 300"); });
    EXPECT_EQ(client.get(), 0) << "client";
    EXPECT_EQ(server.get(), 0) << "server";
}

} // namespace
