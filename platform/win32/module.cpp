// Module look-up: nothing is loaded but the modules tests simulate.
#include "platform/win32/module.h"

#include "common/text.h"

#include <memory>
#include <string>
#include <vector>

struct ModuleRecord {
    std::string name;
    std::vector<std::pair<std::string, FARPROC>> exports;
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
    for (const auto& [exported, address] : module->exports) {
        if (exported == name) {
            return address;
        }
    }
    return nullptr;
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
    g_modules.clear();
}
