// Mission placement: [PlaceObjects] and [PlaceSoulObjects] lines become objects and soul
// objects, after the difficulty and game-mode filters.
#pragma once
#include "world/core/objects.h"

struct Elem;
struct List;

void ConvertObj2Place(const Elem* e, ObjectPlace* place);
void ConvertWea2Place(const Elem* e, SoulObjectPlace* place);
int Ob_DelSkill(Elem* e);
int We_DelSkill(Elem* e);
int Ob_DelXXX_Battle(Elem* e);
int Ob_DelXXX_Net(Elem* e);
int Ob_BirthPoint(Elem* e);
int Ob_NavigationPoint(Elem* e);
int Ob_NetTree(Elem* e);
int Ob_NetDroppings(Elem* e);
int Ob_SearchGuarden(Elem* e);
int Ob_Add(Elem* e);
int We_NetBonus(Elem* e);
int We_Add(Elem* e);
void PlaceObjects(List& mission);
void PlaceSoulObjects(List& mission);
void Place2Objects(int pass);
void Place2SoulObjects();

// The flag byte of the last Player line, and the index of the first object of the generic pass.
extern int32_t BirthFlag;
extern int32_t FirstPlacedObject;
