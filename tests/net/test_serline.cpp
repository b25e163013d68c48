// Serial lines, the memory cable, the communication-port calls over them and the scripted modem.
#include "tests/net/sertest.h"

#include "platform/serial/modem.h"
#include "platform/serial/serline.h"
#include "platform/serial/wincomm.h"
#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Reads until nothing more is there, without waiting for bytes still to come. A failed read ends
// the loop as well, so an error looks like an empty line here. Bytes are appended by length, so
// zeros survive.
std::string ReadAll(SerLine* line) {
    std::string s;
    uint8_t buf[256];
    for (int r; (r = SerLine_Read(line, buf, sizeof(buf))) > 0;) {
        s.append(reinterpret_cast<const char*>(buf), size_t(r));
    }
    return s;
}

// Wants the whole string taken in one call, so it suits only lines with room for it. A failure
// ends this helper but not the test that called it.
void Write(SerLine* line, const std::string& s) {
    ASSERT_EQ(SerLine_Write(line, reinterpret_cast<const uint8_t*>(s.data()), s.size()), int(s.size()));
}

// A failure is recorded and null is returned, so the test goes on with it. The caller owns the
// line and has to close it.
SerLine* Open(const char* name) {
    int error = -1;
    SerLine* line = SerLine_Open(name, &error);
    EXPECT_NE(line, nullptr) << name << " error " << error;
    return line;
}

// ---- the memory cable ----

TEST(SerCable, WiresDtrToDsrAndCarrierAndRtsToCts) {
    SerCable* cable = SerCable_New("wa", "wb", SerCableParams{});
    ASSERT_NE(cable, nullptr);
    // The whole cable is refused when one of its two names is in use, even though "wc" is free.
    EXPECT_EQ(SerCable_New("wa", "wc", SerCableParams{}), nullptr) << "a taken name";
    SerLine* a = Open("mem:wa");
    EXPECT_EQ(SerLine_Status(a), 0u) << "nobody at the other end";
    SerLine* b = Open("mem:wb");
    int error = 0;
    EXPECT_EQ(SerLine_Open("mem:wb", &error), nullptr);
    // The two errors are kept apart: an end that exists but is already open, and a name that no
    // cable has.
    EXPECT_EQ(error, SerErr_InUse);
    EXPECT_EQ(SerLine_Open("mem:nothing", &error), nullptr);
    EXPECT_EQ(error, SerErr_NotFound);

    struct Case {
        bool dtr, rts;
        uint32_t seen;
    };
    // Only b's outputs are switched, and each change has to show at a. DTR arrives as two signals,
    // DSR and carrier, and RTS as CTS. Nothing comes back to b, because a has raised nothing.
    const Case cases[] = {{false, false, 0},
                          {true, false, SerLine_DSR | SerLine_CD},
                          {false, true, SerLine_CTS},
                          {true, true, SerLine_DSR | SerLine_CD | SerLine_CTS}};
    for (const Case& c : cases) {
        SerLine_SetControl(b, c.dtr, c.rts);
        EXPECT_EQ(SerLine_Status(a), c.seen) << "dtr " << c.dtr << " rts " << c.rts;
        EXPECT_EQ(SerLine_Status(b), 0u) << "a's own lines are off";
    }
    SerLine_Close(b);
    // The last case left both of b's lines raised, so the 0 seen here comes from the closing
    // itself.
    EXPECT_EQ(SerLine_Status(a), 0u) << "closed: its lines drop";
    SerLine_Close(a);
    SerCable_Delete(cable);
}

TEST(SerCable, CarriesBytesBothWaysWithinItsCapacity) {
    SerCableParams params;
    params.capacity = 8;
    SerCable* cable = SerCable_New("ca", "cb", params);
    SerLine* a = Open("mem:ca");
    const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // With the other end closed, all 10 bytes are reported as written although the capacity is 8.
    // They are not kept for later: b finds nothing pending when it opens.
    EXPECT_EQ(SerLine_Write(a, bytes, 10), 10) << "nobody listens: the bytes go nowhere";
    SerLine* b = Open("mem:cb");
    EXPECT_EQ(SerLine_Pending(b), 0u);
    EXPECT_EQ(SerLine_Write(a, bytes, 10), 8) << "capacity";
    // Each direction has room of its own. The way from a to b is full at this point, yet b's two
    // bytes, 6 and 7, are taken.
    EXPECT_EQ(SerLine_Write(b, bytes + 5, 2), 2);
    EXPECT_EQ(SerLine_Pending(b), 8u);
    // The escapes are octal, so \10 is the byte 8. Bytes 9 and 10 did not fit and were left to the
    // writer.
    EXPECT_EQ(ReadAll(b), std::string("\1\2\3\4\5\6\7\10"));
    EXPECT_EQ(ReadAll(a), std::string("\6\7"));
    SerLine_Write(a, bytes, 3);
    SerLine_Purge(b, true, false);
    EXPECT_EQ(SerLine_Pending(b), 0u) << "purged input";
    SerLine_Close(a);
    SerLine_Close(b);
    SerCable_Delete(cable);
}

