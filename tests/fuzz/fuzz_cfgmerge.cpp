// Arbitrary bytes as the old settings file a program saves over: the file it leaves holds each
// saved line once, grows by no more than the saved lines and their separators, and saving the same
// lines again leaves it as it is; so too when a kept key's saved line is the one noted as taken,
// which the old file's line of the key may stand in for.
#include "base/cfgline.h"
#include "common/text.h"
#include "tests/fuzz/fuzz_limits.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kMaxInput = 8192;

// What a program saves: keys of two sections and of one more, with its blank lines between groups.
const std::vector<std::string> kSaved = {"net PlayerColor 3",
                                         "net HostName \"a b\"",
                                         "",
                                         "graphics VideoMode 640x480",
                                         "graphics Gamma 6",
                                         "",
                                         "state AlwaysRun 1",
                                         "",
                                         "sound SamplingRate 44100",
                                         ""};

// Another program's video modes: any but the saver's own.
bool OtherMode(const CfgWords& w) {
    return StrIEq(w.At(1), "VideoMode") && !StrIEq(w.At(2), "640x480");
}

// The saver's kept key.
bool RateKey(const CfgWords& w) {
    return StrIEq(w.At(0), "sound") && StrIEq(w.At(1), "SamplingRate");
}

// How many whole lines of text are line (ended by CR LF).
int Count(const std::string& text, const std::string& line) {
    const std::string whole = line + "\r\n";
    int n = 0;
    for (size_t at = text.find(whole); at != std::string::npos; at = text.find(whole, at + 1)) {
        n += at == 0 || text[at - 1] == '\n' ? 1 : 0;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    return 0;
}

// The saving rule over old, with the kept key's line noted as taken or not.
void Check(std::string_view old, bool taken) {
    const CfgKeptKey kept = taken ? RateKey : nullptr;
    const std::span<const std::string> noted =
        taken ? std::span<const std::string>(kSaved) : std::span<const std::string>();
    const std::string merged = Cfg_MergeLines(old, kSaved, OtherMode, kept, noted);
    size_t most = old.size() + 2;
    for (const std::string& line : kSaved) {
        // the line, its end, and a blank line before it when it opens a section at the end
        most += line.size() + 4;
        const bool standIn = taken && RateKey(Cfg_SplitWords(line.c_str(), CFG_MAX_WORDS));
        if (!line.empty() && !standIn && Count(merged, line) != 1) {
            __builtin_trap();
        }
    }
    if (merged.size() > most || Cfg_MergeLines(merged, kSaved, OtherMode, kept, noted) != merged) {
        __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    const std::string_view old(reinterpret_cast<const char*>(data), size);
    Check(old, false);
    Check(old, true);
    return 0;
}
