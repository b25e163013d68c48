// mkdata [-v] DIR: writes the sample data set into DIR.
#include "tools/mkdata/mkdata.h"

#include "base/error.h"
#include "platform/sys/sizesignal.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace {
constexpr const char* kUsage =
    "usage: mkdata [-v] DIR\n  writes the K.U.V. sample data set into DIR; -v shows "
    "every step and every converted picture\n";

// A fatal report of a routine mkdata shares with the game (the picture converter's among them) ends
// the run as mkdata's own errors do: unwound, so that no save under way leaves its temporary, then
// said in its line with status 1.
[[noreturn]] void RaiseReport(FatalKind, const char* text) {
    throw std::runtime_error(text);
}
} // namespace

int main(int argc, char** argv) {
    // Options are never folder names: "--help" must not become a folder full of archives.
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const bool verbose = argc == 3 && std::strcmp(argv[1], "-v") == 0;
    const char* dir = argv[argc - 1];
    if ((argc != 2 && !verbose) || dir[0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // a file-size limit makes a save fail with its line, not the program end with a temporary left
    SizeSignal_Ignore();
    Error_SetHandler(RaiseReport);
    try {
        Mk_Run(
            dir, [](const std::string& line) { std::printf("mkdata: %s\n", line.c_str()); },
            verbose ? stdout : nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