TEST(SerCable, NoiseFlipsOneBitOfTheBytesItCounts) {
    SerCableParams params;
    // Larger than the 10000 bytes sent, so that they fit in one write and a missing byte cannot be
    // mistaken for noise.
    params.capacity = 20000;
    params.seed = 99;
    params.noisePerMille = 10;
    SerCable* cable = SerCable_New("na", "nb", params);
    SerLine* a = Open("mem:na");
    SerLine* b = Open("mem:nb");
    std::vector<uint8_t> sent(10000);
    for (size_t i = 0; i < sent.size(); i++) {
        sent[i] = uint8_t(i * 37);
    }
    ASSERT_EQ(SerLine_Write(a, sent.data(), sent.size()), int(sent.size()));
    std::vector<uint8_t> got(sent.size());
    ASSERT_EQ(SerLine_Read(b, got.data(), got.size()), int(got.size()));
    uint64_t changed = 0;
    for (size_t i = 0; i < sent.size(); i++) {
        const uint8_t diff = uint8_t(sent[i] ^ got[i]);
        if (diff) {
            changed++;
            // Clearing the lowest set bit leaves 0 only if it was the single one: 0x08 & 0x07 is
            // 0, but 0x0C & 0x0B is 0x08. The test for a nonzero diff comes first, as 0 would pass
            // too.
            EXPECT_EQ(diff & (diff - 1), 0) << "byte " << i << ": one bit only";
        }
    }
    EXPECT_EQ(changed, SerCable_Corrupted(cable));
    // 10 in a thousand of 10000 bytes is 100 on average. The bounds leave 50 on either side for
    // chance.
    EXPECT_GT(changed, 50u);
    EXPECT_LT(changed, 150u) << "about 1%";
    SerLine_Close(a);
    SerLine_Close(b);
    SerCable_Delete(cable);
}

// Two threads, one at each end, push a counted stream through a small cable.
TEST(SerCable, TwoThreadsExchangeStreamsIntact) {
    SerCableParams params;
    // Far less than the 200000 bytes each side sends, so writes are often cut short and each side
    // has to read in order to let the other go on.
    params.capacity = 512;
    SerCable* cable = SerCable_New("ta", "tb", params);
    // Both ends are opened before either thread starts, because bytes written while nobody listens
    // are dropped and the streams would then lack their beginning.
    SerLine* ends[2] = {Open("mem:ta"), Open("mem:tb")};
    constexpr size_t kBytes = 200000;
    std::atomic<int> bad{0};
    // Each side sends its own pattern and checks the other's: side 0 multiplies the position by 13
    // and expects 7, side 1 the reverse. Byte 100 from side 0 is 1300 modulo 256 = 20, so a lost
    // or swapped byte shows up as a mismatch.
    auto run = [&](int side) {
        size_t sent = 0, received = 0;
        uint8_t out[97], in[256];
        while (sent < kBytes || received < kBytes) {
            const size_t n = std::min(sizeof(out), kBytes - sent);
            for (size_t i = 0; i < n; i++) {
                out[i] = uint8_t((sent + i) * (side ? 7 : 13));
            }
            // Only the bytes really taken move the position on. The rest is built again from sent
            // in the next round, and a negative result counts as nothing sent.
            sent += size_t(std::max(0, SerLine_Write(ends[side], out, n)));
            const int r = SerLine_Read(ends[side], in, sizeof(in));
            for (int i = 0; i < r; i++, received++) {
                if (in[i] != uint8_t(received * (side ? 13 : 7))) {
                    bad++;
                }
            }
        }
    };
    std::thread other(run, 1);
    // One side runs on the test's own thread. The join has to come before the result is read and
    // the lines are closed, as the other thread uses both.
    run(0);
    other.join();
    EXPECT_EQ(bad.load(), 0);
    SerLine_Close(ends[0]);
    SerLine_Close(ends[1]);
    SerCable_Delete(cable);
}

// ---- communication ports ----

struct CommCable {
    SerCable* cable;
    explicit CommCable(const char* a, const char* b) : cable(SerCable_New(a, b, SerCableParams{})) {}
    // The ports are unmapped before the cable goes, so that none still names one of its ends and
    // the next test starts without mappings. Handles have to be closed by the test before this
    // runs.
    ~CommCable() {
        for (int port = 1; port <= 9; port++) {
            Comm_SetDevice(port, nullptr);
        }
        SerCable_Delete(cable);
    }
};

