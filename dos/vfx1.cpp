// The VFX1 HEADGEAR: its resident driver reached by real-mode INT 33h calls, the sensor block
// walked at start-up, the display command and control register, the head reader, and the
// controller "Sense" that reads reports for the head and the CyberPuck.
#include "dos/vfx1.h"

#include "dos/headtrack.h"
#include "dos/keyblock.h"
#include "dos/lowmem.h"
#include "dos/tracksvc.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Finds the resident driver by INT 33h, copies its sensor block through a buffer below 1 MB, picks
// at most one display, one head sensor and one puck from the records, and writes the edited block
// back. The walk also lays out the later reports, so the offsets kept in the shared state g match
// what was switched on. The controller Sense turns a report into head angles and puck keys; head
// tracking and the puck share its registration, and whichever stops last removes it. Driver calls
// fail while base is 0, so VFX1_Init has to come first.
constexpr uint8_t kFirstGroup = 0x60;
constexpr uint8_t kLastGroup = 0x70;
constexpr uint32_t kBufferSize = 1024;
// In the units of Tilt, 1/4096 turn: 91 is about 8 degrees, and a tilt has to go beyond it before
// its key counts as pressed.
constexpr int kDeadZone = 91;
constexpr int kMaxButtons = 8;
constexpr int kKeptButtons = 4;

enum : uint16_t {
    FN_QUERY = 0x01,
    FN_CONFIGURE = 0x02,
    FN_READ_SENSORS = 0x03,
    FN_WRITE_BLOCK = 0x04,
    FN_READ_REPORT = 0x05,
    FN_PROBE = 0x7F,
    FN_DISPLAY_CONTROL = 0x80,
};

// Record types of the sensor block.
enum : uint8_t { REC_END = 0, REC_HEADER = 1, REC_DISPLAY = 4, REC_HEAD = 6, REC_PUCK = 7 };
// The bytes each type's fields reach: a shorter record of that type is not used.
constexpr size_t kHeaderLength = 11;
// One more than the highest byte the matching Take function touches: r[23] for a display, r[30]
// for a head sensor, r[33] for a puck.
constexpr size_t kDisplayLength = 24;
constexpr size_t kHeadLength = 31;
constexpr size_t kPuckLength = 34;

struct Helmet {
    VFX1State s;
    uint32_t buffer = 0; // the conventional-memory transfer buffer (kept once allocated)
    std::vector<uint8_t> block;
    uint8_t displayByte4 = 0;
    std::array<uint8_t, kBufferSize> report{};
    bool driverFailed = false; // the display control goes to the port from then on
};
Helmet g;

const DosTrackServices& Svc() {
    return DosTrack_Services();
}

// One driver function; true when it answers AX = 0.
bool Call(uint16_t function, vdos::RealModeRegs& r) {
    if (g.s.base == 0) {
        return false;
    }
    // The group is the high byte and the function the low one: base 0x6000 with FN_READ_SENSORS
    // gives AX = 0x6003. The reply stays in r for the caller.
    r.eax = uint32_t(g.s.base + function);
    vdos::SimulateRealInt(0x33, r);
    return (r.eax & 0xFFFF) == 0;
}

vdos::RealModeRegs AtBuffer() {
    vdos::RealModeRegs r{};
    r.es = uint16_t(g.buffer >> 4);
    r.edx = g.buffer & 15;
    return r;
}

uint16_t Probe() {
    for (int group = kFirstGroup; group <= kLastGroup; group++) {
        vdos::RealModeRegs r{};
        r.eax = uint32_t(group * 256 + FN_PROBE);
        vdos::SimulateRealInt(0x33, r);
        uint16_t ax = uint16_t(r.eax), bx = uint16_t(r.ebx), cx = uint16_t(r.ecx), dx = uint16_t(r.edx);
        // A present driver answers with the two bytes of AX exchanged, 0x607F to 0x7F60, so an INT
        // 33h handler that leaves AX alone is not taken for it.
        if (ax == 0x7F00 + group && bx == 0 && dx == 0 && (cx & 0xFF) != 0 && (cx >> 8) == 1) {
            return uint16_t(group * 256);
        }
    }
    return 0;
}

