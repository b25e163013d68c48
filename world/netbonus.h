// Network bags and bonuses.
#pragma once
#include "world/objects.h"

void NetCli_InitBag(SoulObject* s);