TEST(WinComm, PortNamesAndTheLinesTheyUse) {
    CommCable c("pa", "pb");
    struct Case {
        const char* name;
        DWORD error; // 0: opens
    };
    Comm_SetDevice(1, "mem:pa");
    Comm_SetDevice(2, "mem:pb");
    Comm_SetDevice(3, "mem:absent");
    const Case cases[] = {{"COM1", 0},
                          {"\\\\.\\com2", 0},
                          {"COM3", wc::ERROR_FILE_NOT_FOUND},
                          {"COM0", wc::ERROR_FILE_NOT_FOUND},
                          {"COM10", wc::ERROR_FILE_NOT_FOUND},
                          {"LPT1", wc::ERROR_FILE_NOT_FOUND},
                          {"COM", wc::ERROR_FILE_NOT_FOUND}};
    for (const Case& k : cases) {
        wc::HANDLE h = wc::CreateFileA(k.name, wc::GENERIC_READ | wc::GENERIC_WRITE, 0, nullptr,
                                       wc::OPEN_EXISTING, 0, nullptr);
        if (k.error == 0) {
            ASSERT_NE(h, wc::INVALID_HANDLE_VALUE) << k.name;
            // The first handle is still open here, so this second attempt has to fail. The error
            // is read straight afterwards, before another call can replace it.
            EXPECT_EQ(wc::CreateFileA(k.name, 0, 0, nullptr, wc::OPEN_EXISTING, 0, nullptr),
                      wc::INVALID_HANDLE_VALUE)
                << k.name << " twice";
            EXPECT_EQ(wc::GetLastError(), wc::ERROR_ACCESS_DENIED);
            EXPECT_TRUE(wc::CloseHandle(h));
        } else {
            EXPECT_EQ(h, wc::INVALID_HANDLE_VALUE) << k.name;
            EXPECT_EQ(wc::GetLastError(), k.error) << k.name;
        }
    }
    // A pointer to something that is no port at all. It has to be recognised as unknown and
    // refused without being used.
    EXPECT_FALSE(wc::CloseHandle(reinterpret_cast<wc::HANDLE>(&c)));
    EXPECT_EQ(wc::GetLastError(), wc::ERROR_INVALID_HANDLE);

    char name[64];
    // Cleared first, so that the built-in name shows: the device number is one less than the
    // port's, COM4 being ttyS3. The steps after it put the environment over that name and
    // Comm_SetDevice over both.
    unsetenv("KUV_COM4");
    Comm_DeviceName(4, name, sizeof(name));
    EXPECT_STREQ(name, "/dev/ttyS3");
    setenv("KUV_COM4", "unix:/tmp/x", 1);
    Comm_DeviceName(4, name, sizeof(name));
    EXPECT_STREQ(name, "unix:/tmp/x");
    Comm_SetDevice(4, "mem:pa");
    Comm_DeviceName(4, name, sizeof(name));
    EXPECT_STREQ(name, "mem:pa") << "set by the program: over the environment";
    unsetenv("KUV_COM4");
}

wc::HANDLE OpenCom(const char* name) {
    return wc::CreateFileA(name, wc::GENERIC_READ | wc::GENERIC_WRITE, 0, nullptr, wc::OPEN_EXISTING, 0,
                           nullptr);
}

