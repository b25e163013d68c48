// Bonuses lying in the world: their kinds, placing and creation, the energy bonuses enemies drop,
// expiry, the fall and the bobbing, the pick-up, and the single player's ammunition resend.
#include "world/statics/bonus.h"

#include "base/error.h"
#include "base/gamestate.h"
#include "common/angles.h"
#include "common/cp866.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/core/networld.h"
#include "world/core/targeting.h"
#include "world/enemies/ai.h"
#include "world/hero/arms.h"
#include "world/hero/hero.h"
#include "world/shots/shots.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <array>
#include <limits>

BonusSoundSet BonusSounds{};

namespace {

// How a kind looks and how it animates. Frames past the looping ones are reached only by an
// expiring energy bonus.
struct BonusKind {
    const char* frame; // the first frame's name (the energy bonus: a numbered series)
    int32_t frames;    // registered frames
    int32_t looping;   // frames it cycles through
    int32_t ticksPerFrame;
    int32_t spin;   // heading change per tick
    int32_t sizeCm; // world size
    int32_t flash;
};
// Frames 4 to 15 of the series are registered, and phase 0 is Enrgy004. Phases 0 to 3 loop, and 4
// to 11 play when the bonus runs out.
constexpr BonusKind kEnergyKind{"Enrgy004", 12, 4, 4, 0, 140, 70};
constexpr std::array<const char*, N_GUNS> kAmmoFrames = {"B_APlsm", "B_AMach", "B_ASprk", "B_AFlam",
                                                         "B_ACann", "B_AGren", "B_ARckt", "B_ATorn",
                                                         "B_AMgFl", "B_AMine"};
constexpr std::array<const char*, N_GUNS> kGunFrames = {"B_GPlsm", "B_GMach", "B_GSprk", "B_GFlam",
                                                        "B_GCann", "B_GGren", "B_GRckt", "B_GTorn",
                                                        "B_GMgFl", "?GMine?"};
// The projectile each gun fires: its bonuses make the mission load that soul type.
constexpr std::array<int, N_GUNS> kGunShot = {ST_PLASMA,  ST_BULLET, ST_SPARK,   ST_FLAME,  ST_SHELL,
                                              ST_GRENADE, ST_ROCKET, ST_TORNADO, ST_NAPALM, ST_MINE};
constexpr int32_t kThrowSlow = 10924;
constexpr int32_t kThrowFast = 25491;
constexpr int32_t kMaxResend = 5;
// The type of a mine gun bonus, which BonusRelations refuses.
constexpr int kMineGunType = ST_FIRST_BONUS + BONUS_FIRST_GUN + GUN_MINE;

// A kind outside the known range is treated as energy, so the frame tables are never indexed out
// of bounds.
BonusKind KindOf(int kind) {
    if (kind <= BONUS_ENERGY || kind >= BONUS_KINDS) {
        return kEnergyKind;
    }
    if (kind < BONUS_FIRST_GUN) {
        return BonusKind{kAmmoFrames[size_t(kind - BONUS_FIRST_AMMO)], 1, 1, 12, 80, 100, 35};
    }
    return BonusKind{kGunFrames[size_t(kind - BONUS_FIRST_GUN)], 1, 1, 12, 0, 140, 45};
}

std::array<int32_t, BONUS_KINDS> g_kindScale{};

// Map coordinates are kept in whole units, as in the mission's placement record.
struct Resend {
    int16_t type, amount, x, y;
};
struct ResendList {
    std::array<Resend, kMaxResend> entries{};
    int32_t count = 0;
    int32_t inWorld = 0; // ammunition and gun bonuses lying in the world
};
ResendList g_resend;

// Clamps a foreign type to the nearest kind, so the result can always index g_kindScale.
int KindOfType(int type) {
    return std::clamp(type - ST_FIRST_BONUS, 0, BONUS_KINDS - 1);
}

// Ammunition and gun kinds follow energy in blocks of N_GUNS, so (kind - 1) % N_GUNS is the gun
// for both: kind 3 gives gun 2. Their amount is held between 0 and that gun's maximum; energy
// isn't limited.
int32_t AmmoCap(int kind, int32_t amount) {
    if (kind == BONUS_ENERGY) {
        return amount;
    }
    return std::clamp(amount, 0, GunMaxAmmo((kind - 1) % N_GUNS));
}

// Called when a frame's time is up. Energy past its lifetime leaves the loop and climbs until
// BonusMove finds the phase at 12 and deletes it. The other kinds have one frame, stay at phase 0
// and so never expire.
void Expire(SoulObject& s, BonusArea& b, const BonusKind& k) {
    if (b.kind == BONUS_ENERGY && b.lifetime < 0) {
        s.phase++;
    } else {
        s.phase = uint8_t((s.phase + 1) % k.looping);
    }
}

int NetBonusMove(SoulObject& s, BonusArea& b, const BonusKind& k) {
    // A taken bonus stays in the array without a picture. Here only its hold time runs down, and
    // not for a bag.
    if (s.phase == NO_PHASE) {
        if (b.aux != BONUS_BAG && b.lifetime > 0) {
            b.lifetime--;
        }
        return 1;
    }
    if (--b.frameTimer <= 0) {
        s.phase = uint8_t((s.phase + 1) % k.looping);
        b.frameTimer = int8_t(k.ticksPerFrame);
    }
    s.heading = (s.heading + k.spin) & ANGLE_MASK;
    if (b.aux == BONUS_BAG && !b.landed) {
        // A bag drops straight down, without the sideways flight of a thrown bonus.
        Bonus_Fall(&s, false);
    } else {
        Bonus_Bob(&s);
    }
    return 1;
}

// The own hero took a network bag or bonus: hidden here, reported to the server.
void NetTaken(SoulObject& s, BonusArea& b) {
    // Without collisions the hero can't take it again while it is hidden. The record isn't
    // deleted, because its index relative to the first bag or bonus is its bit in the masks.
    s.flags |= SF_NOCOLLIDE;
    s.phase = NO_PHASE;
    s.light = 0;
    const int index = CurSoulIndex;
    if (b.aux == BONUS_BAG) {
        const int i = index - NetCliWorld.firstBag;
        // The bag masks have 32 bits; a shift by 32 or more would be undefined, so bags beyond
        // that are hidden but not reported.
        if (i >= 0 && i < NetCliWorld.bagCount && i < 32) {
            NetCliWorld.bagMask &= ~(1u << i);
            NetCliWorld.bagsTaken |= 1u << i;
        }
        return;
    }
    // In a network game the lifetime serves as the hold time that NetBonusMove counts down.
    b.lifetime = NET_BONUS_HOLD;
    const int i = index - NetCliWorld.firstBonus;
    if (i >= 0 && i < NetCliWorld.bonusCount && i < 64) {
        NetCliWorld.bonusMask &= ~(uint64_t(1) << i);
        NetCliWorld.bonusesTaken |= uint64_t(1) << i;
    }
}

} // namespace

