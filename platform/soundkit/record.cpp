// Recording: unsigned 8-bit mono samples from the host's capture device or from a test feed,
// written into the two record halves in conventional memory that the status block names; the
// driver flips the half number and sets the activity word after each half.
#include "common/bytes.h"
#include "platform/soundkit/kitint.h"
#include "platform/soundkit/soundkittest.h"
#include "platform/vdos/device.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"

#include <algorithm>
#include <vector>

namespace soundkit {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr uint32_t kDefaultHalf = 2048;
constexpr size_t kHostRingMax = 65536;

struct Recorder {
    uint8_t* status = nullptr;
    bool recording = false;
    bool host = false;
    uint32_t rate = 11025;
    uint64_t startUs = 0;
    uint64_t halves = 0; // halves written from the feed since the start
    uint32_t fillAt = 0; // bytes of the current half written from the host's device
};

Recorder g_rec;
bool g_sourcePresent = false;
std::vector<uint8_t> g_feed;
size_t g_feedAt = 0;
std::vector<uint8_t> g_hostRing; // what the host's device delivered (lock held)

uint32_t HalfSize() {
    uint32_t n = GetU16(g_rec.status + KIT_STATUS_REC_HALFSIZE);
    return n == 0 ? kDefaultHalf : n;
}

// Conventional memory of a record half: segment:offset from the status block.
uint32_t HalfAddress(int half) {
    uint32_t far = GetU32(g_rec.status + (half ? KIT_STATUS_REC_HALF1 : KIT_STATUS_REC_HALF0));
    return (far >> 16) * 16 + (far & 0xFFFF);
}

// Writes bytes at the place reached in the half being filled; a filled half hands over to the
// other one.
void Deliver(const uint8_t* data, uint32_t count) {
    uint32_t size = HalfSize();
    while (count > 0) {
        int half = GetU16(g_rec.status + KIT_STATUS_REC_FILLING) & 1;
        uint32_t take = std::min(count, size - g_rec.fillAt);
        vdos::MemWrite(HalfAddress(half) + g_rec.fillAt, data, take);
        g_rec.fillAt += take;
        data += take;
        count -= take;
        if (g_rec.fillAt == size) {
            g_rec.fillAt = 0;
            PutU16(g_rec.status + KIT_STATUS_REC_FILLING, uint16_t(half ^ 1));
            PutU16(g_rec.status + KIT_STATUS_ACTIVITY, 1);
        }
    }
}

uint64_t FeedDue() {
    if (!g_rec.recording || g_rec.host || g_feed.size() - g_feedAt < HalfSize()) {
        return UINT64_MAX;
    }
    uint64_t bytes = (g_rec.halves + 1) * HalfSize();
    return g_rec.startUs + (bytes * 1000000 + g_rec.rate - 1) / g_rec.rate;
}

void FeedRun(uint64_t dueUs) {
    (void)dueUs;
    uint32_t size = HalfSize();
    g_rec.fillAt = 0;
    Deliver(g_feed.data() + g_feedAt, size);
    g_feedAt += size;
    g_rec.halves++;
}

const vdos::ClockClient kFeedClock = {.Due = FeedDue, .Run = FeedRun};

// Moves what the host's device delivered into the halves, at every poll point.
void HostPoll() {
    if (!g_rec.recording || !g_rec.host) {
        return;
    }
    std::vector<uint8_t> came;
    {
        Guard hold(KitLock());
        came.swap(g_hostRing);
    }
    Deliver(came.data(), uint32_t(came.size()));
}

// The host's device delivers on its own thread: while it records, a waiting machine looks at its
// queue every few milliseconds.
void HostWatch(vdos::PollWait* wait) {
    if (g_rec.recording && g_rec.host) {
        wait->soon = true;
    }
}

const vdos::Poller kHostPoller = {.Poll = HostPoll, .Watch = HostWatch};

void HostTake(const uint8_t* data, int bytes) {
    Guard hold(KitLock());
    if (bytes <= 0) {
        return;
    }
    g_hostRing.insert(g_hostRing.end(), data, data + bytes);
    if (g_hostRing.size() > kHostRingMax) {
        g_hostRing.erase(g_hostRing.begin(), g_hostRing.end() - kHostRingMax);
    }
}

bool FeedSource() {
    return g_sourcePresent || !g_feed.empty();
}

} // namespace

void RecordStartup() {
    vdos::AddClockClient(&kFeedClock);
    vdos::AddPoller(&kHostPoller);
}

void RecordReset(uint8_t* status) {
    RecordStop();
    g_rec = Recorder{};
    g_rec.status = status;
}

bool RecordSourceExists() {
    return FeedSource() || (!vdos::Headless() && Host().HasCapture());
}

int32_t RecordStart(uint32_t rate) {
    if (!g_rec.status || rate == 0) {
        return -1;
    }
    if (g_rec.recording) {
        return 0;
    }
    bool host = !FeedSource();
    if (host && (vdos::Headless() || !Host().OpenCapture(rate, HostTake))) {
        return -1;
    }
    {
        Guard hold(KitLock());
        g_hostRing.clear();
    }
    g_rec.host = host;
    g_rec.rate = rate;
    g_rec.startUs = vdos::NowUs();
    g_rec.halves = 0;
    g_rec.fillAt = 0;
    g_rec.recording = true;
    PutU16(g_rec.status + KIT_STATUS_REC_FILLING, 0);
    PutU16(g_rec.status + KIT_STATUS_RECORDING, 1);
    return 0;
}

void RecordStop() {
    if (!g_rec.recording) {
        return;
    }
    g_rec.recording = false;
    PutU16(g_rec.status + KIT_STATUS_RECORDING, 0);
    if (g_rec.host) {
        Host().CloseCapture();
    }
}

} // namespace soundkit

namespace soundkit::test {

void SetCaptureSource(bool present) {
    g_sourcePresent = present;
}

void FeedCapture(std::span<const uint8_t> samples) {
    g_feed.assign(samples.begin(), samples.end());
    g_feedAt = 0;
}

} // namespace soundkit::test
