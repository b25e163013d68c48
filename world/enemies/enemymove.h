// Steps shared by the enemies that ride, float or fly over the land (car, ball, suicide flyer) and
// by the frogs: the speed draw, the object part of placing, the prediction over the land, and the
// parts of the manoeuvre choice and the hit that these modules combine in their own ways.
#pragma once
#include "world/enemies/enemy.h"

#include <cstdint>

// A uniform draw between two speeds (one draw).
int32_t Enemy_SpeedBetween(int32_t lower, int32_t upper);

// The object part of the common place steps: type, army, flags, position wrapped to the map,
// heading, full energy, phase 0, no target.
void Enemy_PlaceRecord(Object* o, const ObjectPlace* place);

// Where an enemy that keeps its height above the land will be: along course at speed, at its present
// height above the land under it, over the land at the point.
void Enemy_PredictOverLand(int32_t ticks, const Object* o, int course, int32_t speed, int32_t point[3]);

// The guard return of a manoeuvre choice: when the guard is farther than the module's distance, a
// steady turn toward it the shorter way. True when taken.
template <class A> bool Enemy_GuardReturn(int self, A& a, const EnemyBehaviour& b) {
    if (a.guard == NO_OBJECT) {
        return false;
    }
    const int angle = ComputeAngleIfFar(self, a.guard, b.guardDistance);
    if (angle < 0) {
        return false;
    }
    const int d = Enemy_AngleDiff(angle, a.wantedHeading);
    int step = b.turnSteps[size_t(Random() & 7)];
    if (d < 0) {
        step = -step;
    }
    a.turnStep = decltype(a.turnStep)(step);
    a.turnCount = decltype(a.turnCount)(std::abs(d) / std::abs(step));
    a.manoeuvreTimer = decltype(a.manoeuvreTimer)(b.guardTimer);
    return true;
}

// The idle circle of the modules that wander by up to two steps a tick.
template <class A> void Enemy_IdleCircle(A& a, int32_t idleTime) {
    a.turnCount = decltype(a.turnCount)(idleTime);
    a.manoeuvreTimer = decltype(a.manoeuvreTimer)(idleTime);
    a.turnStep = decltype(a.turnStep)(Random() % 5 - 2);
}

// A manoeuvre about the target: the code from a manoeuvre row, the new wanted direction, a steady
// turn toward it counted from the heading given, and the next choice's timer.
template <class A>
void Enemy_TargetManoeuvre(int self, A& a, const EnemyBehaviour& b, const uint8_t* row, int from) {
    const int angle = ComputeAngle(self, ObjectsArray[self].target);
    const int code = row[Random() & 31];
    const int n = Enemy_ManoeuvreDirection(code, angle, a.wantedHeading);
    int step = b.turnSteps[size_t(Random() & 7)];
    const int d = (n - from) & ANGLE_MASK;
    if (d < 2048) {
        a.turnCount = decltype(a.turnCount)(d / step + 1);
    } else {
        a.turnCount = decltype(a.turnCount)((4096 - d) / step + 1);
        step = -step;
    }
    a.turnStep = decltype(a.turnStep)(step);
    a.manoeuvreTimer = decltype(a.manoeuvreTimer)(b.manoeuvreBase + Random() % b.manoeuvreRange);
}

// The pain of a surviving enemy: the shooter, when its army knows him, becomes known, and becomes the
// target of an enemy that has none in sight.
template <class A> void Enemy_PainReaction(int self, A& a, int shooter) {
    Object& o = ObjectsArray[self];
    if (shooter == NO_OBJECT || Enemy_DetectState(o.army, shooter) == DET_NOT_LISTED) {
        return;
    }
    Detect_ObjectsWithPainContact(self, shooter);
    if (a.alert == ALERT_NONE || (a.alert == ALERT_KNOWN && (Random() & 127) > 60)) {
        o.target = uint8_t(shooter);
        a.alert = ALERT_KNOWN;
        a.targetTimer = decltype(a.targetTimer)(std::max<int32_t>(a.targetTimer, TargetHoldBase));
        a.lookTimer = decltype(a.lookTimer)(a.lookTimer / 2);
    }
}

// The first rules of every hit: debris by the damage; a dying enemy takes nothing more; a hit of at
// least the energy kills (the shooter becomes the target, for the death's debris). True when the
// enemy survives and the module's own pain rules follow, with the energy already taken.
bool Enemy_HitEnergy(Object& o, int self, int32_t damage, int pieceKind, int32_t pieceSize, int shooter);
