// Stand-ins for the debris and explosion routines a hero's death calls (see herostand.h): nothing
// is thrown and no fireball shows until those modules are written.
#include "world/herostand.h"

void CreateManyPieces(int, int, int, int32_t, int, int, const Object*) {}

int CreateExplode(int32_t, int32_t, int32_t, int32_t) {
    return 0;
}
