// What every fuzz target shares: the longest input it takes, told to libFuzzer.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// Adds -max_len=longest to the command line unless it names a -max_len of its own, so that
// libFuzzer makes inputs as long as the format needs and no longer. Called from
// LLVMFuzzerInitialize, which libFuzzer runs before it reads its flags.
inline void Fuzz_SetMaxLen(int* argc, char*** argv, size_t longest) {
    static std::vector<char*> args;
    static std::string flag;
    for (int i = 1; i < *argc; i++) {
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) {
            return;
        }
    }
    flag = "-max_len=" + std::to_string(longest);
    args.assign(*argv, *argv + *argc);
    args.push_back(flag.data());
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
}
