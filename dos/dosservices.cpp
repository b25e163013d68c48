// The DOS drivers' table of services from the rest of the game.
#include "dos/dosservices.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Holds the current table of callbacks and the default routines that serve until another table is
// set.
int DefaultSensitivity() {
    return 5;
}
void DefaultInternalError(const char* text) {
    std::fprintf(stderr, "\n** INTERNAL ERROR: **\n%s\n", text);
    std::abort();
}
const DosServices kDefaults = {
    .MouseSensitivityX = DefaultSensitivity,
    .MouseSensitivityY = DefaultSensitivity,
    .InternalError = DefaultInternalError,
    .SetVideoMode = nullptr,
    .StopRequested = nullptr,
};
// Never null, so services can be read before any are set. Only the pointer is kept: an installed
// table must outlive its use.
const DosServices* g_services = &kDefaults;
} // namespace

void Dos_SetServices(const DosServices* services) {
    g_services = services ? services : &kDefaults;
}
const DosServices& Dos_Services() {
    return *g_services;
}
