// Mission placement: [PlaceObjects] and [PlaceSoulObjects] lines become objects and soul
// objects, after the difficulty and game-mode filters.
#include "world/core/placement.h"

#include "base/error.h"
#include "base/gamestate.h"
#include "common/text.h"
#include "world/core/cellmap.h"
#include "world/core/detect.h"
#include "world/core/elemlist.h"
#include "world/core/networld.h"
#include "world/enemies/ai.h"
#include "world/enemies/carrier.h"
#include "world/hero/player.h"
#include "world/statics/bonus.h"
#include "world/statics/netbonus.h"
#include "world/worldsvc.h"

#include <cstring>

// Turns the two placement sections of a mission into live objects in stages: callbacks that return
// 1 take a line out of its section, and the lines left over go to the generic pass. A line is
// converted to a place record, then a new array slot is filled by the type's Place handler.
// PlaceObjects keeps a fixed order, because the birth flag must be known before the single player
// is made and the guard search needs the index of the first generic object. BirthFlag,
// FirstPlacedObject, placeSection and currentElement carry state between callbacks, which receive
// nothing but the line.
int32_t BirthFlag;
int32_t FirstPlacedObject;
static Elem* placeSection;   // [PlaceObjects], for the guard search
static Elem* currentElement; // the line whose guard is searched

static constexpr int kMaxNetTrees = 64;
static constexpr int kMaxNetBonuses = 64;
static constexpr int kNetBags = 16;

static bool IsNone(const char* s) {
    return s[0] == 0 || StrIEq(s, "NONE");
}

// A tag is four raw bytes padded with zeros, without a terminator when the text fills all four. An
// empty text or NONE gives four zero bytes, which Ob_Add takes as having no guard.
static void CopyTag(char out[4], const char* s) {
    std::memset(out, 0, 4);
    if (!IsNone(s)) {
        std::strncpy(out, s, 4);
    }
}

// Valid armies run from 0 to 15. The cast to a byte comes first, so a parsed -1 turns into 255 and
// ends as NO_ARMY.
static uint8_t ArmyOf(const char* s) {
    uint8_t army = uint8_t(ParamToInt(s));
    return army >= 16 ? NO_ARMY : army;
}

// Parameter 1, the skill string, is left to Ob_DelSkill. The guard stays NO_OBJECT, since finding
// it takes the whole section and Ob_Add does that later. Parameters 9 to 11 are optional and
// become 0 on a shorter line.
void ConvertObj2Place(const Elem* e, ObjectPlace* place) {
    *place = ObjectPlace{};
    place->type = uint8_t(GetObjTypeByName(e->name));
    char role = AsciiUpper(GetParam(e, 0)[0]);
    place->role = uint8_t(role == 'D' || role == 'S' ? role : 0);
    place->army = ArmyOf(GetParam(e, 2));
    place->flag = ParamToInt(GetParam(e, 3)) != 0 ? 1 : 0;
    CopyTag(place->tag, GetParam(e, 4));
    CopyTag(place->guardTag, GetParam(e, 5));
    place->guard = NO_OBJECT;
    place->x = int16_t(ParamToInt(GetParam(e, 6)));
    place->y = int16_t(ParamToInt(GetParam(e, 7)));
    place->angle = int16_t(ParamToInt(GetParam(e, 8)));
    place->extra1 = e->n > 9 ? ParamToInt(GetParam(e, 9)) : 0;
    place->extra2 = e->n > 10 ? ParamToInt(GetParam(e, 10)) : 0;
    place->extra3 = e->n > 11 ? ParamToInt(GetParam(e, 11)) : 0;
}

void ConvertWea2Place(const Elem* e, SoulObjectPlace* place) {
    place->type = int16_t(GetWeaTypeByName(e->name));
    place->x = int16_t(ParamToInt(GetParam(e, 1)));
    place->y = int16_t(ParamToInt(GetParam(e, 2)));
    place->p3 = int16_t(ParamToInt(GetParam(e, 3)));
    place->p4 = int16_t(e->n > 4 ? ParamToInt(GetParam(e, 4)) : 0);
    place->p5 = int16_t(e->n > 5 ? ParamToInt(GetParam(e, 5)) : 0);
}

