// The head trackers on the virtual DOS machine: the tracker's serial-port driver on the machine's
// UARTs, the head tracker's start-up dialogue and its filtered samples, the helmet driver's
// sensor block, its head readings and the puck as keys, and the display's control register.
#include "dos/headtrack.h"
#include "dos/iglasses.h"
#include "dos/keyblock.h"
#include "dos/lowmem.h"
#include "dos/serialport.h"
#include "dos/tracksvc.h"
#include "dos/vfx1.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/trackers.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// COM1 and COM2 are the ports that Boot fits with a UART. COM3 is left without one, which lets it
// serve as the missing port in the open test.
constexpr uint16_t COM1 = 0x3F8;
constexpr uint16_t COM2 = 0x2F8;
constexpr uint16_t COM3 = 0x3E8;

// Turns a fault of the virtual machine into a C++ exception, which ends the running test as a
// failure with the fault's text.
void TrackerFault(const char* text) {
    throw std::runtime_error(text);
}

// The game's side of the trackers: its controllers list (each started on adding), the tracker
// port of the global configuration and the centre cells.
struct TrackGame {
    // Each entry is called with 1 when it is added and with 0 once a frame. The list also shows
    // the tests whether a driver is switched on.
    std::vector<std::pair<std::string, int (*)(int)>> controllers;
    // 0 means that no tracker port is configured, and starting the head tracker then fails before
    // anything is sent.
    int portNum = 1;
    int use16550A = 1;
    // Centres are held in the trackers' 15-bit angle units, 32768 to a turn, not in the 1/4096
    // turns that HeadTrack_Read hands back.
    int32_t centreYaw[STEREO_DEVICES] = {};
    int32_t centrePitch[STEREO_DEVICES] = {};
};
TrackGame g_trackGame;

// The handler runs before this returns and its answer is passed on, so a driver learns at once
// whether its start-up call succeeded.
int AddController(const char* name, int (*handler)(int)) {
    g_trackGame.controllers.emplace_back(name, handler);
    return handler(1);
}
void DelController(const char* name) {
    std::erase_if(g_trackGame.controllers, [&](const auto& c) { return c.first == name; });
}

// The lambdas look at g_trackGame when they are called, so a test may change the port settings
// after SetUp has installed the table. The centre cells are handed out as addresses. Resetting
// g_trackGame by assignment keeps those addresses valid.
const DosTrackServices kTrackGame = {
    .Controllers_Add = AddController,
    .Controllers_Del = DelController,
    .TrackerPortNum = [] { return g_trackGame.portNum; },
    .TrackerPortAddr = [] { return int(COM1); },
    .TrackerPortIRQ = [] { return 4; },
    .TrackerPortUse16550A = [] { return g_trackGame.use16550A; },
    .CenterYawCell = [](int device) { return &g_trackGame.centreYaw[device]; },
    .CenterPitchCell = [](int device) { return &g_trackGame.centrePitch[device]; },
};

std::vector<std::string> ControllerNames() {
    std::vector<std::string> names;
    for (const auto& c : g_trackGame.controllers) {
        names.push_back(c.first);
    }
    return names;
}

// The drivers keep global state that outlives a machine, so the fixture resets the game's side
// before a test and switches the drivers off after it.
class Trackers : public ::testing::Test {
  protected:
    void SetUp() override {
        g_trackGame = TrackGame{};
        DosTrack_SetServices(&kTrackGame);
    }
    // Drivers go off first, then the services they call are taken away, and the machine is shut
    // down last. Some tests have already shut their machine down by this point, so these calls
    // also run on drivers that are off.
    void TearDown() override {
        iGlasses_Off();
        iGlasses_ClosePort();
        iGlasses_SetModeActive(0);
        iGlasses_SetSmoothing(0);
        for (int slot = 0; slot < SERIAL_SLOTS; slot++) {
            Serial_Close(slot);
        }
        VFX1_HeadTrackOff();
        VFX1_Reset();
        HeadTrack_SetHandler(nullptr, nullptr, nullptr);
        KeyBlock_SetAddress(0);
        DosTrack_SetServices(nullptr);
        vdos::SetFaultHandler(nullptr);
        vdos::Shutdown();
        // The environment belongs to the process, not to the machine, so a value left here would
        // reach the next test.
        unsetenv("VIPPORT");
    }
    // COM1 of the type given, wired as given; COM2 a 16550A on its own line; every Idle moves
    // the clock by 100 us.
    static void Boot(vdos::UartType com1, const std::string& line1, const std::string& line2 = "none",
                     vdos::HelmetConfig helmet = {}) {
        vdos::Config c;
        // With a manual clock, time moves only as the test idles, which makes the timings below
        // exact and independent of the host's speed.
        c.manualClock = true;
        c.headless = true;
        c.serial.ports[0] = {.type = com1, .line = line1};
        c.serial.ports[1] = {.type = vdos::UartType::U16550A, .line = line2};
        c.helmet = std::move(helmet);
        vdos::Boot(c);
        vdos::SetFaultHandler(TrackerFault);
        vdos::test::SetIdleStepUs(100);
    }
    // One Idle is 100 us, so a millisecond takes ten of them: RunMs(20) idles 200 times.
    static void RunMs(int ms) {
        for (int i = 0; i < ms * 10; i++) {
            vdos::Idle();
        }
    }
    // Fills in the slot's setup block, which Serial_Open then works from, so it must come first.
    // Divisor 6 gives 115200 / 6 = 19200 baud and line control 3 means 8 data bits, no parity and
    // one stop bit. A byte is ten bits on the wire, or about 0.52 ms.
    static void Setup(int slot, uint16_t base, int irq, int flags = SERIAL_USE_FIFO) {
        *Serial_Setup(slot) =
            SerialPortSetup{.base = base, .irq = irq, .divisor = 6, .lineControl = 3, .flags = flags};
    }
    // Empties the receive ring. Serial_GetChar answers -1 when nothing is left, so a received zero
    // byte is kept and does not end the loop.
    static std::string Take(int slot) {
        std::string s;
        for (int c = Serial_GetChar(slot); c >= 0; c = Serial_GetChar(slot)) {
            s += char(c);
        }
        return s;
    }
    // One frame of the game: the controllers' step, a frame's time, the head's angles read.
    static std::pair<int32_t, int32_t> Frame(int recentre = 0) {
        // The loop walks a copy of the list, because a handler that removes its controller would
        // otherwise invalidate the iterator.
        for (const auto& c : std::vector(g_trackGame.controllers)) {
            c.second(0);
        }
        // The time passes between the controllers' step and the reading, so serial traffic has 20
        // ms to arrive before the angles are asked for.
        RunMs(20);
        int32_t yaw = 0, pitch = 0;
        HeadTrack_Read(&yaw, &pitch, recentre);
        return {yaw, pitch};
    }
};

