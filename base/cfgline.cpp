// The settings files' line routines: reading through an 80-byte buffer, saving over the old
// file's lines through a temporary file, words, numbers and the string helpers.
#include "base/cfgline.h"

#include "common/text.h"
#include "platform/sys/sysfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace {

// One handle and an 80-byte read buffer; the save under way.
int g_fd = -1;
bool g_writing = false;
std::string g_target;
SysSave g_save;
std::array<uint8_t, 80> g_readBuf;
int g_readLeft = 0, g_readNext = 0;

// The file being saved: its old text, the lines written so far and the saver's rules.
std::string g_old;
std::vector<std::string> g_saved;
CfgForeignLine g_foreign = nullptr;
CfgKeptKey g_kept = nullptr;
// Set while Cfg_NoteTaken runs the saver: its lines are noted, not saved.
bool g_noting = false;
// The file the saver last took or saved with kept keys, and the lines it wrote then.
std::string g_takenTarget;
std::vector<std::string> g_takenLines;

constexpr uint8_t kEndOfFile = 26; // Ctrl-Z
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kReturn = 13;
constexpr uint8_t kTab = 9;
// A settings file is a few kilobytes; an old one larger than this is not merged (and not replaced:
// its lines would be lost), and the save says so.
constexpr int64_t kMegabyte = int64_t(1) << 20;
constexpr int64_t kOldFileMaxMegabytes = 1;
constexpr int64_t kOldFileMax = kOldFileMaxMegabytes * kMegabyte;
constexpr int kErrorNoFile = 2;
constexpr const char* kSavedEnd = "\r\n";

// ---- Saving over the old file

// A line of the merged file: an old one (its bytes as they were, CR included) or a saved one.
struct MergeLine {
    std::string text; // the bytes before the line feed
    std::string end;  // "\n" or "" for an old line, CR LF for a saved one
    CfgWords words;   // as the reader sees the line
};
using MergeList = std::list<MergeLine>;
using MergeAt = MergeList::iterator;

// The words of a line as ReadStr hands it over: CR dropped, TAB a space, cut to the kept length.
CfgWords ReaderWords(std::string_view text) {
    std::string seen;
    for (char c : text) {
        if (seen.size() >= size_t(CFG_LINE_MAX)) {
            break;
        }
        if (uint8_t(c) != kReturn) {
            seen += uint8_t(c) == kTab ? ' ' : c;
        }
    }
    return Cfg_SplitWords(seen.c_str(), CFG_MAX_WORDS);
}

bool Blank(const CfgWords& w) {
    return w.n == 0;
}

bool SameSection(const CfgWords& a, const CfgWords& b) {
    return !Blank(a) && !Blank(b) && Cfg_SameName(a.w[0], b.w[0]);
}

// Section and key (a missing key counts as empty).
bool SameKey(const CfgWords& a, const CfgWords& b) {
    return SameSection(a, b) && Cfg_SameName(a.At(1), b.At(1));
}

MergeList OldLines(std::string_view old) {
    old = old.substr(0, old.find(char(kEndOfFile)));
    MergeList lines;
    while (!old.empty()) {
        const size_t feed = old.find(char(kLineFeed));
        const std::string_view text = old.substr(0, feed);
        lines.push_back({std::string(text), feed == std::string_view::npos ? "" : "\n", ReaderWords(text)});
        old = feed == std::string_view::npos ? std::string_view() : old.substr(feed + 1);
    }
    return lines;
}

// An old line the saver's line w rewrites: of its section and key, and not another program's.
bool SaversLine(const CfgWords& line, const CfgWords& w, CfgForeignLine foreign) {
    return SameKey(line, w) && (foreign == nullptr || !foreign(line));
}

// A saved line of a kept key that is still as the saver wrote it when it took the file, while the
// old file has a line of the key: that old line holds the value the saver took, so it stays.
bool HeldAsTaken(const MergeList& out, const std::string& line, const CfgWords& w, CfgForeignLine foreign,
                 CfgKeptKey kept, std::span<const std::string> taken) {
    if (kept == nullptr || !kept(w) || std::find(taken.begin(), taken.end(), line) == taken.end()) {
        return false;
    }
    return std::any_of(out.begin(), out.end(),
                       [&](const MergeLine& old) { return SaversLine(old.words, w, foreign); });
}

