// The network client's share of the world: counts, presence masks and the birth request (the trees'
// masks are applied by the tree module).
#include "world/core/networld.h"

NetCliWorldState NetCliWorld;
int32_t LocalBirthRequest = 0;
