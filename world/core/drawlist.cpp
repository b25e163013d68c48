// Draw lists: every visible object and soul object becomes an entry for the renderer.
#include "world/core/drawlist.h"

#include "base/error.h"
#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "world/core/camera.h"
#include "world/shots/rain.h"

#include <algorithm>
#include <limits>

// Collects what a frame has to show and then draws it. PrepareListOfDrawObjects lets each object's
// type add its entries; for sprites, the visibility test leaves depth and lateral offset in
// globals, from which a view kind routine chooses the picture. Opaque entries fill the array from
// the front and translucent ones from the back, and when they meet the farthest entry gives way.
// FrameCam must be set before the lists are built. ShowOpaqueObjects and ShowTranslucentObjects
// then draw the entries, the latter from far to near.
std::array<DrawEntry, DRAW_ENTRIES> DrawList{};
std::array<uint8_t, DRAW_ENTRIES> DrawKinds{};
std::array<uint8_t, DRAW_ENTRIES> DrawMirror{};
int32_t DrawOpaqueCount = 0;
// The next free slot for a translucent entry; the used ones lie above it, up to DRAW_LAST.
int32_t DrawTransIndex = DRAW_LAST;
// Slot numbers of the translucent entries. Sorting these instead of the entries keeps DrawList,
// DrawKinds and DrawMirror in step.
std::array<int32_t, DRAW_ENTRIES> DrawSortIndex{};
WorldCamera FrameCam{};
int32_t DrawPhaseBase = 0;
// Set by each Object_Drawable call that gets past its phase test, and read by AddSprite and
// ComputeVertAngle for the same record.
int32_t DrawDepth = 0, DrawLateral = 0;