// Each saved line takes the place of the first old line it rewrites; the later old lines it would
// rewrite go, or their stale values would be read after the saved one.
void ReplaceOldLines(MergeList& out, std::span<const std::string> saved, std::span<const CfgWords> words,
                     CfgForeignLine foreign, std::vector<MergeAt>& placed) {
    std::vector<bool> taken(out.size(), false);
    for (size_t j = 0; j < saved.size(); j++) {
        size_t i = 0;
        for (MergeAt at = out.begin(); at != out.end(); ++at, ++i) {
            if (!taken[i] && SaversLine(at->words, words[j], foreign)) {
                *at = {saved[j], kSavedEnd, words[j]};
                taken[i] = true;
                placed[j] = at;
                break;
            }
        }
    }
    size_t i = 0;
    for (MergeAt at = out.begin(); at != out.end(); i++) {
        const bool stale = !taken[i] && std::any_of(words.begin(), words.end(), [&](const CfgWords& w) {
            return SaversLine(at->words, w, foreign);
        });
        at = stale ? out.erase(at) : std::next(at);
    }
}

// After the last line of out that matches, or nothing when none does.
template <class Match> std::optional<MergeAt> AfterLast(MergeList& out, Match match) {
    for (auto at = out.rbegin(); at != out.rend(); ++at) {
        if (match(at->words)) {
            return at.base();
        }
    }
    return std::nullopt;
}

// Where the saved line j, which the old file lacks, goes: after another program's line of its key;
// after the saved line before it in its section; before the next saved line of its section that
// took an old line's place; after its section's last line; nothing for a new section.
std::optional<MergeAt> NewLinePlace(MergeList& out, std::span<const CfgWords> words,
                                    const std::vector<MergeAt>& placed, size_t j, MergeAt previous) {
    const CfgWords& w = words[j];
    if (auto at = AfterLast(out, [&](const CfgWords& line) { return SameKey(line, w); })) {
        return at;
    }
    if (previous != out.end() && SameSection(previous->words, w)) {
        return std::next(previous);
    }
    for (size_t k = j + 1; k < words.size() && SameSection(words[k], w); k++) {
        if (placed[k] != out.end()) {
            return placed[k];
        }
    }
    return AfterLast(out, [&](const CfgWords& line) { return SameSection(line, w); });
}

// The saved lines the old file lacked, in the saver's order; a new section goes at the end, after
// a blank line. The saver's blank lines follow only what went to the end, so that sections added
// there are laid out as the saver lays them out.
void AddNewLines(MergeList& out, std::span<const std::string> saved, std::span<const CfgWords> words,
                 std::vector<MergeAt>& placed) {
    MergeAt previous = out.end();
    bool atEnd = false;
    for (size_t j = 0; j < saved.size(); j++) {
        if (placed[j] != out.end()) {
            previous = placed[j];
            atEnd = false;
            continue;
        }
        if (Blank(words[j])) {
            if (atEnd) {
                out.push_back({saved[j], kSavedEnd, words[j]});
            }
            continue;
        }
        std::optional<MergeAt> place = NewLinePlace(out, words, placed, j, previous);
        if (!place && !out.empty() && !Blank(out.back().words)) {
            out.push_back({"", kSavedEnd, CfgWords{}});
        }
        const MergeAt at = place.value_or(out.end());
        atEnd = at == out.end();
        previous = placed[j] = out.insert(at, {saved[j], kSavedEnd, words[j]});
    }
}

std::string JoinLines(const MergeList& out) {
    std::string text;
    for (auto at = out.begin(); at != out.end(); ++at) {
        text += at->text;
        if (!at->end.empty() || std::next(at) == out.end()) {
            text += at->end;
        } else {
            // an old last line without a line feed that no longer is the last
            text += !at->text.empty() && uint8_t(at->text.back()) == kReturn ? "\n" : kSavedEnd;
        }
    }
    return text;
}

// What became of reading the old file before a save.
enum class OldFile {
    Read,       // its text is at hand (empty when there is no file)
    Unreadable, // it is there but cannot be read whole
    TooLarge,   // larger than kOldFileMax: no settings file, and not merged
};

