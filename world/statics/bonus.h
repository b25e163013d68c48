// Bonuses lying in the world: energy, ammunition and guns that float above the ground, spin and
// bob, and give the hero what they hold; the energy bonuses enemies drop and the ammunition sent
// again in single-player missions. The network game's bags and bonuses share their records.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

// Kinds: soul type - ST_FIRST_BONUS. 0 energy, 1..10 ammunition for guns 0..9, 11..20 guns 0..9.
inline constexpr int BONUS_KINDS = 21;
inline constexpr int BONUS_ENERGY = 0;
inline constexpr int BONUS_FIRST_AMMO = 1;
inline constexpr int BONUS_FIRST_GUN = 11;
// aux of a network bag; CreateBonus's aux asking to lie on the ground.
inline constexpr int8_t BONUS_BAG = -1;
inline constexpr int BONUS_ON_GROUND = -2;
// Heights (16.16): above the ground a bonus hovers at, the amplitude of its bobbing.
inline constexpr int32_t BONUS_HOVER = 179607;
inline constexpr int32_t BONUS_BOB = 65550;
inline constexpr int32_t BONUS_RADIUS = 196650;
// Ticks a net bonus the own hero took stays hidden at least.
inline constexpr int16_t NET_BONUS_HOLD = 72;

// The module area of a bonus record.
struct BonusArea {
    int32_t vx, vy, vz; // velocity of a falling bonus
    int32_t baseZ;      // height a landed bonus bobs around (ground + BONUS_HOVER)
    int16_t lifetime;   // ticks left (outside running network games); a net bonus: its hold
    int16_t amount;     // energy (at AI factor 1) or ammunition given
    uint16_t bobPhase;  // 12-bit angle of the bobbing
    int8_t frameTimer;  // ticks to the next frame
    uint8_t landed;     // 1 resting at baseZ, 0 falling
    uint8_t kind;       // 0..20
    int8_t aux;         // BONUS_BAG; a dropped energy bonus: its energy at AI factor 0; else 0
    int8_t spread;      // random spread of a dropped energy bonus
};
inline BonusArea* BonusWords(SoulObject* s) {
    return SoulArea<BonusArea>(s);
}

// The sounds of the bonus types (0: not loaded).
struct BonusSoundSet {
    int32_t splash, takeEnergy, takeWeapon, netTakeBonus, netTakeWeapon, born;
};
extern BonusSoundSet BonusSounds;

// A kind's look on a record: its frame (random among its looping frames), frame timer, heading,
// scale, light, box; the random draws in that order.
void Bonus_SetLook(SoulObject* s, int kind);
// The light of a kind (128 + its flash).
uint8_t Bonus_KindLight(int kind);
// A random frame of the kind's loop (a draw only when it loops over more than one frame).
uint8_t Bonus_RandomPhase(int kind);
// A landed bonus resting at ground + BONUS_HOVER, bobbing from a random phase.
void Bonus_SettleOnGround(SoulObject* s);
// The fall of a bonus: lands within BONUS_HOVER of the ground; "Splash" when it passes below the
// water. horizontal: also moves by vx, vy.
void Bonus_Fall(SoulObject* s, bool horizontal);
void Bonus_Bob(SoulObject* s);

// A new bonus of a type (24..44); aux BONUS_ON_GROUND lays it on the ground, any other value throws
// it up from z. 1 made, 0 when the registry is full.
int CreateBonus(int type, int32_t amount, int aux, int spread, int32_t x, int32_t y, int32_t z);
// The energy bonus an object of a type drops where it died.
int CreateEnergyBonus(int objType, int32_t x, int32_t y, int32_t z);

// Single player's ammunition resend: the mission's registered ammunition bonuses and the count of
// ammunition and gun bonuses lying in the world.
void ClearResendeableAmmoBonuses();
void TryToRegisterResendeableAmmoBonus(const SoulObjectPlace* place);
void ResendAnAmmoBonus();
int ResendableBonusesInWorld();
int RegisteredAmmoBonuses();

// The Bonus family's handlers, entered through the soul-object type table.
int BonusMove();
int BonusHit();
void BonusRelations(int type);
int BonusInitPhases(int type);
int BonusInitPhases2(int type);
int BonusPlace(SoulObject* s, SoulObjectPlace* place);
int BonusPlace2(SoulObject* s);
inline constexpr SoulFamily BonusFamily = {
    .Move = BonusMove,
    .Hit = BonusHit,
    .Relations = BonusRelations,
    .InitPhases = BonusInitPhases,
    .InitPhases2 = BonusInitPhases2,
    .Place = BonusPlace,
    .Place2 = BonusPlace2,
};
