// The cluster enemy's state in the module area of its record.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

struct ClusterArea {
    int32_t targetTimer;
    int32_t lookTimer;
    int32_t shotTimer;
    int32_t cellIndex; // the land cell under the cluster, fixed where it was placed
    int32_t hoverBase; // 16.16: the middle of the bob
    int32_t bobPhase;  // 1024 the top, 3072 the bottom
    int32_t pauseTimer;
    uint8_t alert;
    uint8_t guard;
};
static_assert(offsetof(ClusterArea, cellIndex) == 12 && offsetof(ClusterArea, pauseTimer) == 24 &&
                  offsetof(ClusterArea, alert) == 28 && sizeof(ClusterArea) == 32,
              "cluster area layout");

inline ClusterArea& ClusterWords(Object* o) {
    return *ObjArea<ClusterArea>(o);
}

inline constexpr int32_t CLUSTER_HOVER = 30 << 16; // the middle of the bob above the land
inline constexpr int32_t CLUSTER_BOB = 18;         // whole units either way
inline constexpr int32_t CLUSTER_BOB_STEP = 12;
inline constexpr int32_t CLUSTER_TOP = 1024, CLUSTER_BOTTOM = 3072;

// The Cluster family's handlers, entered through the object type table.
void ClusterMove();
int ClusterHit();
int ClusterPredict(int32_t ticks, Object* o, int32_t point[3]);
void ClusterRelations(int type);
int ClusterInitPhases(int type);
int ClusterInitPhases2(int type);
int ClusterPlace(Object* o, ObjectPlace* place);
int ClusterPlace2(Object* o, int pass);
inline constexpr ObjFamily ClusterFamily = {
    .Move = ClusterMove,
    .Hit = ClusterHit,
    .Predict = ClusterPredict,
    .Relations = ClusterRelations,
    .InitPhases = ClusterInitPhases,
    .InitPhases2 = ClusterInitPhases2,
    .Place = ClusterPlace,
    .Place2 = ClusterPlace2,
};
