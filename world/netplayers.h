// The network players in the world: their records and lives are the hero module's (world/hero.h);
// here the markers of the players seen this frame.
#pragma once
#include "world/hero.h"
#include "world/objects.h"

// The markers of the network players seen this frame: emptied once a frame, then one per
// visible player.
void ClearNetPlayerMarkers();
void Identify_NetPlayer(Object* record, int slot);
