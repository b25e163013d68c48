// The VR helmet's resident driver on INT 33h (its sensor block, reports, display commands and
// control register) and the display port that the environment variable VIPPORT names.
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/trackers.h"
#include "platform/vdos/vdosint.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vdos {
namespace {

// Sizes the driver can deliver (sensor block, report, events) and the most a program may take.
constexpr uint16_t kOfferBlock = 0x1000;
constexpr uint16_t kOfferReport = 0x400;
constexpr uint16_t kOfferEvents = 0x100;
constexpr uint32_t kTakeMax = 1024;
// Goes back to the program in AX; 0 there means success.
constexpr uint16_t kFailed = 1;
constexpr size_t kVipWritesMax = 4096;

// The function number in AL; AH carries the configured group. FN_PROBE is answered in Int33 and
// does not reach Function.
enum : uint8_t {
    FN_QUERY = 0x01,
    FN_CONFIGURE = 0x02,
    FN_READ_SENSORS = 0x03,
    FN_WRITE_BLOCK = 0x04,
    FN_READ_REPORT = 0x05,
    FN_PROBE = 0x7F,
    FN_DISPLAY_CONTROL = 0x80,
};

// Byte offsets of a record.
constexpr size_t kId = 3;
constexpr size_t kSwitch = 5;
constexpr size_t kReports = 22;
constexpr size_t kButtonsReported = 33;

struct Helmet {
    HelmetConfig config;
    // A run of records, each starting with its length and its type. The program may replace it,
    // and its switches then decide what Report delivers.
    std::vector<uint8_t> block;
    // Reading the sensors or a report fails until a FN_CONFIGURE has been accepted.
    bool configured = false;
    uint16_t blockMax = 0, reportMax = 0; // what the program said it takes
    int16_t yaw = 0, pitch = 0, puckX = 0, puckY = 0;
    uint8_t buttons = 0;
    bool twoEyes = false;
    bool split = false; // the adapter's picture is split for two eyes by us
    uint16_t control = 0;
    IntService previous = nullptr;
};
Helmet h;

struct VipPort {
    int port = -1;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
};
VipPort g_vip;

// Calls fn(offset, length) for each record of a block until its end record, a record that
// does not fit, or one too short to be a record.
template <typename Fn> void Walk(const std::vector<uint8_t>& block, Fn fn) {
    size_t at = 0;
    while (at + 2 <= block.size()) {
        size_t length = block[at];
        // Refusing lengths below 2 also keeps the walk moving: a zero length would leave it at the
        // same record for good.
        if (length < 2 || at + length > block.size() || block[at + 1] == HELMET_END) {
            return;
        }
        fn(at, length);
        at += length;
    }
}

// The length test comes first so that the switch byte is read only from a record that has one; bit
// 7 turns reporting on.
bool Reports(const std::vector<uint8_t>& b, size_t at, size_t length) {
    return length > kReports && (b[at + kReports] & 0x80) != 0;
}

// Low byte first: -2 becomes FE FF.
void PutWord(std::vector<uint8_t>& out, int16_t v) {
    out.push_back(uint8_t(uint16_t(v) & 0xFF));
    out.push_back(uint8_t(uint16_t(v) >> 8));
}

// Built anew for each request, in the order of the block's records. A reporting head adds 4 bytes
// and a reporting puck 4, plus 1 when its buttons are switched on too, so both together give at
// most 9 for one of each.
std::vector<uint8_t> Report() {
    std::vector<uint8_t> out;
    const std::vector<uint8_t>& b = h.block;
    Walk(b, [&](size_t at, size_t length) {
        uint8_t type = b[at + 1];
        if (type == HELMET_HEAD && Reports(b, at, length)) {
            PutWord(out, h.yaw);
            PutWord(out, h.pitch);
        } else if (type == HELMET_PUCK && Reports(b, at, length)) {
            PutWord(out, h.puckX);
            PutWord(out, h.puckY);
            if (length > kButtonsReported && (b[at + kButtonsReported] & 0x80)) {
                out.push_back(h.buttons);
            }
        }
    });
    return out;
}

bool IsDisplay(uint8_t id) {
    bool found = false;
    Walk(h.block, [&](size_t at, size_t length) {
        found = found || (length > kId && h.block[at + 1] == HELMET_DISPLAY && h.block[at + kId] == id);
    });
    return found;
}

// The display splits a 640 x 480 picture for the two eyes; any other picture it shows whole.
void ShowDisplay() {
    Scanout picture;
    bool split = h.twoEyes && GetScanout(&picture) && picture.width == 640 && picture.height == 480;
    // The stereo layout is set only on a change, not at each poll.
    if (split != h.split) {
        SetDisplayStereo(split ? StereoLayout::HalvesOfEvenRows : StereoLayout::None);
        h.split = split;
    }
}

// The first record's type tells two uses apart: a block that starts with a header replaces the
// sensor block, anything else is walked for display commands.
void TakeBlock(const std::vector<uint8_t>& written) {
    if (written.size() >= 2 && written[1] == HELMET_HEADER) {
        h.block = written; // the sensor block with the program's switches
        return;
    }
    Walk(written, [&](size_t at, size_t length) {
        // A length above kSwitch covers the id byte too. Commands for a display the sensor block
        // does not list are skipped, yet the program still gets success.
        if (written[at + 1] == HELMET_COMMAND && length > kSwitch && IsDisplay(written[at + kId])) {
            // Only 1 turns two eyes on; another value turns them off, and the last matching
            // command wins.
            h.twoEyes = written[at + kSwitch] == 1;
        }
    });
    ShowDisplay();
}

// Writes to ES:DX. An empty buffer succeeds without touching memory, while a linear address of 0
// counts as failure.
bool ToProgram(const Regs& r, const std::vector<uint8_t>& bytes) {
    uint32_t at = RegsLinear(r, r.es, Lo16(r.edx));
    return bytes.empty() || (at != 0 && MemWrite(at, bytes.data(), uint32_t(bytes.size())));
}

// The return value becomes AX. Functions that fail leave the other registers as the program set
// them.
uint16_t Function(uint8_t fn, Regs& r) {
    switch (fn) {
    case FN_QUERY:
        SetLo16(r.ebx, kOfferBlock);
        SetLo16(r.ecx, kOfferReport);
        SetLo16(r.edx, kOfferEvents);
        return 0;
    case FN_CONFIGURE:
        // The limit is 1024 for each size, so 0x400 passes and 0x401 fails. A refused call also
        // cancels an earlier accepted one.
        h.configured = Lo16(r.ebx) <= kTakeMax && Lo16(r.ecx) <= kTakeMax && Lo16(r.edx) <= kTakeMax;
        h.blockMax = Lo16(r.ebx);
        h.reportMax = Lo16(r.ecx);
        return h.configured ? 0 : kFailed;
    case FN_READ_SENSORS:
        // A block larger than the program takes would run past its buffer: refused.
        if (!h.configured || h.block.size() > h.blockMax || !ToProgram(r, h.block)) {
            return kFailed;
        }
        // The count fits the word, since it is at most blockMax, which an accepted configuration
        // holds to 1024.
        SetLo16(r.ecx, uint16_t(h.block.size()));
        return 0;
    case FN_WRITE_BLOCK: {
        uint32_t length = Lo16(r.ecx);
        uint32_t at = RegsLinear(r, r.es, Lo16(r.edx));
        std::vector<uint8_t> written(length);
        // The length is checked before the read, so a block that is too long is refused whole
        // rather than cut. No FN_CONFIGURE is needed for writing.
        if (length == 0 || length > kTakeMax || at == 0 || !MemRead(at, written.data(), length)) {
            return kFailed;
        }
        TakeBlock(written);
        return 0;
    }
    case FN_READ_REPORT: {
        // With no sensor reporting the report is empty, which still succeeds for a configured
        // program, with CX 0.
        std::vector<uint8_t> report = Report();
        if (!h.configured || report.size() > h.reportMax || !ToProgram(r, report)) {
            return kFailed;
        }
        SetLo16(r.ecx, uint16_t(report.size()));
        return 0;
    }
    case FN_DISPLAY_CONTROL:
        // BX is 0x200 plus the display's id, so 0x203 addresses display 3. The range test keeps
        // the id within a byte.
        if (h.config.controlFails || Lo16(r.ebx) < 0x200 || Lo16(r.ebx) > 0x2FF ||
            !IsDisplay(uint8_t(Lo16(r.ebx) - 0x200))) {
            return kFailed;
        }
        h.control = Lo16(r.ecx);
        return 0;
    default:
        return kFailed;
    }
}

void Int33(Regs& r) {
    uint16_t ax = Lo16(r.eax);
    // Calls of other groups go on to the handler found at reset, with their registers untouched.
    if (Hi8(ax) != h.config.group) {
        if (h.previous) {
            h.previous(r); // the mouse driver's functions
        }
        return;
    }
    if (Lo8(ax) == FN_PROBE) {
        // Answers even before configuration; a group of 0x12 gives AX 0x7F12.
        SetLo16(r.eax, uint16_t(0x7F00 + h.config.group));
        SetLo16(r.ebx, 0);
        SetLo16(r.ecx, 0x0101);
        SetLo16(r.edx, 0);
        return;
    }
    SetLo16(r.eax, Function(Lo8(ax), r));
}

uint8_t VipIn(uint16_t) {
    return 0xFF;
}
void VipOut(uint16_t port, uint8_t value) {
    // Later writes are dropped once the log is full, so it keeps the earliest ones.
    if (g_vip.writes.size() < kVipWritesMax) {
        g_vip.writes.emplace_back(port, value);
    }
}
const PortDevice kVipPorts = {.In = VipIn, .Out = VipOut};

// Scripted runs of a whole program attach the helmet with the environment: KUV_VDOS_HELMET=1.
bool AttachedByEnvironment() {
    const char* e = std::getenv("KUV_VDOS_HELMET");
    return e != nullptr && std::strcmp(e, "1") == 0;
}

} // namespace