// --- the serial-port driver -----------------------------------------------------------------

TEST_F(Trackers, SerialOpenRefusesBadSlotsIrqsMissingUartsAndASecondOpen) {
    Boot(vdos::UartType::U16550A, "none");
    // IRQ 4 arrives on interrupt 8 + 4 = 0Ch, so this vector shows whether the driver has hooked
    // the port.
    vdos::PmHandler before = vdos::GetPmVector(0x0C);
    struct Case {
        int slot;
        uint16_t base;
        int irq;
        int want;
    };
    // Slots 4 and -1 lie just outside the range, IRQs 2 and 8 are refused, and COM3 has valid
    // settings but no UART behind them.
    const Case cases[] = {
        {4, COM1, 4, SERIAL_BAD_SLOT}, {-1, COM1, 4, SERIAL_BAD_SLOT}, {0, COM1, 2, SERIAL_BAD_IRQ},
        {0, COM1, 8, SERIAL_BAD_IRQ},  {0, COM3, 4, SERIAL_NO_UART},
    };
    for (const Case& c : cases) {
        // A slot out of range has no setup block to write to, so for those cases only the open
        // call is tried.
        if (c.slot >= 0 && c.slot < SERIAL_SLOTS) {
            Setup(c.slot, c.base, c.irq);
        }
        EXPECT_EQ(Serial_Open(c.slot), c.want) << c.slot << " " << c.base << " " << c.irq;
    }
    EXPECT_EQ(vdos::GetPmVector(0x0C), before) << "a missing UART leaves the vector alone";
    EXPECT_EQ(Serial_GetChar(0), -1) << "closed";
    EXPECT_EQ(Serial_PutChar(0, 'x'), 0) << "closed";

    // The last refused case left slot 0 pointing at COM3, so it needs setting up again before it
    // can open.
    Setup(0, COM1, 4);
    ASSERT_EQ(Serial_Open(0), SERIAL_OK);
    EXPECT_EQ(Serial_Open(0), SERIAL_ALREADY_OPEN);
    EXPECT_NE(vdos::GetPmVector(0x0C), before);
    EXPECT_EQ(inp(COM1 + 4), 0x0B) << "DTR, RTS and OUT2";
    // A clear bit in the interrupt controller's mask at port 21h lets the line through, and bit 4
    // is IRQ 4. Closing must set it again.
    EXPECT_EQ(inp(0x21) & 0x10, 0) << "IRQ 4 unmasked";
    EXPECT_EQ(Serial_GetChar(0), -1) << "empty";
    Serial_Close(0);
    EXPECT_EQ(vdos::GetPmVector(0x0C), before);
    EXPECT_EQ(inp(0x21) & 0x10, 0x10);
    EXPECT_EQ(inp(COM1 + 1), 0) << "the UART's interrupts off";
}

