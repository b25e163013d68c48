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
// Not through a symbolic link at the name itself (a bit above the game's own): for a reader whose
// lines go on into a file others may read, which must not take them from wherever a link points.
// The link is refused without a word (SYS_ERROR_LINK): the caller says what it makes of it.
inline constexpr int SYS_O_NOLINK = 0x10000;
// A file the program reads and later saves from what it read (the settings, the players, the voice
// settings, a sound preset): not through a symbolic link at the name either, and the link said in
// the one line of Sys_LinkNotFollowed ("kuv.cfg: a symbolic link in the file's place, not followed:
// passed over as a missing file", or "..., not written" for a write). In a shared game folder the
// link may be another user's, naming the player's own file shut to the others: what the program
// took from it would go on into its next save, a plain file the others may read. The caller goes
// on as with a missing file.
inline constexpr int SYS_O_OWN = SYS_O_NOLINK | 0x20000;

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

// The error of an open with SYS_O_NOLINK that found a symbolic link at the name (dangling or not,
// whatever it names): nothing is opened, and no line is said unless SYS_O_OWN asked for it.
inline constexpr int SYS_ERROR_LINK = 0x4C4B;
// The one line of a symbolic link at name that was not followed, naming the file by its path on this
// system and saying what became of it: "kuv.cfg: a symbolic link in the file's place, not followed: "
// and fate ("none of its lines kept").
void Sys_LinkNotFollowed(const char* name, const char* fate);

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

// 1 when a plain file of that name can be read; anything else (missing, shut to this user, a
// folder, a pipe) is 0, without a word.
int Sys_Readable(const char* name);
// 1 when something other than a plain file stands at name (a folder, a pipe, a device), after the
// line that passes it over ("user2.cfg: not a plain file, ignored"); 0 when a plain file or nothing
// does. With SYS_O_OWN in mode a symbolic link at the name is passed over too, after its own line
// (the one of an open with SYS_O_OWN), whatever it names. For a look that decides whether a file is
// read at all.
int Sys_PassedOver(const char* name, int mode = 0);
// 1 when anything at all stands at name: a file of any kind, or a symbolic link, dangling or not.
// A name to be newly taken (the next free screenshot number) must not be one of these.
int Sys_NameTaken(const char* name);

// The running program's own file and its folder, symbolic links resolved; "" when unknown.
std::string Sys_ProgramFile();
std::string Sys_ProgramFolder();
// Makes the named folder the current one: 0, or -1 with Sys_LastError().
int Sys_SetCurrentFolder(const char* name);

// Saving: every file the game writes whole (settings, players, demos, screenshots) is written into a
// temporary beside it, NAME.XXXXXX.tmp, and renamed over it at the end, so that a crash or a full
// disk leaves the old file whole. The temporary's name has a random part and the temporary is made
// new, never through a symbolic link and never over a file that is there: in a shared game folder
// another user can neither take its name first (which would stop the save for good) nor put a link
// there to a file of whoever saves next; whatever stands at any other name is left alone. A folder
// or a pipe in the place of the file itself is refused as not plain. The file is renamed over a
// plain file or in place of a missing one (a link there is replaced, never followed). A save that
// fails says so in one line naming the file ("users.dat: not saved: No space left on device") and
// removes its temporary. A save over a plain file is refused when the player may not write that
// file: its mode grants no write permission at all, which holds for root too, or the system refuses
// him writing it ("user1.cfg: not writable, not saved", the file as it was). A save over a plain file
// never grants more than the file did, whoever owned it: the new file has its permission bits less
// the others' write permission (a file shut to others stays shut; one open to all may no longer be
// rewritten by all), and its owner and group where the saver may give them (root gives both; a
// member of the file's group gives the group; else the group bits go). A save in place of a missing
// file or of a link makes a new file of the user's (0666 less the umask). Once renamed, the folder
// is synced too, so that the new name survives a power cut; a folder that cannot be synced is said
// in a line, the save made.
struct SysSave {
    std::string target; // the file saved, by its path on this system
    std::string temp;   // the temporary the writes go to
    int fd = -1;        // the temporary's descriptor: -1 when no save is under way
    int error = 0;      // why the first failed write failed; 0 while all went well

    SysSave() = default;
    SysSave(const SysSave&) = delete;
    SysSave& operator=(const SysSave&) = delete;
    // A save never ended leaves no temporary behind.
    ~SysSave();
};
// Starts saving name (a save under way in save is given up first): 0, or -1 with the line said and
// Sys_LastError() set (SYS_ERROR_NOT_PLAIN for a refusal, EACCES for a file not writable).
int Sys_SaveBegin(const char* name, SysSave& save);
// Writes the next bytes; after a failure, later writes do nothing and the save fails at its end.
int Sys_SaveWrite(SysSave& save, const void* data, size_t size);
// Puts the written file in the target's place: 0, or -1 (the line said, the old file as it was).
int Sys_SaveEnd(SysSave& save);
// Gives the save up without a word: the temporary goes, the old file stays.
void Sys_SaveCancel(SysSave& save);
// A whole file saved at once: 0 or -1, as Sys_SaveEnd.
int Sys_SaveWhole(const char* name, const void* data, size_t size);

// Writes through a descriptor of Sys_Open; removes a file.
int32_t Sys_Write(int fd, const void* buffer, uint32_t count);
int Sys_Remove(const char* name);

// A stdio stream on a plain file, for the readers and writers that work through one: how is "r"
// (an existing file), "w" (created, or emptied) or "a" (appended to, created when missing), each
// with "b" and "+" (read and write) as stdio takes them. Anything but a plain file of that name is
// refused as by Sys_Open: null with Sys_LastError() SYS_ERROR_NOT_PLAIN. A mode of any other letters
// is refused before anything is opened (EINVAL). mode may add SYS_O_NOLINK or SYS_O_OWN, as to
// Sys_Open. Files held in memory are not seen.
std::FILE* Sys_OpenStream(const char* name, const char* how, int mode = 0);

// Files held in memory, for harnesses that feed the readers many inputs a second: while one is
// set, Sys_Open of its name (ignoring case, '\\' as '/') opens it read-only instead of anything
// on the disk. The bytes are not copied and must outlive the setting; setting a name again
// replaces its bytes, null data removes it. Handles still open keep reading the old bytes.
void Sys_SetMemoryFile(const char* name, const void* data, size_t size);
void Sys_ClearMemoryFiles();
