// The hero: birth points and the creation of the player objects.
#pragma once
#include "world/objects.h"

void AddPointOfBirth(const ObjectPlace* place);
int SINGLE_InitPlayer(int missionFlag);
int NET_InitPlayers();