uint8_t Bonus_KindLight(int kind) {
    // Gives 198 for energy, 163 for ammunition and 173 for guns.
    return uint8_t(128 + KindOf(kind).flash);
}

uint8_t Bonus_RandomPhase(int kind) {
    const BonusKind k = KindOf(kind);
    // Kinds with a single frame draw no random number. A change here would shift the generator for
    // everything that follows.
    return k.looping > 1 ? uint8_t(Random() % k.looping) : 0;
}

void Bonus_SetLook(SoulObject* s, int kind) {
    BonusArea& b = *BonusWords(s);
    const BonusKind k = KindOf(kind);
    s->phase = Bonus_RandomPhase(kind);
    b.frameTimer = int8_t(k.ticksPerFrame);
    s->heading = Random() & ANGLE_MASK;
    s->owner = NO_OBJECT;
    // BonusInitPhases2 fills the scales; before that they are 0.
    s->scale = g_kindScale[size_t(std::clamp(kind, 0, BONUS_KINDS - 1))];
    s->light = Bonus_KindLight(kind);
    s->radius = BONUS_RADIUS;
    s->halfHeight = BONUS_RADIUS;
}

void Bonus_SettleOnGround(SoulObject* s) {
    BonusArea& b = *BonusWords(s);
    b.baseZ = LandHeightAt(s->x, s->y) + BONUS_HOVER;
    b.bobPhase = uint16_t(Random() & ANGLE_MASK);
    // The sine is raised by 1, so the height runs from baseZ up to twice BONUS_BOB above it and
    // never dips below the hover height.
    s->z = b.baseZ + FixMul(BONUS_BOB, 65536 + Sin(b.bobPhase));
}

