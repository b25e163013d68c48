// The text readers: StrF line streams, sectioned files and blocked text files.
#include "base/textread.h"

#include "base/error.h"
#include "common/text.h"
#include "platform/sys/sysfile.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Callers test the first byte of an already trimmed line, so an indented comment counts too. A
// single '/' is enough to make one.
bool IsComment(char c) {
    return c == '#' || c == '*' || c == '/' || c == ';';
}

// The trailing () zeroes the elements, so counters such as Block::strings start at 0. A count of 0
// still allocates one element, which keeps null meaning out of memory even for a text file with no
// blocks.
template <typename T> std::unique_ptr<T[]> Allocate(size_t count, const char* what, const char* name) {
    std::unique_ptr<T[]> p(new (std::nothrow) T[count ? count : 1]());
    if (!p) {
        NoMemoryERROR(what, name);
    }
    return p;
}

} // namespace

// The casts to uint8_t keep bytes 128..255 from comparing as negative and being trimmed as blanks.
// The kept part may overlap its new place, hence memmove: "  ab " has start 2 and end 4, so two
// bytes move to the front. A line of blanks only becomes empty.
char* TrimLine(char* line) {
    size_t start = 0;
    while (line[start] != 0 && uint8_t(line[start]) <= 32) {
        start++;
    }
    size_t end = std::strlen(line + start) + start;
    while (end > start && uint8_t(line[end - 1]) <= 32) {
        end--;
    }
    std::memmove(line, line + start, end - start);
    line[end - start] = 0;
    return line;
}

// ---- StrF

StrF::~StrF() {
    // Closes the handle directly instead of through Close, so a failing close raises no ERROR from
    // a destructor.
    if (handle >= 0) {
        SFS_close(handle);
    }
}

void StrF::Open(const char* name) {
    if (handle >= 0) {
        Close();
    }
    SFSFile f = SFS_open(name, SYS_O_RDONLY | SYS_O_BINARY);
    if (f < 0) {
        ERROR("StrF: Can't find file %s", name);
    }
    // Seeking to the end yields the length, and the second seek goes back to the start. An empty
    // file is refused here like an unreadable one.
    int32_t length = SFS_lseek(f, 0, 2);
    if (length <= 0 || SFS_lseek(f, 0, 0) != 0) {
        SFS_close(f);
        ERROR("StrF: Can't read file %s", name);
    }
    // The handle is stored only after the checks have passed, so a failed Open leaves the stream
    // closed.
    handle = f;
    size = length;
    left = next = filled = offset = 0;
}

void StrF::Close() {
    // The member is cleared before the close is tried, so a failing close can't lead to a second
    // one from the destructor.
    SFSFile f = handle;
    handle = -1;
    if (f >= 0 && SFS_close(f) < 0) {
        ERROR("StrF: Error in file");
    }
}

void StrF::LSeek(int32_t to) {
    if (handle < 0) {
        InternalERROR("StrF: not open");
    }
    if (to < 0 || SFS_lseek(handle, to, 0) != to) {
        ERROR("StrF: Can't repos file (%i, %i)", handle, to);
    }
    // The buffered bytes are dropped even when the target lies among them; the next ReadByte
    // refills from the new position.
    left = next = 0;
    filled = offset = to;
}

int StrF::ReadByte(uint8_t& out) {
    if (left == 0) {
        // Capped by what remains of the file, so a short read is always an error: 2500 bytes
        // arrive as 1024, 1024 and 452. Between calls offset equals filled - left.
        int32_t want = std::min<int32_t>(int32_t(buffer.size()), size - filled);
        if (want <= 0) {
            return 0;
        }
        if (SFS_read(handle, buffer.data(), uint32_t(want)) != want) {
            ERROR("StrF: Error reading file");
        }
        filled += want;
        left = want;
        next = 0;
    }
    out = buffer[size_t(next)];
    next++;
    left--;
    offset++;
    return 1;
}

int StrF::ReadStr(char* line, int maximum) {
    if (handle < 0) {
        InternalERROR("StrF read: not open");
    }
    int n = 0;
    line[0] = 0;
    for (;;) {
        uint8_t c;
        // Kept: a last line without a line feed is not returned; data files end in one.
        if (!ReadByte(c) || c == 26) {
            // Byte 26 ends the text just as the real end of the file does.
            line[n] = 0;
            return 0;
        }
        if (c == 10) {
            line[n] = 0;
            return 1;
        }
        if (c == 9) {
            c = ' ';
        }
        // Drops carriage returns and other control bytes without counting them towards maximum.
        // Tabs have to become spaces before this test or they would vanish as well.
        if (c < 32) {
            continue;
        }
        // Tested before storing, so the terminator still fits at line[maximum]; callers with a
        // char[200] pass 199.
        if (n >= maximum) {
            line[n] = 0;
            ERROR("StrF: Too long string in file");
        }
        line[n++] = char(c);
    }
}

// ---- SectFile

SectFile::~SectFile() {
    index.reset();
}

void SectFile::Close() {
    stream.Close();
    index.reset();
    count = 0;
}

