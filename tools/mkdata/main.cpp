// mkdata DIR: writes the sample data set into DIR.
#include "tools/mkdata/mkdata.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdata DIR\n  writes the K.U.V. sample data set into DIR\n");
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
