// Mines and crackers.
#include "world/families.h"

// Placeholders until the Mine family is written.
int MineMove() {
    return 0;
}
int MineHit() {
    return 0;
}
void MineRelations(int) {}
int MineInitPhases(int) {
    return 1;
}
int MineInitPhases2(int) {
    return 1;
}

// Placeholders until the Cracker family is written.
int CrackerMove() {
    return 0;
}
int CrackerHit() {
    return 0;
}
void CrackerRelations(int) {}
int CrackerInitPhases(int) {
    return 1;
}
int CrackerInitPhases2(int) {
    return 1;
}