// A buffered and an unbuffered receiver must deliver the same bytes. Both identification bits set
// mean a working FIFO, and 0 means it is off.
TEST_F(Trackers, OnlyA16550AWithTheFlagRunsItsFifo) {
    struct Case {
        vdos::UartType type;
        int flags;
        uint8_t fifoBits; // bits 6 and 7 of the identification register once open
    };
    const Case cases[] = {
        {vdos::UartType::U16550A, SERIAL_USE_FIFO, 0xC0}, {vdos::UartType::U16550A, 0, 0x00},
        {vdos::UartType::U16550, SERIAL_USE_FIFO, 0x00},  {vdos::UartType::U16450, SERIAL_USE_FIFO, 0x00},
        {vdos::UartType::U8250, SERIAL_USE_FIFO, 0x00},
    };
    for (const Case& c : cases) {
        // The two ports are wired to each other, so what slot 1 sends arrives in slot 0 and the
        // other way round.
        Boot(c.type, "loop:COM2");
        Setup(0, COM1, 4, c.flags);
        // The far end runs without the flag in every case, so its own 16550A works unbuffered and
        // only COM1 varies.
        Setup(1, COM2, 3, 0);
        ASSERT_EQ(Serial_Open(0), SERIAL_OK) << int(c.type);
        ASSERT_EQ(Serial_Open(1), SERIAL_OK);
        EXPECT_EQ(inp(COM1 + 2) & 0xC0, c.fifoBits) << int(c.type) << " flags " << c.flags;
        // Either handler takes everything the other end sends, and sends what is queued.
        const std::string text = "The quick brown fox jumps over the lazy dog 0123456789";
        for (char ch : text) {
            ASSERT_EQ(Serial_PutChar(1, uint8_t(ch)), 1);
        }
        // The text is 54 bytes, about 28 ms at 19200 baud, so 60 ms leaves ample room. The 4 bytes
        // going back need about 2 ms of their 10.
        RunMs(60);
        EXPECT_EQ(Serial_RxCount(0), text.size()) << int(c.type);
        EXPECT_EQ(Take(0), text) << int(c.type);
        for (char ch : std::string("back")) {
            Serial_PutChar(0, uint8_t(ch));
        }
        RunMs(10);
        EXPECT_EQ(Take(1), "back") << int(c.type);
        // Counts interrupts that were not acknowledged to the interrupt controller. One left open
        // would block further interrupts from the same line.
        EXPECT_EQ(vdos::Diag().missedEoi, 0u);
        Serial_Close(0);
        Serial_Close(1);
        vdos::Shutdown();
    }
}

TEST_F(Trackers, AReceiveRingHoldsAtMost1023UnreadBytes) {
    Boot(vdos::UartType::U16550A, "loop:COM2");
    Setup(0, COM1, 4);
    Setup(1, COM2, 3);
    ASSERT_EQ(Serial_Open(0), SERIAL_OK);
    ASSERT_EQ(Serial_Open(1), SERIAL_OK);
    std::string sent;
    // 1100 bytes are 77 more than the ring holds. The running alphabet makes a lost or repeated
    // byte in the kept part show up as a mismatch.
    for (int i = 0; i < 1100; i++) {
        sent += char('a' + i % 26);
    }
    size_t queued = 0;
    // Serial_PutChar answers 0 while the transmit ring is full, so each round queues what fits and
    // then lets 200 ms pass, enough for about 384 bytes. The limit of 20 rounds makes a stalled
    // sender fail the check below instead of hanging the test.
    for (int round = 0; round < 20 && queued < sent.size(); round++) {
        while (queued < sent.size() && Serial_PutChar(1, uint8_t(sent[queued]))) {
            queued++;
        }
        RunMs(200);
    }
    ASSERT_EQ(queued, sent.size());
    // Bytes may still be waiting in the sender's ring after the loop, and these must reach the
    // full receiver before the count means anything.
    RunMs(200);
    EXPECT_EQ(Serial_RxCount(0), 1023u);
    EXPECT_EQ(Take(0), sent.substr(0, 1023)) << "the later bytes were dropped";
    // Take has emptied the ring, so one new byte is sent to give the flush something to throw
    // away.
    Serial_PutChar(1, 'z');
    RunMs(5);
    Serial_FlushRx(0);
    EXPECT_EQ(Serial_RxCount(0), 0u);
    EXPECT_EQ(Serial_GetChar(0), -1);
}

// --- the head tracker -----------------------------------------------------------------------

struct StartCase {
    const char* what;
    vdos::HeadTrackerScript script;
    int portNum;
    // The expected result of iGlasses_On, and of HeadTrack_IsOn after it.
    int want;
    // The commands the tracker should have received, in order. The list ends where the driver
    // gives up.
    std::vector<std::string> heard;
};