// The old file is read only as a plain file at the name itself. Its lines go on into the saved file,
// which the others of a shared game folder may read: through a link there, another user would have
// the lines of whatever file the link names (the player's own, shut to others) copied out to him.
// A link keeps none, with a line naming the file; the save then replaces it with a plain file.
OldFile ReadOld(const char* name, std::string* text) {
    text->clear();
    const int fd = Sys_Open(name, SYS_O_RDONLY | SYS_O_BINARY | SYS_O_NOLINK);
    if (fd < 0 && Sys_LastError() == SYS_ERROR_LINK) {
        Sys_LinkNotFollowed(name, "none of its lines kept");
        return OldFile::Read;
    }
    if (fd < 0) {
        return Sys_LastError() == kErrorNoFile ? OldFile::Read : OldFile::Unreadable;
    }
    const int64_t size = Sys_FileSize(fd);
    if (size > kOldFileMax) {
        Sys_Close(fd);
        return OldFile::TooLarge;
    }
    bool ok = size >= 0;
    text->resize(ok ? size_t(size) : 0);
    for (size_t got = 0; ok && got < text->size();) {
        const int32_t n = Sys_Read(fd, text->data() + got, uint32_t(text->size() - got));
        ok = n > 0;
        got += ok ? size_t(n) : 0;
    }
    Sys_Close(fd);
    return ok ? OldFile::Read : OldFile::Unreadable;
}

// The save is given up and the file kept whole; the player is told, since what he changed is lost
// when the program ends.
void ReportNotSaved(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "%s: the settings were not saved: %s\n", path.c_str(), why.c_str());
}

// The lines the saver wrote are what it holds of the file, with the kept keys' rule it saves by.
void NoteSaved() {
    g_takenTarget = g_target;
    g_takenLines = std::move(g_saved);
    g_saved.clear();
}

int SaveMerged() {
    const std::span<const std::string> taken = g_takenTarget == g_target
                                                   ? std::span<const std::string>(g_takenLines)
                                                   : std::span<const std::string>();
    const std::string text = Cfg_MergeLines(g_old, g_saved, g_foreign, g_kept, taken);
    g_old.clear();
    Sys_SaveWrite(g_save, text.data(), text.size());
    const bool ok = Sys_SaveEnd(g_save) == 0;
    if (ok && g_kept != nullptr) {
        NoteSaved();
    }
    g_saved.clear();
    return ok ? 1 : 0;
}

} // namespace

bool Cfg_SameName(std::string_view a, std::string_view b) {
    return StrIEq(a, b);
}

std::string Cfg_MergeLines(std::string_view old, std::span<const std::string> saved, CfgForeignLine foreign,
                           CfgKeptKey kept, std::span<const std::string> taken) {
    MergeList out = OldLines(old);
    std::vector<std::string> lines;
    std::vector<CfgWords> words;
    for (const std::string& line : saved) {
        const CfgWords w = ReaderWords(line);
        if (!HeldAsTaken(out, line, w, foreign, kept, taken)) {
            lines.push_back(line);
            words.push_back(w);
        }
    }
    // each saved line's place in out, once it has one (a list's places stay through inserts)
    std::vector<MergeAt> placed(lines.size(), out.end());
    ReplaceOldLines(out, lines, words, foreign, placed);
    AddNewLines(out, lines, words, placed);
    return JoinLines(out);
}

CfgWords Cfg_SplitWords(const char* line, int maxWords) {
    CfgWords words;
    maxWords = std::clamp(maxWords, 0, CFG_MAX_WORDS);
    const char* p = line;
    while (words.n < maxWords) {
        while (*p == ' ') {
            p++;
        }
        if (*p == 0) {
            break;
        }
        int len = 0;
        while (*p != 0 && *p != ' ') {
            if (len < CFG_WORD_LEN) {
                words.w[words.n][len++] = *p;
            }
            p++;
        }
        words.w[words.n][len] = 0;
        words.n++;
    }
    return words;
}

int32_t Cfg_ToInt(const char* text, int base) {
    errno = 0;
    long long v = std::strtoll(text, nullptr, base);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return int32_t(v);
}

int Cfg_ReadLines(const char* name, int maxWords, void (*handler)(const CfgWords& w, const char* line)) {
    if (!OpenFile(name)) {
        return 0;
    }
    char line[CFG_LINE_MAX + 1];
    for (;;) {
        int r = ReadStr(line, CFG_LINE_MAX);
        if (r < 0) {
            break;
        }
        handler(Cfg_SplitWords(line, maxWords), line);
        if (r == 0) {
            break;
        }
    }
    CloseFile();
    return 1;
}

void WriteCfgFmt(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    WriteCfgStr(text);
}

