// Plain files by the game's names. A name may use '\' and any letter case: '\' becomes '/'
// and each path component is matched ignoring case, so data dropped in from other systems is found.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Open modes as the game passes them: bits 0 and 1 ask for writing; 0x200 and 0x8000 mean binary.
inline constexpr int SYS_O_RDONLY = 0x0000;
inline constexpr int SYS_O_WRONLY = 0x0001;
inline constexpr int SYS_O_RDWR = 0x0002;
inline constexpr int SYS_O_BINARY = 0x0200;

// The path to use on this system: an existing file or folder matched ignoring case,
// or (when nothing matches) the name with '\' turned into '/'.
std::string Sys_ResolvePath(const char* name);

// The error of a name that stands for something other than a plain file: a folder, a pipe, a
// device. The game's files are plain files; opening a pipe in their place would wait for a writer
// for ever, and writing would empty or feed whatever stands there. Every open of this header
// refuses such a name, without waiting and without touching it, and says so on stderr in one line
// ("user2.cfg: not a plain file, ignored", or "..., not written" for a save), so that the player
// learns why his file was passed over; the caller goes on as with a missing or damaged file.
inline constexpr int SYS_ERROR_NOT_PLAIN = 0x4E50; // no system error number is this large

// Open for reading or writing an existing plain file; -1 with Sys_LastError() on failure.
int Sys_Open(const char* name, int mode);
int32_t Sys_Read(int fd, void* buffer, uint32_t count);
// Reads at an absolute offset without moving the file position.
int32_t Sys_ReadAt(int fd, int64_t offset, void* buffer, uint32_t count);
// whence: 0 start, 1 current, 2 end. Returns the new position or -1.
int64_t Sys_Seek(int fd, int64_t offset, int whence);
int Sys_Close(int fd);
int64_t Sys_FileSize(int fd);

// The error number of the last failed call of this thread (a missing file is 2).
int Sys_LastError();

// 1 when a plain file of that name can be read.
int Sys_Readable(const char* name);

// The running program's own file and its folder, symbolic links resolved; "" when unknown.
std::string Sys_ProgramFile();
std::string Sys_ProgramFolder();
// Makes the named folder the current one: 0, or -1 with Sys_LastError().
int Sys_SetCurrentFolder(const char* name);

// Saving: create (or truncate) for writing, write, flush to the disk, rename over, delete.
// Writers save into a temporary beside the target and rename it over the target at the
// end, so a crash while saving leaves the old file whole. Sys_Create empties only a plain file,
// and Sys_Rename puts the temporary only over a plain file or in place of a missing one.
int Sys_Create(const char* name);
int32_t Sys_Write(int fd, const void* buffer, uint32_t count);
int Sys_Sync(int fd);
int Sys_Rename(const char* from, const char* to);
int Sys_Remove(const char* name);

// A stdio stream on a plain file, for the readers and writers that work through one: how is "r"
// or "rb" (an existing file), "w" or "wb" (created, or emptied) and "a" or "ab" (appended to,
// created when missing). Anything but a plain file of that name is refused as by Sys_Open and
// Sys_Create: null with Sys_LastError() SYS_ERROR_NOT_PLAIN. Files held in memory are not seen.
std::FILE* Sys_OpenStream(const char* name, const char* how);

// Files held in memory, for harnesses that feed the readers many inputs a second: while one is
// set, Sys_Open of its name (ignoring case, '\\' as '/') opens it read-only instead of anything
// on the disk. The bytes are not copied and must outlive the setting; setting a name again
// replaces its bytes, null data removes it. Handles still open keep reading the old bytes.
void Sys_SetMemoryFile(const char* name, const void* data, size_t size);
void Sys_ClearMemoryFiles();
