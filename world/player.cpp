// The player object family (the hero in single play, the players of a network game).
#include "world/families.h"
#include "world/player.h"

// Placeholders until the Player family is written.
void PlayerMove() {}
int PlayerHit() {
    return 0;
}
int PlayerPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void PlayerRelations(int) {}
int PlayerInitPhases(int) {
    return 1;
}
int PlayerInitPhases2(int) {
    return 1;
}
int PlayerPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int PlayerPlace2(Object*, int) {
    return 1;
}

// Placeholders of the hero module until it is written: birth points are not kept; the
// player objects are registered and given the Player type, so indices come out right.
void AddPointOfBirth(const ObjectPlace*) {}

static void RegisterPlayerObject() {
    int index = AddObject();
    if (index < 0) {
        return;
    }
    Object& o = ObjectsArray[index];
    o = Object{};
    o.type = OT_PLAYER;
    o.flags = OF_NOCLIP;
    o.phase = NO_PHASE;
    o.target = NO_OBJECT;
}

int SINGLE_InitPlayer(int) {
    RegisterPlayerObject();
    return 1;
}

int NET_InitPlayers() {
    for (int i = 0; i < 16; i++) {
        RegisterPlayerObject();
    }
    return 1;
}
