// The sound client's library in the programs: libsfx.so, opened at start by its full path beside the
// program's real file and its exports bound by name into the client's table. It is the one library
// taken from the program's folder, and only when it is one no other user could have put or changed
// there (platform/win32/module.h): a game folder may lie where others can write, and a library
// planted beside the program would run its code as the player. No run path, for the same reason:
// a library put there under a system library's name (libz, SDL) is never looked at. No other place
// is tried: the game folder holds the library, wherever it was moved or copied.
#include "shell/shared/sfxclient.h"

#include "platform/sys/sysfile.h"
#include "platform/win32/module.h"

#include <array>
#include <cstdio>
#include <string>
#include <type_traits>

namespace {

constexpr const char* kLibraryName = "libsfx.so";

// The table the client calls, filled once at start; it lives as long as the program.
SoundLibrary g_sfx{};

// Binds one export into its routine of the table: true when the library has it.
using Binder = bool (*)(HMODULE library, const char* name, SoundLibrary& table);

// The routine's type in the table is the one sfx/sfx.h declares for the export: a change of either
// fails the build, as a linked call would.
template <auto Routine, typename Declared>
bool BindExport(HMODULE library, const char* name, SoundLibrary& table) {
    using Slot = std::remove_reference_t<decltype(table.*Routine)>;
    static_assert(std::is_same_v<Slot, Declared>, "the table's routine differs from sfx/sfx.h's export");
    const FARPROC address = GetProcAddress(library, name);
    table.*Routine = reinterpret_cast<Slot>(address);
    return address != nullptr;
}

struct Export {
    const char* name; // exported name, as sfx/sfx.map keeps it
    Binder bind;      // puts its address into the table
};

// One row: the export's name and its binder.
template <auto Routine, typename Declared> constexpr Export Row(const char* name) {
    return Export{name, BindExport<Routine, Declared>};
}

// One row per routine of the table, named as the library exports it.
#define SFX_EXPORT(routine) Row<&SoundLibrary::routine, decltype(&::routine)>(#routine)
constexpr std::array kExports = {
    SFX_EXPORT(Sound_Startup),      SFX_EXPORT(Sound_Shutdown),
    SFX_EXPORT(ResetSoundHardware), SFX_EXPORT(Sounds_On),
    SFX_EXPORT(Sounds_Off),         SFX_EXPORT(SetExternalHandler),
    SFX_EXPORT(SetSoundOptions),    SFX_EXPORT(GetSoundOptions),
    SFX_EXPORT(GetHardwareCaps),    SFX_EXPORT(SetSpecialFX),
    SFX_EXPORT(LoadSoundFX),        SFX_EXPORT(PlaySoundFX),
    SFX_EXPORT(SetSoundListener),   SFX_EXPORT(CreateSoundObject),
    SFX_EXPORT(DeleteSoundObject),  SFX_EXPORT(DeleteAllSoundObjects),
    SFX_EXPORT(PauseSoundObjects),  SFX_EXPORT(LoadGlobalSoundFX),
    SFX_EXPORT(ClearGlobalLoopFX),  SFX_EXPORT(SetVolumeControl),
    SFX_EXPORT(GetVolumeControl),
};
#undef SFX_EXPORT
static_assert(sizeof(SoundLibrary) == kExports.size() * sizeof(void*), "every routine of the table is bound");

// Opens the library at the path and binds the table: 1, or 0 with a line that says why.
int BindFrom(const std::string& path) {
    std::string why;
    const HMODULE library = Win32_LoadLibraryFile(path.c_str(), &why);
    if (library == nullptr) {
        std::fprintf(stderr, "%s: %s is not a library the program can load (%s); the game does not start\n",
                     kLibraryName, path.c_str(), why.c_str());
        return 0;
    }
    SoundLibrary table{};
    for (const Export& e : kExports) {
        if (!e.bind(library, e.name, table)) {
            std::fprintf(stderr, "%s: %s lacks the export %s; the game does not start\n", kLibraryName,
                         path.c_str(), e.name);
            FreeLibrary(library);
            return 0;
        }
    }
    // kept open for the whole run: the library's timers and mixer run until the process ends
    g_sfx = table;
    Sound_UseLibrary(&g_sfx);
    return 1;
}

} // namespace

int Sound_LinkSfx() {
    const std::string folder = Sys_ProgramFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "%s: the program's own folder is unknown; the game does not start\n",
                     kLibraryName);
        return 0;
    }
    // its name matched as the game matches the names in its folder: the file found is the file loaded
    const std::string beside = Sys_ResolvePath((folder + "/" + kLibraryName).c_str());
    if (!Sys_NameTaken(beside.c_str())) {
        std::fprintf(stderr, "%s: not found beside the program (%s); the game does not start\n", kLibraryName,
                     folder.c_str());
        return 0;
    }
    return BindFrom(beside);
}
