// Fatal error reporters: format a message, show it, and end the program with status 1.
#pragma once

enum class FatalKind { Plain, Internal, NoMemory, Error };

// Each formats like printf into the shared 2048-byte buffer (cut to 2047 characters)
// and never returns: a caller must not go on with the bad data it reported.
[[noreturn]] void printfERROR(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void InternalERROR(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void NoMemoryERROR(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ERROR(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The box caption of each kind ("", "INTERNAL ERROR", "NOT ENOUGH MEMORY", "ERROR") and the
// heading the DOS builds print above the text ("\n** ERROR: **\n" and so on).
const char* Error_Caption(FatalKind kind);
const char* Error_DosHeading(FatalKind kind);

// What the program does with a report: the Windows builds show a box, the DOS builds print
// under a heading, tests throw. A handler that returns is followed by the end of the program.
using FatalHandler = void (*)(FatalKind kind, const char* text);
FatalHandler Error_SetHandler(FatalHandler handler); // null restores the default; returns the old one

// The default handler: the release hook, then a warning box with the caption.
void Error_ShowBox(FatalKind kind, const char* text);

// Run before the box is shown: the window thread releases the rendering context.
void Error_SetReleaseHook(void (*hook)());

// Restorers run once after the report, before the process ends: display mode,
// keyboard, sound. Registered by the modules that changed them; the newest runs first.
void Error_AddRestorer(void (*restore)());
void Error_RemoveRestorer(void (*restore)());
