// Threads, re-entrant locks, the module path, .INI values and the single-instance lock file.
#include "platform/win32/winuser.h"

#include "common/text.h"
#include "platform/sys/sysfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

struct ThreadRecord {
    std::thread thread;
};

namespace {
thread_local DWORD t_lastError = 0;

// The held lock files stay open for the life of the process: the lock ends with it.
struct MutexRecord {
    int fd = -1;
};

// The program's path as it was started, symbolic links kept; empty: the executable itself.
std::string g_startedAs;

bool IsProgramFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A name without a folder was found through PATH: the first folder that holds it.
std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    size_t at = 0;
    while (at <= list.size()) {
        size_t colon = list.find(':', at);
        std::string folder = list.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (IsProgramFile(candidate)) {
            return candidate;
        }
        if (colon == std::string::npos) {
            break;
        }
        at = colon + 1;
    }
    return {};
}

// The lock file is opened without waiting (a named pipe in its place), without taking a terminal
// for the process and never through a symbolic link (ELOOP): in a shared game folder a link there
// could make the program create or lock a file anywhere the player may write. flock holds on
// whatever it opens, a pipe or a device too.
constexpr int kLockOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
// Readable by all, whatever the umask: a lock file shut to other users would refuse their copies
// for ever, even with no copy running.
constexpr mode_t kLockFileMode = 0644;
// Tries at making the lock file or opening the one there, which may go between the two.
constexpr int kLockOpenTries = 3;

// The lock file, made when the folder lets it be. Another user's lock file, or a folder of the
// lock's name, opens for reading only; flock holds on such a descriptor too. Opened for writing
// where it can be: over NFS an exclusive flock needs it. -1 with errno when nothing opens; ENOENT
// then means the lock is not there and cannot be made, ELOOP that a symbolic link stands there.
int OpenLockFile(const char* path) {
    for (int tries = 0; tries < kLockOpenTries; tries++) {
        int fd = open(path, O_RDWR | O_CREAT | O_EXCL | kLockOpenFlags, kLockFileMode);
        if (fd >= 0) {
            fchmod(fd, kLockFileMode); // made here: the umask takes no part in its permissions
            return fd;
        }
        const bool there = errno == EEXIST;
        fd = open(path, O_RDWR | kLockOpenFlags);
        if (fd < 0 && errno != ENOENT) {
            fd = open(path, O_RDONLY | kLockOpenFlags);
        }
        if (fd >= 0 || !there || errno != ENOENT) {
            return fd;
        }
    }
    return -1;
}

// The handle a second holder of a name gets.
HANDLE HeldElsewhere() {
    t_lastError = ERROR_ALREADY_EXISTS;
    static MutexRecord other;
    return &other;
}

std::string ModulePath() {
    return g_startedAs.empty() ? Sys_ProgramFile() : g_startedAs;
}

// The .INI files passed over as not plain files, by what stands there (its device, inode and last
// change: a name made anew may get the inode of one removed): the program asks for their values one
// by one, and the line that passes one over is said once, not once a value.
struct PassedOverIni {
    dev_t device;
    ino_t inode;
    timespec changed;
};
std::mutex g_iniLock;
std::vector<PassedOverIni> g_iniPassedOver;

// What stands at path when it is no plain file.
bool NotPlainAt(const std::string& path, PassedOverIni* what) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
        return false;
    }
    *what = {st.st_dev, st.st_ino, st.st_ctim};
    return true;
}

bool PassedOverBefore(const std::string& path) {
    PassedOverIni what{};
    if (!NotPlainAt(path, &what)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_iniLock);
    return std::any_of(g_iniPassedOver.begin(), g_iniPassedOver.end(), [&](const PassedOverIni& p) {
        return p.device == what.device && p.inode == what.inode && p.changed.tv_sec == what.changed.tv_sec &&
               p.changed.tv_nsec == what.changed.tv_nsec;
    });
}

void NotePassedOver(const std::string& path) {
    PassedOverIni what{};
    if (NotPlainAt(path, &what)) {
        std::lock_guard<std::mutex> lock(g_iniLock);
        g_iniPassedOver.push_back(what);
    }
}

// Lines of an .INI file: "[section]" and "key=value"; names ignore letter case.
bool FindIniValue(const char* section, const char* key, const char* fileName, std::string& value) {
    const std::string path = Sys_ResolvePath(fileName);
    if (PassedOverBefore(path)) {
        return false;
    }
    std::FILE* f = Sys_OpenStream(fileName, "rb");
    if (!f) {
        if (Sys_LastError() == SYS_ERROR_NOT_PLAIN) {
            NotePassedOver(path);
        }
        return false;
    }
    char line[512];
    bool inSection = false;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) {
            s.pop_back();
        }
        size_t start = s.find_first_not_of(" \t");
        if (start == std::string::npos) {
            continue;
        }
        s = s.substr(start);
        if (s[0] == '[') {
            size_t end = s.find(']');
            inSection = end != std::string::npos && StrIEq(s.substr(1, end - 1), section);
            continue;
        }
        size_t eq = s.find('=');
        if (!inSection || eq == std::string::npos) {
            continue;
        }
        std::string name = s.substr(0, eq);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
            name.pop_back();
        }
        if (StrIEq(name, key)) {
            value = s.substr(eq + 1);
            found = true;
        }
    }
    std::fclose(f);
    return found;
}
} // namespace

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, void* param, DWORD, DWORD* threadId) {
    if (!start) {
        return nullptr;
    }
    auto* record = new ThreadRecord;
    try {
        record->thread = std::thread([start, param] { start(param); });
    } catch (const std::system_error&) {
        delete record;
        return nullptr;
    }
    if (threadId) {
        *threadId = DWORD(std::hash<std::thread::id>{}(record->thread.get_id()));
    }
    return record;
}

