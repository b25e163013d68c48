// The object cell map (four staggered 64 x 64 grids of object lists) and the tick loops
// of objects and soul objects with their hit tests and the handlers' current globals.
#include "world/core/cellmap.h"

#include "base/error.h"
#include "common/geometry.h"
#include "world/core/objects.h"

#include <cstring>

uint8_t ObjCellMap[CELL_GRIDS][CELLS_PER_GRID];
int32_t CurObjIndex;
int32_t CurObjListPos;
int32_t CurSoulIndex;
int32_t BlockingObjIndex;
int32_t HitDamage;

// Grid offsets in whole units: staggered by half a cell, so that points less than
// 8 units apart on both axes share a cell in some grid.
static constexpr int32_t kGridDx[CELL_GRIDS] = {0, 8, 0, 8};
static constexpr int32_t kGridDy[CELL_GRIDS] = {0, 0, 8, 8};

int CellNumbW(int32_t X, int32_t Y, int32_t dx, int32_t dy) {
    return (((Y + dy) >> 4) & 63) * 64 + (((X + dx) >> 4) & 63);
}

static int CellOf(const Object& o, int g) {
    return CellNumbW(o.x >> 16, o.y >> 16, kGridDx[g], kGridDy[g]);
}

static void LinkAtHead(int index, int g, int cell) {
    Object& o = ObjectsArray[index];
    uint8_t head = ObjCellMap[g][cell];
    o.cellPrev[g] = NO_OBJECT;
    o.cellNext[g] = head;
    if (head != NO_OBJECT) {
        ObjectsArray[head].cellPrev[g] = uint8_t(index);
    }
    ObjCellMap[g][cell] = uint8_t(index);
}

// Kept: the object's own links are not cleared; a walk standing on it may read on.
static void Unlink(int index, int g, int cell) {
    Object& o = ObjectsArray[index];
    if (o.cellNext[g] != NO_OBJECT) {
        ObjectsArray[o.cellNext[g]].cellPrev[g] = o.cellPrev[g];
    }
    if (o.cellPrev[g] != NO_OBJECT) {
        ObjectsArray[o.cellPrev[g]].cellNext[g] = o.cellNext[g];
    }
    if (ObjCellMap[g][cell] == index) {
        ObjCellMap[g][cell] = o.cellNext[g];
    }
}

void MapInsertObject(int index) {
    for (int g = 0; g < CELL_GRIDS; g++) {
        LinkAtHead(index, g, CellOf(ObjectsArray[index], g));
    }
}

void MapRemoveObject(int index) {
    if (ObjectsArray[index].flags & OF_NOCLIP) {
        InternalERROR("Removing NOCLIP object");
    }
    for (int g = 0; g < CELL_GRIDS; g++) {
        Unlink(index, g, CellOf(ObjectsArray[index], g));
    }
}

void FillMaps() {
    std::memset(ObjCellMap, NO_OBJECT, sizeof(ObjCellMap));
    for (int p = 0; p < ObjCount; p++) {
        int index = ObjList[p];
        if (!(ObjectsArray[index].flags & OF_NOCLIP)) {
            MapInsertObject(index);
        }
    }
}

// Strict overlap of the boxes' footprints, the differences taken through the wrap.
static bool FootprintsOverlap(int32_t x, int32_t y, int32_t radius, const Object& h) {
    int32_t r = h.radius + radius;
    int32_t dx = Wrap26(x - h.x);
    int32_t dy = Wrap26(y - h.y);
    return -r < dx && dx < r && -r < dy && dy < r;
}

int AnybodyHere(int32_t x, int32_t y, int32_t z, int index) {
    const Object& me = ObjectsArray[index];
    int32_t myTop = z + me.top;
    int32_t myBottom = z + me.bottom;
    int32_t X = x >> 16;
    int32_t Y = y >> 16;
    for (int g = 0; g < CELL_GRIDS; g++) {
        for (int h = ObjCellMap[g][CellNumbW(X, Y, kGridDx[g], kGridDy[g])]; h != NO_OBJECT;
             h = ObjectsArray[h].cellNext[g]) {
            const Object& o = ObjectsArray[h];
            if (h == index || !(o.z + o.top > myBottom && o.z + o.bottom < myTop)) {
                continue;
            }
            if (FootprintsOverlap(x, y, me.radius, o)) {
                BlockingObjIndex = h;
                return 1;
            }
        }
    }
    return 0;
}

int ChangePosition(int32_t x, int32_t y, int32_t z, int index) {
    Object& o = ObjectsArray[index];
    if (!(o.flags & OF_NOCLIP)) {
        for (int g = 0; g < CELL_GRIDS; g++) {
            Unlink(index, g, CellOf(o, g));
            LinkAtHead(index, g, CellNumbW(x >> 16, y >> 16, kGridDx[g], kGridDy[g]));
        }
    }
    o.x = x;
    o.y = y;
    o.z = z;
    return 1;
}

void MoveObjects() {
    int32_t position = 0;
    while (position < ObjCount) {
        CurObjIndex = ObjList[position];
        CurObjListPos = position;
        ObjTypes[ObjectsArray[CurObjIndex].type].Move();
        position = CurObjListPos + 1; // the handler may have deleted its object and stepped back
    }
}

// One collision test of soul object s: 1 when a Hit handler accepted a hit.
static int SoulHitTest(const SoulObject& s, HitFn hit) {
    int32_t x = s.x;
    int32_t y = s.y;
    int32_t low = s.z - s.halfHeight;
    int32_t high = s.z + s.halfHeight;
    int32_t radius = s.radius;
    int owner = s.owner;
    int32_t X = x >> 16;
    int32_t Y = y >> 16;
    for (int g = 0; g < CELL_GRIDS; g++) {
        int h = ObjCellMap[g][CellNumbW(X, Y, kGridDx[g], kGridDy[g])];
        while (h != NO_OBJECT) {
            const Object& o = ObjectsArray[h];
            if (h != owner && o.z + o.top > low && o.z + o.bottom < high &&
                FootprintsOverlap(x, y, radius, o)) {
                CurObjIndex = h;
                if (hit()) {
                    return 1;
                }
            }
            // Read after the call: a Hit that took h out of the map left h's links as
            // they were, so the walk goes on with the object that followed it.
            h = ObjectsArray[h].cellNext[g];
        }
    }
    return 0;
}

void MoveWeapons() {
    for (CurSoulIndex = 0; CurSoulIndex < SoulCount; CurSoulIndex++) {
        const SoulObjType& t = SoulObjTypes[SoulArray[CurSoulIndex].type];
        if ((SoulArray[CurSoulIndex].flags & SF_NOCOLLIDE) || !t.Hit) {
            t.Move();
            continue;
        }
        for (int test = 0; test < 2; test++) {
            int32_t self = CurSoulIndex;
            if (SoulHitTest(SoulArray[self], t.Hit)) {
                break;
            }
            // A second test only for the same record: a Move that freed its record and
            // asked for another pass would otherwise test the record moved into its place.
            if (t.Move() != 2 || CurSoulIndex != self) {
                break;
            }
        }
    }
}
