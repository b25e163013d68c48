// Arbitrary bytes as an archive: mount, open every entry, read and seek through it.
#include "base/sfs.h"
#include "common/bytes.h"
#include "common/text.h"
#include "platform/sys/sysfile.h"
#include "tests/fuzz/fuzz_limits.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kMaxInput = 16384;
constexpr char kName[] = "FUZZ.SFS";
// A few blocks of each entry are enough to reach every read path: a small file can describe
// a stream of thousands of 32 KB blocks by pointing them all at the same stored bytes.
constexpr uint32_t kPageCache = 32768;
constexpr uint32_t kReadPerEntry = 3 * SFS_BLOCK_SIZE;

std::array<uint8_t, 40000> g_buffer;

void ReadEntry(SFSFile h) {
    uint32_t done = 0;
    int32_t n = 0;
    while (done < kReadPerEntry && (n = SFS_read(h, g_buffer.data(), uint32_t(g_buffer.size()))) > 0) {
        done += uint32_t(n);
    }
    SFS_lseek(h, -1, 2);
    SFS_read(h, g_buffer.data(), 10);
}

// Names cannot be recovered from fingers, but a name of up to 4 bytes has both fingers equal
// to its bytes. Entries that cannot be such a name are left alone: opening them would only
// search the disk, as a name missing from every archive does.
bool ShortName(const uint8_t* entry, char (&name)[5]) {
    const uint32_t a = GetU32(entry), b = GetU32(entry + 4);
    int n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(a >> shift);
        if (c == 0 && n > 0) {
            return false;
        }
        if (c != 0) {
            name[n++] = c;
        }
    }
    name[n] = 0;
    for (int i = 0; i < n; i++) {
        if (AsciiUpper(name[i]) != name[i]) {
            return false; // the name is upper-cased before it is looked up
        }
    }
    return n > 0 && a == b;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    SFS_Begin();
    SFS_SetCacheSize(0, kPageCache);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    Sys_SetMemoryFile(kName, data, size);
    // Archives are read through a page cache, except by one input in 16, which reads straight
    // from the file. The cache comes back at the end, so that every input meets the same one.
    const bool direct = size % 16 == 0;
    if (direct) {
        SFS_SetCacheSize(0, 0);
    }
    if (SFS_Mount(kName, 0) == 0 && size >= SFS_HEADER_SIZE) {
        const uint32_t count = GetU32(data + SFSH_COUNT), dirOffset = GetU32(data + SFSH_DIROFFSET);
        for (uint32_t i = 0; i < count && i < 64 && dirOffset + 32ull * (i + 1) <= size; i++) {
            char name[5];
            if (!ShortName(data + dirOffset + 32 * i, name)) {
                continue;
            }
            SFSFile h = SFS_open(name, 0);
            if (h >= 0) {
                ReadEntry(h);
                SFS_close(h);
            }
        }
        SFS_UnMount(kName);
    }
    if (direct) {
        SFS_SetCacheSize(0, kPageCache);
    }
    Sys_SetMemoryFile(kName, nullptr, 0);
    return 0;
}
