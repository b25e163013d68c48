// Plain files by the game's names. A name may use '\' and any letter case: '\' becomes '/'
// and each path component is matched ignoring case, so data dropped in from other systems is found.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Open modes as the game passes them: bits 0 and 1 ask for writing; 0x200 and 0x8000 mean binary.
inline constexpr int SYS_O_RDONLY = 0x0000;
inline constexpr int SYS_O_WRONLY = 0x0001;
inline constexpr int SYS_O_RDWR = 0x0002;
inline constexpr int SYS_O_BINARY = 0x0200;

// The path to use on this system: an existing file or folder matched ignoring case,
// or (when nothing matches) the name with '\' turned into '/'.
std::string Sys_ResolvePath(const char* name);

// Open for reading or writing an existing file; -1 with Sys_LastError() on failure.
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
// end, so a crash while saving leaves the old file whole.
int Sys_Create(const char* name);
int32_t Sys_Write(int fd, const void* buffer, uint32_t count);
int Sys_Sync(int fd);
int Sys_Rename(const char* from, const char* to);
int Sys_Remove(const char* name);

// Files held in memory, for harnesses that feed the readers many inputs a second: while one is
// set, Sys_Open of its name (ignoring case, '\\' as '/') opens it read-only instead of anything
// on the disk. The bytes are not copied and must outlive the setting; setting a name again
// replaces its bytes, null data removes it. Handles still open keep reading the old bytes.
void Sys_SetMemoryFile(const char* name, const void* data, size_t size);
void Sys_ClearMemoryFiles();
