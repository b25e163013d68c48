// Network bags and bonuses. Until the bonus module lands these keep only the presence masks
// (the network client's state); the soul records' looks and sounds come with that module.
#include "world/netbonus.h"

#include "world/networld.h"

// An empty, hidden bag slot that never collides.
void NetCli_InitBag(SoulObject* s) {
    s->type = 25;
    s->phase = NO_PHASE;
    s->light = 0;
    s->flags |= SF_NOCOLLIDE;
    s->x = s->y = s->z = 0;
}

void NetCli_InitCreateBags(const NetBagInfo bags[kNetBagSlots]) {
    NetCliWorld.bagMask = 0;
    NetCliWorld.bagsTaken = 0;
    for (int i = 0; i < kNetBagSlots && i < NetCliWorld.bagCount; i++) {
        if (bags[i].kind >= 0 && bags[i].kind < N_GUNS) {
            NetCliWorld.bagMask |= 1u << i;
        }
    }
}

void NetCli_SetBag(int slot, const NetBagInfo* bag, int32_t) {
    if (slot < 0 || slot >= NetCliWorld.bagCount || slot >= 32) {
        return;
    }
    NetCliWorld.bagMask &= ~(1u << slot);
    if (bag->kind >= 0 && bag->kind < N_GUNS) {
        NetCliWorld.bagMask |= 1u << slot;
    }
}

void NetCli_BagStatesChanged(uint32_t mask) {
    // bags the server adds come with a death (NetCli_SetBag); only removals count here
    NetCliWorld.bagMask &= mask;
}

void NetCli_InitBonuses(uint64_t mask) {
    NetCliWorld.bonusMask = mask;
    NetCliWorld.bonusesTaken = 0;
}

void NetCli_BonusesStatesChanged(uint64_t mask) {
    for (int i = 0; i < NetCliWorld.bonusCount && i < 64; i++) {
        const uint64_t bit = uint64_t(1) << i;
        if ((mask & bit) == (NetCliWorld.bonusMask & bit)) {
            continue;
        }
        const int soul = NetCliWorld.firstBonus + i;
        const bool energy = soul >= 0 && soul < MAX_SOUL_OBJECTS && SoulArray[soul].type == ST_FIRST_BONUS;
        if (!(mask & bit)) {
            NetCliWorld.bonusMask &= ~bit;
        } else if (!energy || NetCliWorld.energyValue > 0) {
            NetCliWorld.bonusMask |= bit;
        }
    }
}
