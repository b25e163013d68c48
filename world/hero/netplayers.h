// The network players in the world: their records and lives are the hero module's (world/hero/hero.h);
// here the markers of the players seen this frame.
#pragma once
#include "world/core/objects.h"
#include "world/hero/hero.h"

#include <array>
#include <cstdint>

// The markers the user can choose for other players (the "HumanMarker" and "SoulMarker" settings).
enum NetMarkKind : int32_t { NETMARK_NONE = 0, NETMARK_ARROW, NETMARK_STRIP, NETMARK_FRAME, NETMARK_KINDS };

// A marker over a player seen this frame, in screen pixels; its size is what the player's distance
// makes of the marker's size in the world.
struct NetMarker {
    int32_t slot;
    int32_t kind; // NETMARK_ARROW .. NETMARK_FRAME
    int32_t x, y;
    int32_t halfWidth, halfHeight;
};
extern std::array<NetMarker, NET_PLAYERS> NetMarkers;
extern int32_t NetMarkerCount;

// The markers of the network players seen this frame: emptied once a frame, then one per
// visible player; a visible player in the middle of the view is also named in the message log.
void ClearNetPlayerMarkers();
void Identify_NetPlayer(Object* record, int slot);
