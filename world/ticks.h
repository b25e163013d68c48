// What the game loop calls of the world each tick and at mission start.
#pragma once
#include "world/core/cellmap.h"
#include "world/core/light.h"
#include "world/enemies/ai.h"
#include "world/hero/arms.h"
