// Network bags and bonuses: the client's side inside the world. The server decides which bonuses and
// bags exist; these routines show and hide the soul records as its messages say. Everything a peer
// sent (slots, guns, amounts, masks) is checked before it picks a record or a table entry.
#include "world/statics/netbonus.h"

#include "common/geometry.h"
#include "common/random.h"
#include "world/core/land.h"
#include "world/core/networld.h"
#include "world/hero/arms.h"
#include "world/shots/shots.h"
#include "world/statics/bonus.h"

#include <algorithm>

namespace {

constexpr int32_t kThrowSlow = 10924;
constexpr int32_t kThrowFast = 25491;
constexpr int32_t kHalfUnit = 32768;

int BagSlots() {
    return std::clamp<int32_t>(NetCliWorld.bagCount, 0, 32);
}

int BonusSlots() {
    return std::clamp<int32_t>(NetCliWorld.bonusCount, 0, 64);
}

// The record of bag or net bonus i; null when the placement did not make it.
SoulObject* Record(int32_t first, int i) {
    const int index = first + i;
    return index >= 0 && index < SoulCount ? &SoulArray[index] : nullptr;
}

void Hide(SoulObject* s) {
    s->phase = NO_PHASE;
    s->light = 0;
    s->flags |= SF_NOCOLLIDE;
}

// A bag may hold a gun a player can carry here: one whose gun bonus this map places (the mine
// launcher has none).
bool BagGunAllowed(int gun) {
    return gun >= 0 && gun < GUN_MINE && SoulObjTypeUsed(ST_FIRST_BONUS + BONUS_FIRST_GUN + gun);
}

void ShowBag(SoulObject* s, const NetBagInfo& bag, int slot) {
    NetCliWorld.bagMask |= 1u << slot;
    BonusArea& b = *BonusWords(s);
    const int kind = BONUS_FIRST_GUN + bag.kind;
    s->type = uint8_t(ST_FIRST_BONUS + kind);
    b.kind = uint8_t(kind);
    b.aux = BONUS_BAG;
    s->flags = 0;
    b.amount = int16_t(std::clamp(bag.amount, 0, GunMaxAmmo(bag.kind)));
    Bonus_SetLook(s, kind);
    s->x = WrapCoord(bag.x);
    s->y = WrapCoord(bag.y);
}

void ShowNetBonus(SoulObject* s) {
    BonusArea& b = *BonusWords(s);
    s->phase = Bonus_RandomPhase(b.kind);
    s->flags &= uint8_t(~SF_NOCOLLIDE);
    s->light = Bonus_KindLight(b.kind);
    b.lifetime = 0;
}

bool EnergyShown(const SoulObject* s) {
    return s->type != ST_FIRST_BONUS || NetCliWorld.energyValue > 0;
}

} // namespace

void NetCli_InitBag(SoulObject* s) {
    s->type = ST_FIRST_BONUS + BONUS_FIRST_AMMO;
    BonusWords(s)->aux = BONUS_BAG;
    s->phase = NO_PHASE;
    s->light = 0;
    s->flags |= SF_NOCOLLIDE;
    s->x = s->y = s->z = 0;
}

void NetCli_InitCreateBags(const NetBagInfo bags[kNetBagSlots]) {
    NetCliWorld.bagMask = 0;
    NetCliWorld.bagsTaken = 0;
    for (int i = 0; i < kNetBagSlots && i < BagSlots(); i++) {
        SoulObject* s = Record(NetCliWorld.firstBag, i);
        if (s == nullptr) {
            continue;
        }
        if (!BagGunAllowed(bags[i].kind)) {
            NetCli_InitBag(s);
            continue;
        }
        ShowBag(s, bags[i], i);
        BonusArea& b = *BonusWords(s);
        b.landed = 1;
        b.vx = b.vy = b.vz = 0;
        Bonus_SettleOnGround(s);
    }
}

void NetCli_SetBag(int slot, const NetBagInfo* bag, int32_t z) {
    if (bag == nullptr || slot < 0 || slot >= BagSlots()) {
        return;
    }
    SoulObject* s = Record(NetCliWorld.firstBag, slot);
    if (s == nullptr) {
        return;
    }
    if (NetCliWorld.bagMask & (1u << slot)) {
        NetCliWorld.bagMask &= ~(1u << slot);
        PlaySoundAt(BonusSounds.netTakeWeapon, 0, s->x, s->y, s->z);
        Hide(s);
        s->x = s->y = s->z = 0;
    }
    if (!BagGunAllowed(bag->kind)) {
        return;
    }
    ShowBag(s, *bag, slot);
    BonusArea& b = *BonusWords(s);
    const int32_t rest = LandHeightAt(s->x, s->y) + BONUS_HOVER;
    s->z = z < rest ? rest + kHalfUnit : z;
    b.baseZ = 0;
    b.landed = 0;
    b.bobPhase = 0;
    b.vz = kThrowSlow + (kThrowFast - kThrowSlow) * (Random() % 64) / 64;
    b.vx = b.vy = 0;
}

void NetCli_BagStatesChanged(uint32_t mask) {
    for (int i = 0; i < BagSlots(); i++) {
        const uint32_t bit = 1u << i;
        if ((mask & bit) || !(NetCliWorld.bagMask & bit)) {
            continue; // bags the server adds come with a death (NetCli_SetBag)
        }
        NetCliWorld.bagMask &= ~bit;
        SoulObject* s = Record(NetCliWorld.firstBag, i);
        if (s != nullptr) {
            Hide(s);
            PlaySoundAt(BonusSounds.netTakeWeapon, 0, s->x, s->y, s->z);
        }
    }
}

void NetCli_InitBonuses(uint64_t mask) {
    const int n = BonusSlots();
    NetCliWorld.bonusMask = n >= 64 ? mask : mask & ((uint64_t(1) << n) - 1);
    NetCliWorld.bonusesTaken = 0;
    for (int i = 0; i < n; i++) {
        SoulObject* s = Record(NetCliWorld.firstBonus, i);
        if (s == nullptr) {
            continue;
        }
        if ((mask & (uint64_t(1) << i)) && EnergyShown(s)) {
            ShowNetBonus(s);
        } else {
            Hide(s);
            BonusWords(s)->lifetime = 0;
        }
    }
}

void NetCli_BonusesStatesChanged(uint64_t mask) {
    for (int i = 0; i < BonusSlots(); i++) {
        const uint64_t bit = uint64_t(1) << i;
        if ((mask & bit) == (NetCliWorld.bonusMask & bit)) {
            continue;
        }
        SoulObject* s = Record(NetCliWorld.firstBonus, i);
        if (s == nullptr) {
            continue;
        }
        BonusArea& b = *BonusWords(s);
        if (mask & bit) {
            // the own hero's take holds the bonus hidden a while, whatever the server says
            if (!EnergyShown(s) || b.lifetime > 0) {
                continue;
            }
            NetCliWorld.bonusMask |= bit;
            ShowNetBonus(s);
            PlaySoundAt(BonusSounds.born, 0, s->x, s->y, s->z);
        } else {
            NetCliWorld.bonusMask &= ~bit;
            Hide(s);
            b.lifetime = 0;
            PlaySoundAt(s->type == ST_FIRST_BONUS ? BonusSounds.netTakeBonus : BonusSounds.netTakeWeapon, 0,
                        s->x, s->y, s->z);
        }
    }
}