TEST(WinComm, SettingsTimeoutsFlowControlAndStatusLines) {
    CommCable c("sa", "sb");
    Comm_SetDevice(1, "mem:sa");
    Comm_SetDevice(2, "mem:sb");
    wc::HANDLE a = OpenCom("COM1");
    wc::HANDLE b = OpenCom("COM2");
    ASSERT_NE(a, wc::INVALID_HANDLE_VALUE);
    ASSERT_NE(b, wc::INVALID_HANDLE_VALUE);

    wc::COMMTIMEOUTS t;
    EXPECT_FALSE(wc::SetCommTimeouts(a, &t)) << "reads that wait are not offered";
    EXPECT_EQ(wc::GetLastError(), wc::ERROR_INVALID_PARAMETER);
    // This one field turns the refused settings into accepted ones. MAXDWORD with the other read
    // times at zero is the Windows way to ask for reads that return at once with what is there.
    t.ReadIntervalTimeout = wc::MAXDWORD;
    EXPECT_TRUE(wc::SetCommTimeouts(a, &t));

    wc::DCB dcb;
    ASSERT_TRUE(wc::GetCommState(a, &dcb));
    dcb.ByteSize = 7;
    EXPECT_FALSE(wc::SetCommState(a, &dcb));
    dcb.ByteSize = 8;
    // Output at a now depends on CTS, which is b's RTS at the other end of the cable. The writes
    // below rely on this.
    dcb.fOutxCtsFlow = 1;
    ASSERT_TRUE(wc::SetCommState(a, &dcb));

    DWORD status = 0;
    ASSERT_TRUE(wc::GetCommModemStatus(a, &status));
    EXPECT_EQ(status, wc::MS_CTS_ON | wc::MS_DSR_ON | wc::MS_RLSD_ON) << "the other port raised DTR and RTS";
    ASSERT_TRUE(wc::EscapeCommFunction(b, wc::CLRRTS));
    ASSERT_TRUE(wc::GetCommModemStatus(a, &status));
    EXPECT_EQ(status, wc::MS_DSR_ON | wc::MS_RLSD_ON);
    // Set to 99 so that the 0 seen afterwards must have come from the call. A held write is no
    // failure: it returns true with nothing moved, and the caller has to look at the count.
    DWORD moved = 99;
    EXPECT_TRUE(wc::WriteFile(a, "hello", 5, &moved, nullptr));
    EXPECT_EQ(moved, 0u) << "CTS off holds the output";
    ASSERT_TRUE(wc::EscapeCommFunction(b, wc::SETRTS));
    EXPECT_TRUE(wc::WriteFile(a, "hello", 5, &moved, nullptr));
    EXPECT_EQ(moved, 5u);
    ASSERT_TRUE(wc::EscapeCommFunction(b, wc::CLRDTR));
    ASSERT_TRUE(wc::GetCommModemStatus(a, &status));
    EXPECT_EQ(status, wc::MS_CTS_ON);
    EXPECT_FALSE(wc::EscapeCommFunction(b, 77));

    DWORD errors = 1;
    wc::COMSTAT stat;
    ASSERT_TRUE(wc::ClearCommError(b, &errors, &stat));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(stat.cbInQue, 5u);
    char buf[16] = {};
    // Takes 3 of the 5 waiting bytes and leaves "lo", so the purge after it has something to
    // discard.
    EXPECT_TRUE(wc::ReadFile(b, buf, 3, &moved, nullptr));
    EXPECT_EQ(std::string(buf, moved), "hel");
    EXPECT_TRUE(wc::PurgeComm(b, wc::PURGE_RXCLEAR));
    EXPECT_TRUE(wc::ReadFile(b, buf, 16, &moved, nullptr));
    EXPECT_EQ(moved, 0u) << "purged, and the read does not wait";
    wc::CloseHandle(b);
    ASSERT_TRUE(wc::GetCommModemStatus(a, &status));
    EXPECT_EQ(status, 0u);
    wc::CloseHandle(a);
}

// A unix socket as the line; when the other side goes away reads fail, the error word says so,
// and with abort-on-error every transfer fails until the error is cleared.
// ---- what a waiting program sleeps on ----

// Whether input waits on a descriptor now (or within the time).
bool Ready(int fd, int ms = 0) {
    // A positive result also stands for a hang-up or an error, which poll reports without being
    // asked. That is why a peer that has left counts as ready. With 0 ms it only looks and does
    // not wait.
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}
constexpr int kReadyWaitMs = kWaitSeconds * 1000;

// A line's descriptor is slept on only while its input announces every change: a listening line's
// socket until a peer comes, then the peer's; a socket line until its other side is gone; never an
// end made in this process.
TEST(SerLineWait, DescriptorsAnnounceWhatComes) {
    SerCable* cable = SerCable_New("wait-a", "wait-b", SerCableParams{});
    SerLine* end = Open("mem:wait-a");
    EXPECT_EQ(SerLine_WaitFd(end), -1) << "an end made in this process";
    SerLine_Close(end);
    SerCable_Delete(cable);

    // An array and not a pointer to the literal, because mkdtemp writes the real name over the
    // X's.
    char dir[] = "/tmp/kuvwaitXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/line";
    SerLine* listening = Open(("unix-listen:" + path).c_str());
    // Kept so that the test can tell later whether the line still sleeps on its listening socket
    // or has moved on to a peer.
    const int alone = SerLine_WaitFd(listening);
    ASSERT_GE(alone, 0);
    EXPECT_FALSE(Ready(alone)) << "nobody came yet";
    SerLine* caller = Open(("unix:" + path).c_str());
    const int callerFd = SerLine_WaitFd(caller);
    ASSERT_GE(callerFd, 0);
    EXPECT_TRUE(Ready(alone, kReadyWaitMs)) << "a peer's arrival shows on the listening socket";
    Write(caller, "hi");
    // Reading makes the listening line take the caller in, so the descriptor asked for next is the
    // peer's.
    EXPECT_EQ(ReadAll(listening), "hi");
    const int peer = SerLine_WaitFd(listening);
    ASSERT_GE(peer, 0);
    EXPECT_NE(peer, alone) << "with a peer the line sleeps on the peer";
    Write(listening, "yo");
    EXPECT_TRUE(Ready(callerFd, kReadyWaitMs)) << "bytes show on the caller's descriptor";
    EXPECT_EQ(ReadAll(caller), "yo");
    EXPECT_FALSE(Ready(callerFd)) << "and are gone when read";
    EXPECT_FALSE(Ready(peer));

    SerLine_Close(listening);
    EXPECT_TRUE(Ready(callerFd, kReadyWaitMs)) << "the other side's leaving shows";
    // The line learns that its other side has gone only by reading to the end. After that its
    // descriptor would wake a sleeper again and again, hence the -1.
    ReadAll(caller);
    EXPECT_EQ(SerLine_WaitFd(caller), -1) << "a line whose other side is gone reads as ready for good";
    SerLine_Close(caller);

    // the listening line goes back to its socket when its peer leaves
    listening = Open(("unix-listen:" + path).c_str());
    const int again = SerLine_WaitFd(listening);
    caller = Open(("unix:" + path).c_str());
    EXPECT_TRUE(Ready(again, kReadyWaitMs));
    // Called for its effect and not for its result: asking for the status is enough to make the
    // line take in the waiting caller.
    SerLine_Status(listening);
    EXPECT_NE(SerLine_WaitFd(listening), again);
    SerLine_Close(caller);
    // The leaving is noticed in one of the status calls, so the status is polled until it drops to
    // 0. Only then is the listening socket the one to sleep on again.
    EXPECT_TRUE(WaitUntil("the listening line to see its caller gone",
                          [&] { return SerLine_Status(listening) == 0; }));
    EXPECT_EQ(SerLine_WaitFd(listening), again);
    SerLine_Close(listening);
    rmdir(dir);
}