int VipPort() {
    const char* text = std::getenv("VIPPORT");
    unsigned value = 0;
    // The text is read as hexadecimal, so 300 means port 0x300; no variable, no number, zero or
    // more than 16 bits all give -1.
    if (!text || std::sscanf(text, "%x", &value) != 1 || value < 1 || value > 0xFFFF) {
        return -1;
    }
    return int(value);
}

void Configure() {
    vdos::RealModeRegs r{};
    if (!Call(FN_QUERY, r)) {
        return;
    }
    uint32_t bx = std::min<uint32_t>(r.ebx & 0xFFFF, kBufferSize);
    uint32_t cx = std::min<uint32_t>(r.ecx & 0xFFFF, kBufferSize);
    uint32_t dx = std::min<uint32_t>(r.edx & 0xFFFF, kBufferSize);
    r = vdos::RealModeRegs{};
    r.ebx = bx;
    r.ecx = cx;
    r.edx = dx;
    Call(FN_CONFIGURE, r);
}

bool ReadSensors() {
    vdos::RealModeRegs r = AtBuffer();
    if (!Call(FN_READ_SENSORS, r)) {
        return false;
    }
    uint32_t length = r.ecx & 0xFFFF;
    if (length < 2 || length > kBufferSize) {
        return false;
    }
    g.block.assign(length, 0);
    return vdos::MemRead(g.buffer, g.block.data(), length);
}

bool WriteBlock(const std::vector<uint8_t>& bytes) {
    if (bytes.empty() || bytes.size() > kBufferSize ||
        !vdos::MemWrite(g.buffer, bytes.data(), uint32_t(bytes.size()))) {
        return false;
    }
    vdos::RealModeRegs r = AtBuffer();
    r.ecx = uint32_t(bytes.size());
    return Call(FN_WRITE_BLOCK, r);
}

void Set(uint8_t& byte, uint8_t bits) {
    byte = uint8_t(byte | bits);
}
void Clear(uint8_t& byte, uint8_t bits) {
    byte = uint8_t(byte & ~bits);
}

void TakeDisplay(uint8_t* r) {
    if (g.s.displayId < 0 && r[5] != 1 && r[9] != 0 && r[23] >= 2) {
        g.s.displayId = r[3];
        g.displayByte4 = r[4];
    }
}

void TakeHead(uint8_t* r) {
    // Each head record is first switched off, so that sensors passed over go back to the driver in
    // that state; the chosen one then has three of these bits turned round.
    Clear(r[14], 0x80);
    Set(r[4], 0x80);
    Clear(r[22], 0x80);
    Clear(r[30], 0x80);
    if (g.s.headId >= 0 || r[5] == 1) {
        return;
    }
    g.s.headId = r[3];
    // The position in the report is the length so far: with the head first and then a puck with
    // buttons, the head is at 0, the puck at 4, the buttons at 8, and a report has 9 bytes.
    g.s.headOffset = g.s.reportLength;
    Set(r[14], 0x80);
    Clear(r[4], 0x80);
    Set(r[22], 0x80);
    g.s.reportLength += 4;
}

void TakePuck(uint8_t* r) {
    Set(r[4], 0x40);
    Clear(r[14], 0x80);
    Clear(r[22], 0x80);
    Clear(r[30], 0x80);
    Clear(r[33], 0x81);
    if (g.s.puckId >= 0 || r[5] == 1 || r[32] > kMaxButtons) {
        return;
    }
    g.s.puckId = r[3];
    g.s.puckOffset = g.s.reportLength;
    g.s.reportLength += 4;
    if (r[32] > 0) {
        g.s.buttonOffset = g.s.reportLength;
        g.s.reportLength += 1;
        g.s.buttons = std::min<int>(r[32], kKeptButtons);
    }
    Set(r[22], 0x80);
    Set(r[30], 0x80);
    Clear(r[4], 0x40);
    if (g.s.buttons > 0) {
        Set(r[33], 0x80);
    }
}

