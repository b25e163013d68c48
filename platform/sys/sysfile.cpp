// POSIX files behind the game's file names.
#include "platform/sys/sysfile.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of folder dir whose name equals part ignoring case, or "" when none does.
std::string FindIgnoringCase(const std::string& dir, const std::string& part) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) {
        return {};
    }
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (StrIEq(e->d_name, part)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

} // namespace

std::string Sys_ResolvePath(const char* name) {
    std::string mapped(name);
    for (char& c : mapped) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (mapped.empty() || Exists(mapped)) {
        return mapped;
    }
    // Walk the components, keeping each one that exists and looking up the others.
    std::string out = (mapped[0] == '/') ? "/" : "";
    size_t pos = (mapped[0] == '/') ? 1 : 0;
    while (pos <= mapped.size()) {
        size_t slash = mapped.find('/', pos);
        std::string part = mapped.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!part.empty()) {
            std::string dir = out;
            std::string candidate = out + part;
            if (!Exists(candidate) && part != "." && part != "..") {
                std::string match = FindIgnoringCase(dir, part);
                if (match.empty()) {
                    return mapped;
                }
                candidate = out + match;
            }
            out = candidate;
        }
        if (slash == std::string::npos) {
            break;
        }
        out += '/';
        pos = slash + 1;
    }
    return out;
}

