// Sparks.
#include "world/families.h"

// Placeholders until the Spark family is written.
int SparkMove() {
    return 0;
}
int SparkHit() {
    return 0;
}
void SparkRelations(int) {}
int SparkInitPhases(int) {
    return 1;
}
int SparkInitPhases2(int) {
    return 1;
}

// Placeholders until the SparkEx family is written.
int SparkExMove() {
    return 0;
}
int SparkExHit() {
    return 0;
}
void SparkExRelations(int) {}
int SparkExInitPhases(int) {
    return 1;
}
int SparkExInitPhases2(int) {
    return 1;
}

// Placeholders until the SparkFa family is written.
int SparkFaMove() {
    return 0;
}
void SparkFaRelations(int) {}
int SparkFaInitPhases(int) {
    return 1;
}
int SparkFaInitPhases2(int) {
    return 1;
}
