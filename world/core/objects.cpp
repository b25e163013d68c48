// The object and soul-object registries, type look-up by name, used-type marking with the
// load passes, mission statistics and repair.
#include "world/core/objects.h"

#include "base/error.h"
#include "base/gamestate.h"
#include "common/cp866.h"
#include "common/text.h"
#include "world/core/cellmap.h"
#include "world/core/elemlist.h"
#include "world/core/placement.h"
#include "world/enemies/ai.h"
#include "world/hero/arms.h"
#include "world/statics/exit.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cstring>

// Object records keep their index for life: ObjList holds a permutation of all indices, live ones
// first, and deletion only swaps entries of that list. Soul records are instead packed at the
// front of SoulArray, so deleting one moves the last record into its slot. At load,
// InitObjectTypes filters the mission's lines, marks the types they name, follows the Relations
// handlers to further types and gives each marked type its phase base. InitObjectTypes2 then
// finishes the marked types and must come after it, because it reads the same masks.
static_assert(sizeof(Object) == 128 && offsetof(Object, area) == 48, "object record layout");
static_assert(sizeof(SoulObject) == 64 && offsetof(SoulObject, area) == 36, "soul record layout");

Object ObjectsArray[MAX_OBJECTS];
uint8_t ObjList[MAX_OBJECTS];
int32_t ObjCount;
SoulObject SoulArray[MAX_SOUL_OBJECTS];
int32_t SoulCount;
MissionStats MisStat;

static int32_t soulLimit = SOUL_LIMIT_NORMAL;

// Type indices sorted by name, built once per run.
static uint8_t objNameIndex[N_OBJ_TYPES];
static uint8_t weaNameIndex[N_SOUL_TYPES];
static bool namesSorted;

// Used masks of this mission: object types, soul types, guns.
static uint8_t usedObj[32];
static uint8_t usedSoul[32];
static uint8_t usedGun[32];

// Bit i lives in byte i / 8: for i = 10 this reads bit 2 of byte 1. There is no range check, so
// callers keep i below 256.
static bool TestBit(const uint8_t* mask, int i) {
    return (mask[i >> 3] >> (i & 7)) & 1;
}
static void SetBit(uint8_t* mask, int i) {
    mask[i >> 3] |= uint8_t(1u << (i & 7));
}

// Zeroed records have type 0, a real type index, so only the position in ObjList tells a free
// record from a live one. SoulCount is not touched here.
void ClearAllObjects() {
    std::memset(ObjectsArray, 0, sizeof(ObjectsArray));
    for (int i = 0; i < MAX_OBJECTS; i++) {
        ObjList[i] = uint8_t(i);
    }
    ObjCount = 0;
    MisStat = {};
    // The exit's record is otherwise reset only when an exit is placed: a mission without one would
    // start with the last mission's open exit and set off its waiting finish objects at once.
    ExitData = {};
}

// Returns the record's index, or -1 when all 224 are live. A reused record still holds its old
// position, radius and area, so the caller has to fill it.
int AddObject() {
    if (ObjCount >= MAX_OBJECTS) {
        return -1;
    }
    return ObjList[ObjCount++];
}

// Takes a position in ObjList, not an object index.
void DelObject(int listPos) {
    if (listPos < 0 || listPos >= ObjCount) {
        InternalERROR("DelObject %i", listPos);
    }
    int index = ObjList[listPos];
    Object& o = ObjectsArray[index];
    // Unlinking has to come before the flags are overwritten below, since OF_NOCLIP is what tells
    // whether the object is in the cell map.
    if (!(o.flags & OF_NOCLIP)) {
        MapRemoveObject(index);
    }
    // The freed index swaps places with the last live one: {4, 7, 9} with position 0 deleted
    // becomes {9, 7, 4} with two live, and 4 is handed out next. A forward loop must therefore
    // look at the same position again after a deletion.
    ObjList[listPos] = ObjList[ObjCount - 1];
    ObjList[ObjCount - 1] = uint8_t(index);
    ObjCount--;
    o.type = 255;
    o.energy = 0;
    o.army = NO_ARMY;
    o.flags = OF_DELETED;
}

// Only the sign of delta counts: above zero records a creation, anything else a loss, one object
// per call. Army 0 is the own side; every other number, NO_ARMY included, counts as enemy unless
// the object is protected.
void Statistics(int flags, int army, int delta) {
    MissionStats& s = MisStat;
    if (delta > 0) {
        if (army == 0) {
            s.ownPlaced++;
        } else if (!(flags & OF_PROTECT)) {
            s.enemyPlaced++;
        }
        if (flags & OF_DESTROY) {
            s.destroyCreated++;
        }
        if (flags & OF_PROTECT) {
            s.protectCreated++;
            s.protectLeft++;
        }
        return;
    }
    if (army == 0) {
        s.ownLost++;
    } else if (!(flags & OF_PROTECT)) {
        s.enemyDestroyed++;
    }
    if (flags & OF_DESTROY) {
        s.destroyDestroyed++;
        // The counter is raised first, so the message shows what is left after this loss: 3
        // created and 2 destroyed give 1.
        WorldSvc.showMsgEvenSame(CP866("ЦЕЛЬ УНИЧТОЖЕНА (ОСТАЛОСЬ: %i)"),
                                 int(s.destroyCreated - s.destroyDestroyed));
    }
    if (flags & OF_PROTECT) {
        s.protectLeft--;
        WorldSvc.showMsgEvenSame(CP866("МЫ ПОТЕРЯЛИ ОБЪЕКТ (ОСТАЛОСЬ: %i)"), int(s.protectLeft));
    }
}

