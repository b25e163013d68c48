// The serial driver over a cable: frames on the line, what a port makes of received bytes, its
// addresses and pools, and whole sessions over a noisy memory cable and over a pty pair.
#include "tests/net/nettest.h"
#include "tests/net/sertest.h"
#include "tests/support/kuvtest.h"

#include "net/netcom.h"
#include "platform/serial/serline.h"

#include "common/bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// CRC-16 with the reflected polynomial 0xA001, bit by bit, initial value 0.
uint16_t Crc16(const Bytes& data) {
    uint16_t crc = 0;
    for (uint8_t byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; k++) {
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        }
    }
    return crc;
}

// A frame as the line rules make it: header with its CRC, payload, stuffing and the end mark.
Bytes Frame(uint8_t kind, uint16_t sequence, uint32_t time, const Bytes& payload) {
    Bytes f = {kind,
               0,
               0,
               uint8_t(sequence),
               uint8_t(sequence >> 8),
               uint8_t(time),
               uint8_t(time >> 8),
               uint8_t(time >> 16),
               uint8_t(time >> 24)};
    f.insert(f.end(), payload.begin(), payload.end());
    const uint16_t crc = Crc16(f);
    f[1] = uint8_t(crc);
    f[2] = uint8_t(crc >> 8);
    return f;
}

Bytes Stuff(const Bytes& frame) {
    Bytes line;
    for (uint8_t b : frame) {
        line.push_back(b);
        if (b == 0x70) {
            line.push_back(0x70);
        }
    }
    line.push_back(0x70);
    line.push_back(0x00);
    return line;
}

