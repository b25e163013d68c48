// Arbitrary bytes as a deflate-framed block.
#include "shell/base/sfsdecode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> out(32768);
    int32_t n = SFSZip_Decode(data, uint32_t(size), out.data());
    if (n > 32768) {
        __builtin_trap();
    }
    return 0;
}
