// The terrain following, placing, prediction and hit steps shared by the riding, floating, flying and
// jumping enemies.
#include "world/enemymove.h"

#include "world/camera.h"
#include "world/cellmap.h"
#include "world/land.h"

#include <algorithm>
#include <bit>

namespace {

// Works out where a terrain-following enemy goes next, fills new records from mission lines,
// predicts positions over the land and takes damage off the energy. Enemy_FollowTerrain updates
// the caller's pitch and writes the new point to out without moving the object, so the caller can
// still test or reject that point. Placing and prediction build on the Enemy_Place helpers and
// Enemy_Predict.
constexpr int32_t kHighAbove = 10000 << 16; // the most a follower may lie above the land

// The pitch that climbs (or dives) by the 16.16 rise over the run in whole units.
int SlopeAngle(int32_t rise, int32_t run) {
    // A 16.16 rise over whole units stays a 16.16 ratio: 4 units over 16 is 262144 / 16 = 16384, a
    // quarter. The run must not be 0.
    return AtanRatio(rise / run);
}

} // namespace

void Enemy_FollowTerrain(const Object& o, int heading, int32_t speed, int32_t cruise, int32_t least,
                         const EnemyTerrain& t, int32_t& pitch, int32_t out[3]) {
    const int32_t cw = Cos(heading);
    const int32_t sw = Sin(heading);
    // nearDivisor has to be a power of two: 4 gives a shift of 2. Otherwise this shift and the
    // multiplication by nearDivisor below would describe different distances.
    const int nearShift = std::countr_zero(uint32_t(t.nearDivisor));
    const int32_t h1 = cruise + LandHeightAt(WrapCoord(o.x + t.ahead * cw), WrapCoord(o.y + t.ahead * sw));
    const int32_t h2 = cruise + LandHeightAt(WrapCoord(o.x + ((t.ahead * cw) >> nearShift)),
                                             WrapCoord(o.y + ((t.ahead * sw) >> nearShift)));
    const int far = SlopeAngle(h1 - o.z, t.ahead);
    const int near = AtanRatio(t.nearDivisor * ((h2 - o.z) / t.ahead));
    const int wanted = std::max(far, near);
    if (wanted > pitch) {
        pitch = std::min(wanted, pitch + t.rise);
    } else if (wanted < pitch) {
        pitch = std::max(wanted, pitch - (pitch >= 0 ? t.fall : t.dive));
    }
    const int32_t horizontal = FixMul(speed, Cos(pitch));
    out[0] = WrapCoord(o.x + FixMul(horizontal, cw));
    out[1] = WrapCoord(o.y + FixMul(horizontal, sw));
    int32_t z = o.z + FixMul(speed, Sin(pitch));
    const int32_t ground = LandHeightAt(out[0], out[1]);
    if (z < ground + least) {
        z = ground + least;
        pitch = std::max(pitch, 0);
    } else if (z > ground + kHighAbove) {
        z = ground + kHighAbove;
        if (pitch > 0) {
            pitch /= 4;
        }
    }
    if (z > FLIGHT_CEILING) {
        z = FLIGHT_CEILING;
        pitch = std::min(pitch, 0);
    }
    const int32_t floor = std::max(WaterLevel, 0) + least;
    // Followers with t.floor set stay at least this far above both the water and height 0, even if
    // that lifts them past the ceiling.
    if (t.floor && z < floor) {
        z = floor;
        pitch = std::max(pitch, 0);
    }
    out[2] = z;
}

int32_t Enemy_SpeedBetween(int32_t lower, int32_t upper) {
    // The random factor runs from 0 to 65528 out of 65536, so a higher upper bound is never quite
    // reached: 1000 to 2000 yields at most 1999.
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
    // Keeps the present clearance: 5 units above the land here becomes 5 above the land there,
    // plus the middle of the body.
    point[2] += o->z - LandHeightAt(o->x, o->y) + LandHeightAt(point[0], point[1]);
}

bool Enemy_HitEnergy(Object& o, int self, int32_t damage, int pieceKind, int32_t pieceSize, int shooter) {
    // At least one piece flies even for no damage: 0 to 7 give 1, 8 gives 2 and 20 gives 3.
    const int n = (damage + 8) / 8;
    CreateManyPieces(n, n, pieceKind, pieceSize, self, shooter, &o);
    // An object already at 0 keeps its target, so the shooter recorded by the fatal hit is not
    // replaced.
    if (o.energy == 0) {
        return false;
    }
    if (o.energy <= damage) {
        o.energy = 0;
        o.flags |= OF_DELETED;
        o.target = uint8_t(shooter);
        return false;
    }
    o.energy = uint8_t(o.energy - damage);
    return true;
}
