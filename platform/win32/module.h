// Modules of the process looked up by name, and their entry points: the game asks for a driver
// library only when something else has already loaded it. No such library exists here, so every
// look-up fails, unless a test has put a simulated module of that name in place. A library the program
// loads itself is loaded by its full path, never looked for in other places.
#pragma once
#include <span>
#include <string>

struct ModuleRecord;
using HMODULE = ModuleRecord*;
using FARPROC = void (*)();

// The loaded module of that name (case of A..Z ignored), null when none is loaded.
HMODULE GetModuleHandleA(const char* name);
// An entry point of a module by its exported name, null when it has none.
FARPROC GetProcAddress(HMODULE module, const char* name);

// Loads the library file at path, every reference it makes bound at once and its names kept to
// itself: its module, or null with the reason in why. The path is taken as it is given (a bare name
// is refused, as it would send the loader searching its places), links followed; the file it names
// is loaded only when it is a plain file owned by the program file's owner or by root and writable
// by nobody else, so that no other user's code runs in the program. The file judged is the file
// loaded, whatever takes its name meanwhile.
HMODULE Win32_LoadLibraryFile(const char* path, std::string* why);
// Unloads a module Win32_LoadLibraryFile loaded.
void FreeLibrary(HMODULE module);

// Tests: a simulated module with these entry points (as exported names) stays loaded until
// Win32_UnloadSimulatedModules.
struct SimulatedExport {
    const char* name;
    FARPROC address;
};
void Win32_SimulateModule(const char* name, std::span<const SimulatedExport> exports);
void Win32_UnloadSimulatedModules();