TEST_F(Trackers, TheHeadTrackerStartsOnlyWhenEveryReplyIsRight) {
    // Takes the version text by value and changes one character, so the good text stays intact for
    // the other cases.
    auto version = [](std::string v, size_t at, char c) {
        v[at] = c;
        return v;
    };
    const std::string good = vdos::HeadTrackerVersion(1, 3);
    const std::vector<std::string> all = {"!R", "!V", "!M2,P,B"};
    // A wrong version stops the dialogue after \"!V\", so the mode command is not sent. A mode
    // error comes after all three commands and still has to fail the start.
    const std::vector<StartCase> cases = {
        {"answers", {}, 1, 1, all},
        {"mode error", {.modeReply = 'E'}, 1, 0, all},
        {"silent: four resets in two seconds", {.answers = false}, 1, 0, {"!R", "!R", "!R", "!R"}},
        {"not 'F'", {.version = version(good, 51, 'X')}, 1, 0, {"!R", "!V"}},
        {"not 'O' at the end", {.version = version(good, 59, 'K')}, 1, 0, {"!R", "!V"}},
        {"major 0", {.version = vdos::HeadTrackerVersion(0, 3)}, 1, 0, {"!R", "!V"}},
        {"minor not digits", {.version = version(good, 57, ' ')}, 1, 0, {"!R", "!V"}},
        {"a short version", {.version = good.substr(0, 40)}, 1, 0, {"!R", "!V"}},
        {"no port configured", {}, 0, 0, {}},
    };
    for (const StartCase& c : cases) {
        Boot(vdos::UartType::U16550A, "iglasses");
        g_trackGame = TrackGame{};
        g_trackGame.portNum = c.portNum;
        vdos::HeadTrackerSetScript(c.script);
        // The mode must be active before iGlasses_On, which otherwise answers 1 without talking to
        // the tracker, as the end of this test checks.
        iGlasses_SetModeActive(1);
        uint32_t started = vdos::Clock100();
        EXPECT_EQ(iGlasses_On(), c.want) << c.what;
        EXPECT_EQ(vdos::HeadTrackerHeard(), c.heard) << c.what;
        EXPECT_EQ(HeadTrack_IsOn(), c.want) << c.what;
        EXPECT_EQ(ControllerNames(), c.want ? std::vector<std::string>{"iGlas"} : std::vector<std::string>{})
            << c.what;
        // A start that fails halfway has opened the port and must close it, which masks IRQ 4
        // again. With no port configured there is nothing to close, so that case is left out.
        if (!c.want && c.portNum > 0) {
            EXPECT_EQ(inp(0x21) & 0x10, 0x10) << c.what << ": the port is closed again";
        }
        if (!c.script.answers) {
            // The clock counts hundredths of a second, so 200 is the two seconds of four
            // unanswered resets. The upper bound allows 0.6 s of overhead.
            EXPECT_GE(vdos::Clock100() - started, 200u) << "two seconds of virtual time";
            EXPECT_LT(vdos::Clock100() - started, 260u);
        }
        // This also runs after failed starts, so switching off a tracker that is not on must do no
        // harm.
        iGlasses_Off();
        EXPECT_EQ(HeadTrack_IsOn(), 0);
        EXPECT_TRUE(g_trackGame.controllers.empty());
        iGlasses_SetModeActive(0);
        vdos::Shutdown();
    }
    Boot(vdos::UartType::U16550A, "iglasses");
    g_trackGame.portNum = 1;
    EXPECT_EQ(iGlasses_On(), 1) << "outside its video mode there is nothing to do";
    EXPECT_TRUE(vdos::HeadTrackerHeard().empty());
}

// The head's yaw and pitch words (signed, as the tracker sends them) after n frames.
struct Sample {
    int16_t yaw, pitch;
};

TEST_F(Trackers, TheHeadTrackerFiltersTheLastSamplesAcrossTheWrap) {
    struct Case {
        const char* what;
        int minor;     // firmware minor version: below 3 the yaw comes reversed
        int smoothing; // the filter averages smoothing + 1 samples
        std::vector<Sample> samples;
        // Negative words wrap into 0 to 32767, so a pitch of -50 becomes 32768 - 50 = 32718.
        // Averaging the wrapped yaws 31768, 200 and 500 directly would give 10822, which is the
        // mistake the wrap case guards against.
        int32_t yaw15, pitch15; // the filtered 15-bit angles
    };
    const Case cases[] = {
        // The mean of the three: (1000 + 1100 + 1300) / 3 = 1133, (500 + 600 + 700) / 3 = 600.
        {"mean of three", 3, 2, {{1000, 500}, {1100, 600}, {1300, 700}}, 1133, 600},
        // -1000, 200, 500 straddle 0: their mean -100 is 32668, not a value near a third of a turn.
        {"across the wrap", 3, 2, {{-1000, -50}, {200, -50}, {500, -50}}, 32668, 32718},
        // Yaw 2000 reversed by old firmware is -2000.
        {"old firmware", 2, 0, {{2000, 300}}, 32768 - 2000, 300},
        // Without smoothing the newest sample stands.
        {"no smoothing", 3, 0, {{100, 100}, {3000, 1200}}, 3000, 1200},
        // 3000 lies 4100 from the newest, outside the window of 3600: the other two are averaged,
        // (7000 + 7100) / 2 = 7050.
        {"a far sample left out", 3, 2, {{3000, 10}, {7000, 10}, {7100, 10}}, 7050, 10},
        // Out of range (above 4000h) the sample is skipped and the value before it stays.
        {"out of range", 3, 0, {{1234, 40}, {0x4001, 50}}, 1234, 40},
    };
    for (const Case& c : cases) {
        Boot(vdos::UartType::U16550A, "iglasses");
        g_trackGame = TrackGame{};
        vdos::HeadTrackerSetScript({.version = vdos::HeadTrackerVersion(1, c.minor)});
        iGlasses_SetModeActive(1);
        iGlasses_SetSmoothing(c.smoothing);
        ASSERT_EQ(iGlasses_On(), 1) << c.what;
        std::pair<int32_t, int32_t> read{};
        // Each sample lasts one frame, so three samples fill the filter at smoothing 2. Only the
        // reading after the last frame is compared.
        for (const Sample& s : c.samples) {
            vdos::HeadTrackerSetHead(s.yaw, s.pitch);
            read = Frame();
        }
        // The hook hands yaw and pitch on in 1/4096 turn.
        EXPECT_EQ(read.first, (c.yaw15 & 0x7FFF) >> 3) << c.what;
        // Pitch loses its top bit and is doubled before the shift, so it counts twice as fast as
        // yaw: pitch 600 reads 1200 >> 3 = 150, while yaw 1133 reads 141.
        EXPECT_EQ(read.second, ((c.pitch15 & 0x3FFF) * 2) >> 3) << c.what;
        iGlasses_Off();
        iGlasses_SetModeActive(0);
        vdos::Shutdown();
    }
}

