// The head tracker of the head-mounted display: a device on a serial line that answers its
// commands and sample requests from a script (an in-process line end that a port opens).
#include "platform/serial/serline.h"
#include "platform/vdos/trackers.h"
#include "platform/vdos/vdosint.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace vdos {
namespace {

// Plays a serial head tracker inside the process, so that a port opened on the line talks to it as
// to a device. Bytes the port writes go through Write to Hear, which collects commands for Execute
// and passes sample requests to Sample; their answers wait in toPort until Read takes them. The
// callbacks that touch state and the public functions share one Tracker and take its lock, while
// the helpers that get a Tracker& rely on their caller holding it. HeadTrackerReset puts the state
// back and, on its first call, registers the line end.
constexpr const char* kLineName = "vdos-iglasses";
constexpr uint32_t kBaud = 19200;
// Counts the leading '!' but not the carriage return, so a command may hold 31 characters after
// the '!'.
constexpr size_t kCommandMax = 32;
constexpr size_t kHeardMax = 10000;
// Send drops what goes past this, so a reply can be cut short when the port does not read.
constexpr size_t kToPortMax = 4096;

struct Tracker {
    std::mutex lock;
    bool attached = false;
    uint32_t baud = 0;
    HeadTrackerScript script;
    int16_t yaw = 0, pitch = 0;
    // Raw answers for coming sample requests; each request uses up one, ahead of the computed
    // packet.
    std::deque<std::vector<uint8_t>> replies;
    std::deque<uint8_t> toPort;
    bool inCommand = false;
    std::string command;
    std::vector<std::string> heard;
    uint32_t noise = 0;
};
Tracker& T() {
    static Tracker* tracker = new Tracker(); // a line end may be closed from a static destructor
    return *tracker;
}

void Send(Tracker& t, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n && t.toPort.size() < kToPortMax; i++) {
        t.toPort.push_back(bytes[i]);
    }
}
void Send(Tracker& t, char c) {
    auto b = uint8_t(c);
    Send(t, &b, 1);
}

void Heard(Tracker& t, const std::string& what) {
    if (t.heard.size() < kHeardMax) {
        t.heard.push_back(what);
    }
}

// The command comes with its '!' and without the carriage return, and must match exactly. It is
// logged even when the script gives no answers.
void Execute(Tracker& t, const std::string& command) {
    Heard(t, command);
    if (!t.script.answers) {
        return;
    }
    if (command == "!R") {
        Send(t, 'O');
    } else if (command == "!V") {
        Send(t, reinterpret_cast<const uint8_t*>(t.script.version.data()), t.script.version.size());
    } else if (command == "!M2,P,B") {
        Send(t, t.script.modeReply);
    } else {
        Send(t, 'E');
    }
}

void Sample(Tracker& t) {
    Heard(t, "S");
    if (!t.script.answers) {
        return;
    }
    // Reached only when the script answers, so a silent tracker keeps its queued replies for
    // later.
    if (!t.replies.empty()) {
        std::vector<uint8_t> reply = std::move(t.replies.front());
        t.replies.pop_front();
        Send(t, reply.data(), reply.size());
        return;
    }
    auto packet = HeadTrackerPacket(t.yaw, t.pitch);
    Send(t, packet.data(), packet.size());
}

// The state lives in the Tracker, so a command may be split over several writes. For "!R" with a
// carriage return and then "S", Execute answers 'O' and Sample adds its reply. Inside a command an
// 'S' is plain text; outside one, bytes other than '!' and 'S' are ignored.
void Hear(Tracker& t, uint8_t c) {
    if (t.inCommand) {
        if (c == '\r') {
            t.inCommand = false;
            Execute(t, t.command);
        } else if (t.command.size() < kCommandMax) {
            t.command += char(c);
        } else {
            t.inCommand = false; // a runaway command is forgotten
        }
        return;
    }
    if (c == '!') {
        t.inCommand = true;
        t.command.assign(1, '!');
    } else if (c == 'S') {
        Sample(t);
    }
}

// --- the line end ----------------------------------------------------------------------------

bool Attach(void*) {
    Tracker& t = T();
    std::lock_guard guard(t.lock);
    // One port at a time: a second attach is refused until Detach clears the flag.
    if (t.attached) {
        return false;
    }
    t.attached = true;
    return true;
}
void Detach(void*) {
    Tracker& t = T();
    std::lock_guard guard(t.lock);
    t.attached = false;
}
void Apply(void*, const SerSettings& settings) {
    Tracker& t = T();
    std::lock_guard guard(t.lock);
    // The speed starts at 0, so until a port applies 19200 all it writes counts as noise.
    t.baud = settings.baud;
}
int Read(void*, uint8_t* out, size_t max) {
    Tracker& t = T();
    std::lock_guard guard(t.lock);
    size_t n = 0;
    // Does not wait: with nothing queued the count is 0.
    for (; n < max && !t.toPort.empty(); n++) {
        out[n] = t.toPort.front();
        t.toPort.pop_front();
    }
    return int(n);
}
int Write(void*, const uint8_t* data, size_t size) {
    Tracker& t = T();
    std::lock_guard guard(t.lock);
    if (t.baud != kBaud) {
        t.noise += uint32_t(size); // at another speed the bytes are noise to it
        return int(size);
    }
    for (size_t i = 0; i < size; i++) {
        Hear(t, data[i]);
    }
    return int(size);
}
void SetControl(void*, bool, bool) {}
uint32_t Status(void*) {
    return SerLine_CTS | SerLine_DSR | SerLine_CD;
}
void Purge(void*, bool input, bool) {
    Tracker& t = T();
    std::lock_guard guard(t.lock);
    // Only the input side has a queue to clear, since Write handles its bytes at once.
    if (input) {
        t.toPort.clear();
    }
}
size_t Pending(void*) {
    Tracker& t = T();
    std::lock_guard guard(t.lock);
    return t.toPort.size();
}

