// The i-glasses! head tracker: reset, version and mode dialogue on serial slot 0 at 19200 bits
// per second, the controller "iGlas" that asks for a sample every frame, and the reader that
// finds the newest packet and filters the last samples.
#include "dos/iglasses.h"

#include "dos/headtrack.h"
#include "dos/serialport.h"
#include "dos/tracksvc.h"
#include "platform/vdos/vdos.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Drives a serial head tracker from its start-up dialogue to smoothed angles. iGlasses_On opens
// the port, resets the device, checks its version reply and sets its mode, and only then installs
// Reader as the head-tracking hook and Controller as the sample request. From there Controller
// sends 'S', and Reader drains the port into iGlasses_Feed, which puts the newest good packet's
// angles into two rings that iGlasses_Filtered averages. The steps share g_t, where slot tells
// whether the port is open and on whether the hook and controller are installed.
constexpr int kSlot = 0;
constexpr int32_t kDivisor19200 = 6;
constexpr int32_t kLine8N1 = 3;
constexpr size_t kInputSize = 128;
constexpr size_t kPacket = 8;
constexpr size_t kVersionSize = 60;
constexpr int kRingSize = 8;
// Angles count 32768 to a turn, so this is about 40 degrees to either side, and the pitch window
// about 36.
constexpr int32_t kYawWindow = 3600;
constexpr int32_t kPitchWindow = 3300;
constexpr int32_t kSampleLimit = 0x4000;
// Waits in counts of the run-time clock (100 a second).
constexpr uint32_t kResetReplyWait = 50;
constexpr uint32_t kResetTotalWait = 200;
constexpr int kVersionTicks = 43;
constexpr int kModeTicks = 36;

struct Tracker {
    // -1 while the port is closed; Reader and Controller test it before they touch the port.
    int slot = -1;
    std::array<uint8_t, kInputSize> input{};
    size_t inputCount = 0;
    std::array<uint8_t, kVersionSize> version{};
    bool yawReversed = false;
    std::array<int32_t, kRingSize> yawRing{};
    std::array<int32_t, kRingSize> pitchRing{};
    // Index of the newest sample. The rings use entries 0..length - 1 only, the rest being stale.
    int current = 0;
    int length = 1;
    bool on = false;
    bool modeActive = false;
};
Tracker g_t;

// A wait on the run-time clock; it is over at its end or when the clock wrapped below its start.
struct Deadline {
    uint32_t start;
    uint32_t end;
    explicit Deadline(uint32_t counts) : start(vdos::Clock100()), end(start + counts) {}
    bool Passed() const {
        uint32_t now = vdos::Clock100();
        return now >= end || now < start;
    }
};

// A wait of g game ticks in counts of the run-time clock.
uint32_t TicksToCounts(int ticks) {
    // 36 ticks make 100 counts, rounded to the nearest: 43 ticks give 4318 / 36 = 119.
    return uint32_t((ticks * 100 + 18) / 36);
}

void Send(const char* text) {
    for (const char* c = text; *c; c++) {
        Serial_PutChar(kSlot, uint8_t(*c));
    }
}

void Flush() {
    Serial_FlushRx(kSlot);
    Serial_FlushTx(kSlot);
}

// The first of the wanted bytes that arrives before the deadline; -1 when none does. Other
// bytes are read and passed over.
int WaitFor(const char* wanted, uint32_t counts) {
    Deadline deadline(counts);
    for (;;) {
        int c = Serial_GetChar(kSlot);
        // strchr also matches the terminating zero of wanted, so a zero byte has to be kept out of
        // the search.
        if (c > 0 && std::strchr(wanted, c)) {
            return c;
        }
        if (c >= 0) {
            continue;
        }
        if (deadline.Passed()) {
            return -1;
        }
        vdos::Idle();
    }
}

