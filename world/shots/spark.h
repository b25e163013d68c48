// Sparks: the spark gun's triple of glowing balls (two weave around the middle one), the sparks that
// spiral out of an object and fly off, and the harmless sparks that circle a point.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

struct NetShot;

// The spark gun: three balls aimed from one point at another; 0 when not fired.
int CreateSpark(int shooter, int heading, const int32_t from[3], const int32_t to[3]);
// One ball: side 0 the middle one, -1 and +1 the weaving ones.
int Create_Spark_(int shooter, int side, const int32_t from[3], int heading, int pitch);
int CreateSparkFromNet(int slot, const NetShot& shot);
// The end of the current spark ball: its splash, and the record deleted.
void ExplodeSpark(SoulObject* s);

// A spark spiralling out of an object from an angle, then flying off along the tangent.
int CreateSparkEx(int object, int angle);
void ReComputeSparkExCoords(SoulObject* s);
// Its flight stage: 0 while it spirals out around its object, then 1 and 2 as it flies off (the
// overview map shows those that flew off).
int SparkExStage(const SoulObject* s);

// A spark circling (cx, cy) at radius r from an angle, turning by turn and rising by vz a tick.
int CreateSparkFa(int32_t cx, int32_t cy, int32_t z, int32_t r, int angle, int turn, int32_t vz);
// n such sparks at random angles, their heights spread over z +- spread; 1 when any was made.
int CreateNSparkFa(int n, int32_t cx, int32_t cy, int32_t z, int32_t r, int32_t spread, int turn, int32_t vz);

// The Spark family's handlers, entered through the soul-object type table.
int SparkMove();
int SparkHit();
void SparkRelations(int type);
int SparkInitPhases(int type);
int SparkInitPhases2(int type);
inline constexpr SoulFamily SparkFamily = {
    .Move = SparkMove,
    .Hit = SparkHit,
    .Relations = SparkRelations,
    .InitPhases = SparkInitPhases,
    .InitPhases2 = SparkInitPhases2,
};

// The SparkEx family's handlers, entered through the soul-object type table.
int SparkExMove();
int SparkExHit();
void SparkExRelations(int type);
int SparkExInitPhases(int type);
int SparkExInitPhases2(int type);
inline constexpr SoulFamily SparkExFamily = {
    .Move = SparkExMove,
    .Hit = SparkExHit,
    .Relations = SparkExRelations,
    .InitPhases = SparkExInitPhases,
    .InitPhases2 = SparkExInitPhases2,
};

// The SparkFa family's handlers, entered through the soul-object type table.
int SparkFaMove();
void SparkFaRelations(int type);
int SparkFaInitPhases(int type);
int SparkFaInitPhases2(int type);
inline constexpr SoulFamily SparkFaFamily = {
    .Move = SparkFaMove,
    .Relations = SparkFaRelations,
    .InitPhases = SparkFaInitPhases,
    .InitPhases2 = SparkFaInitPhases2,
};