BOOL CloseHandle(HANDLE handle) {
    auto* record = static_cast<ThreadRecord*>(handle);
    if (!record) {
        return FALSE_;
    }
    if (record->thread.joinable()) {
        if (record->thread.get_id() == std::this_thread::get_id()) {
            record->thread.detach();
        } else {
            record->thread.join();
        }
    }
    delete record;
    return TRUE_;
}

HANDLE GetCurrentThread() {
    return nullptr;
}
// Priorities are left to the system scheduler: the game does not rely on them for correctness.
BOOL SetThreadPriority(HANDLE, int) {
    return TRUE_;
}

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    section->lock = new std::recursive_mutex;
}
void EnterCriticalSection(CRITICAL_SECTION* section) {
    static_cast<std::recursive_mutex*>(section->lock)->lock();
}
void LeaveCriticalSection(CRITICAL_SECTION* section) {
    static_cast<std::recursive_mutex*>(section->lock)->unlock();
}
void DeleteCriticalSection(CRITICAL_SECTION* section) {
    delete static_cast<std::recursive_mutex*>(section->lock);
    section->lock = nullptr;
}

void Win32_SetModulePath(const char* startedAs) {
    g_startedAs.clear();
    if (!startedAs || !*startedAs) {
        return;
    }
    std::string path = std::strchr(startedAs, '/') ? std::string(startedAs) : FindInPath(startedAs);
    if (path.empty() || !IsProgramFile(path)) {
        return; // started under another name: the executable's own path
    }
    std::filesystem::path p(path);
    if (p.is_relative()) {
        std::error_code error;
        p = std::filesystem::current_path(error) / p;
        if (error) {
            return;
        }
    }
    // lexically only: a symbolic link to the program stays where it was started
    g_startedAs = p.lexically_normal().string();
}

DWORD GetModuleFileNameA(HINSTANCE, char* buffer, DWORD size) {
    if (!buffer || size == 0) {
        return 0;
    }
    std::string p = ModulePath();
    for (char& c : p) {
        c = c == '/' ? '\\' : c;
    }
    StrCopyN(buffer, p.c_str(), size);
    return DWORD(std::strlen(buffer));
}

BOOL SetCurrentDirectoryA(const char* path) {
    if (!path) {
        return FALSE_;
    }
    return Sys_SetCurrentFolder(path[0] ? path : "/") == 0 ? TRUE_ : FALSE_;
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName) {
    std::string value;
    if (!section || !key || !fileName || !FindIniValue(section, key, fileName, value)) {
        return UINT(defaultValue);
    }
    return UINT(std::strtol(value.c_str(), nullptr, 10));
}

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName) {
    if (!buffer || size == 0) {
        return 0;
    }
    std::string value;
    if (!section || !key || !fileName || !FindIniValue(section, key, fileName, value)) {
        value = defaultValue ? defaultValue : "";
    }
    const size_t start = value.find_first_not_of(" \t");
    value = start == std::string::npos ? "" : value.substr(start);
    const size_t n = std::min(value.size(), size_t(size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = 0;
    return DWORD(n);
}

HANDLE CreateMutexA(void*, BOOL, const char* name) {
    t_lastError = 0;
    // The program makes the folder of its data current first: every way of starting one game
    // folder meets the same lock, and none leaves a lock where it was started from.
    std::string path = std::string(name ? name : "mutex") + ".lock";
    int fd = OpenLockFile(path.c_str());
    if (fd < 0) {
        // a lock file shut to this user may be another user's, held, and a link in the lock's place
        // is not followed; only a folder where no lock can be made at all (read-only, without one)
        // lets the program run unguarded. The player is told why, as the refusal alone would blame
        // a copy that may be long gone.
        if (errno == ELOOP) {
            std::fprintf(stderr,
                         "%s: a symbolic link stands in the lock's place, never followed, so the lock "
                         "counts as held: remove the link if no copy runs\n",
                         path.c_str());
            return HeldElsewhere();
        }
        if (errno != EACCES) {
            return nullptr;
        }
        std::fprintf(stderr,
                     "%s: %s: this user cannot open it, so it counts as held by another user's copy\n",
                     path.c_str(), std::strerror(errno));
        return HeldElsewhere();
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return HeldElsewhere();
    }
    static std::deque<MutexRecord> held; // kept until the process ends
    held.push_back(MutexRecord{fd});
    return &held.back();
}

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD code) {
    t_lastError = code;
}
