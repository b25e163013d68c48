// Projectiles: plasma, bullets, harpoons, flames, shells, rockets.
#include "world/families.h"

// Placeholders until the Plasma family is written.
int PlasmaMove() {
    return 0;
}
int PlasmaHit() {
    return 0;
}
void PlasmaRelations(int) {}
int PlasmaInitPhases(int) {
    return 1;
}
int PlasmaInitPhases2(int) {
    return 1;
}

// Placeholders until the Bullet family is written.
int BulletMove() {
    return 0;
}
int BulletHit() {
    return 0;
}
void BulletRelations(int) {}
int BulletInitPhases(int) {
    return 1;
}
int BulletInitPhases2(int) {
    return 1;
}

// Placeholders until the Harpoon family is written.
int HarpoonMove() {
    return 0;
}
int HarpoonHit() {
    return 0;
}
void HarpoonRelations(int) {}
int HarpoonInitPhases(int) {
    return 1;
}
int HarpoonInitPhases2(int) {
    return 1;
}

// Placeholders until the Flame family is written.
int FlameMove() {
    return 0;
}
int FlameHit() {
    return 0;
}
void FlameRelations(int) {}
int FlameInitPhases(int) {
    return 1;
}
int FlameInitPhases2(int) {
    return 1;
}

// Placeholders until the Shell family is written.
int ShellMove() {
    return 0;
}
int ShellHit() {
    return 0;
}
void ShellRelations(int) {}
int ShellInitPhases(int) {
    return 1;
}
int ShellInitPhases2(int) {
    return 1;
}

// Placeholders until the Rocket family is written.
int RocketMove() {
    return 0;
}
int RocketHit() {
    return 0;
}
void RocketRelations(int) {}
int RocketInitPhases(int) {
    return 1;
}
int RocketInitPhases2(int) {
    return 1;
}