Bytes ReadLine(SerLine* line) {
    Bytes out;
    uint8_t buf[512];
    for (int r; (r = SerLine_Read(line, buf, sizeof(buf))) > 0;) {
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

void WriteLine(SerLine* line, const Bytes& bytes) {
    ASSERT_EQ(SerLine_Write(line, bytes.data(), bytes.size()), int(bytes.size()));
}

TEST(NetComCrc, MatchesTheCheckValue) {
    const std::string check = "123456789";
    EXPECT_EQ(Crc16(Bytes(check.begin(), check.end())), 0xBB3D) << "the test's own CRC";
    int size = 0;
    const uint8_t data[] = {0x70, 1, 0x70, 0x70, 0};
    EXPECT_EQ(NetCRC_BufSize(data, 5, &size), Crc16(Bytes(data, data + 5)));
    EXPECT_EQ(size, 5 + 3 + 2);
}

// A cable between a port under test and the test itself.
struct RawLine : ::testing::Test {
    SerWorld w;
    SerCable* cable = SerCable_New("rport", "rtest", SerCableParams{.capacity = 65536});
    SerLine* raw = nullptr;

    void SetUp() override {
        raw = SerLine_Open("mem:rtest", nullptr);
        ASSERT_NE(raw, nullptr);
        SerLine_SetControl(raw, true, true);
    }
    void TearDown() override {
        SerLine_Close(raw);
        Net_DeleteContext(w.server);
        Net_DeleteContext(w.client);
        w.server = w.client = nullptr;
        SerCable_Delete(cable);
    }
    // Every block the port has now, given back at once.
    struct Got {
        uint8_t client, kind;
        uint16_t sequence;
        int32_t time;
        Bytes payload;
    };
    std::vector<Got> TakeAll(NetDriver* d, bool giveBack = true) {
        std::vector<Got> got;
        while (NetBlock* b = d->ops.Get(d)) {
            got.push_back({b->client, b->kind, b->sequence, b->time,
                           Bytes(b->data.begin(), b->data.begin() + b->length)});
            if (giveBack) {
                d->ops.ToGet(d, b);
            }
        }
        return got;
    }
};

TEST_F(RawLine, ConnectRequestGoesOutAsAStuffedFrame) {
    ASSERT_EQ(w.StartClient("mem:rport"), 1);
    NetInit* init = Net_GetInit();
    const Bytes join = {0x70, 0x00, 0x70, 0x70, 0x41, 0x70};
    std::memcpy(init->joinData.data(), join.data(), join.size());
    w.Step(20);
    Bytes payload = {100, 0}; // the version, then the join data
    payload.insert(payload.end(), init->joinData.begin(), init->joinData.end());
    const Bytes want = Stuff(Frame(0xF3, 0, w.client->baseFinger, payload));
    const Bytes got = ReadLine(raw);
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(Bytes(got.end() - long(want.size()), got.end()), want) << "the latest request";
}

TEST_F(RawLine, WhatAPortMakesOfTheBytesItReceives) {
    ASSERT_EQ(w.StartServer("mem:rport"), 1);
    NetDriver* d = w.Port(w.server, 1);
    const uint32_t base = w.server->baseFinger;
    Bytes connect(34);
    for (size_t i = 0; i < connect.size(); i++) {
        connect[i] = i % 3 == 2 ? 0x00 : 0x70; // 70 70 00: an escaped pair, then a data byte 0
    }
    const Bytes data = {0x70, 0x00, 0x70, 0x70, 0x00, 0x70, 0x70, 0x70, 1, 2};
    struct Case {
        const char* name;
        Bytes line;
        int blocks;     // blocks the port gives
        uint8_t client; // of the last one
        uint8_t kind;
        Bytes payload;
    };
    Bytes damaged = Frame(0xF3, 0, base, connect);
    damaged[9] ^= 0x01; // 0x70 becomes 0x71: the stuffing stays right, the CRC does not
    const Bytes badCrc = Stuff(damaged);
    // 0x70 and then neither 0x70 nor 0x00 breaks the frame
    const Bytes broken = {0x08, 0x01, 0x02, 0x70, 0x41, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x70, 0x00};
    const Bytes good = Stuff(Frame(0xF3, 0, base, connect));
    auto then = [&](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"control block", good, 1, 255, 3, connect},
        {"another program's control block", Stuff(Frame(0xF3, 0, base ^ 1, connect)), 1, 255, 0, {}},
        {"CRC wrong", badCrc, 1, 255, 0, {}},
        {"session block, no client attached", Stuff(Frame(0x08, 7, 9, data)), 1, 255, 0, {}},
        {"header only, then a good frame", then(Stuff(Frame(0x08, 7, 9, {})), good), 1, 255, 3, connect},
        {"broken pair, then a good frame", then(broken, good), 1, 255, 3, connect},
        {"510 bytes, then a good frame", then(Stuff(Frame(0x08, 7, 9, Bytes(501, 0x55))), good), 1, 255, 3,
         connect},
        {"an end mark alone", {0x70, 0x00}, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        WriteLine(raw, c.line);
        const auto got = TakeAll(d);
        ASSERT_EQ(int(got.size()), c.blocks) << c.name;
        if (c.blocks > 0) {
            EXPECT_EQ(got.back().client, c.client) << c.name;
            EXPECT_EQ(got.back().kind, c.kind) << c.name;
            EXPECT_EQ(got.back().payload, c.payload) << c.name;
        }
    }

    // with a client attached the session block is its, payload intact
    Net_SetContext(w.server);
    ASSERT_GE(ConnectAcceptClient(d, NetAddress{}), 0);
    ReadLine(raw); // the accept
    WriteLine(raw, Stuff(Frame(0x08, 7, -5, data)));
    const auto got = TakeAll(d);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].client, 0);
    EXPECT_EQ(got[0].kind, 0x08);
    EXPECT_EQ(got[0].sequence, 7);
    EXPECT_EQ(got[0].time, -5);
    EXPECT_EQ(got[0].payload, data);
}

// Blocks given back at once must not let a later frame overtake an earlier one.
TEST_F(RawLine, FramesLeaveInTheOrderTheyCame) {
    ASSERT_EQ(w.StartServer("mem:rport"), 1);
    NetDriver* d = w.Port(w.server, 1);
    ASSERT_GE(ConnectAcceptClient(d, NetAddress{}), 0);
    ReadLine(raw);
    EXPECT_EQ(d->recvWanted, 2 + 1 + 8);
    for (uint16_t s = 1; s <= 20; s++) {
        WriteLine(raw, Stuff(Frame(0, s, 0, {uint8_t(s)})));
    }
    std::vector<uint16_t> order;
    for (const auto& g : TakeAll(d)) {
        order.push_back(g.sequence);
    }
    ASSERT_EQ(order.size(), 20u);
    for (uint16_t s = 1; s <= 20; s++) {
        EXPECT_EQ(order[s - 1u], s) << "position " << s - 1;
    }
}