TEST(WinComm, UnixSocketLineAndLineErrors) {
    char dir[] = "/tmp/kuvcomXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/line";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::snprintf(at.sun_path, sizeof(at.sun_path), "%s", path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof(at)), 0);
    // The test plays the other side itself and has to listen before COM3 is opened, because
    // opening the line connects at once.
    ASSERT_EQ(listen(listener, 1), 0);
    Comm_SetDevice(3, ("unix:" + path).c_str());
    wc::HANDLE h = OpenCom("COM3");
    ASSERT_NE(h, wc::INVALID_HANDLE_VALUE);
    // The kernel has already queued the connection in the backlog, so a single thread can open
    // first and accept afterwards without getting stuck.
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    wc::DCB dcb;
    wc::GetCommState(h, &dcb);
    // With this set, one failed transfer blocks the later ones until ClearCommError is called. The
    // write of "x" below depends on it.
    dcb.fAbortOnError = 1;
    ASSERT_TRUE(wc::SetCommState(h, &dcb));
    DWORD moved = 0, status = 0;
    ASSERT_TRUE(wc::WriteFile(h, "ping", 4, &moved, nullptr));
    char buf[8] = {};
    ASSERT_EQ(read(peer, buf, sizeof(buf)), 4);
    ASSERT_EQ(write(peer, "pong", 4), 4);
    std::string got;
    // Reads on the port return at once, perhaps with nothing or with part of the answer, so the
    // pieces are collected until four bytes are there.
    EXPECT_TRUE(WaitUntil("the peer's answer on COM3", [&] {
        wc::ReadFile(h, buf, 8, &moved, nullptr);
        got.append(buf, moved);
        return got.size() >= 4;
    }));
    EXPECT_EQ(got, "pong");
    ASSERT_TRUE(wc::GetCommModemStatus(h, &status));
    EXPECT_EQ(status, wc::MS_CTS_ON | wc::MS_DSR_ON | wc::MS_RLSD_ON);
    close(peer);
    EXPECT_FALSE(wc::ReadFile(h, buf, 8, &moved, nullptr)) << "the other side is gone";
    EXPECT_FALSE(wc::WriteFile(h, "x", 1, &moved, nullptr));
    EXPECT_EQ(wc::GetLastError(), wc::ERROR_OPERATION_ABORTED);
    DWORD errors = 0;
    // Hands over the error noted since the last call and clears it. The status argument may be
    // null when only the error word is wanted.
    ASSERT_TRUE(wc::ClearCommError(h, &errors, nullptr));
    EXPECT_EQ(errors, wc::CE_IOE);
    ASSERT_TRUE(wc::GetCommModemStatus(h, &status));
    EXPECT_EQ(status, 0u);
    wc::CloseHandle(h);
    // No CommCable is used here, so the mapping is undone by hand. The socket's file has to go
    // before its directory, since rmdir removes only an empty one.
    Comm_SetDevice(3, nullptr);
    close(listener);
    unlink(path.c_str());
    rmdir(dir);
}

