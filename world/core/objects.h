// The object and soul-object records, their type tables and registries, type look-up,
// used-type marking with the load passes, mission statistics and repair.
#pragma once
#include "world/core/objtypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

struct List;

inline constexpr int MAX_OBJECTS = 224;
inline constexpr int MAX_SOUL_OBJECTS = 1920;
inline constexpr int SOUL_LIMIT_NORMAL = 1680;
inline constexpr int N_GUNS = 10;
inline constexpr int OBJ_AREA_SIZE = 80;
inline constexpr int SOUL_AREA_SIZE = 28;

// Object flags.
inline constexpr uint8_t OF_MISSION = 0x02; // may be guarded (the place record's flag)
inline constexpr uint8_t OF_DELETED = 0x08; // set by DelObject
inline constexpr uint8_t OF_DESTROY = 0x10; // a target to destroy ('D')
inline constexpr uint8_t OF_PROTECT = 0x20; // an object to protect ('S')
inline constexpr uint8_t OF_NOCLIP = 0x40;  // never linked into the cell map
// Soul-object flags.
inline constexpr uint8_t SF_NOCOLLIDE = 0x01; // the tick loop only calls Move

inline constexpr uint8_t NO_OBJECT = 255;
inline constexpr uint8_t NO_ARMY = 255;
inline constexpr uint8_t NO_PHASE = 255;

// An object: the player, an enemy or a static thing of the mission. Its index in
// ObjectsArray is its identity everywhere (cell links, targets, network messages).
struct Object {
    uint8_t type;        // index into ObjTypes; 255 in a freed record
    uint8_t flags;       // OF_ bits
    uint8_t energy;      // hit points; 0 = destroyed (the Move handler runs the death sequence)
    uint8_t phase;       // animation phase relative to the type's phase base; 255 = not drawn
    int32_t x, y, z;     // position, 16.16 world units
    int32_t scale;       // world size of one sprite pixel, 16.16
    int32_t heading;     // 1/4096 turn
    uint8_t light;       // 0 none; 1..127 shadow disc size; 128 + n a flash of strength n
    uint8_t army;        // 0..15; 255 none
    uint8_t target;      // object index of the current target, 255 none
    uint8_t underWater;  // 1 while below the water level (written by the movers)
    int32_t radius;      // half the side of the square collision footprint, 16.16
    int32_t top;         // top of the collision box above z, 16.16
    int32_t bottom;      // bottom of the collision box relative to z, 16.16 (usually negative)
    uint8_t cellNext[4]; // per cell grid: next object in the same cell, 255 none
    uint8_t cellPrev[4]; // per cell grid: previous object in the same cell, 255 none
    alignas(8) uint8_t area[OBJ_AREA_SIZE]; // laid out by the type's module (ObjArea)
};

// A short-lived thing: projectile, debris, explosion, effect or bonus. The live records
// are always 0 .. count - 1.
struct SoulObject {
    uint8_t type;  // index into SoulObjTypes
    uint8_t flags; // SF_ bits
    uint8_t spare1;
    uint8_t phase;   // animation phase relative to the type's phase base; 255 = not drawn
    int32_t x, y, z; // position, 16.16
    int32_t scale;   // sprite scale, 16.16
    int32_t heading; // 1/4096 turn
    uint8_t light;   // as for objects
    uint8_t owner;   // object that created it; the collision test skips it; 255 none
    uint8_t shooter; // object credited with the hit
    uint8_t spare2;
    int32_t radius;                          // half the side of the collision footprint, 16.16
    int32_t halfHeight;                      // the collision box spans z - halfHeight .. z + halfHeight
    alignas(4) uint8_t area[SOUL_AREA_SIZE]; // laid out by the soul module (SoulArea)
};

// A module's view of the area of its records. Each module declares its own struct;
// the checks keep it inside the record.
template <class T> T* ObjArea(Object* o) {
    static_assert(sizeof(T) <= OBJ_AREA_SIZE, "object module area is 80 bytes");
    static_assert(alignof(T) <= 8 && std::is_trivially_copyable_v<T>);
    return std::launder(reinterpret_cast<T*>(o->area));
}
template <class T> T* SoulArea(SoulObject* s) {
    static_assert(sizeof(T) <= SOUL_AREA_SIZE, "soul module area is 28 bytes");
    static_assert(alignof(T) <= 4 && std::is_trivially_copyable_v<T>);
    return std::launder(reinterpret_cast<T*>(s->area));
}

