// Placeholders until the players' markers and the shots of other players land: no marker is kept
// and a received shot makes nothing.
#include "world/netplayers.h"

#include "world/netshot.h"

void ClearNetPlayerMarkers() {}

void Identify_NetPlayer(Object*, int) {}

int NetShot_Valid(const NetShot&, int) {
    return 0;
}

int CreateShotFromNet(const NetShot&, int) {
    return 0;
}
