// The network client's share of the world: bag, bonus and tree counts and presence masks, the
// masks of what the own hero took since the last report, the server's energy value and the local
// birth request.
#pragma once
#include <cstdint>

struct NetCliWorldState {
    int32_t energyValue; // energy an energy bonus gives (the server's value); 0 or less: none shown

    int32_t bagCount, firstBag; // bag soul records: firstBag .. firstBag + bagCount - 1
    uint32_t bagMask;           // bit i: bag i is shown
    uint32_t bagsTaken;         // taken by the own hero since the last report

    int32_t bonusCount, firstBonus; // network bonus soul records
    uint64_t bonusMask;             // bit i: net bonus i is present
    uint64_t bonusesTaken;          // taken by the own hero since the last report

    int32_t treeCount, firstTree; // tree objects, consecutive from firstTree
    uint64_t treeMask;            // bit i: tree i stands
    uint64_t treesFelled;         // felled by the own hero since the last report
};

// Written by mission placement, the world's bonus and tree code and the network client.
extern NetCliWorldState NetCliWorld;

// Set when the dead local hero asks to be born again (and when a network game starts); the
// client step births it and clears the flag.
extern int32_t LocalBirthRequest;

// Start of a game: the server's tree mask (felled trees gone, the others standing).
void NetCli_InitTrees(uint64_t mask);
// The server's tree mask: trees felled elsewhere burn, trees grown back grow again.
void NetCli_TreesStatesChanged(uint64_t mask);
