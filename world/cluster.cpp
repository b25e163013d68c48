// The cluster enemy.
#include "world/families.h"

// Placeholders until the Cluster family is written.
void ClusterMove() {}
int ClusterHit() {
    return 0;
}
int ClusterPredict(int32_t ticks, Object* o, int32_t point[3]) {
    return StaticPredict(ticks, o, point);
}
void ClusterRelations(int) {}
int ClusterInitPhases(int) {
    return 1;
}
int ClusterInitPhases2(int) {
    return 1;
}
int ClusterPlace(Object* o, ObjectPlace* place) {
    return Placeholder_ObjPlace(o, place);
}
int ClusterPlace2(Object*, int) {
    return 1;
}
