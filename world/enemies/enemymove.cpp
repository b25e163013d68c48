// The speed draw, placing, prediction and hit steps shared by the riding, floating, flying and jumping
// enemies.
#include "world/enemies/enemymove.h"

#include "world/core/land.h"

int32_t Enemy_SpeedBetween(int32_t lower, int32_t upper) {
    // The draw becomes a 16.16 fraction from 0 to 65528/65536, so a rising range never quite
    // reaches upper; 1000 to 2000 with a masked draw of 4096 gives 1500.
    return lower + int32_t((int64_t(upper - lower) * ((Random() & 8191) * 8)) >> 16);
}

void Enemy_PlaceRecord(Object* o, const ObjectPlace* place) {
    o->type = place->type;
    o->army = place->army;
    o->flags = Enemy_PlaceFlags(place);
    o->x = Enemy_PlaceCoord(place->x);
    o->y = Enemy_PlaceCoord(place->y);
    o->heading = Enemy_PlaceHeading(place->angle);
    o->energy = uint8_t(ObjTypeMaxEnergy(place->type));
    o->phase = 0;
    o->target = NO_OBJECT;
}

void Enemy_PredictOverLand(int32_t ticks, const Object* o, int course, int32_t speed, int32_t point[3]) {
    Enemy_Predict(ticks, o, course, speed, 0, point);
    // Needs the predicted x and y first; height 500 over land at 300 becomes 650 over land at 450.
    point[2] += o->z - LandHeightAt(o->x, o->y) + LandHeightAt(point[0], point[1]);
}

bool Enemy_HitEnergy(Object& o, int self, int32_t damage, int pieceKind, int32_t pieceSize, int shooter) {
    // Damage 20 makes n 3, and damage 0 still makes 1.
    const int n = (damage + 8) / 8;
    CreateManyPieces(n, n, pieceKind, pieceSize, self, shooter, &o);
    if (o.energy == 0) {
        return false;
    }
    if (o.energy <= damage) {
        o.energy = 0;
        o.flags |= OF_DELETED;
        // Enemy_Die reads target as the one credited with the crater and debris.
        o.target = uint8_t(shooter);
        return false;
    }
    // Damage is below energy here, so at least 1 remains.
    o.energy = uint8_t(o.energy - damage);
    return true;
}
