// Everything that changes a hero's energy or arsenal from outside: the Player type's hit and predict
// handlers, PainPlayer (pieces, knock-back, blinding, pain, death) and the pick-up of bonuses.
#include "base/gamestate.h"
#include "common/angles.h"
#include "common/cp866.h"
#include "common/geometry.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/core/networld.h"
#include "world/core/targeting.h"
#include "world/enemies/ai.h"
#include "world/hero/arms.h"
#include "world/hero/hero.h"
#include "world/hero/heromove.h"
#include "world/hero/player.h"
#include "world/shots/crater.h"
#include "world/shots/debris.h"
#include "world/shots/shots.h"
#include "world/statics/bonus.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Turns shots, blasts and bonuses into changes of the local hero's record. A hit enters through
// PlayerHit, which takes its shot and damage from globals and hands them to PainPlayer; there the
// pieces, push, blinding, pain level, energy loss and death follow in that order. A bonus enters
// through PlayerGoingThrowBonus, which picks the energy, ammunition or gun routine by its kind.
// Energy is kept twice: in full in HeroData and clamped to a byte in the object, so both must be
// written together.
constexpr int32_t kSoulStartRise = 181072; // 2.7629 per tick
constexpr int32_t kSoulWait = 94;          // ticks before the soul may rise
constexpr int32_t kMaxPain = 210;
constexpr int32_t kPushCap = 50;
// 16.16 speed for each point of damage: 10 points give 34000, about 0.52 per tick, and the cap of
// 50 points gives 170000, about 2.6.
constexpr int32_t kPushPerDamage = 3400;
constexpr int32_t kTopSpeed = 131072; // 2.0 per tick
constexpr int32_t kMaxNetEnergy = 200;
// Half-width of the cone in 1/4096 turn, about 60 degrees to either side.
constexpr int kBlindCone = 682;
constexpr int32_t kPieceSize = 40;
constexpr int32_t kOhCooldown = 43;
constexpr int kNetHitSound = 4;

// The message of each pick-up kind.
constexpr std::array<const char*, BONUS_KINDS> kPickUpMessages = {
    CP866("энергетический пакет"),
    CP866("батарея для плазменного ружья"),
    CP866("патроны для пулемета"),
    CP866("батарея для разрядника"),
    CP866("баллоны для огнемета"),
    CP866("снаряды"),
    CP866("бомбы"),
    CP866("ракеты"),
    CP866("заряды для смерчемета"),
    CP866("баллоны для суперогнемета"),
    CP866("мины"),
    CP866("плазменное ружье"),
    CP866("пулемет"),
    CP866("разрядник"),
    CP866("огнемет"),
    CP866("пушка"),
    CP866("миномет"),
    CP866("ракетная установка"),
    CP866("смерчемет"),
    CP866("суперогнемет"),
    CP866("мины"),
};

// The bonus the hero was last handed this tick (-1 none): a bonus that reaches him twice in a tick
// gives once.
int g_lastBonus = -1;

// The index alone is not enough: the object's own flag must agree. The const_cast is there because
// PlayerWords is called on a non-const object.
bool IsLocalHero(const Object* hero) {
    return hero == &ObjectsArray[HeroData.playerIndex] && PlayerWords(const_cast<Object*>(hero))->isLocalHero;
}

bool ValidSoul(int soul) {
    return soul >= 0 && soul < SoulCount;
}

// Shooter to be blamed for a death. Harm other than a shot (kind not 0) has none; in a network
// game that is reported as 16, one past the player slots 0..15, and a shooter that is not a player
// becomes 16 as well.
int Killer(int kind, int soul, bool net) {
    if (kind != 0) {
        return net ? 16 : NO_OBJECT;
    }
    const int shooter = ValidSoul(soul) ? SoulArray[soul].shooter : NO_OBJECT;
    return net && shooter > 15 ? 16 : shooter;
}

// Wading weakens gravity to two thirds.
int32_t GravityStep() {
    return HeroData.state == HERO_WADING ? 2 * MissionGravity / 3 : MissionGravity;
}

// d scaled to the length len of the push, for a d of length s.
int32_t Along(int32_t d, int32_t len, int32_t s) {
    // The product needs 64 bits, and s must not be 0; callers check it against a minimum length
    // first.
    return int32_t(int64_t(d) * len / s);
}