// Each length leaves room for the bytes set below, the highest being 23 of 24 and 32 of 34. The
// report switches stay 0, so a fresh head or puck reports nothing until the program sets bit 7.
std::vector<uint8_t> HelmetRecord(uint8_t type, uint8_t id) {
    size_t length = type == HELMET_HEADER    ? 12
                    : type == HELMET_DISPLAY ? 24
                    : type == HELMET_HEAD    ? 32
                    : type == HELMET_PUCK    ? 34
                                             : 8;
    std::vector<uint8_t> r(length, 0);
    r[0] = uint8_t(length);
    r[1] = type;
    r[kId] = id;
    if (type == HELMET_HEADER) {
        r[7] = 'S';
        r[8] = 'E';
        r[9] = 'N';
        r[10] = 'S';
    } else if (type == HELMET_DISPLAY) {
        r[9] = 1;
        r[23] = 2;
    } else if (type == HELMET_PUCK) {
        r[32] = 4;
    }
    return r;
}

// Adds the header and the two-byte end record around the given records: a head and a puck make
// 12+32+34+2 = 80 bytes.
std::vector<uint8_t> HelmetSensorBlock(std::initializer_list<std::vector<uint8_t>> records) {
    std::vector<uint8_t> block = HelmetRecord(HELMET_HEADER, 0);
    for (const auto& r : records) {
        block.insert(block.end(), r.begin(), r.end());
    }
    block.push_back(2);
    block.push_back(HELMET_END);
    return block;
}