int OpenFile(const char* name) {
    CloseFile();
    // what a settings file gives is saved again into the game folder: never read through a link
    g_fd = Sys_Open(name, SYS_O_RDONLY | SYS_O_BINARY | SYS_O_OWN);
    g_readLeft = g_readNext = 0;
    return g_fd >= 0 ? 1 : 0;
}

int CreateFile(const char* name, CfgForeignLine foreign, CfgKeptKey kept) {
    CloseFile();
    g_saved.clear();
    g_foreign = foreign;
    g_kept = kept;
    g_target = Sys_ResolvePath(name);
    if (g_noting) {
        g_writing = true;
        return 1;
    }
    // the save is begun first: it refuses a folder or a pipe in the file's place in its one line
    if (Sys_SaveBegin(name, g_save) != 0) {
        return 0;
    }
    const OldFile old = ReadOld(name, &g_old);
    if (old == OldFile::Read) {
        g_writing = true;
        return 1;
    }
    Sys_SaveCancel(g_save);
    const std::string tooLarge = "the file is larger than " + std::to_string(kOldFileMaxMegabytes) + " MB";
    ReportNotSaved(g_target, old == OldFile::TooLarge ? tooLarge : "the file cannot be read");
    return 0;
}

int Cfg_NoteTaken(const char* name, int (*write)(const char* name)) {
    g_noting = true;
    const int result = write(name);
    g_noting = false;
    return result;
}

void Cfg_ForgetTaken(const char* name) {
    if (g_takenTarget == Sys_ResolvePath(name)) {
        g_takenTarget.clear();
        g_takenLines.clear();
    }
}

int WriteCfgStr(const char* text) {
    if (!g_writing) {
        return 0;
    }
    g_saved.emplace_back(text);
    return 1;
}

int CloseFile() {
    if (g_writing) {
        g_writing = false;
        if (g_noting) {
            NoteSaved();
            return 1;
        }
        return SaveMerged();
    }
    if (g_fd >= 0) {
        Sys_Close(g_fd);
        g_fd = -1;
    }
    return 1;
}

int ReadStr(char* line, int maxLength) {
    int n = 0;
    line[0] = 0;
    for (;;) {
        if (g_readLeft == 0) {
            int32_t got = g_fd < 0 ? -1 : Sys_Read(g_fd, g_readBuf.data(), uint32_t(g_readBuf.size()));
            if (got < 0) {
                return -1;
            }
            if (got == 0) {
                return 0;
            }
            g_readLeft = got;
            g_readNext = 0;
        }
        uint8_t c = g_readBuf[size_t(g_readNext++)];
        g_readLeft--;
        if (c == 26) {
            g_readLeft = 0;
            Sys_Seek(g_fd, 0, 2);
            return 0;
        }
        if (c == 10) {
            return 1;
        }
        if (c == 13) {
            continue;
        }
        if (c == 9) {
            c = ' ';
        }
        if (n < maxLength) {
            line[n++] = char(c);
            line[n] = 0;
        }
    }
}

// ---- String helpers

void AllTrim(char* text) {
    size_t start = 0;
    while (text[start] != 0 && uint8_t(text[start]) <= 32) {
        start++;
    }
    size_t end = std::strlen(text + start) + start;
    while (end > start && uint8_t(text[end - 1]) <= 32) {
        end--;
    }
    std::memmove(text, text + start, end - start);
    text[end - start] = 0;
}

void AllTrimName(char* text) {
    AllTrim(text);
    char* out = text;
    for (const char* p = text; *p; p++) {
        if (uint8_t(*p) >= 32 && *p != '"') {
            *out++ = *p;
        }
    }
    *out = 0;
}

void AllTrimNameSafe(char* field, int length) {
    field[length] = 0;
    AllTrimName(field);
}

void GetStrWithTrunc(char* destination, const char* line, int length) {
    destination[0] = 0;
    const char* first = std::strchr(line, '"');
    const char* last = std::strrchr(line, '"');
    if (first == nullptr || first == last) {
        return;
    }
    size_t n = std::min(size_t(last - first - 1), size_t(length));
    std::memcpy(destination, first + 1, n);
    destination[n] = 0;
}

int32_t GetNumWithCheckRanges(int32_t value, int32_t low, int32_t high) {
    if (value < low) {
        value = low;
    }
    if (value > high) {
        value = high;
    }
    return value;
}
