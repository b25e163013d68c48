// Arbitrary bytes as an archive: mount, open every entry, read and seek through it.
#include "common/bytes.h"
#include "shell/base/sfs.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/kuv-fuzz-sfs-" + std::to_string(::getpid()) + ".SFS";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    SFS_Begin();
    SFS_SetCacheSize(0, size & 1 ? 32768 : 0);
    if (SFS_Mount(path.c_str(), 0) == 0 && size >= 256) {
        // Names cannot be recovered from fingers, so open by the fingers' own short-name rule:
        // a name of up to 4 bytes has A = B = its bytes.
        uint32_t count = GetU32(data + 12), dirOffset = GetU32(data + 16);
        std::vector<uint8_t> buf(70000);
        for (uint32_t i = 0; i < count && i < 64 && dirOffset + 32ull * (i + 1) <= size; i++) {
            uint32_t a = GetU32(data + dirOffset + 32 * i);
            char name[5] = {char(a >> 24), char(a >> 16), char(a >> 8), char(a), 0};
            SFSFile h = SFS_open(name, 0);
            if (h < 0) {
                continue;
            }
            while (SFS_read(h, buf.data(), uint32_t(buf.size())) > 0) {
            }
            SFS_lseek(h, -1, 2);
            SFS_read(h, buf.data(), 10);
            SFS_close(h);
        }
    }
    SFS_End();
    return 0;
}
