// Damage to a hero: pain, energy and death. Hits by shots (kind 0) also throw pieces, push the hero
// back, blind him and make the shooter his target; those parts come with the player's damage and
// pick-ups, which replace this module.
#include "shell/base/gamestate.h"
#include "world/hero.h"
#include "world/services.h"

#include <algorithm>

namespace {

constexpr int32_t kSoulStartRise = 181072; // 2.7629 per tick
constexpr int32_t kSoulWait = 94;          // ticks before the soul may rise
constexpr int32_t kMaxPain = 210;

int Killer(int kind, int soul, bool net) {
    if (kind != 0) {
        return net ? 16 : NO_OBJECT;
    }
    const int shooter = soul >= 0 && soul < SoulCount ? SoulArray[soul].shooter : NO_OBJECT;
    return net && shooter > 15 ? 16 : shooter;
}

} // namespace

int PainPlayer(Object* hero, int kind, int damage, int soul) {
    const bool local = hero == &ObjectsArray[HeroData.playerIndex] && PlayerWords(hero)->isLocalHero;
    int32_t energy = local ? HeroData.energy : hero->energy;
    if (energy <= 0) {
        return 0;
    }
    if (WorldSvc.loopValue(LOOP_EXIT_STATE) != 0 || !local) {
        return 1;
    }
    HeroData.painLevel = std::min(HeroData.painLevel + damage, kMaxPain);
    if (WorldSvc.gameState() == GS_CAMPAIGN && HeroImmortal) {
        HeroData.painLevel = 0;
        return 1;
    }
    if (damage < energy) {
        energy -= damage;
    } else {
        const bool net = Hero_NetworkGame() != 0;
        energy = 0;
        WorldSvc.setLoopValue(LOOP_MAP_SHOWN, 0);
        HeroData.vx = HeroData.vy = 0;
        HeroData.vz = kSoulStartRise;
        HeroData.afterLifeTimer = kSoulWait;
        const int killer = Killer(kind, soul, net);
        if (net) {
            LocalPlayerDeath(killer);
        } else {
            SinglePlayerDeath(killer);
        }
        HeroData.guns.fill(HeroGun{0, 0});
    }
    HeroData.energy = energy;
    hero->energy = uint8_t(std::clamp(energy, 0, 255));
    return 1;
}