constexpr SerEndOps kTrackerEnd = {
    .Attach = Attach,
    .Detach = Detach,
    .Apply = Apply,
    .Read = Read,
    .Write = Write,
    .SetControl = SetControl,
    .Status = Status,
    .Purge = Purge,
    .Pending = Pending,
};

// Scripted runs of a whole program give the head's position with the environment:
// KUV_VDOS_TRACKER_HEAD=YAW,PITCH (the sample packet's words, -32768..32767); the head is at 0, 0
// without it or when it does not read so.
void HeadFromEnvironment(Tracker& t) {
    const char* e = std::getenv("KUV_VDOS_TRACKER_HEAD");
    int yaw = 0, pitch = 0;
    char extra = 0;
    // The extra %c catches trailing text: "100,-50" converts two fields and is taken, "100,-50x"
    // converts three and is refused.
    if (e == nullptr || std::sscanf(e, "%d,%d%c", &yaw, &pitch, &extra) != 2) {
        return;
    }
    // Checked while still int, as narrowing 40000 to int16_t would turn it into -25536.
    if (yaw < INT16_MIN || yaw > INT16_MAX || pitch < INT16_MIN || pitch > INT16_MAX) {
        return;
    }
    t.yaw = int16_t(yaw);
    t.pitch = int16_t(pitch);
}

} // namespace

std::string HeadTrackerVersion(int major, int minor) {
    char text[64];
    // The fields add up to the 60 characters returned: 1+16, 1+33, then 1+3+1+3+1. Version 1, 5
    // ends in "F001.005O".
    std::snprintf(text, sizeof text, "M%-16sP%-33sF%03d.%03dO", "TRACKER 0001", "SERIAL 19200", major % 1000,
                  minor % 1000);
    return std::string(text, 60);
}

// A 0xFF start byte, yaw and pitch high byte first, two zeros, and the low byte of the sum of
// those seven. Yaw 258 and pitch 0 give FF 01 02 00 00 00 00 02, as 255+1+2 is 0x102.
std::array<uint8_t, 8> HeadTrackerPacket(int16_t yaw, int16_t pitch) {
    std::array<uint8_t, 8> p = {0xFF,
                                uint8_t(uint16_t(yaw) >> 8),
                                uint8_t(uint16_t(yaw) & 0xFF),
                                uint8_t(uint16_t(pitch) >> 8),
                                uint8_t(uint16_t(pitch) & 0xFF),
                                0,
                                0,
                                0};
    uint32_t sum = 0;
    for (size_t i = 0; i < 7; i++) {
        sum += p[i];
    }
    p[7] = uint8_t(sum & 0xFF);
    return p;
}

void HeadTrackerReset() {
    Tracker& t = T();
    {
        std::lock_guard guard(t.lock);
        // A port may stay open across the reset, so its attachment and speed are kept while unread
        // bytes, queued replies and the log go.
        bool attached = t.attached;
        uint32_t baud = t.baud;
        t.script = HeadTrackerScript{};
        t.yaw = t.pitch = 0;
        // Must follow the zeroing, because it leaves yaw and pitch alone when the variable is
        // absent or refused.
        HeadFromEnvironment(t);
        t.replies.clear();
        t.toPort.clear();
        t.inCommand = false;
        t.command.clear();
        t.heard.clear();
        t.noise = 0;
        t.attached = attached;
        t.baud = baud;
    }
    // The static makes the registration happen once, however many resets follow, and it runs after
    // the lock is released.
    static bool registered = SerLine_Register(kLineName, &kTrackerEnd, nullptr) != 0;
    (void)registered;
}

const char* HeadTrackerLineName() {
    return kLineName;
}

void HeadTrackerSetScript(const HeadTrackerScript& script) {
    std::lock_guard guard(T().lock);
    T().script = script;
}

void HeadTrackerSetHead(int16_t yaw, int16_t pitch) {
    std::lock_guard guard(T().lock);
    T().yaw = yaw;
    T().pitch = pitch;
}

// An empty vector uses up one sample request without an answer.
void HeadTrackerQueueReply(std::vector<uint8_t> bytes) {
    std::lock_guard guard(T().lock);
    T().replies.push_back(std::move(bytes));
}

std::vector<std::string> HeadTrackerHeard() {
    std::lock_guard guard(T().lock);
    return T().heard;
}

uint32_t HeadTrackerNoise() {
    std::lock_guard guard(T().lock);
    return T().noise;
}

} // namespace vdos