namespace {
thread_local int t_lastError = 0;

int Fail() {
    t_lastError = errno;
    return -1;
}

int Fail(int error) {
    t_lastError = error;
    return -1;
}

// What becomes of a file that is not a plain one, in the line that reports it.
constexpr const char* kFateRead = "ignored";
constexpr const char* kFateWrite = "not written";
// What becomes of a symbolic link that SYS_O_OWN would not read through.
constexpr const char* kFateLinkRead = "passed over as a missing file";
// The bit SYS_O_OWN adds to SYS_O_NOLINK: the refused link is said.
constexpr int kLinkSaid = SYS_O_OWN & ~SYS_O_NOLINK;

// The line names the file by its path on this system: the one the player finds.
int RefuseNotPlain(const std::string& path, const char* fate) {
    std::fprintf(stderr, "%s: not a plain file, %s\n", path.c_str(), fate);
    return Fail(SYS_ERROR_NOT_PLAIN);
}

void SayLinkNotFollowed(const std::string& path, const char* fate) {
    std::fprintf(stderr, "%s: a symbolic link in the file's place, not followed: %s\n", path.c_str(), fate);
}

bool IsPlain(const struct stat& st) {
    return S_ISREG(st.st_mode);
}

// The failure of an open that would not follow a link at the name (O_NOFOLLOW): a link there, or
// one put there since the look (the open's ELOOP, which a loop of links on the way gives too).
int RefuseLink(const std::string& path, int error) {
    struct stat st;
    return Fail(error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? SYS_ERROR_LINK
                                                                                         : error);
}

// Opens path only when it is a plain file, and empties it (O_TRUNC
// in flags) only then. A look before the open keeps a pipe or a device from being opened at all,
// where an open could wait for the pipe's other end or reset the device; the open itself does not
// wait (O_NONBLOCK) and takes no terminal as the program's own (O_NOCTTY), and a look at what it
// opened catches a file put in place between the two looks. With O_NOFOLLOW in flags a link at the
// name is refused without a line, whatever it names. The descriptor, or -1 with the error.
int OpenPlain(const std::string& path, int flags, const char* fate) {
    const bool follow = (flags & O_NOFOLLOW) == 0;
    struct stat st;
    const bool seen = (follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0;
    if (seen && S_ISLNK(st.st_mode)) {
        return Fail(SYS_ERROR_LINK);
    }
    if (seen && !IsPlain(st)) {
        return RefuseNotPlain(path, fate);
    }
    const int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return follow ? Fail() : RefuseLink(path, errno);
    }
    const bool looked = ::fstat(fd, &st) == 0;
    if (!looked || !IsPlain(st)) {
        const int error = errno;
        ::close(fd);
        return looked ? RefuseNotPlain(path, fate) : Fail(error);
    }
    const int kept = ::fcntl(fd, F_GETFL);
    if (kept < 0 || ::fcntl(fd, F_SETFL, kept & ~O_NONBLOCK) < 0 ||
        ((flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) < 0)) {
        const int error = errno;
        ::close(fd);
        return Fail(error);
    }
    return fd;
}

// OpenPlain by the game's mode bits: SYS_O_NOLINK refuses a link at the name, SYS_O_OWN says so.
int OpenByMode(const std::string& path, int flags, int mode) {
    const bool read = (flags & O_ACCMODE) == O_RDONLY;
    const int linkFlag = (mode & SYS_O_NOLINK) != 0 ? O_NOFOLLOW : 0;
    const int fd = OpenPlain(path, flags | linkFlag, read ? kFateRead : kFateWrite);
    if (fd < 0 && t_lastError == SYS_ERROR_LINK && (mode & kLinkSaid) != 0) {
        SayLinkNotFollowed(path, read ? kFateLinkRead : kFateWrite);
    }
    return fd;
}

// Writes all of size bytes, again after a signal: 0, or the error of the write that failed. A write
// that takes nothing of a regular file is a full disk, which must not hold the loop for ever.
int WriteAll(int fd, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n == 0) {
            return ENOSPC;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// The open flags of a stdio mode: "r", "w" or "a", then "b" and "+" once each in any order; -1 for
// any other mode, which is refused before anything is opened (a mode the stream could not take
// after the open would have emptied the file for nothing).
int StreamFlags(const char* how) {
    if (how == nullptr) {
        return -1;
    }
    int flags = 0;
    switch (how[0]) {
    case 'r':
        flags = O_RDONLY;
        break;
    case 'w':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        return -1;
    }
    bool binary = false;
    bool update = false;
    for (const char* p = how + 1; *p != 0; p++) {
        if (*p != 'b' && *p != '+') {
            return -1;
        }
        bool& seen = *p == 'b' ? binary : update;
        if (seen) {
            return -1;
        }
        seen = true;
    }
    return update ? (flags & ~O_ACCMODE) | O_RDWR : flags;
}

// A new file's permissions before the umask: those of any file the user makes.
constexpr mode_t kNewFileMode = 0666;
// The permission bits a save keeps of the file it replaces (not set-user-ID and the like).
constexpr mode_t kPermissionBits = 0777;
// Write permission for the owner, the group or the others.
constexpr mode_t kAnyWrite = 0222;

// The one line of a save that failed, naming the file; the error is kept.
int SaveFailed(const std::string& target, const std::string& why, int error) {
    std::fprintf(stderr, "%s: not saved: %s\n", target.c_str(), why.c_str());
    return Fail(error);
}

// The same for a failure of the temporary itself, with the system's error of the call just made.
int TempFailed(const SysSave& save) {
    const int error = errno;
    return SaveFailed(save.target, save.temp + ": " + std::strerror(error), error);
}

// The folder part of a path: "/" for a file at the root, empty for a bare name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// A save goes over a plain file or in place of a missing one: anything else at the target (looked
// at through a link: what the link names decides) is refused with its line.
bool TargetRefused(const std::string& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && !IsPlain(st)) {
        RefuseNotPlain(target, kFateWrite);
        return true;
    }
    return false;
}

// Write permission for the others: a save never gives it.
constexpr mode_t kOthersWrite = S_IWOTH;
// The group permission bits, taken from a file whose group the new one cannot have.
constexpr mode_t kGroupBits = 0070;

// What the saved file takes of the plain file it replaces: its permissions, owner and group. A
// missing name or a link (replaced, never looked through) gives a new file of the saver's: kept is
// false.
struct TargetKept {
    bool kept = false;
    mode_t mode = kNewFileMode;
    uid_t owner = 0;
    gid_t group = 0;
};

// What the saved file takes of the file at target. A plain file the player may not write is not
// replaced, as an open of it for writing would have failed: one whose mode grants no write permission
// at all (which holds for root too, whom the system lets write anything) or one the system's check of
// his rights for writing refuses; -1 then, with its line. Otherwise the new file never grants more
// than the old one did, whoever owned it: its permission bits without the others' write (a file the
// player shut to others stays shut, one open to all is no longer rewritable by all), and its owner
// and group where the saver may give them (SaveTakeOwner).
int TargetMode(const std::string& target, TargetKept* kept) {
    *kept = TargetKept{};
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !IsPlain(st)) {
        return 0;
    }
    if ((st.st_mode & kAnyWrite) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        std::fprintf(stderr, "%s: not writable, not saved\n", target.c_str());
        return Fail(EACCES);
    }
    kept->kept = true;
    kept->mode = st.st_mode & kPermissionBits & ~kOthersWrite;
    kept->owner = st.st_uid;
    kept->group = st.st_gid;
    return 0;
}

