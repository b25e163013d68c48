// Bonuses lying in the world.
#pragma once
#include "world/objects.h"

void ClearResendeableAmmoBonuses();
void TryToRegisterResendeableAmmoBonus(const SoulObjectPlace* place);
