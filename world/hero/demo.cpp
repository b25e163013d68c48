// Demo records: the recorded stream of a demo mission, its file and the recorder.
#include "world/hero/demo.h"

#include "base/sfs.h"
#include "common/bytes.h"
#include "platform/sys/sysfile.h"

#include <algorithm>
#include <cstring>
#include <string>

// Keeps two separate buffers: Demo, the stream being played, and g_recorded, the recording being
// made. Demo_Load fills the first from a file and Demo_Play from memory; Demo_NextAction then
// takes one record a call until it returns 0. Recording goes from Demo_RecordStart through
// Demo_RecordAction to Demo_RecordStop, and the buffer outlives the stop, so that Demo_Save can
// write it. Reading and saving hold to the same limits for name, skill and size.
DemoStream Demo;

namespace {

constexpr uint8_t kMagic[8] = {'K', 'U', 'V', '1', 'd', 'e', 'm', 'o'};

std::vector<uint8_t> g_recorded;
bool g_recording = false;
bool g_cut = false;

// A mission name becomes a file name: only letters, digits, '_' and '-', one to eight of them.
bool MissionNameValid(const char* name) {
    const size_t n = std::strlen(name);
    // Eight characters are allowed because the header field has exactly eight bytes and needs no
    // terminator.
    if (n == 0 || n > size_t(DEMO_NAME_MAX)) {
        return false;
    }
    return std::all_of(name, name + n, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

// Closes the file on every way out.
struct OpenDemo {
    SFSFile f;
    ~OpenDemo() { SFS_close(f); }
};

} // namespace

int Demo_ParseHeader(std::span<const uint8_t> header, DemoHeader* out) {
    *out = DemoHeader{};
    // The length test stands first: it keeps the comparison and the reads up to byte 24 inside the
    // span.
    if (header.size() < DEMO_HEADER || std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) {
        return DEMO_CORRUPT;
    }
    std::memcpy(out->mission, header.data() + 8, DEMO_NAME_MAX);
    out->mission[DEMO_NAME_MAX] = 0;
    out->skill = GetI32(header.data() + 16);
    // A broken last record is dropped: a size one byte short of three records counts as two. The
    // limits below apply to the rounded size.
    out->size = GetU32(header.data() + 20) / ACTION_RECORD * ACTION_RECORD;
    if (!MissionNameValid(out->mission) || out->skill < 0 || out->skill > 2 || out->size == 0 ||
        out->size > DEMO_DATA_MAX) {
        return DEMO_CORRUPT;
    }
    return DEMO_OK;
}

int Demo_Parse(std::span<const uint8_t> file, DemoHeader* header, std::vector<uint8_t>* records) {
    records->clear();
    if (Demo_ParseHeader(file, header) != DEMO_OK) {
        return DEMO_CORRUPT;
    }
    // The subtraction cannot wrap, since Demo_ParseHeader has refused a file shorter than the
    // header.
    if (file.size() - DEMO_HEADER < header->size) {
        return DEMO_CORRUPT;
    }
    const uint8_t* data = file.data() + DEMO_HEADER;
    records->assign(data, data + header->size);
    return DEMO_OK;
}

int Demo_Load(const char* fileName, DemoHeader* header) {
    // Dropped before the open, so DEMO_MISSING leaves no old stream behind either.
    Demo_Free();
    *header = DemoHeader{};
    const SFSFile f = SFS_open(fileName, SYS_O_RDONLY | SYS_O_BINARY);
    if (f < 0) {
        return DEMO_MISSING;
    }
    OpenDemo open{f};
    uint8_t head[DEMO_HEADER];
    if (SFS_read(f, head, DEMO_HEADER) != int32_t(DEMO_HEADER) || Demo_ParseHeader(head, header) != DEMO_OK) {
        return DEMO_CORRUPT;
    }
    // The header check has limited the size to DEMO_DATA_MAX, which bounds this allocation.
    Demo.data.resize(header->size);
    if (SFS_read(f, Demo.data.data(), header->size) != int32_t(header->size)) {
        Demo_Free();
        return DEMO_CORRUPT;
    }
    return DEMO_OK;
}

int Demo_ReadPlain(const char* fileName, DemoHeader* header, std::vector<uint8_t>* records) {
    *header = DemoHeader{};
    records->clear();
    const int fd = Sys_Open(fileName, SYS_O_RDONLY | SYS_O_BINARY);
    if (fd < 0) {
        return DEMO_MISSING;
    }
    // the bytes past the largest stream are never used
    std::vector<uint8_t> file(DEMO_HEADER + DEMO_DATA_MAX);
    const int32_t n = Sys_Read(fd, file.data(), uint32_t(file.size()));
    Sys_Close(fd);
    if (n < 0) {
        return DEMO_CORRUPT;
    }
    // Cut to the bytes really read, so that Demo_Parse can tell when records are missing.
    file.resize(size_t(n));
    return Demo_Parse(file, header, records);
}

void Demo_Free() {
    // The swap with a temporary gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(Demo.data);
    Demo.pos = 0;
}

void Demo_Play(std::span<const uint8_t> records) {
    const size_t size = std::min<size_t>(records.size(), DEMO_DATA_MAX) / ACTION_RECORD * ACTION_RECORD;
    // The span must not point into Demo.data, because assign may not read from its own vector.
    Demo.data.assign(records.begin(), records.begin() + ptrdiff_t(size));
    Demo.pos = 0;
}

int Demo_NextAction(PlayerAction* action) {
    *action = PlayerAction{};
    const int32_t size = int32_t(Demo.data.size());
    if (Demo.pos >= 0 && Demo.pos + ACTION_RECORD <= size) {
        *action = PlayerAction_Decode(Demo.data.data() + Demo.pos);
        Demo.pos += ACTION_RECORD;
    }
    // With two records the first call returns 1, the second delivers the last record and returns
    // 0, and later calls give an empty action and 0.
    return Demo.pos >= 0 && Demo.pos < size ? 1 : 0;
}

void Demo_RecordStart() {
    g_recorded.clear();
    g_recorded.reserve(DEMO_DATA_MAX);
    g_recording = true;
    g_cut = false;
}

void Demo_RecordStop() {
    g_recording = false;
}

int Demo_Recording() {
    return g_recording ? 1 : 0;
}

void Demo_RecordAction(const PlayerAction& action) {
    // At the size limit further actions are dropped while Demo_Recording still answers 1.
    if (!g_recording || g_cut || g_recorded.size() + ACTION_RECORD > DEMO_DATA_MAX) {
        return;
    }
    uint8_t record[ACTION_RECORD];
    PlayerAction_Encode(action, record);
    g_recorded.insert(g_recorded.end(), record, record + ACTION_RECORD);
}

void Demo_RecordCut() {
    g_cut = g_recording;
}

int Demo_RecordWasCut() {
    return g_cut ? 1 : 0;
}

// This is the live buffer, not a copy: the next start empties it.
const std::vector<uint8_t>& Demo_Recorded() {
    return g_recorded;
}

std::vector<uint8_t> Demo_Build(const char* mission, int32_t skill, std::span<const uint8_t> records) {
    // The vector starts zeroed, which pads a short name: three letters leave five zero bytes.
    std::vector<uint8_t> out(DEMO_HEADER + records.size());
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    std::memcpy(out.data() + 8, mission, std::min(std::strlen(mission), size_t(DEMO_NAME_MAX)));
    PutI32(out.data() + 16, skill);
    PutU32(out.data() + 20, uint32_t(records.size()));
    std::copy(records.begin(), records.end(), out.begin() + DEMO_HEADER);
    return out;
}

int Demo_Save(const char* fileName, const char* mission, int32_t skill) {
    // These are the limits Demo_ParseHeader checks, so a saved file can be loaded again.
    if (g_recorded.empty() || !MissionNameValid(mission) || skill < 0 || skill > 2) {
        return 0;
    }
    const std::vector<uint8_t> bytes = Demo_Build(mission, skill, g_recorded);
    return Sys_SaveWhole(fileName, bytes.data(), bytes.size()) == 0 ? 1 : 0;
}