// Gives the temporary the owner and group of the file it replaces where the saver may: root gives
// both, so that his save over a player's file leaves the player's file; a member of the file's group
// gives the group. The group bits of a file whose group the new one cannot take would grant them to
// another group: they go. The mode is set last, after any change of owner, which may clear bits.
int SaveTakeOwner(int fd, const TargetKept& kept) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        return errno;
    }
    mode_t mode = kept.mode;
    if (st.st_uid != kept.owner || st.st_gid != kept.group) {
        const bool both = ::fchown(fd, kept.owner, kept.group) == 0;
        if (!both && st.st_gid != kept.group && ::fchown(fd, uid_t(-1), kept.group) != 0) {
            mode &= ~kGroupBits;
        }
    }
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

// The random part of a temporary's name: letters and digits, as many as mkstemp takes.
constexpr std::string_view kTempLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kTempRandomLength = 6;
// Names tried before the temporary is given up: another taken is a name someone made in between.
constexpr int kTempTries = 100;

// A temporary's name beside the target: NAME.XXXXXX.tmp, with a part nobody can know in advance, so
// that nobody can take it first; it ends in .tmp and never in the file's own name, so that one left by
// a killed save is never read as the file.
std::string TempName(const std::string& target) {
    std::array<uint8_t, kTempRandomLength> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) {
        // the system's generator cannot fail once the machine is up; the clock is the last resort
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        for (size_t i = 0; i < bytes.size(); i++) {
            bytes[i] = uint8_t(uint64_t(now) >> (i * 8));
        }
    }
    std::string name = target + ".";
    for (uint8_t b : bytes) {
        name += kTempLetters[b % kTempLetters.size()];
    }
    return name + ".tmp";
}

// Makes the save's temporary: made new under a name not taken (never through a link, never over a
// file put there), with the kept mode less the umask, never wider than the file it replaces. The
// descriptor, or -1 with the line said.
int MakeTemp(SysSave& save, mode_t mode) {
    for (int tries = 0; tries < kTempTries; tries++) {
        save.temp = TempName(save.target);
        const int fd =
            ::open(save.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd >= 0 ? fd : TempFailed(save);
        }
    }
    errno = EEXIST;
    return TempFailed(save);
}