TEST_F(Trackers, BadPacketsAreDroppedAndTheNewestGoodOneCounts) {
    Boot(vdos::UartType::U16550A, "iglasses");
    iGlasses_SetModeActive(1);
    ASSERT_EQ(iGlasses_On(), 1);
    vdos::HeadTrackerSetHead(800, 400);
    EXPECT_EQ(Frame(), std::make_pair(800 >> 3, 400 >> 2));

    // Copies the packet into a vector so that the test can damage it, cut it short or join it to
    // another.
    auto packet = [](int16_t yaw, int16_t pitch) {
        auto p = vdos::HeadTrackerPacket(yaw, pitch);
        return std::vector<uint8_t>(p.begin(), p.end());
    };
    std::vector<uint8_t> badSum = packet(1600, 400);
    // One flipped bit leaves the length right and makes the checksum disagree. The head still
    // stands at 800, so taking this packet would show as a yaw of 1600 >> 3 = 200 instead of 100.
    badSum[7] ^= 1;
    vdos::HeadTrackerQueueReply(badSum);
    EXPECT_EQ(Frame(), std::make_pair(800 >> 3, 400 >> 2)) << "a bad checksum";
    std::vector<uint8_t> cut = packet(2400, 400);
    cut.resize(6);
    vdos::HeadTrackerQueueReply(cut);
    EXPECT_EQ(Frame(), std::make_pair(800 >> 3, 400 >> 2)) << "a packet cut short";
    // Noise, then two good packets in one frame: the newer one wins.
    std::vector<uint8_t> two = {0x00, 0xFF, 0x12};
    // The order matters: the first packet would read 3200 >> 3 = 400 and the second reads 500, so
    // the result tells which one was used.
    for (auto p : {packet(3200, 100), packet(4000, 200)}) {
        two.insert(two.end(), p.begin(), p.end());
    }
    vdos::HeadTrackerQueueReply(two);
    EXPECT_EQ(Frame(), std::make_pair(4000 >> 3, 200 >> 2));

    // Recentring: the present position becomes the centre, kept in the configuration's cells.
    EXPECT_EQ(Frame(1), std::make_pair(0, 0));
    // The queued packets served for one frame each time and the head is back at 800 and 400, so
    // these are the centres, not the 4000 and 200 read just before.
    EXPECT_EQ(g_trackGame.centreYaw[STEREO_IGLASSES], 800);
    EXPECT_EQ(g_trackGame.centrePitch[STEREO_IGLASSES], 400);
    vdos::HeadTrackerSetHead(1000, 300);
    // The yaw is 1000 - 800 = 200, which reads 25. The pitch is 100 below its centre and wraps to
    // 16284, which reads 4071, or 25 short of the full 4096.
    EXPECT_EQ(Frame(), std::make_pair(200 >> 3, ((300 - 400) & 0x3FFF) >> 2));
}

// --- the helmet -----------------------------------------------------------------------------

vdos::HelmetConfig Helmet(std::vector<uint8_t> sensors) {
    return vdos::HelmetConfig{.present = true, .sensors = std::move(sensors)};
}
// Starts from a standard record and overwrites the bytes given as offset and value. The offsets
// are not checked, so they must lie inside a record of that type.
std::vector<uint8_t> Record(uint8_t type, uint8_t id, std::vector<std::pair<size_t, uint8_t>> bytes = {}) {
    std::vector<uint8_t> r = vdos::HelmetRecord(type, id);
    for (auto [at, value] : bytes) {
        r[at] = value;
    }
    return r;
}
// The record with the id given in a block, or an empty one.
std::vector<uint8_t> Find(const std::vector<uint8_t>& block, uint8_t type, uint8_t id) {
    // Byte 0 of a record is its length, byte 1 its type and byte 3 its id. A length below 2 ends
    // the walk, so a zero length cannot make it loop for ever.
    for (size_t at = 0; at + 4 <= block.size() && block[at] >= 2; at += block[at]) {
        if (block[at + 1] == type && block[at + 3] == id) {
            return {block.begin() + long(at), block.begin() + long(at + block[at])};
        }
    }
    return {};
}

