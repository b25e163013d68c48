// Arbitrary bytes as a blocked text file and as a sectioned file: load, look up, scan.
#include "base/error.h"
#include "base/sfs.h"
#include "base/textread.h"
#include "platform/sys/sysfile.h"
#include "tests/fuzz/fuzz_limits.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

// One byte more than the longest blocked text, so that the refusal is reached too.
constexpr size_t kMaxInput = BLOCKED_TEXT_MAX + 1;
constexpr char kName[] = "FUZZ.TXT";

void Throw(FatalKind, const char* text) {
    throw std::runtime_error(text);
}
int Keep(char*, int) {
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(Throw);
    SFS_Begin();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    Sys_SetMemoryFile(kName, data, size);
    try {
        BlockedTextFile file;
        LoadBlockedTextFile(file, kName, 0, 1000, 0, 1000);
        for (int b = 0; b < file.nBlocks; b++) {
            FindBlockByIndex_AllowMiss(file, GetIndexOfBlock(file, b));
            for (int n = 0; n < GetNStrInBlock(file, b); n++) {
                GetStrFromBlock(file, b, n);
            }
        }
    } catch (const std::runtime_error&) {
    }
    try {
        SectFile sections;
        int last = sections.Open(kName);
        for (int i = 0; i <= last; i++) {
            sections.ScanSection(i, Keep);
        }
    } catch (const std::runtime_error&) {
    }
    Sys_SetMemoryFile(kName, nullptr, 0);
    return 0;
}
