// Network bags and bonuses: the client's side inside the world (what the server's state
// messages and deaths make of the bag and bonus soul records).
#pragma once
#include "world/core/objects.h"

#include <cstdint>

// A bag as the network describes it: gun 0..9 (10 or more: no bag), ammunition, position (16.16).
struct NetBagInfo {
    int32_t kind, amount, x, y;
};
inline constexpr int kNetBagSlots = 16;

// An empty bag slot (mission placement).
void NetCli_InitBag(SoulObject* s);
// Start of a game: every bag from the server's list.
void NetCli_InitCreateBags(const NetBagInfo bags[kNetBagSlots]);
// A dead player's bag in its slot (replacing one shown there), thrown up from height z.
void NetCli_SetBag(int slot, const NetBagInfo* bag, int32_t z);
// The server's bag mask: bags taken by others disappear.
void NetCli_BagStatesChanged(uint32_t mask);
// Start of a game: the server's bonus mask.
void NetCli_InitBonuses(uint64_t mask);
// The server's bonus mask: bonuses taken or back.
void NetCli_BonusesStatesChanged(uint64_t mask);