void HelmetReset(const HelmetConfig& config) {
    h = Helmet{};
    h.config = config;
    h.config.present = config.present || AttachedByEnvironment();
    h.block = config.sensors;
    // Without a helmet INT 33h is left as it was and no poller is added.
    if (!h.config.present) {
        return;
    }
    // Must come after the state is replaced above, which would otherwise clear the handler to
    // chain to.
    h.previous = SetIntService(0x33, Int33);
    AddPoller(ShowDisplay);
}

void VipPortReset() {
    g_vip = VipPort{};
    const char* text = std::getenv("VIPPORT");
    unsigned value = 0;
    // Read as hexadecimal, so "378" means port 0x378; 0 and values above 0xFFFF are refused.
    if (!text || std::sscanf(text, "%x", &value) != 1 || value < 1 || value > 0xFFFF) {
        return;
    }
    g_vip.port = int(value);
    // Covers the named port and the next one. The 32-bit counter can pass 0xFFFF, where a 16-bit
    // one would wrap to 0.
    for (uint32_t p = value; p <= value + 1 && p <= 0xFFFF; p++) {
        // A port that another device already holds stays with that device.
        if (!PortClaimed(uint16_t(p))) {
            AddPorts(uint16_t(p), 1, &kVipPorts);
        }
    }
}

void HelmetSetHead(int16_t yaw, int16_t pitch) {
    h.yaw = yaw;
    h.pitch = pitch;
}

void HelmetSetPuck(int16_t x, int16_t y, uint8_t buttons) {
    h.puckX = x;
    h.puckY = y;
    h.buttons = buttons;
}

std::vector<uint8_t> HelmetSensors() {
    return h.block;
}

bool HelmetShowsTwoEyes() {
    return h.twoEyes;
}

uint16_t HelmetControl() {
    return h.control;
}

std::vector<std::pair<uint16_t, uint8_t>> VipPortWrites() {
    return g_vip.writes;
}

} // namespace vdos
