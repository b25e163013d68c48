// Picture library access and the registration of sprite phases.
#include "shell/piclib.h"

// Placeholders until the picture library is written: a counter of asked phases.
static int usedPhases;
static const uint8_t kNoSizes[28] = {};

int GetFirstFreeObjectPhase() {
    return usedPhases;
}

int AddObjectPhaseByName(const char*) {
    usedPhases++;
    return 1;
}

int MultAddObjectPhaseByName(const char*, int from, int to) {
    usedPhases += (from < to ? to - from : from - to) + 1;
    return 1;
}

int32_t GetOffsetOfPhaseByName(const char*) {
    return 0;
}
const uint8_t* TemporaryReadPhaseSizes(int32_t) {
    return kNoSizes;
}
