// The briefing screens (placeholder until they land: the mission is played without a briefing).
#include "shell/briefing.h"

int Brief_Main(const char*) {
    return 1;
}
