// The network client's share of the world: counts, presence masks and the birth request.
#include "world/networld.h"

NetCliWorldState NetCliWorld;
int32_t LocalBirthRequest = 0;

// Placeholders until the trees land: only the standing mask is kept.
void NetCli_InitTrees(uint64_t mask) {
    NetCliWorld.treesFelled = 0;
    NetCliWorld.treeMask = mask;
}

void NetCli_TreesStatesChanged(uint64_t mask) {
    NetCliWorld.treeMask = mask;
}
