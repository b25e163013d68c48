// The settings files' line routines that every build shares: one text file open at a time read
// line by line or saved over the old one's lines through a temporary, lines cut into words,
// numbers, the string helpers.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The longest line kept when reading (longer lines lose their tail). It holds the
// longest line the writer makes: a chat message of 80 characters with key and quotes.
inline constexpr int CFG_LINE_MAX = 127;

// Words of a line: at most CFG_MAX_WORDS, each cut to CFG_WORD_LEN characters.
inline constexpr int CFG_MAX_WORDS = 6;
inline constexpr int CFG_WORD_LEN = 20;
// The player's file takes six words a line; the global file of the DOS builds three.
inline constexpr int CFG_USER_WORDS = 6;
inline constexpr int CFG_GLOBAL_WORDS = 3;
// Section and key names compare without regard to ASCII letter case: the one rule of every reader
// of these files' keys and of the save that merges them, so that the line a reader takes is the
// line a save replaces (a hand-edited "graphics gamma 3" is read, and saved over, as Gamma).
bool Cfg_SameName(std::string_view a, std::string_view b);

struct CfgWords {
    char w[CFG_MAX_WORDS][CFG_WORD_LEN + 1] = {};
    int n = 0;
    // Word i, or null when the line has fewer words.
    const char* Or(int i) const { return i < n ? w[i] : nullptr; }
    // Word i, or "" when the line has fewer words.
    const char* At(int i) const { return i < n ? w[i] : ""; }
};

// An old line of a key the saving program writes, whose value (word 2 on) it cannot read: it
// belongs to another program and is kept beside the saver's own line.
using CfgForeignLine = bool (*)(const CfgWords& w);
// A key (words 0 and 1) that both kinds of program write, whose value the saver adjusts to itself
// when it takes the file (rounds it, holds it in its range, or cannot use it on this machine).
// While the saver's line of it is still the one it wrote when it took the file, the old file's line
// of the key stays in its stead: the value the other kind wrote survives a start of this one.
using CfgKeptKey = bool (*)(const CfgWords& w);

// Line I/O: one file open at a time. A settings file is read only as a plain file at the name
// itself: what is read from it goes on into its next save, so a symbolic link there is not followed
// but passed over as a missing file, with one line naming the file (SYS_O_OWN); 0 then.
int OpenFile(const char* name);
// Starts saving name: 0 when the save cannot begin (Sys_SaveBegin: a folder or a pipe in the file's
// place, a file the player may not write, a temporary that cannot be made), or the old file is there but
// cannot be read, or is larger than 1 MB, more than any settings file holds; the file is then kept whole, and
// one line on stderr names it and says why it was not saved. The old file is read only as a plain file: a
// symbolic link in its place keeps none of its lines (one line on stderr names the file) and is replaced by
// the saved file, what it names untouched. The programs that share a data folder keep different sections and
// keys in the same files, and each reads only its own: so a saved line replaces the old file's line of the
// same section and key (words 0 and 1, as Cfg_SameName compares them), and every other old line (another
// program's sections and keys, comments, blank lines) stays byte for byte where it was. A saved line the old
// file lacks joins its section; a section the old file lacks goes at the end. foreign (may be null) keeps old
// lines of a saved key whose value is another program's; kept (may be null) keeps the old line of a key whose
// saved line is still the one noted for name (Cfg_NoteTaken). CloseFile writes the whole through the save's
// temporary renamed over name; the lines saved with kept given are then what the saver holds of name.
int CreateFile(const char* name, CfgForeignLine foreign = nullptr, CfgKeptKey kept = nullptr);
// Notes what the saver made of the file name it took: write(name) runs with nothing saved (its
// CreateFile and CloseFile touch no file) and the lines it writes are noted for name. Returns write's
// result.
int Cfg_NoteTaken(const char* name, int (*write)(const char* name));
// Forgets what was noted for name: the file is being read anew.
void Cfg_ForgetTaken(const char* name);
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

CfgWords Cfg_SplitWords(const char* line, int maxWords);
// A whole number: leading blanks, optional sign, decimal (base 0: 0x hex and 0 octal too); stops
// at the first other byte (no digits: 0); held inside 32 bits.
int32_t Cfg_ToInt(const char* text, int base = 10);
// Opens name (OpenFile) and hands every line (with at most maxWords words) to handler; 0 when the
// file cannot be opened (a link at its name too). A read error ends the reading; the last line
// counts without a line end.
int Cfg_ReadLines(const char* name, int maxWords, void (*handler)(const CfgWords& w, const char* line));
// One formatted line of the file being saved (cut at 255 characters).
void WriteCfgFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The saving rule of CreateFile on bytes: the old file's text with the saved lines (without their
// line ends) merged in. Saved lines end in CR LF; the old file ends at a Ctrl-Z. A saved line of a
// kept key that is one of the taken lines is left out when the old file has a line it would rewrite.
std::string Cfg_MergeLines(std::string_view old, std::span<const std::string> saved, CfgForeignLine foreign,
                           CfgKeptKey kept = nullptr, std::span<const std::string> taken = {});