// Repeats the request until an 'O' comes back. Each try waits 50 counts and the total of 200 is
// looked at only after a failed try, so a silent device gets about four requests.
bool Reset() {
    Flush();
    Deadline total(kResetTotalWait);
    for (;;) {
        Send("!R\r");
        if (WaitFor("O", kResetReplyWait) == 'O') {
            Flush();
            return true;
        }
        if (total.Passed()) {
            return false;
        }
    }
}

// Three digits as a number, -1 when one is not a digit.
int Number(const uint8_t* digits) {
    int n = 0;
    for (int i = 0; i < 3; i++) {
        if (digits[i] < '0' || digits[i] > '9') {
            return -1;
        }
        n = n * 10 + (digits[i] - '0');
    }
    return n;
}

// The minor firmware number of a valid version reply, else -1.
int Version() {
    Send("!V\r");
    Deadline deadline(TicksToCounts(kVersionTicks));
    size_t got = 0;
    // The reply has a fixed length, so nothing is judged until all 60 bytes are in; a shorter one
    // runs into the deadline.
    while (got < kVersionSize) {
        int c = Serial_GetChar(kSlot);
        if (c >= 0) {
            g_t.version[got++] = uint8_t(c);
            continue;
        }
        if (deadline.Passed()) {
            return -1;
        }
        vdos::Idle();
    }
    const auto& v = g_t.version;
    // Letters at fixed places frame two three-digit numbers at 52 and 56. With "001.002" the first
    // number passes as 1 and 2 is returned; a non-digit in the second gives -1, which the caller
    // also takes as failure.
    if (v[0] != 'M' || v[17] != 'P' || v[51] != 'F' || v[55] != '.' || v[59] != 'O' || Number(&v[52]) <= 0) {
        return -1;
    }
    return Number(&v[56]);
}

bool Mode() {
    Flush();
    Send("!M2,P,B\r");
    // Accepting 'E' as well ends the wait at once on that answer instead of after the full 100
    // counts.
    int reply = WaitFor("OE", TicksToCounts(kModeTicks));
    Flush();
    return reply == 'O';
}

void Reader(int32_t* yaw, int32_t* pitch) {
    // iGlasses_ClosePort can run without iGlasses_Off and leave this hook installed; the angles
    // are then zero.
    if (g_t.slot < 0) {
        *yaw = 0;
        *pitch = 0;
        return;
    }
    std::array<uint8_t, 256> bytes{};
    size_t n = 0;
    // Takes every waiting byte, so that the packet used is the newest one received. Full blocks
    // are fed on the way and the remainder after the loop.
    for (int c = Serial_GetChar(kSlot); c >= 0; c = Serial_GetChar(kSlot)) {
        bytes[n++] = uint8_t(c);
        if (n == bytes.size()) {
            iGlasses_Feed(bytes.data(), n);
            n = 0;
        }
    }
    iGlasses_Feed(bytes.data(), n);
    iGlasses_Filtered(yaw, pitch);
}

int Controller(int command) {
    if (command == 0 && g_t.slot >= 0) {
        Serial_PutChar(kSlot, 'S');
    }
    return 1;
}

bool OpenPort() {
    const DosTrackServices& svc = DosTrack_Services();
    SerialPortSetup* setup = Serial_Setup(kSlot);
    *setup = SerialPortSetup{
        .base = svc.TrackerPortAddr(),
        .irq = svc.TrackerPortIRQ(),
        .divisor = kDivisor19200,
        .lineControl = kLine8N1,
        .flags = svc.TrackerPortUse16550A() != 0 ? SERIAL_USE_FIFO : 0,
    };
    if (Serial_Open(kSlot) != SERIAL_OK) {
        return false;
    }
    g_t.slot = kSlot;
    return true;
}

int Fail() {
    Serial_Close(kSlot);
    g_t.slot = -1;
    return 0;
}

int32_t Signed16(uint8_t hi, uint8_t lo) {
    // The 16-bit cast restores the sign: bytes FF FE give -2.
    return int16_t(uint16_t((hi << 8) | lo));
}

