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

// Set when the dead local hero asks to be born again (and when a network game starts); the
// client step births it and clears the flag.
extern int32_t LocalBirthRequest;