void Bonus_Fall(SoulObject* s, bool horizontal) {
    BonusArea& b = *BonusWords(s);
    // Noted before the move, so that the splash sounds only on the tick that crosses the water
    // surface.
    const bool above = s->z > WaterLevel;
    if (horizontal) {
        FlyBy(*s, b.vx, b.vy, 0);
    }
    s->z += b.vz;
    b.vz -= MissionGravity;
    // At the ceiling the rise is cut off, and gravity brings the bonus down from there.
    if (s->z > SKY_CEILING) {
        s->z = SKY_CEILING;
        b.vz = 0;
    }
    const int32_t rest = LandHeightAt(s->x, s->y) + BONUS_HOVER;
    if (s->z <= rest) {
        b.landed = 1;
        // Three quarters of a turn, where the sine is -1 and the bob adds nothing. The bobbing
        // thus starts exactly at the resting height, without a jump.
        b.bobPhase = 3072;
        b.vz = 0;
        b.baseZ = s->z = rest;
    }
    if (WaterLevel > 0 && above && s->z <= WaterLevel) {
        PlaySoundAt(BonusSounds.splash, 0, s->x, s->y, s->z);
    }
}

void Bonus_Bob(SoulObject* s) {
    BonusArea& b = *BonusWords(s);
    // A full bob takes 4096 / 40, or about 102 ticks.
    b.bobPhase = uint16_t((b.bobPhase + 40) & ANGLE_MASK);
    s->z = b.baseZ + FixMul(BONUS_BOB, 65536 + Sin(b.bobPhase));
}

void BonusRelations(int type) {
    if (type == kMineGunType) {
        ERROR("GrLauncher - no such gun");
    }
    const int kind = KindOfType(type);
    if (kind == BONUS_ENERGY) {
        return;
    }
    const int gun = (kind - 1) % N_GUNS;
    // Taking the bonus lets the hero fire this gun, so its projectile and the gun itself must be
    // loaded even if nothing else in the mission uses them.
    MarkUsedSoulObjType(kGunShot[size_t(gun)]);
    MarkUsedGunType(gun);
}

int BonusInitPhases(int type) {
    const int kind = KindOfType(type);
    // Bonus_Fall plays the splash only where there is water, so it is loaded under the same
    // condition.
    if (WaterLevel > 0) {
        BonusSounds.splash = WorldSvc.loadSoundByName("Splash");
    }
    if (kind == BONUS_ENERGY) {
        BonusSounds.takeEnergy = WorldSvc.loadSoundByName("BonusTakeEnergy");
        BonusSounds.netTakeBonus = WorldSvc.loadSoundByName("NetTakeBonus");
        WorldSvc.multAddObjectPhaseByName("Enrgy%03i", 4, 15);
    } else {
        BonusSounds.takeWeapon = WorldSvc.loadSoundByName("BonusTakeWeapon");
        BonusSounds.netTakeWeapon = WorldSvc.loadSoundByName("NetTakeWeapon");
        WorldSvc.addObjectPhaseByName(KindOf(kind).frame);
    }
    BonusSounds.born = WorldSvc.loadSoundByName("BonusBorn");
    return 1;
}

int BonusInitPhases2(int type) {
    const int kind = KindOfType(type);
    const BonusKind k = KindOf(kind);
    const PhaseSizes6 sizes = ReadPhaseSizes(k.frame);
    // Measured on the kind's first frame, which BonusInitPhases registers.
    g_kindScale[size_t(kind)] = SpriteScale(2 * int64_t(k.sizeCm), sizes.s[0]);
    return 1;
}