// A full receive ring without a whole frame in it is garbage: it is dropped, and frames after it
// arrive.
TEST_F(RawLine, AFullRingOfGarbageIsDropped) {
    ASSERT_EQ(w.StartServer("mem:rport"), 1);
    NetDriver* d = w.Port(w.server, 1);
    WriteLine(raw, Bytes(5000, 0x33));
    EXPECT_TRUE(TakeAll(d).empty());
    // the garbage still on the line spoils the first frame; the second comes through
    const Bytes frame = Stuff(Frame(0xF3, 0, w.server->baseFinger, Bytes(34, 1)));
    WriteLine(raw, frame);
    WriteLine(raw, frame);
    std::vector<Got> got;
    for (int i = 0; i < 5; i++) {
        for (const Got& g : TakeAll(d)) {
            got.push_back(g);
        }
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, 3);
}

// Modem replies are lines of at most 80 characters: a longer one is taken in pieces, and the
// dialogue goes on with the next line.
TEST_F(RawLine, ALongModemReplyIsTakenInPieces) {
    ASSERT_EQ(w.StartClient("mem:rport", 0x3F, "5"), 1);
    w.Step(20); // "ATZ" and its return have gone
    EXPECT_EQ(NetCom_ModemState(w.Port(w.client, 2)), NetComModem_WaitInit);
    const std::string reply = std::string(200, 'X') + "\r\nOK\r\n";
    WriteLine(raw, Bytes(reply.begin(), reply.end()));
    w.Step();
    SerEvents events;
    SerDrain(&events);
    const std::string shown = "COM2: <- ";
    const std::vector<std::string> want = {shown + std::string(80, 'X'), shown + std::string(80, 'X'),
                                           shown + std::string(40, 'X'), shown + "OK", "COM2: -> ATDT5"};
    ASSERT_GE(events.texts.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(events.texts.end() - long(want.size()), events.texts.end()), want);
    EXPECT_EQ(NetCom_ModemState(w.Port(w.client, 2)), NetComModem_SendCall);
}

TEST(NetCom, AddressesAndTexts) {
    std::atomic<uint32_t> ticks{1};
    Net_Begin(16, &ticks, 100, "K.U.V.", TestTypes);
    NetDriver* d = NetDrv_ByBit(NetDrv_COM3);
    ASSERT_NE(d, nullptr);
    const uint8_t bits[] = {1, 2, 4, 8};
    for (int i = 0; i < 4; i++) {
        const char text[2] = {char(bits[i]), 0};
        NetAddress a;
        ASSERT_EQ(d->ops.FromStrAddress(&a, text), 1);
        EXPECT_EQ(std::memcmp(a.b.data(), "COM", 3), 0);
        EXPECT_EQ(a.b[3], '1' + i);
        EXPECT_EQ(a.b[4], 0);
        char back[64];
        d->ops.ToStrAddress(&a, back);
        EXPECT_EQ(std::string(back), std::string(1, char(bits[i])) + "COM" + char('1' + i));
    }
    NetAddress a;
    for (const char* bad : {"\x10"
                            "COM1",
                            "\x03", "COM1", ""}) {
        EXPECT_EQ(d->ops.FromStrAddress(&a, bad), 0) << int(bad[0]);
    }
    NetAddress odd;
    std::memcpy(odd.b.data(), "COM7", 5);
    char text[64];
    d->ops.ToStrAddress(&odd, text);
    EXPECT_EQ(std::string(text), "\x01"
                                 "COM7")
        << "other digits give the first port's bit";
    NetAddress x, y;
    std::memcpy(x.b.data(), "COM2", 5);
    y = x;
    y.b[6] = 9; // beyond the five bytes
    EXPECT_EQ(d->ops.EQAddress(&x, &y), 1);
    y.b[3] = '3';
    EXPECT_EQ(d->ops.EQAddress(&x, &y), 0);
    NetBlock b;
    d->ops.GetAddress(d, &b, &a);
    EXPECT_EQ(std::memcmp(a.b.data(), "COM3", 5), 0);
    EXPECT_EQ(Net_ExistProtocols() & 0x0F, 0x0F);
    EXPECT_EQ(d->resend, 12);
    EXPECT_EQ(d->nakInterval, 16);
    EXPECT_EQ(d->timeout, 1091);
    EXPECT_EQ(d->gWindow, 4);
    EXPECT_EQ(d->lateWindow, 0);
}