// Adds a push to the hero's velocity. The direction comes from the active blast, otherwise from
// the first three words of the shot's area, otherwise it is zero; the length depends on the
// damage.
void KnockBack(int damage, int soul) {
    HeroRecord& h = HeroData;
    int32_t d[3] = {Blast.dx, Blast.dy, Blast.dz};
    if (!Blast.active && ValidSoul(soul)) {
        std::memcpy(d, SoulArray[soul].area, sizeof d);
    } else if (!Blast.active) {
        d[0] = d[1] = d[2] = 0;
    }
    const int32_t len = std::min(damage, kPushCap) * kPushPerDamage;
    const int32_t s = ApproxDist3D(d[0], d[1], d[2]);
    int32_t p[3] = {d[0], d[1], d[2]};
    // A shorter vector is left unscaled, which also keeps a zero length away from the division.
    if (s >= 1000) {
        for (int32_t& v : p) {
            v = Along(v, len, s);
        }
    }
    // In water or in the air nothing holds the hero, so all three components apply.
    if (h.state == HERO_DIVING || h.jumping) {
        h.vx += p[0];
        h.vy += p[1];
        h.vz += p[2];
    } else if (p[2] > 0 && h.landingTimer == 0) {
        h.glideSpeed = 0;
        h.onObject = 0;
        h.jumping = 1;
        h.vx += p[0];
        h.vy += p[1];
        h.vz = p[2] + GravityStep();
    } else {
        // On the ground the vector is scaled by its horizontal length, so the whole push goes
        // sideways instead of losing the share of dz.
        const int32_t s2 = ApproxDist2D(d[0], d[1]);
        h.vx += s2 < 10000 ? d[0] : Along(d[0], len, s2);
        h.vy += s2 < 10000 ? d[1] : Along(d[1], len, s2);
    }
    // The limit is checked on the horizontal speed even while diving; below it, a diver's speed is
    // then taken again with vz included.
    h.speed = ApproxDist2D(h.vx, h.vy);
    if (h.speed > kTopSpeed) {
        CropHighXYSpeed(h.speed, kTopSpeed);
    } else if (h.state == HERO_DIVING) {
        h.speed = ApproxDist3D(h.vx, h.vy, h.vz);
    }
}

// Flashes the view when a plasma or spark shot comes from roughly where the hero looks.
void Blinding(int soul) {
    if (!ValidSoul(soul)) {
        return;
    }
    const SoulObject& s = SoulArray[soul];
    if (s.type != ST_PLASMA && s.type != ST_SPARK) {
        return;
    }
    // The half turn reverses the shot's heading, so 0 means looking straight at it. With shot
    // heading 0 and hero heading 1400, the masked difference is 3448, which becomes -648 and lies
    // inside the cone.
    const int diff = ((HeroData.shownHeading - (s.heading + 2048)) & ANGLE_MASK);
    const int signedDiff = diff >= 2048 ? diff - 4096 : diff;
    if (signedDiff >= -kBlindCone && signedDiff <= kBlindCone) {
        WorldSvc.registerPaletteBlind(s.type == ST_PLASMA ? 36 : 18);
    }
}

// Turns the hero into a rising soul and announces the death. HeroData.energy still holds its old
// value here; PainPlayer stores the 0 after this returns.
void Die(int kind, int soul) {
    HeroRecord& h = HeroData;
    const bool net = Hero_NetworkGame() != 0;
    WorldSvc.setLoopValue(LOOP_MAP_SHOWN, 0);
    h.vx = h.vy = 0;
    h.vz = kSoulStartRise;
    h.afterLifeTimer = kSoulWait;
    const int killer = Killer(kind, soul, net);
    if (net) {
        // Weapons outside 0..GUN_MINE-1 are reported as NO_GUN with no ammunition.
        const int gun = h.weapon >= 0 && h.weapon < GUN_MINE ? h.weapon : NO_GUN;
        const int ammo = gun != NO_GUN ? h.guns[size_t(gun)].ammo : 0;
        WorldSvc.sendLocPlayerDead(killer, kind, h.x, h.y, h.z, gun, ammo);
        LocalPlayerDeath(killer);
    } else {
        SinglePlayerDeath(killer);
    }
    // Must come last, since the network message above reads the ammunition from these slots.
    h.guns.fill(HeroGun{0, 0});
}

