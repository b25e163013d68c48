// What the game loop calls of the world each tick and at mission start.
#pragma once
#include "world/ai.h"
#include "world/arms.h"
#include "world/cellmap.h"
#include "world/light.h"

