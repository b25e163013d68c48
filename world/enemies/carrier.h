// Carrier enemies and the navigation points they follow.
#pragma once
#include "world/core/objects.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The route: the mission's Navigate lines, in the order of their keys once activated.
inline constexpr int MAX_NAVI_POINTS = 64;
struct NaviPoint {
    int32_t x, y; // 16.16
    int32_t key;  // the line's order number while loading; the point's index once activated
};
extern std::array<NaviPoint, MAX_NAVI_POINTS> NaviPoints;
extern int32_t NaviCount;

void ResetNaviPoints();
void AddNaviPoint(const ObjectPlace* place);
int SameNaviPointExists(int32_t key);
int CompareNaviPoints(const NaviPoint& a, const NaviPoint& b);
void ActiviseNaviPoints();

// The carrier's state in the module area.
struct CarrierArea {
    int32_t route;    // the point it drives to; -1 after the last one
    int32_t endTimer; // ticks from the arrival to leaving the world
    int32_t speed;    // world units a tick, 16.16
    int32_t wantedSpeed;
    int32_t cyclicSound;
    int32_t bobPhase;  // 0..4095
    int32_t bobOffset; // 16.16
    int32_t pitch;     // 1/4096 turn, positive climbs
    int32_t wantedHeading;
    int32_t turnStep;
    int32_t turnCount;
    int32_t wanderTimer;
};
static_assert(offsetof(CarrierArea, cyclicSound) == 16 && offsetof(CarrierArea, wanderTimer) == 44 &&
                  sizeof(CarrierArea) == 48,
              "carrier area layout");

inline CarrierArea& CarrierWords(Object* o) {
    return *ObjArea<CarrierArea>(o);
}

// The Navigate family's handlers, entered through the object type table.
void NavigateMove();
int NavigateHit();
void NavigateRelations(int type);
int NavigateInitPhases(int type);
int NavigateInitPhases2(int type);
int NavigatePlace(Object* o, ObjectPlace* place);
int NavigatePlace2(Object* o, int pass);
inline constexpr ObjFamily NavigateFamily = {
    .Move = NavigateMove,
    .Hit = NavigateHit,
    .Relations = NavigateRelations,
    .InitPhases = NavigateInitPhases,
    .InitPhases2 = NavigateInitPhases2,
    .Place = NavigatePlace,
    .Place2 = NavigatePlace2,
};

// The Carrier family's handlers, entered through the object type table.
void CarrierMove();
int CarrierHit();
int CarrierPredict(int32_t ticks, Object* o, int32_t point[3]);
void CarrierRelations(int type);
int CarrierInitPhases(int type);
int CarrierInitPhases2(int type);
int CarrierPlace(Object* o, ObjectPlace* place);
int CarrierPlace2(Object* o, int pass);
inline constexpr ObjFamily CarrierFamily = {
    .Move = CarrierMove,
    .Hit = CarrierHit,
    .Predict = CarrierPredict,
    .Relations = CarrierRelations,
    .InitPhases = CarrierInitPhases,
    .InitPhases2 = CarrierInitPhases2,
    .Place = CarrierPlace,
    .Place2 = CarrierPlace2,
    .soundWord = int32_t(offsetof(CarrierArea, cyclicSound)),
};
