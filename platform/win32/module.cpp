// Module look-up: nothing is loaded but the modules tests simulate and the libraries the program
// loads by their paths.
#include "platform/win32/module.h"

#include "common/text.h"

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

struct ModuleRecord {
    std::string name;
    std::vector<std::pair<std::string, FARPROC>> exports;
    void* loaded = nullptr; // the system loader's handle of a library loaded from a file
};

namespace {
std::vector<std::unique_ptr<ModuleRecord>> g_modules;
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
    void* loaded = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr) {
        const char* error = dlerror();
        *why = error != nullptr ? error : "the system loader refused it";
        return nullptr;
    }
    auto m = std::make_unique<ModuleRecord>();
    m->name = path;
    m->loaded = loaded;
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
