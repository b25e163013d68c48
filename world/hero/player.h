// The Player object type: its handlers, the birth points of the mission and the creation of the
// player objects (the hero in single play, the sixteen player slots of a network game).
#pragma once
#include "world/core/objects.h"

#include <array>
#include <cstdint>

// Birth points: at most 40, from the mission's Player lines.
inline constexpr int MAX_BIRTH_POINTS = 40;
struct BirthPoint {
    int32_t x, y;    // 16.16
    int32_t heading; // 1/4096 turn
};
extern std::array<BirthPoint, MAX_BIRTH_POINTS> BirthPoints;
extern int32_t BirthPointCount;

// Forgets the birth points (placement starts from none).
void ResetPointsOfBirth();
void AddPointOfBirth(const ObjectPlace* place);
// A random birth point (the game's random generator); -1 when the mission has none.
int SelectRndPointOfBirth();

int SINGLE_InitPlayer(int missionFlag);
int NET_InitPlayers();

// The Player family's handlers, entered through the object type table.
void PlayerMove();
int PlayerHit();
int PlayerPredict(int32_t ticks, Object* o, int32_t point[3]);
void PlayerRelations(int type);
int PlayerInitPhases(int type);
int PlayerInitPhases2(int type);
int PlayerPlace(Object* o, ObjectPlace* place);
int PlayerPlace2(Object* o, int pass);
inline constexpr ObjFamily PlayerFamily = {
    .Move = PlayerMove,
    .Hit = PlayerHit,
    .Predict = PlayerPredict,
    .Relations = PlayerRelations,
    .InitPhases = PlayerInitPhases,
    .InitPhases2 = PlayerInitPhases2,
    .Place = PlayerPlace,
    .Place2 = PlayerPlace2,
};