// Writes out the folder that holds target, so that the name the rename put there survives a power
// cut: 0, or the error (a file system that cannot sync a folder, EINVAL, has nothing to write out).
int SyncFolder(const std::string& target) {
    const std::string folder = FolderOf(target);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

// Memory files. Their handles lie far above any descriptor the system hands out; a handle
// names its file by index, so it reads whatever bytes the file has at the time.
constexpr int kMemoryFdBase = 0x40000000;

struct MemoryFile {
    std::string key; // empty: a removed file
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct MemoryHandle {
    int file = -1; // -1: a free handle
    int64_t position = 0;
};

std::mutex g_memoryLock;
std::atomic<int> g_memoryCount{0}; // files set: the disk path never locks while it is 0
std::vector<MemoryFile> g_memoryFiles;
std::vector<MemoryHandle> g_memoryHandles;

std::string MemoryKey(const char* name) {
    std::string key(name);
    for (char& c : key) {
        c = c == '\\' ? '/' : AsciiUpper(c);
    }
    return key;
}

bool IsMemoryFd(int fd) {
    return fd >= kMemoryFdBase;
}

// The open handle's file, or null (lock held).
MemoryHandle* MemoryHandleOf(int fd, const MemoryFile** file) {
    size_t index = size_t(fd - kMemoryFdBase);
    if (index >= g_memoryHandles.size() || g_memoryHandles[index].file < 0) {
        return nullptr;
    }
    MemoryHandle& h = g_memoryHandles[index];
    *file = &g_memoryFiles[size_t(h.file)];
    return (*file)->key.empty() ? nullptr : &h;
}

// A handle on the memory file of that name; -1 (error set) when one is set and cannot be
// opened as asked, -2 when no memory file has the name.
int OpenMemory(const char* name, int mode) {
    std::lock_guard<std::mutex> lock(g_memoryLock);
    const std::string key = MemoryKey(name);
    auto file = std::find_if(g_memoryFiles.begin(), g_memoryFiles.end(),
                             [&](const MemoryFile& f) { return f.key == key; });
    if (file == g_memoryFiles.end()) {
        return -2;
    }
    if (mode & (SYS_O_WRONLY | SYS_O_RDWR)) {
        return Fail(EACCES);
    }
    const MemoryHandle opened{.file = int(file - g_memoryFiles.begin()), .position = 0};
    auto free = std::find_if(g_memoryHandles.begin(), g_memoryHandles.end(),
                             [](const MemoryHandle& h) { return h.file < 0; });
    if (free == g_memoryHandles.end()) {
        g_memoryHandles.push_back(opened);
        return kMemoryFdBase + int(g_memoryHandles.size() - 1);
    }
    *free = opened;
    return kMemoryFdBase + int(free - g_memoryHandles.begin());
}

int32_t ReadMemory(int fd, int64_t* at, void* buffer, uint32_t count) {
    std::lock_guard<std::mutex> lock(g_memoryLock);
    const MemoryFile* file = nullptr;
    MemoryHandle* h = MemoryHandleOf(fd, &file);
    if (!h) {
        return Fail(EBADF);
    }
    int64_t& position = at ? *at : h->position;
    if (position < 0) {
        return Fail(EINVAL);
    }
    const size_t from = std::min(size_t(position), file->size);
    const size_t n = std::min({size_t(count), file->size - from, size_t(INT32_MAX)});
    if (n > 0) {
        std::memcpy(buffer, file->data + from, n);
    }
    position += int64_t(n);
    return int32_t(n);
}

int64_t SeekMemory(int fd, int64_t offset, int whence) {
    std::lock_guard<std::mutex> lock(g_memoryLock);
    const MemoryFile* file = nullptr;
    MemoryHandle* h = MemoryHandleOf(fd, &file);
    if (!h) {
        return Fail(EBADF);
    }
    if (whence < 0 || whence > 2) {
        return Fail(EINVAL);
    }
    const int64_t base = whence == 0 ? 0 : whence == 1 ? h->position : int64_t(file->size);
    if (base + offset < 0) {
        return Fail(EINVAL);
    }
    h->position = base + offset;
    return h->position;
}

int CloseMemory(int fd) {
    std::lock_guard<std::mutex> lock(g_memoryLock);
    size_t index = size_t(fd - kMemoryFdBase);
    if (index >= g_memoryHandles.size() || g_memoryHandles[index].file < 0) {
        return Fail(EBADF);
    }
    g_memoryHandles[index] = MemoryHandle{};
    return 0;
}

int64_t MemorySize(int fd) {
    std::lock_guard<std::mutex> lock(g_memoryLock);
    const MemoryFile* file = nullptr;
    return MemoryHandleOf(fd, &file) ? int64_t(file->size) : Fail(EBADF);
}

bool MemoryFileSet(const char* name) {
    if (g_memoryCount.load(std::memory_order_acquire) == 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_memoryLock);
    const std::string key = MemoryKey(name);
    return std::any_of(g_memoryFiles.begin(), g_memoryFiles.end(),
                       [&](const MemoryFile& f) { return f.key == key; });
}

} // namespace

void Sys_SetMemoryFile(const char* name, const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(g_memoryLock);
    const std::string key = MemoryKey(name);
    auto file = std::find_if(g_memoryFiles.begin(), g_memoryFiles.end(),
                             [&](const MemoryFile& f) { return f.key == key; });
    if (!data) {
        if (file != g_memoryFiles.end()) {
            *file = MemoryFile{};
            g_memoryCount--;
        }
        return;
    }
    if (file == g_memoryFiles.end()) {
        file = std::find_if(g_memoryFiles.begin(), g_memoryFiles.end(),
                            [](const MemoryFile& f) { return f.key.empty(); });
        if (file == g_memoryFiles.end()) {
            file = g_memoryFiles.insert(g_memoryFiles.end(), MemoryFile{});
        }
        file->key = key;
        g_memoryCount++;
    }
    file->data = static_cast<const uint8_t*>(data);
    file->size = size;
}

void Sys_ClearMemoryFiles() {
    std::lock_guard<std::mutex> lock(g_memoryLock);
    for (MemoryFile& f : g_memoryFiles) {
        f = MemoryFile{};
    }
    g_memoryCount = 0;
}

int Sys_Open(const char* name, int mode) {
    if (g_memoryCount.load(std::memory_order_acquire) > 0) {
        int fd = OpenMemory(name, mode);
        if (fd != -2) {
            return fd;
        }
    }
    const int access = (mode & SYS_O_RDWR) ? O_RDWR : (mode & SYS_O_WRONLY) ? O_WRONLY : O_RDONLY;
    return OpenByMode(Sys_ResolvePath(name), access, mode);
}

int32_t Sys_Read(int fd, void* buffer, uint32_t count) {
    if (IsMemoryFd(fd)) {
        return ReadMemory(fd, nullptr, buffer, count);
    }
    uint8_t* p = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail();
        }
        if (n == 0) {
            break;
        }
        done += uint32_t(n);
    }
    return int32_t(done);
}