TEST(WinComm, PtyPairThroughTheRelay) {
    NullModem relay;
    // Pseudo-terminals may be missing where the tests run, for example in a closed-off build
    // environment. The test is then skipped and not failed.
    if (!relay.Start()) {
        GTEST_SKIP() << "no ptys here";
    }
    Comm_SetDevice(1, relay.slave[0].c_str());
    Comm_SetDevice(2, relay.slave[1].c_str());
    wc::HANDLE a = OpenCom("COM1");
    wc::HANDLE b = OpenCom("COM2");
    ASSERT_NE(a, wc::INVALID_HANDLE_VALUE);
    ASSERT_NE(b, wc::INVALID_HANDLE_VALUE);
    wc::DCB dcb;
    wc::GetCommState(a, &dcb);
    dcb.BaudRate = 38400;
    EXPECT_TRUE(wc::SetCommState(a, &dcb));
    // every byte value, the ones a terminal would edit or translate too
    std::string all;
    // The string is handled by length throughout, so the zero byte at its start does not end it.
    for (int i = 0; i < 256; i++) {
        all += char(i);
    }
    DWORD moved = 0;
    ASSERT_TRUE(wc::WriteFile(a, all.data(), DWORD(all.size()), &moved, nullptr));
    ASSERT_EQ(moved, all.size());
    std::string got;
    EXPECT_TRUE(WaitUntil("256 bytes through the relay", [&] {
        char buf[300];
        wc::ReadFile(b, buf, sizeof(buf), &moved, nullptr);
        got.append(buf, moved);
        return got.size() >= all.size();
    }));
    EXPECT_EQ(got, all);
    DWORD status = 0;
    ASSERT_TRUE(wc::GetCommModemStatus(b, &status));
    // Only DSR and carrier are compared; the mask leaves CTS out of the check.
    EXPECT_EQ(status & (wc::MS_DSR_ON | wc::MS_RLSD_ON), wc::MS_DSR_ON | wc::MS_RLSD_ON);
    EXPECT_EQ(wc::CreateFileA("COM2", 0, 0, nullptr, wc::OPEN_EXISTING, 0, nullptr),
              wc::INVALID_HANDLE_VALUE);
    wc::CloseHandle(a);
    wc::CloseHandle(b);
    Comm_SetDevice(1, nullptr);
    Comm_SetDevice(2, nullptr);
}

// ---- the scripted modem ----

struct Modems : ::testing::Test {
    // The members are built in this order and need it: the clock takes the address of ticks, the
    // modems need the exchange, and the lines open names that exist only once their modems do.
    std::atomic<uint32_t> ticks{100};
    TickClock clock{&ticks};
    ModemExchange* exchange = Modem_NewExchange();
    SerModem* ma = Modem_New(exchange, "ma", "555-1234");
    SerModem* mb = Modem_New(exchange, "mb", "555 9876");
    SerLine* a = Open("mem:ma");
    SerLine* b = Open("mem:mb");

    void SetUp() override {
        // Both lines raise DTR before any command is typed. A modem whose computer drops DTR ends
        // its call, as the hang-up test shows.
        SerLine_SetControl(a, true, true);
        SerLine_SetControl(b, true, true);
    }
    void TearDown() override {
        // The reverse of the order of creation: lines first, then the modems they belong to, and
        // last the exchange that joins the modems.
        SerLine_Close(a);
        SerLine_Close(b);
        Modem_Delete(ma);
        Modem_Delete(mb);
        Modem_DeleteExchange(exchange);
    }
    // Turns milliseconds into ticks of 27.5 ms, rounded up so that at least the asked time passes:
    // 100 ms gives (200 + 54) / 55 = 4 ticks, which is 110 ms. 0 ms gives 0 ticks.
    void Pass(uint32_t ms) { ticks += (ms * 2 + 54) / 55; }
    // Both modems quiet, then b answers a's call: both on line.
    void Call() {
        // Both modems have to be in command mode here. Echo is switched off so that the replies
        // below can be compared whole, and the answers to these two commands are read away first.
        Write(a, "ATE0\r");
        Write(b, "ATE0\r");
        ReadAll(a);
        ReadAll(b);
        // Dialled without the space that stands in b's number, as only the digits count.
        Write(a, "ATDT5559876\r");
        ASSERT_EQ(ReadAll(b), "\r\nRING\r\n");
        Write(b, "ATA\r");
        Pass(kModemTrainMs);
        ASSERT_EQ(ReadAll(a), "\r\nCONNECT 9600\r\n");
        ASSERT_EQ(ReadAll(b), "\r\nCONNECT 9600\r\n");
    }
    // Types "+++" with the given silences around and between the characters.
    void Escape(SerLine* line, uint32_t before, uint32_t between, uint32_t after) {
        Pass(before);
        // The pause comes after the first and the second plus only, so the silence after the third
        // is exactly the after time.
        for (int i = 0; i < 3; i++) {
            Write(line, "+");
            if (i < 2) {
                Pass(between);
            }
        }
        Pass(after);
    }
};