namespace {

constexpr int32_t kNearest = 65550;     // 1.0002 units
constexpr int32_t kSideMargin = 655500; // 10.0021 units
constexpr int kViewKinds = 8;

// Views around an object: class c has 1 << c views, each centred on its direction.
struct ViewClass {
    // Half the width of one view, added before the shift so that a view reaches equally far to
    // both sides of its direction.
    int offset;
    int shift;
};
// A full turn is 4096 angle units. Class 3 has 8 views of 512 units: a relative angle of 200 gives
// (200 + 256) >> 9 = 0, and 300 gives 1. Class 0 shifts everything out and so has the single view
// 0.
constexpr std::array<ViewClass, 6> kViewClasses = {
    {{0, 20}, {1024, 11}, {512, 10}, {256, 9}, {128, 8}, {64, 7}}};
// The largest class each kind's tables hold (8 views for kind 1, 16 for kind 2, a folded 32 or
// 32 views for the others); a larger class in library data is taken as this one.
constexpr std::array<int, kViewKinds> kMaxClass = {0, 3, 4, 5, 5, 5, 5, 5};

// The z of the record being added, for ComputeVertAngle.
int32_t g_addZ = 0;

// Reads of a phase item: library data, so anything past its end reads as 0 (no picture, not
// mirrored).
uint32_t Word(const DrawView& v, uint32_t offset) {
    // Summed in 64 bits, since an offset near the top of the 32-bit range would wrap and pass the
    // test.
    if (uint64_t(offset) + 4 > v.size) {
        return 0;
    }
    // Put together byte by byte, low byte first, so the item needs no alignment.
    const uint8_t* p = v.item + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint8_t Byte(const DrawView& v, uint32_t offset) {
    return offset < v.size ? v.item[offset] : 0;
}
uint32_t EntryPicture(const DrawView& v, uint32_t table) {
    // Table entries are 8 bytes apart and the picture is the first word of each.
    return Word(v, table + 8 * uint32_t(v.view));
}

// Only the views 0 .. n/2 are stored: the others are drawn as their mirror images.
void Fold(DrawView& v) {
    const int n = 1 << v.viewClass;
    // With 8 views, view 6 becomes view 2 mirrored, while view 4, its own opposite, stays as it
    // is.
    if (v.view > n / 2) {
        v.view = n - v.view;
        v.mirror = 1;
    }
}

// The vertical band of the five-band kinds: 0 level, 1 and 2 seen from above (near, steep),
// 3 and 4 seen from below.
int Band5(const DrawView& v) {
    // Positive when the sprite lies below the camera. With limits 100 and 400, an angle of 250
    // falls in band 1, 500 in band 2 and -250 in band 3.
    const int va = ComputeVertAngle();
    const int32_t t1 = int32_t(Word(v, 24));
    const int32_t t2 = int32_t(Word(v, 28));
    const int a = std::abs(va);
    if (a < t1) {
        return 0;
    }
    if (va >= 0) {
        return a < t2 ? 1 : 2;
    }
    return a < t2 ? 3 : 4;
}

void PhaseSimple(DrawView& v) {
    v.picture = Word(v, 20);
}

// Indexed by the first byte of the phase item, as kMaxClass is, so the order of both tables is
// fixed by the library data.
constexpr std::array<ViewKindFn, kViewKinds> kViewKindRoutines = {
    PhaseSimple,          H_Phase8Horiz,        H_Phase16Horiz,           H_PhaseHorizMirror,
    H_Phase3HorVerMirror, H_Phase5HorVerMirror, H_Phase5HorVerUserMirror, H_Phase5HorVerFull,
};
static_assert(kViewKindRoutines.size() == 8, "eight view kinds");

int32_t Ratio(int32_t num, int32_t den) {
    // The shift is done in 64 bits and the quotient clamped to what 32 bits hold. The divisor must
    // not be 0; AddSprite gets here only with a depth beyond kNearest.
    const int64_t r = (int64_t(num) << 16) / den;
    return int32_t(
        std::clamp<int64_t>(r, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void CopyEntry(int from, int to) {
    DrawList[size_t(to)] = DrawList[size_t(from)];
    DrawKinds[size_t(to)] = DrawKinds[size_t(from)];
    DrawMirror[size_t(to)] = DrawMirror[size_t(from)];
}

// With the list full, the farthest entry gives way: 0 when the new one is itself the farthest.
bool MakeRoom(int32_t depth) {
    // The free slots run from DrawOpaqueCount to DrawTransIndex inclusive, so equal values still
    // leave one.
    if (DrawOpaqueCount <= DrawTransIndex) {
        return true;
    }
    int farthest = -1;
    for (int i = 0; i < DRAW_ENTRIES; i++) {
        if ((i < DrawOpaqueCount || i > DrawTransIndex) &&
            (farthest < 0 || DrawList[size_t(i)].depth > DrawList[size_t(farthest)].depth)) {
            farthest = i;
        }
    }
    // At equal depth the entry already in the list stays and the new one is dropped.
    if (DrawList[size_t(farthest)].depth <= depth) {
        return false;
    }
    if (farthest < DrawOpaqueCount) {
        // The last opaque entry fills the hole, which puts the freed slot next to the translucent
        // part. An entry of either sort can then take it; the other branch does the same from its
        // side.
        CopyEntry(DrawOpaqueCount - 1, farthest);
        DrawOpaqueCount--;
    } else {
        CopyEntry(DrawTransIndex + 1, farthest);
        DrawTransIndex++;
    }
    return true;
}

void AddEntry(DrawKind kind, const DrawEntry& e, int mirror, bool translucent) {
    if (!MakeRoom(e.depth)) {
        return;
    }
    const int i = translucent ? DrawTransIndex-- : DrawOpaqueCount++;
    DrawList[size_t(i)] = e;
    DrawKinds[size_t(i)] = kind;
    DrawMirror[size_t(i)] = uint8_t(mirror);
}

template <class R> int Drawable(const R* r) {
    if (r->phase == NO_PHASE) {
        return 0;
    }
    // Done before the range test because callers use the depth and lateral offset left behind.
    DepthAndLateral(FrameCam, r->x, r->y, DrawDepth, DrawLateral);
    // The view widens by one unit sideways for each unit of depth, plus the margin: at depth 20 a
    // record may lie about 30 units to either side. 64 bits keep the sum from overflowing.
    const int64_t side = int64_t(DrawDepth) + kSideMargin;
    return DrawDepth > kNearest && DrawDepth <= CamViewFar && -side <= DrawLateral && DrawLateral <= side;
}

template <class R> void AddSprite(R* r, Object* object, SoulObject* soul) {
    // This test has to come first, as it sets DrawDepth and DrawLateral for everything below.
    if (!Object_Drawable(r) || WorldSvc.objectPhaseItem == nullptr) {
        return;
    }
    DrawView v{};
    v.item = WorldSvc.objectPhaseItem(r->phase + DrawPhaseBase, &v.size);
    // Byte 0 is the view kind and byte 1 the translucent flag, so a shorter item cannot be used.
    // The kind is checked because it indexes two tables.
    if (v.item == nullptr || v.size < 2 || v.item[0] >= kViewKinds) {
        return;
    }
    const int kind = v.item[0];
    if (kind != 0) {
        // Compared as unsigned, so a class with its top bit set is also cut to the largest allowed
        // instead of becoming a negative shift.
        v.viewClass = int(std::min<uint32_t>(Word(v, 20), uint32_t(kMaxClass[size_t(kind)])));
        const int a = AtanRatio(Ratio(DrawLateral, DrawDepth));
        // The object's heading measured against the direction from the camera to it: one facing
        // straight away from the camera gets view 0. With the camera at heading 0, an object dead
        // ahead with heading 1024 and class 3 gets (1024 + 256) >> 9 = view 2.
        const int relative = r->heading - (FrameCam.heading + a);
        const ViewClass& c = kViewClasses[size_t(v.viewClass)];
        v.view = ((relative + c.offset) & ANGLE_MASK) >> c.shift;
        // Must be set before the routine runs, as the kinds with vertical bands read it through
        // ComputeVertAngle.
        g_addZ = r->z;
    }
    kViewKindRoutines[size_t(kind)](v);
    AddEntry(DK_SPRITE, DrawEntry{object, soul, v.picture, DrawDepth, DrawLateral}, v.mirror, v.item[1] != 0);
}

template <class R>
SpriteDraw SpriteOf(const R* r, int objType, const DrawEntry& e, int mirror, int translucent) {
    return SpriteDraw{r->x, r->y, r->z, r->scale, objType, e.picture, mirror, translucent};
}

[[noreturn]] void ZeroScale(int translucent, int type) {
    if (translucent) {
        ERROR("sizeOfPixel==0 (transl t:%i)", type);
    }
    ERROR("sizeOfPixel==0 (opaque t:%i)", type);
}

void DrawSpriteEntry(int i, int translucent) {
    const DrawEntry& e = DrawList[size_t(i)];
    const int mirror = DrawMirror[size_t(i)];
    SpriteDraw s{};
    if (e.object != nullptr) {
        if (e.object->scale == 0) {
            ZeroScale(translucent, e.object->type);
        }
        s = SpriteOf(e.object, e.object->type, e, mirror, translucent);
    } else if (e.soul != nullptr) {
        if (e.soul->scale == 0) {
            ZeroScale(translucent, e.soul->type);
        }
        // A soul object has no object type to pass on, so -1 takes its place.
        s = SpriteOf(e.soul, -1, e, mirror, translucent);
    } else {
        return;
    }
    if (WorldSvc.drawSprite != nullptr) {
        WorldSvc.drawSprite(&s);
    }
}

// An entry with neither record, such as rain, leaves x and y as the caller set them.
void EntryPosition(const DrawEntry& e, int32_t& x, int32_t& y) {
    if (e.object != nullptr) {
        x = e.object->x;
        y = e.object->y;
    } else if (e.soul != nullptr) {
        x = e.soul->x;
        y = e.soul->y;
    }
}

WorldCamera ScreenCamera() {
    // FrameCam is the fallback when no screen camera service is set.
    WorldCamera c = FrameCam;
    if (WorldSvc.screenCamera != nullptr) {
        WorldSvc.screenCamera(&c);
    }
    return c;
}

bool InRange(int32_t depth) {
    return depth > DRAW_NEAREST && depth <= CamViewFar;
}

} // namespace

void DepthAndLateral(const WorldCamera& cam, int32_t x, int32_t y, int32_t& depth, int32_t& lateral) {
    // Differences go through the wrap, so a record just across the map's edge counts as near. At
    // heading 0 the depth is simply dx and the lateral offset dy; other headings turn the pair by
    // the camera's angle.
    const int32_t dx = Wrap26(x - cam.x);
    const int32_t dy = Wrap26(y - cam.y);
    const int32_t c = Cos(cam.heading);
    const int32_t s = Sin(cam.heading);
    depth = FixMul(dx, c) + FixMul(dy, s);
    lateral = FixMul(dy, c) - FixMul(dx, s);
}

int Object_Drawable(const Object* o) {
    return Drawable(o);
}
int Object_Drawable(const SoulObject* s) {
    return Drawable(s);
}

int ComputeVertAngle() {
    const int64_t dz = int64_t(g_addZ) - FrameCam.z;
    // The minus sign makes the angle positive for a sprite below the camera: 2 units below at
    // depth 4 gives a ratio of 0.5. The divisor falls back to 1 so that a depth of 0 cannot
    // divide.
    const int64_t r = -(dz << 16) / (DrawDepth > 0 ? DrawDepth : 1);
    // Ratios beyond 3 either way are cut, so the angle never gets steeper than about 72 degrees.
    return AtanRatio(int32_t(std::clamp<int64_t>(r, -(3 << 16), 3 << 16)));
}

void H_Phase8Horiz(DrawView& v) {
    v.picture = EntryPicture(v, 24);
    // The mirror bytes follow the picture table: 24 + 8 views * 8 bytes = 88. For 16 views the
    // same sum gives 152.
    v.mirror = Byte(v, 88 + uint32_t(v.view)) != 0;
}

void H_Phase16Horiz(DrawView& v) {
    v.picture = EntryPicture(v, 24);
    v.mirror = Byte(v, 152 + uint32_t(v.view)) != 0;
}

void H_PhaseHorizMirror(DrawView& v) {
    Fold(v);
    v.picture = EntryPicture(v, 24);
}

void H_Phase3HorVerMirror(DrawView& v) {
    Fold(v);
    const int va = ComputeVertAngle();
    const int32_t t1 = int32_t(Word(v, 24));
    const int32_t t2 = int32_t(Word(v, 28));
    // Unlike in Band5, the two limits are compared with the signed angle, so t1 is the lower end
    // of the level band and may be negative. The tables lie 136 bytes apart, 17 entries for the
    // views 0 to 16 left after folding.
    const uint32_t table = va <= t1 ? 168 : va < t2 ? 32 : 304;
    v.picture = EntryPicture(v, table);
}

void H_Phase5HorVerMirror(DrawView& v) {
    constexpr std::array<uint32_t, 5> tables = {32, 168, 304, 440, 576};
    Fold(v);
    v.picture = EntryPicture(v, tables[size_t(Band5(v))]);
}

void H_Phase5HorVerUserMirror(DrawView& v) {
    constexpr std::array<uint32_t, 5> tables = {32, 168, 304, 440, 576};
    constexpr std::array<uint32_t, 5> mirrors = {712, 729, 746, 763, 780};
    Fold(v);
    const size_t band = size_t(Band5(v));
    v.picture = EntryPicture(v, tables[band]);
    // The table's flag flips what Fold decided, so a folded view with its flag set is drawn
    // unmirrored. Each band has 17 flags, looked up by the folded view.
    v.mirror ^= Byte(v, mirrors[band] + uint32_t(v.view)) != 0;
}

void H_Phase5HorVerFull(DrawView& v) {
    // All 32 views are stored, so nothing is folded: tables are 32 * 8 = 256 bytes apart, the
    // flags 32 bytes, and mirroring comes from the flags alone.
    constexpr std::array<uint32_t, 5> tables = {32, 288, 544, 800, 1056};
    constexpr std::array<uint32_t, 5> mirrors = {1312, 1344, 1376, 1408, 1440};
    const size_t band = size_t(Band5(v));
    v.picture = EntryPicture(v, tables[band]);
    v.mirror = Byte(v, mirrors[band] + uint32_t(v.view)) != 0;
}

void Sprite_AddDraw(Object* o) {
    AddSprite(o, o, nullptr);
}

void Sprite_AddDraw(SoulObject* s) {
    AddSprite(s, nullptr, s);
}

void PrepareListOfDrawObjects() {
    DrawOpaqueCount = 0;
    DrawTransIndex = DRAW_LAST;
    for (int p = 0; p < ObjCount; p++) {
        Object* o = &ObjectsArray[ObjList[p]];
        // AddSprite adds this base to the record's phase, so it must be set before each AddDraw
        // call.
        DrawPhaseBase = ObjTypes[o->type].phaseBase;
        ObjTypes[o->type].AddDraw(o);
    }
    for (int i = 0; i < SoulCount; i++) {
        SoulObject* s = &SoulArray[i];
        DrawPhaseBase = SoulObjTypes[s->type].phaseBase;
        SoulObjTypes[s->type].AddDraw(s);
    }
    // Runs after all entries are in, because the sort works on these numbers: a translucent entry
    // added later would not be among them.
    for (int i = DRAW_LAST, k = 0; i > DrawTransIndex; i--, k++) {
        DrawSortIndex[size_t(k)] = i;
    }
}

void Droppings_AddDrawOneCut(const uint8_t cut[4]) {
    // Rain has no record to point to, so its four bytes travel in the entry's lateral field and
    // ShowTranslucentObjects unpacks them in the same order.
    const int32_t packed =
        int32_t(uint32_t(cut[0]) | uint32_t(cut[1]) << 8 | uint32_t(cut[2]) << 16 | uint32_t(cut[3]) << 24);
    AddEntry(DK_RAIN, DrawEntry{nullptr, nullptr, 0, Rain_RowDepth(cut[0]), packed}, 0, true);
}

void DrawList_AddBolt(Object* o, int32_t depth, int32_t lateral) {
    AddEntry(DK_BOLT, DrawEntry{o, nullptr, 0, depth, lateral}, 0, true);
}

void ShowOpaqueObjects(int recompute) {
    const WorldCamera cam = recompute ? ScreenCamera() : FrameCam;
    for (int i = 0; i < DrawOpaqueCount; i++) {
        if (DrawKinds[size_t(i)] != DK_SPRITE) {
            continue;
        }
        if (recompute) {
            int32_t x = 0, y = 0, depth = 0, lateral = 0;
            EntryPosition(DrawList[size_t(i)], x, y);
            // The new depth only decides whether the sprite is still in range; the stored entry
            // keeps the one from list building.
            DepthAndLateral(cam, x, y, depth, lateral);
            if (!InRange(depth)) {
                continue;
            }
        }
        DrawSpriteEntry(i, 0);
    }
}

int CompareTranslucent(int a, int b) {
    const int32_t da = DrawList[size_t(a)].depth;
    const int32_t db = DrawList[size_t(b)].depth;
    // Negative when a is the farther one, so the sort puts far entries first and nearer ones blend
    // over them. Depths 50 and 20 give -1. Comparing instead of subtracting avoids overflow.
    return (db > da) - (db < da);
}

void ShowTranslucentObjects(int recompute) {
    const int n = DRAW_LAST - DrawTransIndex;
    if (n <= 0) {
        return;
    }
    if (recompute) {
        const WorldCamera cam = ScreenCamera();
        for (int i = DrawTransIndex + 1; i <= DRAW_LAST; i++) {
            DrawEntry& e = DrawList[size_t(i)];
            // Rain keeps its values: the recomputation would overwrite the bytes packed in
            // lateral, and there is no record to take a position from.
            if (DrawKinds[size_t(i)] == DK_RAIN) {
                continue;
            }
            int32_t x = 0, y = 0;
            EntryPosition(e, x, y);
            // Written into the entry itself, since both the sort and the range test below read the
            // depth from there.
            DepthAndLateral(cam, x, y, e.depth, e.lateral);
        }
    }
    std::sort(DrawSortIndex.begin(), DrawSortIndex.begin() + n,
              [](int a, int b) { return CompareTranslucent(a, b) < 0; });
    for (int k = 0; k < n; k++) {
        const int i = DrawSortIndex[size_t(k)];
        const DrawEntry& e = DrawList[size_t(i)];
        if (!InRange(e.depth)) {
            continue;
        }
        switch (DrawKinds[size_t(i)]) {
        case DK_SPRITE:
            DrawSpriteEntry(i, 1);
            break;
        case DK_BOLT:
            // A bolt is only shaded by depth for the software view; the accelerated renderer draws
            // nothing for it here.
            break;
        case DK_RAIN: {
            const uint32_t u = uint32_t(e.lateral);
            const uint8_t cut[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
            Rain_DrawCut(cut);
            break;
        }
        default:
            break;
        }
    }
}

int32_t ScaleByPhaseHeight(int32_t twiceSize, int32_t phaseHeight) {
    if (phaseHeight == 0) {
        ERROR("Sprite phase of height 0");
    }
    // The first division drops its remainder before the scaling by 1311 / 65536, about one
    // fiftieth: a size of 655360 and a height of 100 give 6553 and then 131. The product is taken
    // in 64 bits.
    return int32_t((int64_t(twiceSize / phaseHeight) * 1311) >> 16);
}
