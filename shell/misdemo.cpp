// Demo files: choosing one, reading its header and its recorded input.
#include "shell/misdemo.h"

#include "common/bytes.h"
#include "common/random.h"
#include "shell/base/error.h"
#include "shell/base/files.h"
#include "shell/base/sfs.h"
#include "shell/mission.h"
#include "world/environ.h"

#include "platform/sys/sysfile.h"

#include <cstring>
#include <new>

// Chooses a demo number, builds a demo's file name and loads such a file into Demo. A file holds a
// 24-byte header (magic, mission name at 8, skill at 16, data size at 20) and then the recorded
// input. LoadDemoFile checks the header before it reads the input, and stores the skill only after
// the input has been read in full.
int DemoIndex = 0;

namespace {

constexpr char kMagic[8] = {'K', 'U', 'V', '1', 'd', 'e', 'm', 'o'};
constexpr uint32_t HEADER = 24;

// Closes the file on every way out.
struct OpenDemo {
    SFSFile f;
    ~OpenDemo() { SFS_close(f); }
};

[[noreturn]] void Corrupted() {
    ERROR("Demo file corrupted");
}

} // namespace

void RandomSelectDemoMission() {
    DemoIndex = Random() % DEMO_FILES;
}

const char* DemoFileName(int index) {
    return BuildFileName("KUV1%04i.dem", index);
}

void LoadDemoFile(const char* fileName, char* missionName, int* skill) {
    // Clears nine bytes; the copy below fills only eight, so the name always ends in a zero.
    std::memset(missionName, 0, MISSION_NAME_MAX + 1);
    FreeDemoData();
    const SFSFile f = SFS_open(fileName, SYS_O_RDONLY | SYS_O_BINARY);
    if (f < 0) {
        ERROR("Can't load demo %s", fileName);
    }
    OpenDemo open{f};
    uint8_t header[HEADER];
    if (SFS_read(f, header, HEADER) != int32_t(HEADER) || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        Corrupted();
    }
    std::memcpy(missionName, header + 8, MISSION_NAME_MAX);
    // the name becomes a file name: only the characters mission file names are made of
    if (!MissionNameValid(missionName)) {
        Corrupted();
    }
    const int32_t level = GetI32(header + 16);
    // Rounded down to whole 10-byte records: 57 becomes 50, and 9 becomes 0, which counts as
    // corrupted.
    const uint32_t size = GetU32(header + 20) / DEMO_RECORD * DEMO_RECORD;
    if (level < 0 || level > 2 || size == 0 || size > DEMO_DATA_MAX) {
        Corrupted();
    }
    Demo.data.resize(size);
    if (SFS_read(f, Demo.data.data(), size) != int32_t(size)) {
        FreeDemoData();
        Corrupted();
    }
    Demo.pos = 0;
    *skill = level;
}

void FreeDemoData() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(Demo.data);
    Demo.pos = 0;
}