int BonusPlace(SoulObject* s, SoulObjectPlace* place) {
    BonusArea& b = *BonusWords(s);
    s->type = uint8_t(place->type);
    const int kind = KindOfType(place->type);
    // Clears the whole area first, so the fields not set below have their defaults.
    b = BonusArea{};
    b.kind = uint8_t(kind);
    b.amount = int16_t(AmmoCap(kind, place->p4));
    // The 16-bit coordinate goes through unsigned types: a value of 32768 or more, negative as
    // int16_t, keeps its bits and the shift can't overflow.
    s->x = WrapCoord(int32_t(uint32_t(uint16_t(place->x)) << 16));
    s->y = WrapCoord(int32_t(uint32_t(uint16_t(place->y)) << 16));
    // The height is left to BonusPlace2, which reads it from the land.
    s->z = 0;
    Bonus_SetLook(s, kind);
    s->shooter = NO_OBJECT;
    b.landed = 1;
    return 1;
}

int BonusPlace2(SoulObject* s) {
    // A bag isn't settled; it comes down through Bonus_Fall.
    if (BonusWords(s)->aux == BONUS_BAG) {
        return -1;
    }
    Bonus_SettleOnGround(s);
    return 1;
}

// Makes a bonus during play, either resting on the ground or thrown up from a point. Returns 0 for
// a type that isn't a bonus or isn't loaded, and when no record is free.
int CreateBonus(int type, int32_t amount, int aux, int spread, int32_t x, int32_t y, int32_t z) {
    if (type < ST_FIRST_BONUS || type > ST_LAST_BONUS || !SoulObjTypeUsed(type)) {
        return 0;
    }
    const int index = AddWeapon();
    if (index < 0) {
        return 0;
    }
    SoulObject& s = SoulArray[index];
    BonusArea& b = *BonusWords(&s);
    const int kind = KindOfType(type);
    s.type = uint8_t(type);
    b.kind = uint8_t(kind);
    b.amount = int16_t(std::clamp<int32_t>(amount, std::numeric_limits<int16_t>::min(),
                                           std::numeric_limits<int16_t>::max()));
    // Anything below -1 becomes 0 and large values stop at 127: -5 gives 0, -1 stays, 200 gives
    // 127.
    b.aux = int8_t(aux < -1 ? 0 : std::clamp(aux, -1, 127));
    b.spread = int8_t(std::clamp(spread, -128, 127));
    s.x = WrapCoord(x);
    s.y = WrapCoord(y);
    Bonus_SetLook(&s, kind);
    s.shooter = NO_OBJECT;
    b.lifetime = int16_t(std::clamp<int32_t>(AI_BonusLifetime(), 0, std::numeric_limits<int16_t>::max()));
    // On the ground the given z is ignored, and the land and a random bob phase set the height.
    if (aux == BONUS_ON_GROUND) {
        b.landed = 1;
        BonusPlace2(&s);
        return 1;
    }
    s.z = z + 65536;
    b.landed = 0;
    b.bobPhase = 0;
    // One of 64 speeds from 10924 to 25263. Multiplying before dividing keeps the steps from being
    // rounded away.
    const int32_t speed = kThrowSlow + (kThrowFast - kThrowSlow) * (Random() % 64) / 64;
    // From 256 to 1023 of 4096, that is from 22.5 degrees to just under vertical, so the throw
    // always goes upwards.
    const int elevation = Random() % 768 + 256;
    const int direction = Random() & ANGLE_MASK;
    b.vz = FixMul(speed, Sin(elevation));
    const int32_t flat = FixMul(speed, Cos(elevation));
    b.vx = FixMul(flat, Cos(direction));
    b.vy = FixMul(flat, Sin(direction));
    return 1;
}

int CreateEnergyBonus(int objType, int32_t x, int32_t y, int32_t z) {
    const EnergyBonusValues v = ObjTypeEnergyBonus(objType);
    return CreateBonus(ST_FIRST_BONUS, v.atOne, v.atZero, v.spread, x, y, z);
}

void ClearResendeableAmmoBonuses() {
    g_resend = ResendList{};
}

