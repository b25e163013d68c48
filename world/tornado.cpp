// The tornado.
#include "world/families.h"

// Placeholders until the Tornado family is written.
int TornadoMove() {
    return 0;
}
int TornadoHit() {
    return 0;
}
void TornadoRelations(int) {}
int TornadoInitPhases(int) {
    return 1;
}
int TornadoInitPhases2(int) {
    return 1;
}