// Walks the records, choosing the display, head sensor and puck and setting their switches;
// false when the header is not a sensor block's.
bool WalkSensors() {
    g.s.reportLength = 0;
    size_t at = 0;
    while (at + 2 <= g.block.size()) {
        size_t length = g.block[at];
        uint8_t type = g.block[at + 1];
        if (type == REC_END || length < 2 || at + length > g.block.size()) {
            break; // the end, or a record that cannot be stepped over or passes the end
        }
        // Points into g.block, so the changes the Take functions make are the ones VFX1_Init
        // writes back.
        uint8_t* r = &g.block[at];
        if (type == REC_HEADER && (length < kHeaderLength || r[4] == 1 || r[7] != 'S' || r[8] != 'E' ||
                                   r[9] != 'N' || r[10] != 'S')) {
            return false;
        }
        if (type == REC_DISPLAY && length >= kDisplayLength) {
            TakeDisplay(r);
        } else if (type == REC_HEAD && length >= kHeadLength) {
            TakeHead(r);
        } else if (type == REC_PUCK && length >= kPuckLength) {
            TakePuck(r);
        }
        at += length;
    }
    return true;
}

bool ReadReport() {
    vdos::RealModeRegs r = AtBuffer();
    // A reply shorter than the layout is refused, since the offsets would then reach bytes that do
    // not belong to it.
    if (!Call(FN_READ_REPORT, r) || int(r.ecx & 0xFFFF) < g.s.reportLength) {
        return false;
    }
    return vdos::MemRead(g.buffer, g.report.data(), uint32_t(g.s.reportLength));
}

int16_t Word(int offset) {
    return int16_t(uint16_t(g.report[size_t(offset)] | (g.report[size_t(offset) + 1] << 8)));
}

// A sensor word as a 15-bit angle.
int32_t Angle(int16_t word) {
    // The signed range maps to one turn: 0 gives 0x3FFF here and then angle 0, 0x7FFF ends at
    // 0x4000 (half a turn), and -2 wraps to 0x7FFF.
    int32_t half = std::clamp((int32_t(word) + 0x7FFF) / 2, 0, 0x7FFF);
    return (half - 0x3FFF) & 0x7FFF;
}

// A puck angle in 1/4096 turn, from -2047 to 2048.
int32_t Tilt(int16_t word) {
    // Dropping three bits leaves 0..4095, and the upper half becomes negative: 4095 is -1.
    int32_t t = Angle(word) >> 3;
    return t > 2048 ? t - 4096 : t;
}

void ClearPuckKeys() {
    for (int key = DOSKEY_PUCK_BUTTON1; key < DOSKEY_PUCK_TILT + 4; key++) {
        KeyBlock_Mark(key, KeyMark::Clear);
    }
}

void PuckKeys() {
    g.s.puckX = Tilt(Word(g.s.puckOffset));
    g.s.puckY = Tilt(Word(g.s.puckOffset + 2));
    const int tilt[4] = {g.s.puckY<-kDeadZone, g.s.puckY> kDeadZone,
                         g.s.puckX<-kDeadZone, g.s.puckX> kDeadZone};
    CyberPuck_SetKeys(DOSKEY_PUCK_TILT, tilt);
    // Without buttons buttonOffset is still 0 and would point at a sensor's bytes.
    if (g.s.buttons > 0) {
        uint8_t bits = g.report[size_t(g.s.buttonOffset)];
        int pressed[4] = {};
        for (int i = 0; i < g.s.buttons; i++) {
            pressed[i] = (bits >> i) & 1;
        }
        CyberPuck_SetKeys(DOSKEY_PUCK_BUTTON1, pressed);
    }
}

void ClearOutputs() {
    g.s.headYaw = g.s.headPitch = 0;
    g.s.puckX = g.s.puckY = 0;
}

int Sense(int command) {
    if (command != 0) {
        ClearOutputs();
        return 1;
    }
    // A failed read leaves the last angles and keys as they are; the controller still answers 1.
    if (!ReadReport()) {
        return 1;
    }
    if (g.s.headTracking) {
        g.s.headYaw = Angle(Word(g.s.headOffset));
        g.s.headPitch = Angle(Word(g.s.headOffset + 2));
    }
    if (g.s.puckId >= 0 && g.s.puckMode == 1) {
        PuckKeys();
    }
    return 1;
}

void Reader(int32_t* yaw, int32_t* pitch) {
    *yaw = g.s.headYaw;
    *pitch = g.s.headPitch;
}

int Forget() {
    VFX1_Reset();
    return 0;
}

} // namespace

void VFX1_Reset() {
    // The low-memory buffer outlives the reset, so that a new VFX1_Init uses it again instead of
    // allocating another.
    uint32_t buffer = g.buffer;
    g = Helmet{};
    g.buffer = buffer;
}

