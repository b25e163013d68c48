// The network client's bag, bonus and tree counters that mission placement fills.
#pragma once
#include <cstdint>

struct NetCliWorldState {
    int32_t bagCount, firstBag;     // bag soul records: firstBag .. firstBag + bagCount - 1
    int32_t bonusCount, firstBonus; // network bonus soul records
    int32_t treeCount, firstTree;   // tree objects, consecutive from firstTree
};

// Placeholder: the network client will own this record.
extern NetCliWorldState NetCliWorld;
