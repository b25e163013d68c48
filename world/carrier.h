// Carrier enemies and the navigation points they follow.
#pragma once
#include "world/objects.h"

void ResetNaviPoints();
void AddNaviPoint(const ObjectPlace* place);
void ActiviseNaviPoints();