// Repairs the objects of every army except the given one. Destroyed objects stay at 0 energy, and
// the type test must precede the unchecked table look-ups.
void RepairObjects(int army) {
    for (int p = 0; p < ObjCount; p++) {
        Object& o = ObjectsArray[ObjList[p]];
        if (o.army == army || o.type >= N_OBJ_TYPES || o.energy == 0) {
            continue;
        }
        int maxEnergy = ObjTypeMaxEnergy(o.type);
        if (o.energy < maxEnergy) {
            // The sum is made in int and capped: a TankA at 158 with step 3 ends at 160, not 161.
            o.energy = uint8_t(std::min(maxEnergy, o.energy + ObjTypeRepairStep(o.type)));
        }
    }
}

// Opens the 240 records between 1680 and 1920. Going back to the normal limit removes nothing;
// AddWeapon just refuses until the count falls below 1680.
void SetAddOthObjLimitHigh() {
    soulLimit = MAX_SOUL_OBJECTS;
}
void SetAddOthObjLimitNormal() {
    soulLimit = SOUL_LIMIT_NORMAL;
}

int AddWeapon() {
    if (SoulCount >= soulLimit) {
        return -1;
    }
    // DelWeapon leaves old contents behind, hence the clearing. Zero in owner means object 0, not
    // "none", so the caller must set it.
    std::memset(&SoulArray[SoulCount], 0, sizeof(SoulObject));
    return SoulCount++;
}

void DelWeapon(int index) {
    if (index < 0 || index >= SoulCount) {
        InternalERROR("DelWeapon %i", index);
    }
    SoulCount--;
    if (index != SoulCount) {
        // The last record moves into the gap, so its index and any pointer to it go stale: with
        // five records, deleting 1 turns record 4 into record 1.
        SoulArray[index] = SoulArray[SoulCount];
    }
}

bool SortObjTypeNames(uint8_t a, uint8_t b) {
    return StrICmp(ObjTypes[a].name, ObjTypes[b].name) < 0;
}
bool SortWeaTypeNames(uint8_t a, uint8_t b) {
    return StrICmp(SoulObjTypes[a].name, SoulObjTypes[b].name) < 0;
}
int SearchObjTypeName(const char* key, uint8_t type) {
    return StrICmp(key, ObjTypes[type].name);
}
int SearchWeaTypeName(const char* key, uint8_t type) {
    return StrICmp(key, SoulObjTypes[type].name);
}

static void SortTypeNames() {
    if (namesSorted) {
        return;
    }
    for (int i = 0; i < N_OBJ_TYPES; i++) {
        objNameIndex[i] = uint8_t(i);
    }
    for (int i = 0; i < N_SOUL_TYPES; i++) {
        weaNameIndex[i] = uint8_t(i);
    }
    std::sort(objNameIndex, objNameIndex + N_OBJ_TYPES, SortObjTypeNames);
    std::sort(weaNameIndex, weaNameIndex + N_SOUL_TYPES, SortWeaTypeNames);
    namesSorted = true;
}

