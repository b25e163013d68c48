// The enemy factory's state and its production table.
#pragma once
#include "world/core/objects.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The types a factory makes, by the production index of its line (its angle field).
inline constexpr int FACTORY_PRODUCTS = 13;
extern const std::array<const char*, FACTORY_PRODUCTS> FactoryProducts;
// A door lies this far from the factory's centre along +x, +y, -x or -y (doors 0..3), 17.8 units.
inline constexpr int32_t FACTORY_DOOR = 1166790;

struct FactoryArea {
    int32_t subtype;
    int32_t cell;       // the land cell under the factory
    int32_t production; // production index 0..12
    int32_t limit;      // twice the army's count of the produced type at load
    int32_t productionTimer;
    int32_t sparkTimer;
    int32_t doorX, doorY; // scratch
};
static_assert(offsetof(FactoryArea, productionTimer) == 16 && sizeof(FactoryArea) == 32,
              "factory area layout");

inline FactoryArea& FactoryWords(Object* o) {
    return *ObjArea<FactoryArea>(o);
}

// The produced type of a factory (a type index).
int FactoryProducedType(const FactoryArea& a);
void Factory_AddDraw(Object* o);

// The Factory family's handlers, entered through the object type table.
void FactoryMove();
int FactoryHit();
void FactoryRelations(int type);
int FactoryInitPhases(int type);
int FactoryInitPhases2(int type);
int FactoryPlace(Object* o, ObjectPlace* place);
int FactoryPlace2(Object* o, int pass);
inline constexpr ObjFamily FactoryFamily = {
    .Move = FactoryMove,
    .Hit = FactoryHit,
    .Relations = FactoryRelations,
    .InitPhases = FactoryInitPhases,
    .InitPhases2 = FactoryInitPhases2,
    .Place = FactoryPlace,
    .Place2 = FactoryPlace2,
};
