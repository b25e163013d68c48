// Arbitrary bytes as a deflate-framed block.
#include "base/sfs.h"
#include "base/sfsdecode.h"
#include "tests/fuzz/fuzz_limits.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// A coded block is shorter than the block it decodes to (else it is stored as it is).
constexpr size_t kMaxInput = SFS_BLOCK_SIZE;

std::array<uint8_t, SFS_BLOCK_SIZE> g_out;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    int32_t n = SFSZip_Decode(data, uint32_t(size), g_out.data());
    if (n > int32_t(SFS_BLOCK_SIZE)) {
        __builtin_trap();
    }
    return 0;
}
