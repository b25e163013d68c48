// Bonuses lying in the world.
#include "world/bonus.h"
#include "world/families.h"

// Placeholders until the Bonus family is written.
int BonusMove() {
    return 0;
}
int BonusHit() {
    return 0;
}
void BonusRelations(int) {}
int BonusInitPhases(int) {
    return 1;
}
int BonusInitPhases2(int) {
    return 1;
}
int BonusPlace(SoulObject* s, SoulObjectPlace* place) {
    return Placeholder_SoulPlace(s, place);
}
int BonusPlace2(SoulObject*) {
    return 1;
}

// Placeholders of the ammunition resend list until the bonus module is written.
void ClearResendeableAmmoBonuses() {}
void TryToRegisterResendeableAmmoBonus(const SoulObjectPlace*) {}