int32_t Sys_ReadAt(int fd, int64_t offset, void* buffer, uint32_t count) {
    if (IsMemoryFd(fd)) {
        return ReadMemory(fd, &offset, buffer, count);
    }
    uint8_t* p = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, p + done, count - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail();
        }
        if (n == 0) {
            break;
        }
        done += uint32_t(n);
    }
    return int32_t(done);
}

int64_t Sys_Seek(int fd, int64_t offset, int whence) {
    if (IsMemoryFd(fd)) {
        return SeekMemory(fd, offset, whence);
    }
    int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd, off_t(offset), w);
    return r < 0 ? Fail() : int64_t(r);
}

int Sys_Close(int fd) {
    if (IsMemoryFd(fd)) {
        return CloseMemory(fd);
    }
    return ::close(fd) < 0 ? Fail() : 0;
}

int64_t Sys_FileSize(int fd) {
    if (IsMemoryFd(fd)) {
        return MemorySize(fd);
    }
    struct stat st;
    return ::fstat(fd, &st) < 0 ? Fail() : int64_t(st.st_size);
}

int Sys_LastError() {
    return t_lastError;
}

int Sys_Readable(const char* name) {
    if (MemoryFileSet(name)) {
        return 1;
    }
    const std::string path = Sys_ResolvePath(name);
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && IsPlain(st) && ::access(path.c_str(), R_OK) == 0 ? 1 : 0;
}

int Sys_PassedOver(const char* name, int mode) {
    const std::string path = Sys_ResolvePath(name);
    struct stat st;
    if ((mode & SYS_O_OWN) == SYS_O_OWN && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        SayLinkNotFollowed(path, kFateLinkRead);
        return 1;
    }
    if (::stat(path.c_str(), &st) != 0 || IsPlain(st)) {
        return 0;
    }
    RefuseNotPlain(path, kFateRead);
    return 1;
}

