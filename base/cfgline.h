// The settings files' line routines that every build shares: one text file open at a time read
// line by line or saved through a temporary, lines cut into words, numbers, the string helpers.
#pragma once
#include <cstdint>

// The longest line kept when reading (longer lines lose their tail). It holds the
// longest line the writer makes: a chat message of 80 characters with key and quotes.
inline constexpr int CFG_LINE_MAX = 127;

// Line I/O: one file open at a time.
int OpenFile(const char* name);
// Starts saving name: the text goes to a temporary file that CloseFile renames over name.
int CreateFile(const char* name);
int WriteCfgStr(const char* text);
// 1 a line ended by a line feed, 0 the end of the file (line holds the last line), -1 a read error.
int ReadStr(char* line, int maxLength);
// Closes the open file; a file being saved replaces the old one only when every write
// succeeded. Returns 1 when nothing failed.
int CloseFile();

// String helpers.
void AllTrim(char* text);
void AllTrimName(char* text);
void AllTrimNameSafe(char* field, int length);
void GetStrWithTrunc(char* destination, const char* line, int length);
int32_t GetNumWithCheckRanges(int32_t value, int32_t low, int32_t high);

// Words of a line: at most CFG_MAX_WORDS, each cut to CFG_WORD_LEN characters.
inline constexpr int CFG_MAX_WORDS = 6;
inline constexpr int CFG_WORD_LEN = 20;
// The player's file takes six words a line; the global file of the DOS builds three.
inline constexpr int CFG_USER_WORDS = 6;
inline constexpr int CFG_GLOBAL_WORDS = 3;
struct CfgWords {
    char w[CFG_MAX_WORDS][CFG_WORD_LEN + 1] = {};
    int n = 0;
    // Word i, or null when the line has fewer words.
    const char* Or(int i) const { return i < n ? w[i] : nullptr; }
    // Word i, or "" when the line has fewer words.
    const char* At(int i) const { return i < n ? w[i] : ""; }
};
CfgWords Cfg_SplitWords(const char* line, int maxWords);
// A whole number: leading blanks, optional sign, decimal (base 0: 0x hex and 0 octal too); stops
// at the first other byte (no digits: 0); held inside 32 bits.
int32_t Cfg_ToInt(const char* text, int base = 10);
// Opens name and hands every line (with at most maxWords words) to handler; 0 when the file
// cannot be opened. A read error ends the reading; the last line counts without a line end.
int Cfg_ReadLines(const char* name, int maxWords, void (*handler)(const CfgWords& w, const char* line));
// One formatted line of the file being saved (cut at 255 characters).
void WriteCfgFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