TEST_F(Modems, CommandsEchoAndReplies) {
    struct Case {
        const char* typed;
        const char* answer;
    };
    // The cases run in order on one modem and build on each other. ATE0 is itself still echoed,
    // and the echo stays off until ATE1. In the ninth the two backspaces erase "X9", which leaves
    // a plain AT.
    const Case cases[] = {
        {"AT\r", "AT\r\r\nOK\r\n"},
        {"atz\r", "atz\r\r\nOK\r\n"},
        {"AT S7=50 &C1 X4 M0\r", "AT S7=50 &C1 X4 M0\r\r\nOK\r\n"},
        {"AT!\r", "AT!\r\r\nERROR\r\n"},
        {"ATO\r", "ATO\r\r\nERROR\r\n"}, // not in a call
        {"ATA\r", "ATA\r\r\nNO CARRIER\r\n"},
        {"hello\r", "hello\r"}, // not a command: echoed, not answered
        {"ATE0\r", "ATE0\r\r\nOK\r\n"},
        {"AT\r", "\r\nOK\r\n"}, // no echo now
        {"ATX9\b\b\r", "\r\nOK\r\n"},
        {"ATE1\r", "\r\nOK\r\n"},
    };
    for (const Case& c : cases) {
        Write(a, c.typed);
        EXPECT_EQ(ReadAll(a), c.answer) << c.typed;
    }
    Write(a, "AT" + std::string(kModemLineMax, 'X') + "\r");
    const std::string reply = ReadAll(a);
    // The echo of the long line comes first, so only the last 9 characters are compared, which is
    // the length of the framed ERROR.
    EXPECT_EQ(reply.substr(reply.size() - 9), "\r\nERROR\r\n") << "a line too long";
    EXPECT_EQ(SerLine_Status(a), SerLine_DSR | SerLine_CTS);
}

TEST_F(Modems, CallRingAnswerConnectAndData) {
    Write(a, "ATE0\r");
    ReadAll(a);
    Write(a, "ATDP 555-9876\r");
    EXPECT_EQ(ReadAll(a), "") << "dialling";
    EXPECT_EQ(ReadAll(b), "\r\nRING\r\n");
    EXPECT_EQ(SerLine_Status(b) & SerLine_RING, SerLine_RING);
    Pass(kModemRingMs);
    EXPECT_EQ(ReadAll(b), "\r\nRING\r\n") << "rings again";
    SerSettings s;
    s.baud = 38400;
    // Set before the answer, because each modem reports the speed of its own line: b says 38400
    // while a still says 9600.
    SerLine_Apply(b, s);
    Write(b, "ATA\r");
    // Echo is still on at b, so its typed ATA is read away before the CONNECT is compared.
    ReadAll(b);
    Pass(kModemTrainMs - 100);
    EXPECT_EQ(ReadAll(a), "") << "still training";
    Pass(200);
    EXPECT_EQ(ReadAll(a), "\r\nCONNECT 9600\r\n");
    EXPECT_EQ(ReadAll(b), "\r\nCONNECT 38400\r\n");
    EXPECT_EQ(SerLine_Status(a), SerLine_DSR | SerLine_CTS | SerLine_CD);
    EXPECT_TRUE(Modem_Connected(ma));
    // The length is given because the data holds a zero byte, where a plain literal would end. It
    // starts with ATH0, which would hang up if the modem still took commands.
    const std::string data("ATH0\r data \x70\x00 ", 14);
    Write(a, data);
    EXPECT_EQ(ReadAll(b), data) << "on line every byte is data";
    Write(b, "back");
    EXPECT_EQ(ReadAll(a), "back");
}

TEST_F(Modems, BusyAndNoAnswer) {
    ModemScript busy;
    busy.busyCalls = 1;
    Modem_SetScript(mb, busy);
    Write(a, "ATE0\r");
    ReadAll(a);
    Write(a, "ATDT5559876\r");
    EXPECT_EQ(ReadAll(a), "\r\nBUSY\r\n");
    EXPECT_EQ(ReadAll(b), "") << "a busy modem does not ring";
    Write(a, "ATDT5559876\r");
    EXPECT_EQ(ReadAll(b), "\r\nRING\r\n") << "the second call rings";

    // A third modem on the same exchange. It has to be deleted inside the test, since TearDown
    // knows only two and then deletes the exchange.
    SerModem* mc = Modem_New(exchange, "mc", "777");
    SerLine* c = Open("mem:mc");
    Write(c, "ATE0\r");
    ReadAll(c);
    Write(c, "ATD5559876\r");
    // b has not answered yet; a call that is only ringing is enough to make it busy.
    EXPECT_EQ(ReadAll(c), "\r\nBUSY\r\n") << "b is taken by a's call";
    Write(c, "ATD1\r");
    Pass(kModemNoAnswerMs - 100);
    EXPECT_EQ(ReadAll(c), "");
    Pass(200);
    EXPECT_EQ(ReadAll(c), "\r\nNO CARRIER\r\n") << "nobody has that number";
    SerLine_Close(c);
    Modem_Delete(mc);
}

