// Arbitrary bytes as an LZSS block.
#include "shell/base/sfsdecode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> out(32768);
    SFSLZSS_Decode(data, uint32_t(size), out.data());
    return 0;
}