TEST_F(Trackers, TheHelmetDriverFindsDisplayHeadAndPuckInItsSensorBlock) {
    using vdos::HELMET_DISPLAY, vdos::HELMET_HEAD, vdos::HELMET_PUCK;
    using vdos::HelmetSensorBlock;
    struct Case {
        const char* what;
        vdos::HelmetConfig helmet;
        int want;
        // An id is -1 when no such sensor was chosen. A head takes 4 bytes of the report and a
        // puck 4, plus one if it has buttons: 4 + 4 + 1 = 9. A head dropped for want of a display
        // still counts, which gives 8 with a buttonless puck.
        int display, head, puck, buttons, reportLength;
    };
    std::vector<uint8_t> foreign = HelmetSensorBlock({Record(HELMET_DISPLAY, 1)});
    // Spoils one byte of the block's header, so the block must be refused although its display
    // record is good.
    foreign[9] = 'X';
    std::vector<uint8_t> overlong = HelmetSensorBlock({Record(HELMET_DISPLAY, 1), Record(HELMET_HEAD, 2)});
    // The header is 12 bytes and the display record 24, so offset 36 is the head record's length
    // byte. The display before it is still accepted.
    overlong[12 + 24] = 200; // the head record claims to pass the block's end
    const Case cases[] = {
        {"all three", vdos::HelmetConfig{.present = true}, 1, 1, 2, 3, 4, 9},
        {"a disabled head, then the next",
         Helmet(HelmetSensorBlock(
             {Record(HELMET_DISPLAY, 1), Record(HELMET_HEAD, 2, {{5, 1}}), Record(HELMET_HEAD, 5)})),
         1, 1, 5, -1, 0, 4},
        {"a disabled display, then a ready one",
         Helmet(HelmetSensorBlock({Record(HELMET_DISPLAY, 1, {{5, 1}}), Record(HELMET_DISPLAY, 4, {{23, 1}}),
                                   Record(HELMET_DISPLAY, 6), Record(HELMET_HEAD, 2)})),
         1, 6, 2, -1, 0, 4},
        {"no display: the head is dropped",
         Helmet(HelmetSensorBlock({Record(HELMET_HEAD, 2), Record(HELMET_PUCK, 3, {{32, 0}})})), 1, -1, -1, 3,
         0, 8},
        {"a head alone", Helmet(HelmetSensorBlock({Record(HELMET_HEAD, 2)})), 0, -1, -1, -1, 0, 0},
        {"six buttons count as four", Helmet(HelmetSensorBlock({Record(HELMET_PUCK, 3, {{32, 6}})})), 1, -1,
         -1, 3, 4, 5},
        {"nine buttons: no puck", Helmet(HelmetSensorBlock({Record(HELMET_PUCK, 3, {{32, 9}})})), 0, -1, -1,
         -1, 0, 0},
        {"not a sensor block", Helmet(foreign), 0, -1, -1, -1, 0, 0},
        {"a record past the end", Helmet(overlong), 1, 1, -1, -1, 0, 0},
        {"no driver", vdos::HelmetConfig{}, 0, -1, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        Boot(vdos::UartType::U16550A, "none", "none", c.helmet);
        // The driver is not reset between the cases, so VFX1_Init itself must clear what the last
        // one found. The nine-button case, for one, follows a case that left puck 3 chosen.
        EXPECT_EQ(VFX1_Init(), c.want) << c.what;
        const VFX1State& s = VFX1_State();
        EXPECT_EQ(VFX1_Present(), c.want) << c.what;
        EXPECT_EQ(s.displayId, c.display) << c.what;
        EXPECT_EQ(s.headId, c.head) << c.what;
        EXPECT_EQ(s.puckId, c.puck) << c.what;
        EXPECT_EQ(s.buttons, c.buttons) << c.what;
        EXPECT_EQ(s.reportLength, c.want ? c.reportLength : 0) << c.what;
        vdos::Shutdown();
    }

    // The switches written back: the chosen head and puck report, the others do not.
    Boot(vdos::UartType::U16550A, "none", "none",
         Helmet(HelmetSensorBlock({Record(HELMET_DISPLAY, 1), Record(HELMET_HEAD, 2, {{5, 1}}),
                                   Record(HELMET_HEAD, 5), Record(HELMET_PUCK, 3)})));
    ASSERT_EQ(VFX1_Init(), 1);
    // Read after VFX1_Init, so the block holds the switches as the driver wrote them back.
    std::vector<uint8_t> block = vdos::HelmetSensors();
    std::vector<uint8_t> off = Find(block, HELMET_HEAD, 2), head = Find(block, HELMET_HEAD, 5),
                         puck = Find(block, HELMET_PUCK, 3);
    ASSERT_FALSE(off.empty() || head.empty() || puck.empty());
    // Head 2 was passed over: bit 7 of byte 4 is set and bit 7 of bytes 14 and 22 is clear. Head 5
    // was chosen and must show the exact reverse.
    EXPECT_EQ((std::vector<int>{off[4] & 0x80, off[14] & 0x80, off[22] & 0x80}),
              (std::vector<int>{0x80, 0, 0}));
    EXPECT_EQ((std::vector<int>{head[4] & 0x80, head[14] & 0x80, head[22] & 0x80}),
              (std::vector<int>{0, 0x80, 0x80}));
    // The puck differs from the head: bit 6 of byte 4 must be clear. The mask 81h on byte 33
    // checks two things at once, that bit 7 is set and bit 0 is clear.
    EXPECT_EQ((std::vector<int>{puck[4] & 0x40, puck[22] & 0x80, puck[30] & 0x80, puck[33] & 0x81}),
              (std::vector<int>{0, 0x80, 0x80, 0x80}));
}

// A whole program's run attaches the helmet through the environment (KUV_VDOS_HELMET=1), since it
// boots its machine with the plain configuration; any other value, or none, leaves it off.
TEST_F(Trackers, TheEnvironmentAttachesTheHelmetToAPlainMachine) {
    struct Case {
        const char* value; // null: unset
        int found;
    };
    // \"11\" shows that the whole value has to match, not just its first character.
    const Case cases[] = {{nullptr, 0}, {"1", 1}, {"0", 0}, {"", 0}, {"11", 0}};
    for (const Case& c : cases) {
        if (c.value) {
            setenv("KUV_VDOS_HELMET", c.value, 1);
        } else {
            unsetenv("KUV_VDOS_HELMET");
        }
        Boot(vdos::UartType::U16550A, "none");
        EXPECT_EQ(VFX1_Init(), c.found) << (c.value ? c.value : "unset");
        EXPECT_EQ(VFX1_HasDisplay(), c.found) << (c.value ? c.value : "unset");
        // The last machine stays up and is shut down by TearDown.
        if (&c != &cases[std::size(cases) - 1]) {
            vdos::Shutdown();
        }
    }
    // TearDown does not clear this variable, and left set it could attach a helmet to the machines
    // of later tests.
    unsetenv("KUV_VDOS_HELMET");
}

TEST_F(Trackers, TheHelmetTurnsSensorWordsIntoHeadAngles) {
    Boot(vdos::UartType::U16550A, "none", "none", vdos::HelmetConfig{.present = true});
    ASSERT_EQ(VFX1_Init(), 1);
    VFX1_HeadTrackOn();
    EXPECT_EQ(HeadTrack_IsOn(), 0) << "only in the helmet's video mode";
    // The same call is made again after this. Only the mode has changed in between, so the mode
    // alone decides whether head tracking starts.
    VFX1_SetModeActive(1);
    VFX1_HeadTrackOn();
    ASSERT_EQ(HeadTrack_IsOn(), 1);
    EXPECT_EQ(ControllerNames(), std::vector<std::string>{"Sense"});
    struct Case {
        int16_t yaw, pitch;
        // For 2000h: (8192 + 32767) / 2 = 20479, less 16383 is 4096, or 1000h. The sensor's whole
        // signed range thus covers one turn of 32768.
        int32_t yaw15, pitch15; // ((word + 7FFFh) / 2 - 3FFFh) & 7FFFh
    };
    const Case cases[] = {
        {0, 0, 0, 0},           {0x2000, 0x1000, 0x1000, 0x0800}, {-0x2000, -0x1000, 0x7000, 0x7800},
        {0x7FFF, 0, 0x4000, 0}, {-0x8000, 0, 0x4001, 0}, // (-1) / 2 rounds to 0: the turn's far side from the
                                                         // other end
    };
    for (const Case& c : cases) {
        vdos::HelmetSetHead(c.yaw, c.pitch);
        auto [yaw, pitch] = Frame();
        EXPECT_EQ(yaw, c.yaw15 >> 3) << c.yaw;
        // Pitch 1000h becomes 0800h, which doubled and shifted reads 512, the same as a yaw of
        // 2000h.
        EXPECT_EQ(pitch, ((c.pitch15 & 0x3FFF) * 2) >> 3) << c.pitch;
    }
    vdos::HelmetSetHead(0x2000, 0);
    EXPECT_EQ(Frame(1).first, 0);
    // The centre is stored in 15-bit units under the helmet's own device number, so it does not
    // disturb the other tracker's centre.
    EXPECT_EQ(g_trackGame.centreYaw[STEREO_VFX1], 0x1000);
    VFX1_HeadTrackOff();
    EXPECT_EQ(HeadTrack_IsOn(), 0);
    EXPECT_TRUE(g_trackGame.controllers.empty());
}

TEST_F(Trackers, APuckTiltBeyondTheDeadZoneAndItsButtonsSetKeys) {
    Boot(vdos::UartType::U16550A, "none", "none", vdos::HelmetConfig{.present = true});
    uint32_t block = Dos_AllocLowMem(KEYBLOCK_SIZE, nullptr);
    ASSERT_NE(block, 0u);
    KeyBlock_SetAddress(block);
    // Every key starts unbound and released, so a key found held later was set by the puck.
    for (int k = 0; k < KEYBLOCK_KEYS; k++) {
        KeyBlock_Bind(k, KEYBLOCK_NO_ACTION, 0);
        KeyBlock_SetKeyState(k, 0);
    }
    ASSERT_EQ(VFX1_Init(), 1);
    EXPECT_EQ(CyberPuck_Slider_State(-2), 0) << "off until switched on";
    // Switching the puck on adds the controller that Frame steps. Without it no puck report would
    // become a key.
    EXPECT_EQ(CyberPuck_Slider_State(-1), 1);
    EXPECT_EQ(ControllerNames(), std::vector<std::string>{"Sense"});
    // A word w is a tilt of (((w + 7FFFh) / 2 - 3FFFh) & 7FFFh) >> 3 in 1/4096 turn (above 2048
    // less 4096): 1470 is 91, 1471 is 92; -1456 is -91, -1471 is -92.
    struct Case {
        int16_t x, y;
        uint8_t buttons;
        // Keys 115 to 118 are the four buttons from bit 0 up, 119 and 120 are y below and above
        // zero, and 121 and 122 the same for x. Buttons 05h are bits 0 and 2, hence 115 and 117.
        std::vector<int> held; // keys 115..122 held
    };
    const Case cases[] = {
        {0, 0, 0, {}},
        {1470, -1456, 0, {}},
        {1471, 0, 0, {122}},
        {-1471, 0, 0, {121}},
        {0, 1471, 0, {120}},
        {0, -1471, 0, {119}},
        {1471, -1471, 0x05, {115, 117, 119, 122}},
        {0, 0, 0xF8, {118}}, // bits above the fourth button are not keys
    };
    // The cases run on without a reset, so each one also checks that the keys of the case before
    // it are released.
    for (const Case& c : cases) {
        vdos::HelmetSetPuck(c.x, c.y, c.buttons);
        Frame();
        std::vector<int> held;
        for (int key = 115; key <= 122; key++) {
            // Bit 0 is the held state. Bit 1 is the pressed latch, which is looked at only after
            // the puck is switched off.
            if (KeyBlock_KeyState(key) & 1) {
                held.push_back(key);
            }
        }
        EXPECT_EQ(held, c.held) << c.x << " " << c.y << " " << int(c.buttons);
    }
    // Key 122 is held down when the puck goes off. From then on no step would release it, so
    // switching off has to.
    vdos::HelmetSetPuck(1471, 0, 0);
    Frame();
    EXPECT_EQ(CyberPuck_Slider_State(-3), 0) << "toggled off";
    EXPECT_EQ(KeyBlock_KeyState(122) & 3, 0) << "its keys cleared, the pressed latch too";
    EXPECT_TRUE(g_trackGame.controllers.empty());
    // -3 and -4 both turn the state over, whereas 5 and 0 set it: a positive value means on and
    // zero means off.
    EXPECT_EQ(CyberPuck_Slider_State(-4), 1) << "toggled on";
    EXPECT_EQ(CyberPuck_Slider_State(5), 1);
    EXPECT_EQ(CyberPuck_Slider_State(0), 0);

    VFX1_Reset();
    // 2 is a third answer, distinct from off and on, given once the reset has forgotten the puck.
    EXPECT_EQ(CyberPuck_Slider_State(-1), 2) << "no puck";
}

TEST_F(Trackers, TheDisplayControlFallsBackToThePortOnce) {
    struct Case {
        const char* what;
        bool controlFails;
        const char* vipPort;
        int want;
        // The control word the helmet's driver received, or 0 if the request failed there.
        uint16_t control;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
    };
    // The first case sets VIPPORT too, yet expects no port writes, since the port is used only
    // when the driver fails. The text is read as hexadecimal: \"10000\" is 65536, one past the
    // highest port. Through the port, 4 goes to 2E0h and 23h to the port after it.
    const Case cases[] = {
        {"the driver", false, "2e0", 1, 0x203, {}},
        {"the port", true, "2e0", 1, 0, {{0x2E0, 4}, {0x2E1, 0x23}}},
        {"neither", true, nullptr, 0, 0, {}},
        {"a port out of range", true, "10000", 0, 0, {}},
    };
    for (const Case& c : cases) {
        // Set or cleared before the machine boots and the driver starts. The clearing matters for
        // the third case, which would otherwise inherit the port of the second.
        if (c.vipPort) {
            setenv("VIPPORT", c.vipPort, 1);
        } else {
            unsetenv("VIPPORT");
        }
        Boot(vdos::UartType::U16550A, "none", "none",
             vdos::HelmetConfig{.present = true, .controlFails = c.controlFails});
        ASSERT_EQ(VFX1_Init(), 1) << c.what;
        EXPECT_EQ(VFX1_DisplayControl(1), c.want) << c.what;
        EXPECT_EQ(vdos::HelmetControl(), c.control) << c.what;
        EXPECT_EQ(vdos::VipPortWrites(), c.writes) << c.what;
        vdos::Shutdown();
    }
}

} // namespace