// The record made from one [PlaceObjects] line for the type's Place handler.
struct ObjectPlace {
    uint8_t type; // type index of the line's name
    uint8_t role; // 'D', 'S' or 0
    uint8_t spare;
    uint8_t army;                   // 0..15, 255 none
    uint8_t flag;                   // 1 when the line's flag is non-zero
    char tag[4];                    // this object's tag, not terminated when 4 long; zero when none
    char guardTag[4];               // tag of the object guarded; zero when none
    int32_t guard;                  // the guarded object's index, 255 when none (resolved before Place)
    int16_t x, y;                   // whole units
    int16_t angle;                  // degrees
    int32_t extra1, extra2, extra3; // the type's own numbers, 0 when absent
};

// The record made from one [PlaceSoulObjects] line.
struct SoulObjectPlace {
    int16_t type, x, y, p3, p4, p5;
};

// Handler slots. Objects' Move results are ignored; a soul Move returning 2 asks for one
// more collision test and Move in the same tick. Hit is non-zero when the hit counts. Predict
// returns 0 for a target that does not move (its point is not refined further).
using ObjAddDrawFn = void (*)(Object* o);
using ObjMoveFn = void (*)();
using HitFn = int (*)();
using PredictFn = int (*)(int32_t ticks, Object* o, int32_t point[3]);
using RelationsFn = void (*)(int type);
using InitPhasesFn = int (*)(int type);
using ObjPlaceFn = int (*)(Object* o, ObjectPlace* place);
using ObjPlace2Fn = int (*)(Object* o, int pass);
using SoulAddDrawFn = void (*)(SoulObject* s);
using SoulMoveFn = int (*)();
using SoulPlaceFn = int (*)(SoulObject* s, SoulObjectPlace* place);
using SoulPlace2Fn = int (*)(SoulObject* s);

// The common handlers (objects.cpp, drawlist.cpp): the draw of a sprite, the prediction of a thing
// that does not move, and the place handlers of the soul types a mission may not place.
void Sprite_AddDraw(Object* o);
void Sprite_AddDraw(SoulObject* s);
int StaticPredict(int32_t ticks, Object* o, int32_t point[3]);
int WErrPlacPlace(SoulObject* s, SoulObjectPlace* place);
int WErrPlac2Place2(SoulObject* s);

// The handlers the types of one family share. The family's header defines its record; the type
// table copies it into each of the family's rows.
struct ObjFamily {
    ObjAddDrawFn AddDraw = Sprite_AddDraw; // PrepareListOfDrawObjects, once per frame per record
    ObjMoveFn Move = nullptr;              // MoveObjects, once per tick per object
    HitFn Hit = nullptr;                   // damage actions against the object
    PredictFn Predict = StaticPredict;     // PredictTargetPoint: where the object will be
    RelationsFn Relations = nullptr;       // InitObjectTypes: marks the soul types and guns it creates
    InitPhasesFn InitPhases = nullptr;     // InitObjectTypes: registers sprite phases, loads sounds
    InitPhasesFn InitPhases2 = nullptr;    // InitObjectTypes2: per-type values from loaded phases
    ObjPlaceFn Place = nullptr;            // placement: initialises a new record from its line
    ObjPlace2Fn Place2 = nullptr;          // second placement passes 0 (before the land) and 1
    // Byte offset in the area of the word that holds the type's looping sound (the sound layer's
    // handle, which differs between builds and with sound off: not world state); -1 none.
    int32_t soundWord = -1;
};

// The energy bonus a type's object drops when it dies: the energy it gives at AI factor 1 and at
// factor 0, and its random spread (all 0: none).
struct EnergyBonusValues {
    int32_t atOne, atZero, spread;
};