// The newest packet whose checksum holds: its position, or -1.
int FindPacket() {
    // Searches backwards so that the first match is the newest; with fewer than eight bytes the
    // loop does not run. The low byte of the sum of the first seven bytes must equal the eighth:
    // FF 01 00 00 10 00 00 adds up to 0x110, so 10 must follow, and the packet holds yaw 256 and
    // pitch 16.
    for (int at = int(g_t.inputCount) - int(kPacket); at >= 0; at--) {
        const uint8_t* p = &g_t.input[size_t(at)];
        if (p[0] != 0xFF) {
            continue;
        }
        uint32_t sum = 0;
        for (size_t i = 0; i < kPacket - 1; i++) {
            sum += p[i];
        }
        if (uint8_t(sum) == p[kPacket - 1]) {
            return at;
        }
    }
    return -1;
}

int32_t Wrap15(int32_t v) {
    // -100 becomes 32668, the same direction counted in 0..32767.
    return v < 0 ? v + 0x8000 : v;
}

} // namespace

int32_t iGlasses_Filter(std::span<const int32_t> ring, int current, int32_t window) {
    if (ring.size() <= 1) {
        return ring.empty() ? 0 : ring[0];
    }
    int32_t reference = ring[size_t(current) % ring.size()];
    std::array<int32_t, kRingSize> near{};
    size_t count = 0;
    for (size_t i = 0; i < ring.size() && i < near.size(); i++) {
        // The difference is taken the short way round, as -16384..16383: from 32760 to 8 it is 16,
        // not -32752.
        int32_t d = (ring[i] - reference) & 0x7FFF;
        if (d >= 0x4000) {
            d -= 0x8000;
        }
        if (d >= -window && d <= window) {
            near[count++] = ring[i];
        }
    }
    // The reference is within its own window, so a single entry means that no other sample is near
    // enough to average.
    if (count < 2) {
        return reference;
    }
    for (size_t i = 1; i < count; i++) { // at most eight values: a plain insertion sort
        for (size_t j = i; j > 0 && near[j - 1] > near[j]; j--) {
            std::swap(near[j - 1], near[j]);
        }
    }
    // The base is the value after the widest gap; the gap across the wrap is the first candidate.
    int32_t widest = (near[0] - near[count - 1]) & 0x7FFF;
    // Starting after the widest gap keeps a cluster that straddles zero in one piece. For 8, 16
    // and 32760 the gap across the wrap is 16 and loses to 32744, so the base becomes 32760.
    int32_t base = near[0];
    for (size_t i = 1; i < count; i++) {
        if (near[i] - near[i - 1] > widest) {
            widest = near[i] - near[i - 1];
            base = near[i];
        }
    }
    int32_t sum = 0;
    for (size_t i = 0; i < count; i++) {
        sum += (near[i] - base) & 0x7FFF;
    }
    // Continuing that example, the offsets 16, 24 and 0 add up to 40, their rounded mean is 13,
    // and 32760 + 13 wraps to 5. A plain average of the three values would point to 10928.
    return (base + (sum + int32_t(count) / 2) / int32_t(count)) & 0x7FFF;
}

void iGlasses_Feed(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; i++) {
        // A full buffer gives up its older half; the newest 64 bytes stay, so a packet still
        // arriving is not cut.
        if (g_t.inputCount == kInputSize) {
            std::memmove(g_t.input.data(), g_t.input.data() + kInputSize / 2, kInputSize / 2);
            g_t.inputCount = kInputSize / 2;
        }
        g_t.input[g_t.inputCount++] = bytes[i];
    }
    int at = FindPacket();
    if (at < 0) {
        return;
    }
    const uint8_t* p = &g_t.input[size_t(at)];
    int32_t yaw = Signed16(p[1], p[2]);
    int32_t pitch = Signed16(p[3], p[4]);
    if (g_t.yawReversed) {
        yaw = -yaw;
    }
    // Everything up to the packet's end is consumed, even when its sample is rejected below, so it
    // is not found again. The tail may be the start of the next packet. The angles must be read
    // before this move, as p points into the same buffer.
    size_t after = g_t.inputCount - size_t(at) - kPacket;
    std::memmove(g_t.input.data(), p + kPacket, after);
    g_t.inputCount = after;
    if (yaw < -kSampleLimit || yaw > kSampleLimit || pitch < -kSampleLimit || pitch > kSampleLimit) {
        return; // out of range: the filtered value stays
    }
    // length is kept at 1..8, so the remainder is defined; at length 1 entry 0 is simply
    // overwritten.
    g_t.current = (g_t.current + 1) % g_t.length;
    g_t.yawRing[size_t(g_t.current)] = Wrap15(yaw);
    g_t.pitchRing[size_t(g_t.current)] = Wrap15(pitch);
}

