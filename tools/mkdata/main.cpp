// mkdata DIR: writes the sample data set into DIR.
#include "tools/mkdata/mkdata.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {
constexpr const char* kUsage = "usage: mkdata DIR\n  writes the K.U.V. sample data set into DIR\n";
}

int main(int argc, char** argv) {
    // Options are never folder names: "--help" must not become a folder full of archives.
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        Mk_Run(argv[1], [](const std::string& line) { std::printf("mkdata: %s\n", line.c_str()); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