TEST_F(Modems, EscapeNeedsItsGuardTimes) {
    Call();
    struct Case {
        uint32_t before, between, after;
        bool taken;
    };
    // Pass rounds up by less than one tick of 27.5 ms, so the margins of 100 and 300 ms are wide
    // enough to keep each time on its intended side of the guard time.
    const Case cases[] = {
        {kModemGuardMs + 100, 200, kModemGuardMs + 100, true},
        {kModemGuardMs - 300, 200, kModemGuardMs + 100, false},                 // data too close before
        {kModemGuardMs + 100, kModemGuardMs + 100, kModemGuardMs + 100, false}, // too slow
        {kModemGuardMs + 100, 200, kModemGuardMs - 300, false},                 // not yet silent after
    };
    for (const Case& c : cases) {
        // This byte restarts the silence, so the before time is measured from here whatever the
        // last case did.
        Write(a, "x"); // data just now
        ReadAll(b);
        Escape(a, c.before, c.between, c.after);
        const std::string said = ReadAll(a);
        EXPECT_EQ(said, c.taken ? "\r\nOK\r\n" : "") << c.before << " " << c.between << " " << c.after;
        EXPECT_EQ(ReadAll(b), "+++") << "the pluses travel as data";
        if (c.taken) {
            EXPECT_TRUE(Modem_Connected(ma)) << "the call stays up";
            // Goes back on line, because the next case needs data mode again. No training time
            // passes, as the call was up all along.
            Write(a, "ATO\r");
            EXPECT_EQ(ReadAll(a), "\r\nCONNECT 9600\r\n");
        } else {
            // This further silence can complete the escape that was only too short at its end, so
            // the answer it may bring is read away.
            Pass(kModemGuardMs);
            ReadAll(a);
            Write(a, "y"); // breaks off a late escape
        }
    }
}

TEST_F(Modems, HangUpDtrDropAndCarrierLoss) {
    Call();
    Escape(a, kModemGuardMs + 50, 100, kModemGuardMs + 50);
    ASSERT_EQ(ReadAll(a), "\r\nOK\r\n");
    // The three pluses reached b as data and would otherwise stand before its NO CARRIER.
    ReadAll(b);
    Write(a, "ATH0\r");
    EXPECT_EQ(ReadAll(a), "\r\nOK\r\n");
    EXPECT_EQ(ReadAll(b), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(SerLine_Status(a) & SerLine_CD, 0u);
    EXPECT_EQ(SerLine_Status(b) & SerLine_CD, 0u);

    Call();
    // Only DTR drops, RTS stays up. It has to be raised again before the next Call, or b could not
    // take part in it.
    SerLine_SetControl(b, false, true);
    EXPECT_EQ(ReadAll(a), "\r\nNO CARRIER\r\n") << "b's computer dropped DTR";
    EXPECT_FALSE(Modem_Connected(mb));
    SerLine_SetControl(b, true, true);

    Call();
    Modem_DropCarrier(ma);
    EXPECT_EQ(ReadAll(a), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(ReadAll(b), "\r\nNO CARRIER\r\n");

    Write(a, "ATDT5559876\r");
    ReadAll(b);
    Write(a, "+");
    EXPECT_EQ(ReadAll(a), "\r\nNO CARRIER\r\n") << "a key while dialling gives up";

    bool sawEscape = false, sawDtr = false;
    // The log goes back to the beginning of the test, so the escape of the first call and the DTR
    // drop of the second are still in it.
    for (const ModemEvent& e : Modem_Log(ma)) {
        sawEscape = sawEscape || e.text == "+++";
    }
    for (const ModemEvent& e : Modem_Log(mb)) {
        sawDtr = sawDtr || e.text == "DTR off";
    }
    EXPECT_TRUE(sawEscape);
    EXPECT_TRUE(sawDtr);
}

TEST_F(Modems, ScriptedFaults) {
    ModemScript s;
    s.errorOn = "&Q9";
    Modem_SetScript(ma, s);
    Write(a, "ATE0\r");
    ReadAll(a);
    Write(a, "AT&Q9\r");
    EXPECT_EQ(ReadAll(a), "\r\nERROR\r\n");
    // The script is changed and set again as a whole. ATZ was answered with OK in the command
    // test, so the silence here comes from mute.
    s.mute = true;
    Modem_SetScript(ma, s);
    Write(a, "ATZ\r");
    EXPECT_EQ(ReadAll(a), "") << "mute";
    // Starts again from the default script, so that the silence that follows comes from the
    // missing power and not from mute. DTR and RTS are still raised, yet a modem without power
    // shows no status line.
    s = ModemScript{};
    s.powered = false;
    Modem_SetScript(ma, s);
    EXPECT_EQ(SerLine_Status(a), 0u);
    Write(a, "AT\r");
    EXPECT_EQ(ReadAll(a), "") << "off";
}

} // namespace
