// No drivers of the program's own: a program whose drivers sit above the transport (the DOS
// builds') sets them on its context before Net_Begin.
#include "net/net.h"

const NetDriverSet* NetDrv_ProgramDrivers() {
    return nullptr;
}