void Sys_LinkNotFollowed(const char* name, const char* fate) {
    SayLinkNotFollowed(Sys_ResolvePath(name), fate);
}

int Sys_NameTaken(const char* name) {
    struct stat st;
    return ::lstat(Sys_ResolvePath(name).c_str(), &st) == 0 ? 1 : 0;
}

std::string Sys_ProgramFile() {
    std::array<char, 4096> path{};
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    return n > 0 ? std::string(path.data(), size_t(n)) : std::string();
}

std::string Sys_ProgramFolder() {
    return FolderOf(Sys_ProgramFile());
}

int Sys_SetCurrentFolder(const char* name) {
    return ::chdir(Sys_ResolvePath(name).c_str()) < 0 ? Fail() : 0;
}

int32_t Sys_Write(int fd, const void* buffer, uint32_t count) {
    const int error = WriteAll(fd, buffer, count);
    return error != 0 ? Fail(error) : int32_t(count);
}

int Sys_Remove(const char* name) {
    return ::unlink(Sys_ResolvePath(name).c_str()) < 0 ? Fail() : 0;
}

std::FILE* Sys_OpenStream(const char* name, const char* how, int mode) {
    const int flags = StreamFlags(how);
    if (flags < 0) {
        Fail(EINVAL);
        return nullptr;
    }
    const int fd = OpenByMode(Sys_ResolvePath(name), flags, mode);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, how);
    if (stream == nullptr) {
        Fail();
        ::close(fd);
    }
    return stream;
}

SysSave::~SysSave() {
    Sys_SaveCancel(*this);
}

int Sys_SaveBegin(const char* name, SysSave& save) {
    Sys_SaveCancel(save);
    save.target = Sys_ResolvePath(name);
    save.temp.clear();
    save.error = 0;
    TargetKept kept;
    if (TargetRefused(save.target) || TargetMode(save.target, &kept) != 0) {
        return -1;
    }
    const int fd = MakeTemp(save, kept.mode);
    if (fd < 0) {
        return -1;
    }
    save.fd = fd;
    const int error = kept.kept ? SaveTakeOwner(fd, kept) : 0;
    if (error != 0) {
        errno = error;
        TempFailed(save);
        Sys_SaveCancel(save);
        return -1;
    }
    return 0;
}

int Sys_SaveWrite(SysSave& save, const void* data, size_t size) {
    if (save.fd < 0) {
        return Fail(EBADF);
    }
    if (save.error == 0) {
        save.error = WriteAll(save.fd, data, size);
    }
    return save.error == 0 ? 0 : Fail(save.error);
}

int Sys_SaveEnd(SysSave& save) {
    if (save.fd < 0) {
        return Fail(EBADF);
    }
    int error = save.error;
    if (error == 0 && ::fsync(save.fd) != 0) {
        error = errno;
    }
    if (::close(std::exchange(save.fd, -1)) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && TargetRefused(save.target)) {
        ::unlink(save.temp.c_str());
        return -1;
    }
    if (error == 0 && ::rename(save.temp.c_str(), save.target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(save.temp.c_str());
        return SaveFailed(save.target, std::strerror(error), error);
    }
    // the file is in place and reads back whole: a folder that would not sync is said, not failed
    const int synced = SyncFolder(save.target);
    if (synced != 0) {
        std::fprintf(stderr, "%s: saved, but its folder could not be synced: %s\n", save.target.c_str(),
                     std::strerror(synced));
    }
    return 0;
}

void Sys_SaveCancel(SysSave& save) {
    if (save.fd < 0) {
        return;
    }
    ::close(std::exchange(save.fd, -1));
    ::unlink(save.temp.c_str());
}

int Sys_SaveWhole(const char* name, const void* data, size_t size) {
    SysSave save;
    if (Sys_SaveBegin(name, save) != 0) {
        return -1;
    }
    Sys_SaveWrite(save, data, size);
    return Sys_SaveEnd(save);
}
