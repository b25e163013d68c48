// The text readers: a buffered line stream, sectioned files and blocked text files,
// all read through the archive file system.
#pragma once
#include "base/sfs.h"

#include <array>
#include <cstdint>
#include <memory>

// A buffered line stream over one archive file. Closed when its handle is -1.
struct StrF {
    SFSFile handle = -1;
    std::array<uint8_t, 1024> buffer{};
    int32_t left = 0;   // bytes of the buffer not handed out yet
    int32_t next = 0;   // index in the buffer of the next byte
    int32_t filled = 0; // file offset up to which the buffer has been filled
    int32_t offset = 0; // file offset of the next byte handed out
    int32_t size = 0;

    StrF() = default;
    StrF(const StrF&) = delete;
    StrF& operator=(const StrF&) = delete;
    ~StrF();

    void Open(const char* name);
    void Close();
    void LSeek(int32_t to);
    void Rewind() { LSeek(0); }
    // 1 with a byte, 0 at the end of the file.
    int ReadByte(uint8_t& out);
    // 1 with a line in buffer (which holds maximum + 1 bytes), 0 at the end of the file.
    int ReadStr(char* line, int maximum);
};

// One section of a sectioned file: its bracketed line, its content line count, and the
// stream offset of the line after it.
struct SectEntry {
    char text[32];
    int32_t lines;
    int32_t offset;
};

// Called with each content line of a section and its number from 0; returns 0 to stop.
using SectCallback = int (*)(char* line, int n);

struct SectFile {
    char name[200] = {};
    StrF stream;
    std::unique_ptr<SectEntry[]> index;
    int32_t count = 0;

    SectFile() = default;
    SectFile(const SectFile&) = delete;
    SectFile& operator=(const SectFile&) = delete;
    ~SectFile();

    // The number of sections - 1.
    int Open(const char* fileName);
    void Close();
    // The index of the section whose line equals text (brackets included, case of A..Z
    // ignored), or -1.
    int _GetSectionIdx(const char* text);
    int GetSectionIdx(const char* text);
    // The number of lines handed to callback.
    int ScanSection(int idx, SectCallback callback);
};

// A text in memory made of numbered blocks of lines: a line starting with '{' opens a
// block (the rest of the line is its key), a line starting with '}' closes it.
struct BlockedTextFile {
    struct Block {
        uint16_t strings; // number of lines between the braces
        uint16_t line;    // index of the opening line
    };
    std::unique_ptr<char[]> text; // every line ends in a zero byte
    int32_t nLines = 0;
    std::unique_ptr<uint16_t[]> lineStart;
    int32_t nBlocks = 0;
    std::unique_ptr<Block[]> blocks;
};

inline constexpr int32_t BLOCKED_TEXT_MAX = 65535;

void LoadBlockedTextFile(BlockedTextFile& file, const char* name, int minBlocks, int maxBlocks,
                         int minStrings, int maxStrings);
int FindBlockByIndex_AllowMiss(const BlockedTextFile& file, const char* key);
int FindBlockByIndex(const BlockedTextFile& file, const char* key);
const char* GetStrFromBlock(const BlockedTextFile& file, int block, int n);
int GetNStrInBlock(const BlockedTextFile& file, int block);
const char* GetIndexOfBlock(const BlockedTextFile& file, int block);

// Removes bytes 1..32 at both ends of a line, in place; returns line.
char* TrimLine(char* line);
