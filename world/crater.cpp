// Craters and blasts (the action soul object).
#include "world/families.h"

// Placeholders until the Action family is written.
int ActionMove() {
    return 0;
}
void ActionRelations(int) {}
int ActionInitPhases(int) {
    return 1;
}
int ActionInitPhases2(int) {
    return 1;
}
