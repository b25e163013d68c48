// Module look-up: nothing is loaded but the modules tests simulate and the libraries the program
// loads by their paths.
#include "platform/win32/module.h"

#include "common/text.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct ModuleRecord {
    std::string name;
    std::vector<std::pair<std::string, FARPROC>> exports;
    void* loaded = nullptr; // the system loader's handle of a library loaded from a file
    // The descriptor it was loaded through, open while it is loaded: the system loader knows a
    // library by the name it was loaded by, and a number given back would give the next library
    // loaded this one's name, which the loader would take for this one.
    int fd = -1;
};

namespace {
std::vector<std::unique_ptr<ModuleRecord>> g_modules;

constexpr uid_t kRootUser = 0;
// The write permissions of anyone but the file's owner.
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
// The permission bits a refusal names.
constexpr mode_t kPermissionBits = 07777;

// Why the file a descriptor holds must not be loaded, "" when it may: code only the program file's
// owner or root could have put there, and nobody else can change, runs in the program. Anyone who
// can write the file, or who owns it and so can make it writable, could run their code as the
// player; the folder's permissions do not matter, as the file judged is the file loaded.
std::string Untrusted(const struct stat& file) {
    if (!S_ISREG(file.st_mode)) {
        return "not a plain file";
    }
    struct stat program;
    if (::stat("/proc/self/exe", &program) != 0) {
        return std::string("the program's own file cannot be looked at: ") + std::strerror(errno);
    }
    if (file.st_uid != program.st_uid && file.st_uid != kRootUser) {
        return "owned by user " + std::to_string(file.st_uid) + ", neither the program file's owner (user " +
               std::to_string(program.st_uid) + ") nor root";
    }
    if ((file.st_mode & kOthersWrite) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(file.st_mode & kPermissionBits));
        return std::string("writable by others than its owner (mode ") + mode + ")";
    }
    return "";
}

// Loads the library a descriptor holds, by the descriptor's name: the loader's handle, or null
// with the loader's reason in why, the file named by its path.
void* LoadOpened(int fd, const char* path, std::string* why) {
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    void* loaded = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded != nullptr) {
        return loaded;
    }
    const char* error = dlerror();
    *why = error != nullptr ? error : "the system loader refused it";
    for (size_t at = why->find(opened); at != std::string::npos; at = why->find(opened, at)) {
        why->replace(at, opened.size(), path);
        at += std::strlen(path);
    }
    return nullptr;
}
} // namespace

HMODULE GetModuleHandleA(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const auto& m : g_modules) {
        if (StrIEq(m->name.c_str(), name)) {
            return m.get();
        }
    }
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    if (module->loaded != nullptr) {
        return reinterpret_cast<FARPROC>(dlsym(module->loaded, name));
    }
    for (const auto& [exported, address] : module->exports) {
        if (exported == name) {
            return address;
        }
    }
    return nullptr;
}

HMODULE Win32_LoadLibraryFile(const char* path, std::string* why) {
    if (path == nullptr || std::string_view(path).find('/') == std::string_view::npos) {
        *why = "not a path to a file";
        return nullptr;
    }
    // Judged and loaded through one descriptor: the file judged is the one loaded, whatever takes
    // its name meanwhile. O_PATH opens nothing, so a pipe or a device in its place neither holds
    // the program nor acts.
    const int fd = ::open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    *why = ::fstat(fd, &st) != 0 ? std::strerror(errno) : Untrusted(st);
    void* loaded = why->empty() ? LoadOpened(fd, path, why) : nullptr;
    if (loaded == nullptr) {
        ::close(fd);
        return nullptr;
    }
    auto m = std::make_unique<ModuleRecord>();
    m->name = path;
    m->loaded = loaded;
    m->fd = fd;
    g_modules.push_back(std::move(m));
    return g_modules.back().get();
}

void FreeLibrary(HMODULE module) {
    auto at =
        std::find_if(g_modules.begin(), g_modules.end(), [&](const auto& m) { return m.get() == module; });
    if (at == g_modules.end() || (*at)->loaded == nullptr) {
        return;
    }
    dlclose((*at)->loaded);
    ::close((*at)->fd);
    g_modules.erase(at);
}

void Win32_SimulateModule(const char* name, std::span<const SimulatedExport> exports) {
    auto m = std::make_unique<ModuleRecord>();
    m->name = name;
    for (const SimulatedExport& e : exports) {
        m->exports.emplace_back(e.name, e.address);
    }
    g_modules.push_back(std::move(m));
}

void Win32_UnloadSimulatedModules() {
    std::erase_if(g_modules, [](const auto& m) { return m->loaded == nullptr; });
}