TEST(NetCom, PortsThatCannotOpenFailCleanly) {
    SerWorld w;
    EXPECT_EQ(w.StartClient("mem:no-such-line"), 0);
    EXPECT_EQ(Net_LastResult(), -10);
    EXPECT_EQ(Net_State(), NetRole_None);
    NetDriver* d = w.Port(w.client, 2);
    EXPECT_EQ(d->portState, 0);
    EXPECT_EQ(d->sendList, nullptr);
    EXPECT_EQ(d->recvList, nullptr);
    EXPECT_EQ(NetCom_OpenFlags(d), 0);
}

TEST(NetComSession, GuaranteedMessagesCrossANoisyCable) {
    SerCableParams params;
    params.capacity = 8192;
    params.seed = 4242;
    params.noisePerMille = 10;
    SerCable* cable = SerCable_New("noisy-a", "noisy-b", params);
    {
        SerWorld w;
        ASSERT_EQ(w.StartServer("mem:noisy-a"), 1);
        ASSERT_EQ(w.StartClient("mem:noisy-b"), 1);
        ASSERT_TRUE(w.Connect(3000));
        // few short messages in flight: at 1% most frames of a few dozen bytes get through, while a
        // full block (500 bytes) would get through once in some 250 tries
        EXPECT_TRUE(
            SerExchange(w, SerTraffic{.count = 500, .inFlight = 2, .longest = 24, .maxSteps = 20000}));
        EXPECT_GT(SerCable_Corrupted(cable), 100u);
    }
    SerCable_Delete(cable);
}

// The client goes; its port is free for the next caller on the same line.
TEST(NetComSession, TheServerPortTakesTheNextClient) {
    SerCable* cable = SerCable_New("next-a", "next-b", SerCableParams{});
    {
        SerWorld w;
        ASSERT_EQ(w.StartServer("mem:next-a", 0x2F, NetCmd_Server), 1);
        ASSERT_EQ(w.StartClient("mem:next-b"), 1);
        ASSERT_TRUE(w.Connect(500));
        w.Use(w.client);
        Net_ExecCmd(NetCmd_End, 0);
        SerEvents server;
        for (int i = 0; i < 200 && Net_State() != NetRole_None; i++) {
            w.Step();
            w.Use(w.server);
            SerDrain(&server);
            w.Use(w.client);
        }
        EXPECT_EQ(Net_State(), NetRole_None);
        EXPECT_EQ(server.left, 1);
        w.Use(w.server);
        w.Step(30);
        EXPECT_EQ(w.server->clients[1].state, NetClient_Free);
        Net_DeleteContext(w.client);
        ASSERT_EQ(w.StartClient("mem:next-b"), 1);
        ASSERT_TRUE(w.Connect(500));
        EXPECT_TRUE(SerExchange(w, SerTraffic{.count = 20}));
    }
    SerCable_Delete(cable);
}

TEST(NetComSession, GuaranteedMessagesCrossAPtyPair) {
    NullModem relay;
    if (!relay.Start()) {
        GTEST_SKIP() << "no ptys here";
    }
    SerWorld w;
    ASSERT_EQ(w.StartServer(relay.slave[0].c_str()), 1);
    ASSERT_EQ(w.StartClient(relay.slave[1].c_str()), 1);
    // between two ticks the relay passes on what a tick wrote, however long a loaded machine keeps
    // its thread waiting; the moment's sleep is for the kernel's own work on the ptys, which no
    // thread of ours shows
    void (*pause)() = [] {
        SettleThreads();
        usleep(200);
    };
    ASSERT_TRUE(WaitUntil("the client's session over the ptys", [&] {
        const bool connected = w.Connect(1);
        pause();
        return connected;
    }));
    EXPECT_TRUE(SerExchange(w, SerTraffic{.count = 300, .seconds = kWaitSeconds, .pause = pause}));
}

} // namespace
