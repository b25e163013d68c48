// Placeholders until the players' markers land: no marker is kept.
#include "world/netplayers.h"

void ClearNetPlayerMarkers() {}

void Identify_NetPlayer(Object*, int) {}
