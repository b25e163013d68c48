// Explosions and visual effects.
#include "world/families.h"

// Placeholders until the Explode family is written.
int ExplodeMove() {
    return 0;
}
void ExplodeRelations(int) {}
int ExplodeInitPhases(int) {
    return 1;
}
int ExplodeInitPhases2(int) {
    return 1;
}

// Placeholders until the FxNapalm family is written.
int FxNapalmMove() {
    return 0;
}
void FxNapalmRelations(int) {}
int FxNapalmInitPhases(int) {
    return 1;
}
int FxNapalmInitPhases2(int) {
    return 1;
}

// Placeholders until the FxFlame family is written.
int FxFlameMove() {
    return 0;
}
void FxFlameRelations(int) {}
int FxFlameInitPhases(int) {
    return 1;
}
int FxFlameInitPhases2(int) {
    return 1;
}

// Placeholders until the FxPlasma family is written.
int FxPlasmaMove() {
    return 0;
}
void FxPlasmaRelations(int) {}
int FxPlasmaInitPhases(int) {
    return 1;
}
int FxPlasmaInitPhases2(int) {
    return 1;
}

// Placeholders until the FxPuff family is written.
int FxPuffMove() {
    return 0;
}
void FxPuffRelations(int) {}
int FxPuffInitPhases(int) {
    return 1;
}
int FxPuffInitPhases2(int) {
    return 1;
}

// Placeholders until the FxSpark family is written.
int FxSparkMove() {
    return 0;
}
void FxSparkRelations(int) {}
int FxSparkInitPhases(int) {
    return 1;
}
int FxSparkInitPhases2(int) {
    return 1;
}

// Placeholders until the FxBullet family is written.
int FxBulletMove() {
    return 0;
}
void FxBulletRelations(int) {}
int FxBulletInitPhases(int) {
    return 1;
}
int FxBulletInitPhases2(int) {
    return 1;
}

// Placeholders until the FxShell family is written.
int FxShellMove() {
    return 0;
}
void FxShellRelations(int) {}
int FxShellInitPhases(int) {
    return 1;
}
int FxShellInitPhases2(int) {
    return 1;
}
