// Grenades and napalm.
#include "world/families.h"

// Placeholders until the Grenade family is written.
int GrenadeMove() {
    return 0;
}
int GrenadeHit() {
    return 0;
}
void GrenadeRelations(int) {}
int GrenadeInitPhases(int) {
    return 1;
}
int GrenadeInitPhases2(int) {
    return 1;
}

// Placeholders until the Napalm family is written.
int NapalmMove() {
    return 0;
}
int NapalmHit() {
    return 0;
}
void NapalmRelations(int) {}
int NapalmInitPhases(int) {
    return 1;
}
int NapalmInitPhases2(int) {
    return 1;
}