void iGlasses_Filtered(int32_t* yaw, int32_t* pitch) {
    auto n = size_t(g_t.length);
    *yaw = iGlasses_Filter(std::span(g_t.yawRing.data(), n), g_t.current, kYawWindow);
    *pitch = iGlasses_Filter(std::span(g_t.pitchRing.data(), n), g_t.current, kPitchWindow);
}

void iGlasses_ResetReader(int filterLength, int yawReversed) {
    g_t.length = std::clamp(filterLength, 1, kRingSize);
    g_t.yawReversed = yawReversed != 0;
    g_t.inputCount = 0;
    g_t.yawRing.fill(0);
    g_t.pitchRing.fill(0);
    g_t.current = 0;
}

int iGlasses_On() {
    const DosTrackServices& svc = DosTrack_Services();
    if (svc.TrackerPortNum() <= 0) {
        return 0;
    }
    // An inactive mode counts as success without the port being opened.
    if (!g_t.modeActive || g_t.on) {
        return 1;
    }
    if (!OpenPort()) {
        return Fail();
    }
    if (!Reset()) {
        return Fail();
    }
    int minor = Version();
    if (minor < 0) {
        return Fail();
    }
    if (!Mode()) {
        return Fail();
    }
    // Keeps the filter length that iGlasses_SetSmoothing chose earlier; minor numbers below 3 get
    // their yaw negated.
    iGlasses_ResetReader(g_t.length, minor < 3);
    // Installed only after the dialogue, since Reader would take the replies off the same port.
    HeadTrack_SetHandler(Reader, svc.CenterYawCell(STEREO_IGLASSES), svc.CenterPitchCell(STEREO_IGLASSES));
    svc.Controllers_Add("iGlas", Controller);
    g_t.on = true;
    return 1;
}

void iGlasses_Off() {
    // Without this test a call while the tracker is off would remove a hook that another handler
    // had installed.
    if (!g_t.on) {
        return;
    }
    iGlasses_ClosePort();
    HeadTrack_SetHandler(nullptr, nullptr, nullptr);
    g_t.on = false;
    DosTrack_Services().Controllers_Del("iGlas");
}

void iGlasses_SetSmoothing(int setting) {
    int s = std::clamp(setting, 0, kRingSize - 1);
    if (g_t.slot >= 0) {
        int32_t yaw = g_t.yawRing[size_t(g_t.current)];
        int32_t pitch = g_t.pitchRing[size_t(g_t.current)];
        // Each entry about to be in use takes the current sample, so the average does not jump to
        // stale values. With setting 3 entries 0..3 are filled and current becomes 3, so the next
        // sample goes to (3 + 1) % 4 = 0.
        for (int i = 0; i <= s; i++) {
            g_t.yawRing[size_t(i)] = yaw;
            g_t.pitchRing[size_t(i)] = pitch;
        }
        g_t.current = s;
    }
    g_t.length = s + 1;
}

void iGlasses_ClosePort() {
    // The test makes a second call harmless, such as one at shutdown after iGlasses_Off.
    if (g_t.slot >= 0) {
        Serial_Close(g_t.slot);
        g_t.slot = -1;
    }
}

void iGlasses_SetModeActive(int on) {
    g_t.modeActive = on != 0;
}
