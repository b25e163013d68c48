// Archive fixtures for the shell tests, made with the sample data set's writer.
#pragma once
#include "tests/support/kuvtest.h"
#include "tools/mkdata/sfswriter.h"

#include <cstdint>
#include <string>
#include <vector>

// Bytes that mix runs, repeats and noise, so every coding finds something to do.
inline std::vector<uint8_t> MixedBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> v(size);
    uint32_t s = seed;
    for (size_t i = 0; i < size; i++) {
        s = s * 1103515245u + 12345u;
        size_t region = (i / 3000) % 3;
        v[i] = region == 0 ? uint8_t(i / 7) : region == 1 ? uint8_t("KUV sample "[i % 11]) : uint8_t(s >> 24);
    }
    return v;
}

inline std::vector<uint8_t> ArchiveOf(std::vector<SfsFile> files, SfsCoding coding = SfsCoding::Best) {
    SfsArchive a;
    a.files = std::move(files);
    a.coding = coding;
    return Sfs_Build(a);
}

inline SfsFile TextFile(const std::string& name, const std::string& text) {
    return SfsFile{name, std::vector<uint8_t>(text.begin(), text.end()), 0};
}
