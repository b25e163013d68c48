// The resource archive file system: several .SFS archives mounted at once, names found
// by a 64-bit finger of the upper-cased name, plain files as the fallback.
#pragma once
#include <cstdint>

// An open file: a handle, -1 for none.
using SFSFile = int32_t;

inline constexpr uint32_t SFS_BLOCK_SIZE = 32768;
inline constexpr uint32_t SFS_HEADER_SIZE = 256;
inline constexpr uint32_t SFS_DIRENTRY_SIZE = 32;
inline constexpr uint32_t SFS_VERSION = 200;
inline constexpr uint32_t SFS_PAGE_SIZE = 8192;
// Directory entry flag: the entry may not be opened.
inline constexpr uint32_t SFS_FLAG_LOCKED = 0x10;

// Header field offsets.
inline constexpr uint32_t SFSH_MAGIC = 0;
inline constexpr uint32_t SFSH_VERSION = 4;
inline constexpr uint32_t SFSH_CHECKSUM = 8;
inline constexpr uint32_t SFSH_COUNT = 12;
inline constexpr uint32_t SFSH_DIROFFSET = 16;
inline constexpr uint32_t SFSH_TABLEOFFSET = 20;
inline constexpr uint32_t SFSH_STREAMSIZE = 28;

// Values of the error word besides the system's own error numbers.
enum SFSError : int {
    SFSE_OK = 0,
    SFSE_BADHANDLE = 4,
    SFSE_NOMEMORY = 5,
    SFSE_ACCESS = 6,
    SFSE_BADSEEK = 9,
    SFSE_BADBLOCK = 21,
    SFSE_LOCKED = 22,
    SFSE_BADARCHIVE = 100, // bad magic, checksum, or a directory or block table that does not fit the file
    SFSE_VERSION = 101,
    SFSE_NOTMOUNTED = 102,
    SFSE_FILESOPEN = 103,
};

// The error word: 0 after every successful call, else why the last call failed.
int SFS_Error();

int SFS_Begin();
void SFS_End();
int SFS_Mount(const char* name, int mode);
int SFS_UnMount(const char* name);

SFSFile SFS_open(const char* name, int mode);
int32_t SFS_read(SFSFile file, void* buffer, uint32_t count);
int32_t SFS_lseek(SFSFile file, int32_t offset, int whence);
int SFS_close(SFSFile file);

// kind 0: the page cache of archive reads (may be empty); kind 1: the decoded-block
// cache (at least one block). Sizes are rounded down to whole 32 KB units.
void SFS_SetCacheSize(int kind, uint32_t bytes);

// The two 32-bit name hashes (fingers A and B) that sort and find directory entries.
void SFSFinger_Str(const char* name, uint32_t finger[2]);
void SFSFinger_Data(const void* data, uint32_t length, uint32_t finger[2]);
void SFSFinger_DataInc(const void* data, uint32_t length, uint32_t finger[2]);

// The byte sum of a 256-byte header with its checksum field counted as 0.
uint32_t SFS_HeaderChecksum(const uint8_t* header);