// Reads the file twice: the first pass counts the bracketed lines so that the index can be
// allocated at its exact size, the second fills it in.
int SectFile::Open(const char* fileName) {
    Close();
    StrCopyN(name, fileName, sizeof name);
    stream.Open(name);
    char line[200];
    int sections = 0;
    while (stream.ReadStr(line, 199)) {
        if (TrimLine(line)[0] == '[') {
            sections++;
        }
    }
    if (sections == 0) {
        ERROR("Empty file: %s", name);
    }
    index = Allocate<SectEntry>(size_t(sections), "SectFile %s", name);
    stream.Rewind();
    // Stays -1 until the first bracketed line, so content before it belongs to no section and is
    // ignored.
    int current = -1;
    while (stream.ReadStr(line, 199)) {
        TrimLine(line);
        if (line[0] == 0 || IsComment(line[0])) {
            continue;
        }
        if (line[0] == '[') {
            if (++current >= sections) {
                ERROR("Error reading file %s", name);
            }
            SectEntry& e = index[size_t(current)];
            StrCopyN(e.text, line, sizeof e.text);
            e.lines = 0;
            // Takes offset rather than filled, because the buffer has usually read ahead past this
            // line.
            e.offset = stream.offset;
        } else if (current >= 0) {
            // Counts only lines that are neither blank nor comments. ScanSection has to skip by
            // the same test, or its line numbers would drift from this count.
            index[size_t(current)].lines++;
        }
    }
    if (current + 1 != sections) {
        ERROR("Error reading file %s", name);
    }
    // Set last, so after a failed Open the count is 0 and no section can be found or scanned.
    count = sections;
    return count - 1;
}

// With duplicate section lines the first one wins.
int SectFile::_GetSectionIdx(const char* text) {
    for (int i = 0; i < count; i++) {
        if (StrIEq(index[size_t(i)].text, text)) {
            return i;
        }
    }
    return -1;
}

int SectFile::GetSectionIdx(const char* text) {
    int i = _GetSectionIdx(text);
    if (i < 0) {
        ERROR("Can't find '%s' in file %s", text, name);
    }
    return i;
}

int SectFile::ScanSection(int idx, SectCallback callback) {
    if (idx < 0 || idx >= count) {
        InternalERROR("SectFile scan %s", name);
    }
    const SectEntry& e = index[size_t(idx)];
    if (e.lines == 0) {
        return 0;
    }
    // The callback shares this stream's position, so it must not scan another section of the same
    // SectFile.
    stream.LSeek(e.offset);
    char line[200];
    int n = 0;
    // Stops by the stored count, so the next section's bracketed line is not reached; meeting one
    // means the file no longer matches the index.
    while (n < e.lines) {
        if (!stream.ReadStr(line, 199)) {
            ERROR("Error scanning file %s", name);
        }
        TrimLine(line);
        if (line[0] == 0 || IsComment(line[0])) {
            continue;
        }
        if (line[0] == '[') {
            ERROR("Error scanning file %s", name);
        }
        if (!callback(line, n)) {
            return n;
        }
        n++;
    }
    return n;
}

// ---- Blocked text files

namespace {

// Reads the whole file; the text gets one more byte so that it always ends in zero.
int32_t ReadWhole(BlockedTextFile& file, const char* name) {
    SFSFile f = SFS_open(name, SYS_O_RDONLY | SYS_O_BINARY);
    if (f < 0) {
        ERROR("Bl: Can't find %s", name);
    }
    int32_t size = SFS_lseek(f, 0, 2);
    if (size <= 0 || SFS_lseek(f, 0, 0) != 0) {
        SFS_close(f);
        ERROR("Error in %s", name);
    }
    // The limit lets line starts and line numbers fit in uint16_t.
    if (size > BLOCKED_TEXT_MAX) {
        SFS_close(f);
        ERROR("Too big file %s", name);
    }
    file.text.reset(new (std::nothrow) char[size_t(size) + 1]);
    if (!file.text) {
        SFS_close(f);
        NoMemoryERROR("Loading file %s", name);
    }
    int32_t got = SFS_read(f, file.text.get(), uint32_t(size));
    // Closes before looking at the byte count, so the handle is released after a short read too.
    if (SFS_close(f) < 0 || got != size) {
        ERROR("Error in %s", name);
    }
    file.text[size_t(size)] = 0;
    return size;
}

// Cleans the control bytes and counts lines and blocks; a brace opens or closes a block as
// the first byte of a line. The text after the last line feed is no line: a brace there
// could never be closed or read, so the file is bad (a file cut off after "{ key" would
// otherwise lose that block without a word).
void CountLinesAndBlocks(BlockedTextFile& file, const char* name, int32_t size, int& lines, int& blocks) {
    char* t = file.text.get();
    int32_t lastFeed = -1;
    for (int32_t i = 0; i < size; i++) {
        if (t[i] == 10) {
            lastFeed = i;
        }
    }
    if (lastFeed < 0) {
        ERROR("Empty file %s", name);
    }
    lines = blocks = 0;
    bool lineStart = true, open = false;
    for (int32_t i = 0; i < size; i++) {
        uint8_t c = uint8_t(t[i]);
        if (c == 10) {
            lines++;
            lineStart = true;
            continue;
        }
        // A carriage return becomes the end of its line's string, while a zero byte already in the
        // file becomes a space so that it can't cut the line short. Line feeds stay for
        // LoadBlockedTextFile to split at.
        t[i] = c == 13 ? 0 : (c == 9 || c == 0) ? ' ' : c < 32 ? '?' : char(c);
        if (lineStart && (c == '{' || c == '}')) {
            if (i > lastFeed) {
                ERROR("Bad text file %s", name);
            }
            if (c == '{') {
                if (open) {
                    ERROR("Bad text file %s", name);
                }
                open = true;
            } else if (c == '}') {
                if (!open) {
                    ERROR("Bad text file %s", name);
                }
                open = false;
                blocks++;
            }
        }
        lineStart = false;
    }
    if (open) {
        ERROR("Bad text file %s", name);
    }
}

} // namespace