// 1 when the skill string removes the line at the current difficulty.
static int SkillRemoves(const Elem* e, const char* skill, const char* what) {
    int level = GetActiveSkillLevel();
    // The string holds one sign for each of three levels: with "+-+", level 1 picks '-' and the
    // line goes, while levels 0 and 2 keep it. Length and level are tested before skill[level] is
    // read, so the index stays inside the string.
    if (std::strlen(skill) != 3 || level < 0 || level > 2 || (skill[level] != '+' && skill[level] != '-')) {
        ERROR("%s %s: Wrong skill", what, e->name);
    }
    return skill[level] == '-';
}

int Ob_DelSkill(Elem* e) {
    return SkillRemoves(e, GetParam(e, 1), "Obj");
}
int We_DelSkill(Elem* e) {
    return SkillRemoves(e, GetParam(e, 0), "Wea");
}

int Ob_DelXXX_Battle(Elem* e) {
    int t = GetObjTypeByName(e->name);
    return t == OT_PLAYER || t == OT_EXIT;
}

int Ob_DelXXX_Net(Elem* e) {
    return GetObjTypeByName(e->name) == OT_EXIT;
}

int Ob_BirthPoint(Elem* e) {
    if (GetObjTypeByName(e->name) != OT_PLAYER) {
        return 0;
    }
    ObjectPlace place;
    ConvertObj2Place(e, &place);
    BirthFlag = place.flag;
    AddPointOfBirth(&place);
    return 1;
}

int Ob_NavigationPoint(Elem* e) {
    if (GetObjTypeByName(e->name) != OT_NAVIGATE) {
        return 0;
    }
    ObjectPlace place;
    ConvertObj2Place(e, &place);
    AddNaviPoint(&place);
    return 1;
}

// Creates the object of a converted line and runs its Place handler.
static void CreateObject(ObjectPlace& place) {
    int index = AddObject();
    if (index < 0) {
        ERROR("Mis: Too many objects");
    }
    ObjTypes[place.type].Place(&ObjectsArray[index], &place);
}

int Ob_NetTree(Elem* e) {
    int t = GetObjTypeByName(e->name);
    if (t < OT_TREEA || t > OT_TREED) {
        return 0;
    }
    // Tested before the count goes up, so 64 trees fit and the 65th raises the error.
    if (NetCliWorld.treeCount >= kMaxNetTrees) {
        ERROR("Mis: too many trees");
    }
    NetCliWorld.treeCount++;
    ObjectPlace place;
    ConvertObj2Place(e, &place);
    CreateObject(place);
    return 1;
}

int Ob_NetDroppings(Elem* e) {
    if (GetObjTypeByName(e->name) != OT_DROPPINGS) {
        return 0;
    }
    ObjectPlace place;
    ConvertObj2Place(e, &place);
    CreateObject(place);
    return 1;
}

// A line of the same army, not the current one, whose tag is the current line's guard tag.
// Lines whose tags differ never match, so the guard is the tagged object or none.
int Ob_SearchGuarden(Elem* e) {
    // Ob_Add must set currentElement before the search. Both armies pass through ArmyOf, so two
    // lines that come out as NO_ARMY count as the same army.
    if (e == currentElement || ArmyOf(GetParam(e, 2)) != ArmyOf(GetParam(currentElement, 2))) {
        return 0;
    }
    return std::strcmp(GetParam(e, 4), GetParam(currentElement, 5)) == 0;
}

int Ob_Add(Elem* e) {
    ObjectPlace place;
    ConvertObj2Place(e, &place);
    bool hasGuard = place.guardTag[0] || place.guardTag[1] || place.guardTag[2] || place.guardTag[3];
    place.guard = NO_OBJECT;
    if (hasGuard) {
        currentElement = e;
        int p = SearchForElement(placeSection, Ob_SearchGuarden);
        // A line's position becomes an object index because the generic pass makes one object for
        // each line, in section order. With FirstPlacedObject 1, a guard at position 2 is object
        // 3, even if that line has not been placed yet.
        place.guard = p >= 0 ? FirstPlacedObject + p : NO_OBJECT;
    }
    CreateObject(place);
    return 0;
}