void ShowPickUp(int kind) {
    if (Hero_NetworkGame()) {
        WorldSvc.msgParamsForNextMessage(-1, 1);
    }
    WorldSvc.showMsg("%s", kPickUpMessages[size_t(kind)]);
}

void Refuse(const char* text) {
    WorldSvc.msgParamsForNextMessage(-1, 1);
    WorldSvc.showMsgUniq("%s", text);
}

// The pick-up routines share their result: 0 nothing was taken, -1 the bonus is used up, 1 a part
// of it remains.
int TakeEnergy(Object* hero, BonusArea& b) {
    HeroRecord& h = HeroData;
    int32_t gain = 0;
    if (Hero_NetworkGame()) {
        // A fixed gain, cut at the ceiling: with energy 190 and a value of 25, the hero gets 10.
        gain = h.energy >= kMaxNetEnergy ? 0 : std::min(NetCliWorld.energyValue, kMaxNetEnergy - h.energy);
    } else {
        gain = AI_GetEnergy(h.energy, b.amount, b.aux, b.spread);
    }
    if (gain <= 0) {
        return 0;
    }
    h.energy += gain;
    AI_Change(h.energy);
    hero->energy = uint8_t(std::clamp(h.energy, 0, 255));
    ShowPickUp(BONUS_ENERGY);
    return -1;
}

// Fills the slot of the gun that matches the bonus kind, whether or not the hero carries that gun.
int TakeAmmo(BonusArea& b) {
    const int gun = b.kind - BONUS_FIRST_AMMO;
    HeroGun& slot = HeroData.guns[size_t(gun)];
    const int32_t max = GunMaxAmmo(gun);
    slot.state |= GUN_LOADED;
    if (slot.ammo >= max) {
        Refuse(CP866("нет места для боеприпасов"));
        return 0;
    }
    ShowPickUp(b.kind);
    slot.ammo += std::max<int32_t>(b.amount, 0);
    if (slot.ammo <= max) {
        return -1;
    }
    // With a maximum of 100, 90 in the slot and 30 in the bonus, the slot ends at 100. In single
    // play the bonus keeps 20 and stays; in a network game it is used up whole.
    const int32_t excess = slot.ammo - max;
    slot.ammo = max;
    if (Hero_NetworkGame()) {
        return -1;
    }
    b.amount = int16_t(excess);
    return 1;
}

int TakeGun(BonusArea& b) {
    const int gun = b.kind - BONUS_FIRST_GUN;
    HeroGun& slot = HeroData.guns[size_t(gun)];
    const int32_t max = GunMaxAmmo(gun);
    // A gun already carried is still worth taking when it brings ammunition that fits.
    if ((slot.state & GUN_CARRIED) && (slot.ammo >= max || b.amount <= 0)) {
        Refuse(CP866("это оружие уже имеется"));
        return 0;
    }
    slot.state |= GUN_CARRIED;
    ShowPickUp(b.kind);
    if (b.amount > 0) {
        slot.state |= GUN_LOADED;
        // Unlike TakeAmmo, what exceeds the maximum is not left in the bonus.
        slot.ammo = std::min(slot.ammo + b.amount, max);
    }
    return -1;
}

} // namespace

// Until this runs, the bonus last handed over is turned away.
void Hero_ClearBonusMemory() {
    g_lastBonus = -1;
}

// Returns 0 for a hero without energy, so the hit does not count, and 1 otherwise.
int PlayerHit() {
    Object* hero = &ObjectsArray[CurObjIndex];
    if (hero->energy == 0) {
        return 0;
    }
    const int soul = CurSoulIndex;
    const int damage = HitDamage;
    if (Hero_NetworkGame()) {
        // Another player's hero shows pieces here, but his energy is left alone.
        if (!IsLocalHero(hero)) {
            const int shooter = ValidSoul(soul) ? SoulArray[soul].shooter : NO_OBJECT;
            CreateManyPieces(damage / 4, damage / 4, 1, kPieceSize, CurObjIndex, shooter, hero);
            return 1;
        }
        WorldSvc.netSendSound(kNetHitSound);
    }
    PlayerArea& w = *PlayerWords(hero);
    if (w.soundCooldown == 0) {
        if (HeroSounds[SND_OH] != 0) {
            WorldSvc.soundFXmono(HeroSounds[SND_OH]);
        }
        // Holds the cry back for 43 ticks, so rapid hits don't restart it each time.
        w.soundCooldown = kOhCooldown;
    }
    PainPlayer(hero, 0, damage, soul);
    return 1;
}