int VFX1_Init() {
    VFX1_Reset();
    g.s.base = Probe();
    if (g.s.base == 0) {
        return Forget();
    }
    g.s.vipPort = VipPort();
    Configure();
    if (g.buffer == 0) {
        g.buffer = Dos_AllocLowMem(kBufferSize, nullptr);
    }
    // The order matters: the block must be read before the walk can edit it, and the driver learns
    // the choice only from the write.
    if (g.buffer == 0 || !ReadSensors() || !WalkSensors() || !WriteBlock(g.block)) {
        return Forget();
    }
    // A head sensor without a display is not used. The report layout is left alone, so the puck's
    // offsets still allow for the head's four bytes.
    if (g.s.displayId < 0) {
        g.s.headId = -1;
    }
    g.s.puckMode = g.s.puckId >= 0 ? 0 : 2;
    if (g.s.displayId < 0 && g.s.headId < 0 && g.s.puckId < 0) {
        return Forget();
    }
    return 1;
}

int VFX1_Present() {
    return g.s.base != 0 ? 1 : 0;
}
int VFX1_HasDisplay() {
    return g.s.displayId >= 0 ? 1 : 0;
}
int VFX1_HasHeadTracker() {
    return g.s.headId >= 0 ? 1 : 0;
}

int VFX1_DisplayCommand(int argument) {
    // A record of six bytes with type 5, followed by an end record of two bytes (length 2, type
    // 0), in the sensor block's own format.
    std::vector<uint8_t> command = {
        6, 5, 2, uint8_t(g.s.displayId), uint8_t(g.displayByte4 & 0x7C), uint8_t(argument), 2, 0,
    };
    return WriteBlock(command) ? 1 : 0;
}

int VFX1_DisplayControl(int flag) {
    if (!g.driverFailed) {
        vdos::RealModeRegs r{};
        r.ebx = uint32_t(g.s.displayId + 0x200);
        r.ecx = flag ? 0x203u : 1u;
        if (Call(FN_DISPLAY_CONTROL, r)) {
            return 1;
        }
        // One failure is enough: until the next reset, later calls skip the driver and go to the
        // port.
        g.driverFailed = true;
    }
    if (g.s.vipPort < 0) {
        return 0;
    }
    outp(uint16_t(g.s.vipPort), 4);
    outp(uint16_t(g.s.vipPort + 1), flag ? 0x23 : 1);
    return 1;
}

void VFX1_HeadTrackOn() {
    if (!g.s.modeActive || g.s.headTracking || g.s.headId < 0) {
        return;
    }
    HeadTrack_SetHandler(Reader, Svc().CenterYawCell(STEREO_VFX1), Svc().CenterPitchCell(STEREO_VFX1));
    g.s.headTracking = true;
    Svc().Controllers_Add("Sense", Sense);
}

void VFX1_HeadTrackOff() {
    HeadTrack_SetHandler(nullptr, nullptr, nullptr);
    g.s.headTracking = false;
    // A puck in key mode still needs Sense to be called.
    if (g.s.puckMode != 1) {
        Svc().Controllers_Del("Sense");
    }
}

void VFX1_SetModeActive(int on) {
    g.s.modeActive = on != 0;
}

int CyberPuck_Slider_State(int command) {
    if (g.s.puckId < 0) {
        return 2;
    }
    int mode = g.s.puckMode;
    int wanted = command == -4 || command == -3 ? (mode == 1 ? 0 : 1)
                 : command == -2                ? mode
                 : command == 0                 ? 0
                                                : 1;
    if (wanted == mode) {
        return mode;
    }
    g.s.puckMode = wanted;
    if (wanted == 1) {
        ReadReport();
        ClearPuckKeys();
        Svc().Controllers_Add("Sense", Sense);
    } else {
        if (!g.s.headTracking) {
            Svc().Controllers_Del("Sense");
        }
        // Cleared after puckMode has left 1, so Sense cannot press a tilt or button key again and
        // none stays held.
        ClearPuckKeys();
    }
    return wanted;
}

void CyberPuck_SetKeys(int first, const int values[4]) {
    Joystick_SetKeys(first, values);
}

const VFX1State& VFX1_State() {
    return g.s;
}
