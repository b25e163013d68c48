// The network map list (placeholder until the network map menus land): nothing loaded.
#include "shell/netmaps.h"

void LoadAndPrepareNetMissions() {}
int FindNetMissionByID(const char*, char*, char*) {
    return 0;
}