struct ObjType {
    ObjTypeId id; // the type's own row: the table's order is checked against it
    char name[24];
    ObjAddDrawFn AddDraw; // the family's handlers (ObjFamily)
    ObjMoveFn Move;
    HitFn Hit;
    PredictFn Predict;
    RelationsFn Relations;
    InitPhasesFn InitPhases;
    InitPhasesFn InitPhases2;
    ObjPlaceFn Place;
    ObjPlace2Fn Place2;
    int32_t phaseBase;             // first sprite phase of the type, written at load
    int32_t armourClass;           // column of the damage tables
    int32_t soundWord;             // the family's looping-sound word (ObjFamily)
    uint8_t maxEnergy;             // the energy of a new object; repair stops here
    uint8_t repairStep;            // energy a repair adds (RepairObjects)
    EnergyBonusValues energyBonus; // dropped at death (CreateEnergyBonus)
};

// The handlers of a soul-object family (as ObjFamily).
struct SoulFamily {
    SoulAddDrawFn AddDraw = Sprite_AddDraw; // PrepareListOfDrawObjects
    SoulMoveFn Move = nullptr;              // MoveWeapons
    HitFn Hit = nullptr;                    // MoveWeapons' collision test; null: records never collide
    RelationsFn Relations = nullptr;        // InitObjectTypes: marks further soul types
    InitPhasesFn InitPhases = nullptr;      // InitObjectTypes
    InitPhasesFn InitPhases2 = nullptr;     // InitObjectTypes2
    SoulPlaceFn Place = WErrPlacPlace;      // placement of mission bonuses
    SoulPlace2Fn Place2 = WErrPlac2Place2;  // Place2SoulObjects
};

struct SoulObjType {
    SoulTypeId id; // the type's own row
    char name[24];
    SoulAddDrawFn AddDraw; // the family's handlers (SoulFamily)
    SoulMoveFn Move;
    HitFn Hit;
    RelationsFn Relations;
    InitPhasesFn InitPhases;
    InitPhasesFn InitPhases2;
    SoulPlaceFn Place;
    SoulPlace2Fn Place2;
    int32_t phaseBase; // first sprite phase of the type, written at load
};

// The type tables: static data, except phase bases and the Player entry's class.
extern std::array<ObjType, N_OBJ_TYPES> ObjTypes;
extern std::array<SoulObjType, N_SOUL_TYPES> SoulObjTypes;
int ObjTypeMaxEnergy(int type);
int ObjTypeRepairStep(int type);
// A type's energy bonus; none for a number that is no type.
EnergyBonusValues ObjTypeEnergyBonus(int type);

// Registries.
extern Object ObjectsArray[MAX_OBJECTS];
extern uint8_t ObjList[MAX_OBJECTS]; // live indices first, then the free ones
extern int32_t ObjCount;
extern SoulObject SoulArray[MAX_SOUL_OBJECTS];
extern int32_t SoulCount;

// The ten mission counters.
struct MissionStats {
    int32_t ownPlaced = 0, ownLost = 0;
    int32_t enemyPlaced = 0, enemyDestroyed = 0;
    int32_t destroyCreated = 0, destroyDestroyed = 0;
    int32_t protectCreated = 0, protectLeft = 0;
    int32_t carrierEscaped = 0, ownCarrier = 0; // written by the carrier module, read by the exit
};
extern MissionStats MisStat;

void ClearAllObjects();
int AddObject();
void DelObject(int listPos);
void Statistics(int flags, int army, int delta);
void RepairObjects(int army);
void SetAddOthObjLimitHigh();
void SetAddOthObjLimitNormal();
int AddWeapon();
void DelWeapon(int index);

int GetObjTypeByName(const char* name);
int GetWeaTypeByName(const char* name);
bool SortObjTypeNames(uint8_t a, uint8_t b);
bool SortWeaTypeNames(uint8_t a, uint8_t b);
int SearchObjTypeName(const char* key, uint8_t type);
int SearchWeaTypeName(const char* key, uint8_t type);

void MarkUsedSoulObjType(int type);
void MarkUsedGunType(int gun);
int MineExistsInThisMission();
bool ObjTypeUsed(int type);
bool SoulObjTypeUsed(int type);
uint32_t UsedGunMask();

struct Elem;
int Ob_MarkUsedObjType(Elem* e);
int Ob_MarkUsedSoulObjType(Elem* e);
void InitObjectTypes(List& mission);
void InitObjectTypes2(List& mission);