// Kind 0 is a shot or blast, with pieces, push and blinding; other kinds cost just pain and
// energy. The hero must point into ObjectsArray, because his index is taken from the pointer.
int PainPlayer(Object* hero, int kind, int damage, int soul) {
    const bool local = IsLocalHero(hero);
    // The object's byte stops at 255, so the local hero's true energy has to come from HeroData.
    int32_t energy = local ? HeroData.energy : hero->energy;
    if (energy <= 0) {
        return 0;
    }
    if (WorldSvc.loopValue(LOOP_EXIT_STATE) != 0) {
        return 1;
    }
    const int index = int(hero - ObjectsArray);
    if (kind == 0) {
        const int shooter = ValidSoul(soul) ? SoulArray[soul].shooter : NO_OBJECT;
        CreateManyPieces(damage / 4, damage / 4, 1, kPieceSize, index, shooter, hero);
    }
    if (!local) {
        return 1;
    }
    if (kind == 0) {
        hero->target = ValidSoul(soul) ? SoulArray[soul].shooter : NO_OBJECT;
        KnockBack(damage, soul);
        Blinding(soul);
    }
    HeroData.painLevel = std::min(HeroData.painLevel + damage, kMaxPain);
    // An immortal hero has already been pushed and blinded at this point; he is spared the pain
    // and the loss.
    if (WorldSvc.gameState() == GS_CAMPAIGN && HeroImmortal) {
        HeroData.painLevel = 0;
        return 1;
    }
    // Damage equal to the energy kills: 30 against 30 goes to Die.
    if (damage < energy) {
        energy -= damage;
    } else {
        energy = 0;
        Die(kind, soul);
    }
    AI_Change(energy);
    HeroData.energy = energy;
    hero->energy = uint8_t(std::clamp(energy, 0, 255));
    return 1;
}

// Extrapolates the hero's flight from the velocity in HeroData and gives the middle of his body as
// the point.
int PlayerPredict(int32_t ticks, Object* o, int32_t point[3]) {
    const HeroRecord& h = HeroData;
    const int64_t n = ticks;
    const int32_t x = WrapCoord(int32_t(o->x + n * h.vx));
    const int32_t y = WrapCoord(int32_t(o->y + n * h.vy));
    int64_t z = o->z + n * h.vz;
    if (h.state != HERO_DIVING) {
        // Gravity is taken off for a standing hero too; the ground limit below brings him back up
        // to eye height.
        z -= int64_t(GravityStep()) * n * n / 2;
    }
    z = std::max<int64_t>(z, int64_t(LandHeightAt(x, y)) + HERO_EYE);
    point[0] = x;
    point[1] = y;
    point[2] = int32_t(std::clamp<int64_t>(z + (o->top + o->bottom) / 2, INT32_MIN, INT32_MAX));
    return 1;
}

// The index is noted before the pick-up is tried, so a refusal message isn't repeated for the same
// bonus either.
int PlayerGoingThrowBonus(SoulObject* bonus) {
    const int index = int(bonus - SoulArray);
    if (index == g_lastBonus) {
        return 0;
    }
    g_lastBonus = index;
    if (CurObjIndex < 0 || CurObjIndex >= MAX_OBJECTS) {
        return 0;
    }
    Object* hero = &ObjectsArray[CurObjIndex];
    if (!IsLocalHero(hero) || HeroData.energy <= 0) {
        return 0;
    }
    BonusArea& b = *BonusWords(bonus);
    if (b.kind == BONUS_ENERGY) {
        return TakeEnergy(hero, b);
    }
    if (b.kind < BONUS_FIRST_GUN) {
        return TakeAmmo(b);
    }
    if (b.kind < BONUS_KINDS) {
        return TakeGun(b);
    }
    return 0;
}