void PlaceObjects(List& mission) {
    Elem* section = FindSection(mission, "[PlaceObjects]");
    BirthFlag = 0;
    ResetPointsOfBirth();
    if (WorldSvc.gameState() != GS_BATTLE) {
        // Counted before the erase: a result equal to this number means that no line was a birth
        // point.
        int lines = section->liveCount;
        if (EraseElements(section, Ob_BirthPoint) == lines) {
            ERROR("No birth points");
        }
    }
    ResetNaviPoints();
    EraseElements(section, Ob_NavigationPoint);
    ActiviseNaviPoints();
    // The clear has to come before the players are made, or it would remove them too.
    ClearAllObjects();
    Detect_ClearAll();
    if (WorldSvc.gameState() == GS_NETCONNECT) {
        NET_InitPlayers();
    } else if (WorldSvc.gameState() != GS_BATTLE) {
        SINGLE_InitPlayer(BirthFlag);
    }
    if (ObjCount + section->liveCount > MAX_OBJECTS) {
        ERROR("Mis: Too many objects");
    }
    if (WorldSvc.gameState() == GS_NETCONNECT) {
        NetCliWorld.treeCount = 0;
        // Trees are placed ahead of the droppings so that they form one unbroken run, described by
        // firstTree and treeCount.
        NetCliWorld.firstTree = ObjCount;
        EraseElements(section, Ob_NetTree);
        EraseElements(section, Ob_NetDroppings);
        if (section->liveCount > 0) {
            ERROR("Mis: Unknown net object");
        }
    }
    FirstPlacedObject = ObjCount;
    placeSection = section;
    ForEachElement(section, Ob_Add);
    FillMaps();
}

int We_NetBonus(Elem* e) {
    int t = GetWeaTypeByName(e->name);
    if (t < ST_FIRST_BONUS || t > ST_LAST_BONUS) {
        return 0;
    }
    if (NetCliWorld.bonusCount >= kMaxNetBonuses) {
        ERROR("Mis: too many net bonuses");
    }
    NetCliWorld.bonusCount++;
    SoulObjectPlace place;
    ConvertWea2Place(e, &place);
    int s = AddWeapon();
    if (s < 0) {
        ERROR("Mis: Too many s-objects (net)");
    }
    SoulObjTypes[t].Place(&SoulArray[s], &place);
    return 1;
}

int We_Add(Elem* e) {
    SoulObjectPlace place;
    ConvertWea2Place(e, &place);
    TryToRegisterResendeableAmmoBonus(&place);
    int s = AddWeapon();
    if (s < 0) {
        ERROR("Mis: Too many s-objects");
    }
    SoulObjTypes[place.type].Place(&SoulArray[s], &place);
    return 0;
}

void PlaceSoulObjects(List& mission) {
    Elem* section = FindSection(mission, "[PlaceSoulObjects]");
    SoulCount = 0;
    if (section->liveCount > MAX_SOUL_OBJECTS) {
        ERROR("Mis: Too many s-objects");
    }
    if (WorldSvc.gameState() != GS_NETCONNECT) {
        ClearResendeableAmmoBonuses();
        // A battle clears the ammo bonus records but places none of the section's lines.
        if (WorldSvc.gameState() != GS_BATTLE) {
            ForEachElement(section, We_Add);
        }
        return;
    }
    NetCliWorld.firstBag = SoulCount;
    for (int i = 0; i < kNetBags; i++) {
        int s = AddWeapon();
        if (s < 0) {
            ERROR("Mis: Too many s-objects (net)");
        }
        NetCli_InitBag(&SoulArray[s]);
    }
    NetCliWorld.bagCount = kNetBags;
    // The bags already hold their slots here, so the limit is tested for the bonuses on top of
    // them. All bags come before the first bonus, which keeps each kind in its own run from
    // firstBag and firstBonus.
    if (SoulCount + section->liveCount > MAX_SOUL_OBJECTS) {
        ERROR("Mis: Too many s-objects (net)");
    }
    NetCliWorld.bonusCount = 0;
    NetCliWorld.firstBonus = SoulCount;
    EraseElements(section, We_NetBonus);
    if (section->liveCount > 0) {
        ERROR("Mis: Unknown net s-object");
    }
}

void Place2Objects(int pass) {
    for (int p = 0; p < ObjCount; p++) {
        // ObjList gives the slots of the live objects, so p is a list position and not an index
        // into ObjectsArray.
        Object* o = &ObjectsArray[ObjList[p]];
        ObjTypes[o->type].Place2(o, pass);
    }
}

void Place2SoulObjects() {
    // Soul objects have no such list: the live ones are the first SoulCount slots of SoulArray.
    for (int i = 0; i < SoulCount; i++) {
        SoulObjTypes[SoulArray[i].type].Place2(&SoulArray[i]);
    }
}