void TryToRegisterResendeableAmmoBonus(const SoulObjectPlace* place) {
    // Energy, the first bonus type, is neither counted nor resent.
    if (WorldSvc.gameState() == GS_NETCONNECT || place->type <= ST_FIRST_BONUS ||
        place->type > ST_LAST_BONUS) {
        return;
    }
    // Counted before the checks below: guns, and ammunition that no longer fits in the list, also
    // lie in the world.
    g_resend.inWorld++;
    const int kind = place->type - ST_FIRST_BONUS;
    if (kind >= BONUS_FIRST_GUN || place->p4 <= 0 || g_resend.count >= kMaxResend) {
        return;
    }
    g_resend.entries[size_t(g_resend.count++)] =
        Resend{place->type, int16_t(AmmoCap(kind, place->p4)), place->x, place->y};
}

void ResendAnAmmoBonus() {
    if (g_resend.count <= 0) {
        return;
    }
    // The entry stays in the list, so the same ammunition can be delivered again.
    const Resend& r = g_resend.entries[size_t(Random() % g_resend.count)];
    if (!CreateBonus(r.type, r.amount, BONUS_ON_GROUND, 0, int32_t(uint32_t(uint16_t(r.x)) << 16),
                     int32_t(uint32_t(uint16_t(r.y)) << 16), 0)) {
        return;
    }
    g_resend.inWorld++;
    WorldSvc.showMsg("%s", CP866("БОЕПРИПАСЫ ДОСТАВЛЕНЫ"));
    // Relies on a new record being the last one in the array, where CreateBonus has just put it.
    const SoulObject& s = SoulArray[SoulCount - 1];
    PlaySoundAt(BonusSounds.born, 0, s.x, s.y, s.z);
}

int ResendableBonusesInWorld() {
    return g_resend.inWorld;
}

int RegisteredAmmoBonuses() {
    return g_resend.count;
}

int BonusMove() {
    SoulObject& s = CurSoul();
    BonusArea& b = *BonusWords(&s);
    const BonusKind k = KindOf(b.kind);
    if (WorldSvc.gameState() == GS_NETGAME) {
        return NetBonusMove(s, b, k);
    }
    // Stops at the lowest 16-bit value; wrapping round to a positive one would bring an expiring
    // bonus back to life.
    b.lifetime = int16_t(std::max<int32_t>(b.lifetime - 1, std::numeric_limits<int16_t>::min()));
    if (--b.frameTimer <= 0) {
        Expire(s, b, k);
        if (s.phase >= k.frames) {
            DeleteCurSoul();
            return 0;
        }
        b.frameTimer = int8_t(k.ticksPerFrame);
        // The ground is looked up again at each frame change, so a resting bonus follows land that
        // has changed under it.
        b.baseZ = LandHeightAt(s.x, s.y) + BONUS_HOVER;
    }
    s.heading = (s.heading + k.spin) & ANGLE_MASK;
    if (!b.landed) {
        Bonus_Fall(&s, true);
    } else {
        Bonus_Bob(&s);
    }
    return 1;
}

int BonusHit() {
    // Objects below armour class 3 pass through without taking anything.
    if (ArmourClassOf(CurObjIndex) < 3) {
        return 0;
    }
    SoulObject& s = CurSoul();
    BonusArea& b = *BonusWords(&s);
    // 0 means nothing was taken. With 1 the sound and the flash still come, but outside a network
    // game the bonus stays where it is; other values use it up.
    const int taken = PlayerGoingThrowBonus(&s);
    if (taken == 0) {
        return 0;
    }
    const bool energy = b.kind == BONUS_ENERGY;
    const int32_t sound = energy ? BonusSounds.takeEnergy : BonusSounds.takeWeapon;
    if (sound != 0) {
        WorldSvc.soundFXmono(sound);
    }
    WorldSvc.registerPaletteBonus(energy ? 2 : 1);
    // Comes before the test for 1: in a network game whatever was taken hides the bonus and is
    // reported.
    if (WorldSvc.gameState() == GS_NETGAME) {
        NetTaken(s, b);
        return 1;
    }
    if (taken == 1) {
        return 0;
    }
    // Matches the counting at placement and resend, which leaves energy out.
    if (!energy) {
        g_resend.inWorld--;
    }
    DeleteCurSoul();
    return 1;
}