void LoadBlockedTextFile(BlockedTextFile& file, const char* name, int minBlocks, int maxBlocks,
                         int minStrings, int maxStrings) {
    // Frees the earlier contents and leaves nBlocks at 0 until the load has succeeded, so the
    // accessors reject every index after a failure.
    file = BlockedTextFile{};
    int32_t size = ReadWhole(file, name);
    int lines, blocks;
    CountLinesAndBlocks(file, name, size, lines, blocks);
    if (blocks < minBlocks || blocks > maxBlocks) {
        ERROR("Bad # of blocks in file %s", name);
    }
    file.lineStart = Allocate<uint16_t>(size_t(lines), "Loading file %s", name);
    file.blocks = Allocate<BlockedTextFile::Block>(size_t(blocks), "Loading file %s", name);
    char* t = file.text.get();
    int line = 0;
    int32_t start = 0;
    for (int32_t i = 0; i < size; i++) {
        if (t[i] == 10) {
            t[i] = 0;
            file.lineStart[size_t(line++)] = uint16_t(start);
            start = i + 1;
        }
    }
    file.nLines = lines;
    int b = 0;
    bool open = false;
    for (int k = 0; k < lines; k++) {
        char* s = t + file.lineStart[size_t(k)];
        if (s[0] == '{') {
            if (open || b >= blocks) {
                InternalERROR(open ? "blocks 1" : "blocks 3");
            }
            open = true;
            file.blocks[size_t(b)] = {0, uint16_t(k)};
            // Blanking the brace lets TrimLine below leave just the key.
            s[0] = ' ';
        } else if (s[0] == '}') {
            if (!open) {
                InternalERROR("blocks 2");
            }
            int n = file.blocks[size_t(b)].strings;
            if (n < minStrings || n > maxStrings) {
                ERROR("Bad # of strings in block (file %s)", name);
            }
            open = false;
            b++;
        } else if (open) {
            // Blank and comment-like lines count as strings here, unlike in SectFile.
            file.blocks[size_t(b)].strings++;
        }
        // Trimming comes after the brace tests, so an indented brace stays text, as in
        // CountLinesAndBlocks. It only moves bytes towards the line's own start, so the other line
        // starts stay valid.
        TrimLine(s);
    }
    if (open || b != blocks) {
        InternalERROR("blocks 4");
    }
    file.nBlocks = blocks;
}

const char* GetIndexOfBlock(const BlockedTextFile& file, int block) {
    if (block < 0 || block >= file.nBlocks) {
        ERROR("Bad text block's index %i (%c)", block, 'i');
    }
    // The pointer leads into file.text and is good only until the file is reloaded or destroyed.
    return file.text.get() + file.lineStart[file.blocks[size_t(block)].line];
}

int GetNStrInBlock(const BlockedTextFile& file, int block) {
    if (block < 0 || block >= file.nBlocks) {
        ERROR("Bad text block's index %i (%c)", block, '#');
    }
    return file.blocks[size_t(block)].strings;
}

const char* GetStrFromBlock(const BlockedTextFile& file, int block, int n) {
    if (block < 0 || block >= file.nBlocks) {
        ERROR("Bad text block's index %i (%c)", block, 's');
    }
    const BlockedTextFile::Block& b = file.blocks[size_t(block)];
    if (n < 0 || n >= b.strings) {
        ERROR("Bad # of string in text block (%i)", n);
    }
    return file.text.get() + file.lineStart[size_t(b.line) + 1 + size_t(n)];
}

int FindBlockByIndex_AllowMiss(const BlockedTextFile& file, const char* key) {
    // An empty key finds nothing, even when a block has an empty key itself.
    if (key == nullptr || key[0] == 0) {
        return -1;
    }
    for (int b = 0; b < file.nBlocks; b++) {
        if (StrIEq(GetIndexOfBlock(file, b), key)) {
            return b;
        }
    }
    return -1;
}

int FindBlockByIndex(const BlockedTextFile& file, const char* key) {
    int b = FindBlockByIndex_AllowMiss(file, key);
    if (b < 0) {
        ERROR("Can't find text block '%s'", key);
    }
    return b;
}
