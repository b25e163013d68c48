// Arbitrary bytes as a blocked text file and as a sectioned file: load, look up, scan.
#include "shell/base/error.h"
#include "shell/base/sfs.h"
#include "shell/base/textread.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {
void Throw(FatalKind, const char* text) {
    throw std::runtime_error(text);
}
int Keep(char*, int) {
    return 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Memory-backed when possible: every run writes the input to a file.
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/") +
                                    "kuv-fuzz-blocktext-" + std::to_string(::getpid()) + ".txt";
    Error_SetHandler(Throw);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    SFS_Begin();
    try {
        BlockedTextFile file;
        LoadBlockedTextFile(file, path.c_str(), 0, 1000, 0, 1000);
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
        int last = sections.Open(path.c_str());
        for (int i = 0; i <= last; i++) {
            sections.ScanSection(i, Keep);
        }
    } catch (const std::runtime_error&) {
    }
    SFS_End();
    return 0;
}
