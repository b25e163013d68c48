// The network client's bag, bonus and tree counters that mission placement fills.
#include "world/networld.h"

NetCliWorldState NetCliWorld;
int32_t LocalBirthRequest = 0;
