// The hero (placeholder until the hero lands): no hero exists yet.
#include "world/hero.h"

void InitEnvironment() {}
void SetPlayerClassValue(int) {}
void SinglePlayerBirth() {}
void Hero_SetCamToHero() {}
void Hero_RequestNetBirth() {}
void Hero_ClearImmortality() {}
int Hero_ImmortalityUsed() {
    return 0;
}
void Hero_ClearTickCounters() {}
int Hero_TickPain() {
    return 0;
}
void Player_NetTryToScream() {}
int LocalPlayerArmy() {
    return 0;
}

HeroRecord HeroData{.energy = 0, .weapon = -1, .guns = {}};
int HeroImmortal = 0;