// Binary search of a sorted name index; -1 when the name is not there.
static int SearchIndex(const char* name, const uint8_t* index, int count,
                       int (*compare)(const char*, uint8_t)) {
    // Works only if the index was sorted by the same comparison that compare makes. The result is
    // the type number stored in the index, not the position where it was found.
    int lo = 0;
    int hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = compare(name, index[mid]);
        if (c == 0) {
            return index[mid];
        }
        if (c < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return -1;
}

int GetObjTypeByName(const char* name) {
    SortTypeNames();
    int t = SearchIndex(name, objNameIndex, N_OBJ_TYPES, SearchObjTypeName);
    if (t < 0) {
        ERROR("Unknown O-type: '%s'", name);
    }
    return t;
}

int GetWeaTypeByName(const char* name) {
    SortTypeNames();
    int t = SearchIndex(name, weaNameIndex, N_SOUL_TYPES, SearchWeaTypeName);
    if (t < 0) {
        ERROR("Unknown sO-type: '%s'", name);
    }
    return t;
}

void MarkUsedSoulObjType(int type) {
    if (type < 0 || type >= N_SOUL_TYPES) {
        ERROR("Mark used SObT");
    }
    SetBit(usedSoul, type);
}

void MarkUsedGunType(int gun) {
    if (gun < 0 || gun >= N_GUNS) {
        ERROR("Mark used GunT");
    }
    SetBit(usedGun, gun);
}

// Meaningful only after InitObjectTypes, which clears the gun mask and lets the Relations handlers
// fill it.
int MineExistsInThisMission() {
    return TestBit(usedGun, 9);
}
bool ObjTypeUsed(int type) {
    return type >= 0 && type < N_OBJ_TYPES && TestBit(usedObj, type);
}
bool SoulObjTypeUsed(int type) {
    return type >= 0 && type < N_SOUL_TYPES && TestBit(usedSoul, type);
}

uint32_t UsedGunMask() {
    uint32_t m = 0;
    for (int g = 0; g < N_GUNS; g++) {
        m |= uint32_t(TestBit(usedGun, g)) << g;
    }
    return m;
}

int Ob_MarkUsedObjType(Elem* e) {
    SetBit(usedObj, GetObjTypeByName(e->name));
    return 0;
}

int Ob_MarkUsedSoulObjType(Elem* e) {
    SetBit(usedSoul, GetWeaTypeByName(e->name));
    return 0;
}

// Soul types reached through relations are marked by the handlers of types already
// marked; the loop runs until no handler adds a type.
static void CloseSoulTypesUnderRelations() {
    // A handler may mark a type below t, which this pass has already gone by; seen then still
    // differs from usedSoul and another pass runs. If type 10 marks type 3, type 3 is handled in
    // the second pass. Bits are only added, so each handler runs once and the loop ends.
    uint8_t seen[32] = {};
    while (std::memcmp(seen, usedSoul, sizeof(seen)) != 0) {
        for (int t = 0; t < N_SOUL_TYPES; t++) {
            if (TestBit(usedSoul, t) != TestBit(seen, t)) {
                SoulObjTypes[t].Relations(t);
                SetBit(seen, t);
            }
        }
    }
}

void InitObjectTypes(List& mission) {
    SortTypeNames();
    Elem* objects = FindSection(mission, "[PlaceObjects]");
    Elem* souls = FindSection(mission, "[PlaceSoulObjects]");
    // Lines are erased before marking, so types named only on erased lines are not loaded on their
    // account.
    EraseElements(objects, Ob_DelSkill);
    EraseElements(souls, We_DelSkill);
    if (WorldSvc.gameState() == GS_BATTLE) {
        EraseElements(objects, Ob_DelXXX_Battle);
    } else if (WorldSvc.gameState() == GS_NETCONNECT) {
        EraseElements(objects, Ob_DelXXX_Net);
    }
    std::memset(usedObj, 0, sizeof(usedObj));
    std::memset(usedSoul, 0, sizeof(usedSoul));
    std::memset(usedGun, 0, sizeof(usedGun));
    ForEachElement(objects, Ob_MarkUsedObjType);
    ForEachElement(souls, Ob_MarkUsedSoulObjType);
    // One pass is enough here, because usedObj is set only from the mission's lines. Relations and
    // InitPhases are called without a null test, so a type that can be used must have both.
    for (int t = 0; t < N_OBJ_TYPES; t++) {
        if (TestBit(usedObj, t)) {
            ObjTypes[t].Relations(t);
        }
    }
    CloseSoulTypesUnderRelations();
    for (int t = 0; t < N_OBJ_TYPES; t++) {
        if (TestBit(usedObj, t)) {
            // The base has to be read before InitPhases, which registers the type's own phases
            // from there on.
            ObjTypes[t].phaseBase = WorldSvc.getFirstFreeObjectPhase();
            ObjTypes[t].InitPhases(t);
        }
    }
    for (int t = 0; t < N_SOUL_TYPES; t++) {
        if (TestBit(usedSoul, t)) {
            SoulObjTypes[t].phaseBase = WorldSvc.getFirstFreeObjectPhase();
            SoulObjTypes[t].InitPhases(t);
        }
    }
}

void InitObjectTypes2(List&) {
    for (int t = 0; t < N_OBJ_TYPES; t++) {
        // Unlike InitPhases, this handler is optional.
        if (TestBit(usedObj, t) && ObjTypes[t].InitPhases2) {
            ObjTypes[t].InitPhases2(t);
        }
    }
    for (int t = 0; t < N_SOUL_TYPES; t++) {
        if (TestBit(usedSoul, t) && SoulObjTypes[t].InitPhases2) {
            SoulObjTypes[t].InitPhases2(t);
        }
    }
    PrepareArms(UsedGunMask());
}

int StaticPredict(int32_t, Object* o, int32_t point[3]) {
    point[0] = o->x;
    point[1] = o->y;
    // Aims at the middle of the collision box: with top 3 and bottom -1 the point lies 1 above z.
    point[2] = o->z + (o->top + o->bottom) / 2;
    return 0;
}

int WErrPlacPlace(SoulObject*, SoulObjectPlace*) {
    ERROR("Handler 'Place' not exists");
}
int WErrPlac2Place2(SoulObject*) {
    ERROR("Handler 'Place2' not exists");
}
