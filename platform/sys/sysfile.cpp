// POSIX files behind the game's file names.
#include "platform/sys/sysfile.h"

#include "common/text.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
} // namespace

int Sys_Open(const char* name, int mode) {
    int flags = (mode & SYS_O_RDWR) ? O_RDWR : (mode & SYS_O_WRONLY) ? O_WRONLY : O_RDONLY;
    int fd = ::open(Sys_ResolvePath(name).c_str(), flags | O_CLOEXEC);
    return fd < 0 ? Fail() : fd;
}

int32_t Sys_Read(int fd, void* buffer, uint32_t count) {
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
    int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd, off_t(offset), w);
    return r < 0 ? Fail() : int64_t(r);
}

int Sys_Close(int fd) { return ::close(fd) < 0 ? Fail() : 0; }

int64_t Sys_FileSize(int fd) {
    struct stat st;
    return ::fstat(fd, &st) < 0 ? Fail() : int64_t(st.st_size);
}

int Sys_LastError() { return t_lastError; }

int Sys_Readable(const char* name) { return ::access(Sys_ResolvePath(name).c_str(), R_OK) == 0 ? 1 : 0; }

int Sys_Create(const char* name) {
    int fd = ::open(Sys_ResolvePath(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? Fail() : fd;
}

int32_t Sys_Write(int fd, const void* buffer, uint32_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail();
        }
        done += uint32_t(n);
    }
    return int32_t(done);
}

int Sys_Sync(int fd) { return ::fsync(fd) < 0 ? Fail() : 0; }

int Sys_Rename(const char* from, const char* to) {
    return ::rename(Sys_ResolvePath(from).c_str(), Sys_ResolvePath(to).c_str()) < 0 ? Fail() : 0;
}

int Sys_Remove(const char* name) { return ::unlink(Sys_ResolvePath(name).c_str()) < 0 ? Fail() : 0; }
