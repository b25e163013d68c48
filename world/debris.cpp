// Debris pieces.
#include "world/families.h"

// Placeholders until the Piece family is written.
int PieceMove() {
    return 0;
}
int PieceHit() {
    return 0;
}
void PieceRelations(int) {}
int PieceInitPhases(int) {
    return 1;
}
int PieceInitPhases2(int) {
    return 1;
}
