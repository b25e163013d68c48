// The network players' records and the world's answers to the network. Placeholders until the
// hero module lands: they keep only the records' states and places; no hero object is born, moved
// or killed, no sound is played and no marker is drawn. Received shots make nothing yet.
#include "world/netplayers.h"

#include "world/hero.h"
#include "world/netshot.h"

std::array<NetPlayerWorld, NET_PLAYERS> NetPlayers{};
int32_t MissionWaterPainKind = 0;

namespace {

bool ValidSlot(int slot) {
    return slot >= 0 && slot < NET_PLAYERS;
}

bool Remote(int slot) {
    return ValidSlot(slot) && slot != HeroData.playerIndex;
}

} // namespace

void ResetPlayerNONE(int slot) {
    if (!ValidSlot(slot)) {
        return;
    }
    // the local hero's slot never empties: its player waits as a soul
    NetPlayers[size_t(slot)] = NetPlayerWorld{};
    NetPlayers[size_t(slot)].state = slot == HeroData.playerIndex ? NETPLR_DEAD : NETPLR_EMPTY;
}

void RemotePlayerNONE2DEAD(int slot) {
    if (ValidSlot(slot)) {
        NetPlayers[size_t(slot)].state = NETPLR_DEAD;
    }
}

void RemotePlayerBirth(int, int slot) {
    if (Remote(slot)) {
        NetPlayers[size_t(slot)].state = NETPLR_ALIVE;
    }
}

void RemotePlayerBirth_Point(int slot, int) {
    if (Remote(slot)) {
        NetPlayers[size_t(slot)].state = NETPLR_ALIVE;
    }
}

int LocalPlayerBirth() {
    if (!ValidSlot(HeroData.playerIndex)) {
        return -1;
    }
    NetPlayerWorld& r = NetPlayers[size_t(HeroData.playerIndex)];
    r.state = NETPLR_ALIVE;
    r.x = HeroData.x;
    r.y = HeroData.y;
    r.z = HeroData.z;
    r.heading = HeroData.heading;
    return 0;
}

void RemotePlayerDeath(int slot, int) {
    if (ValidSlot(slot)) {
        NetPlayers[size_t(slot)].state = NETPLR_DEAD;
    }
}

void RemotePlayerSilentDeath(int slot) {
    RemotePlayerDeath(slot, NO_OBJECT);
}

void RemotePlayerChngPos(int slot, int32_t x, int32_t y, int32_t z, int32_t heading) {
    if (!Remote(slot)) {
        return;
    }
    NetPlayerWorld& r = NetPlayers[size_t(slot)];
    r.x = x;
    r.y = y;
    r.z = z;
    r.heading = heading & 4095;
}

void RemotePlayerSound(int, int) {}

void ClearNetPlayerMarkers() {}

void Identify_NetPlayer(Object*, int) {}

int NetShot_Valid(const NetShot&, int) {
    return 0;
}

int CreateShotFromNet(const NetShot&, int) {
    return 0;
}
