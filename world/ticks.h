// What the game loop calls of the world each tick and at mission start.
#pragma once
#include "world/ai.h"
#include "world/cellmap.h"
#include "world/light.h"

void InitializeArmPics(const char* suffix, int flag);
