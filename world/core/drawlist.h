// Draw lists: once per frame every visible object and soul object becomes an entry for the
// renderer (opaque entries from the front of the list, translucent ones from the back), with the
// picture for its viewing angle; the renderer draws the opaque part, then the translucent part
// sorted back to front. Lightning bolts and the cuts of the rain layer ride in the same list.
#pragma once
#include "world/core/objects.h"
#include "world/worldsvc.h"

#include <array>
#include <cstdint>

inline constexpr int DRAW_ENTRIES = 2394;
inline constexpr int DRAW_LAST = DRAW_ENTRIES - 1;
// Nearer than this (1.2002 units) nothing is drawn.
inline constexpr int32_t DRAW_NEAREST = 78660;

enum DrawKind : uint8_t { DK_SPRITE = 0, DK_BOLT = 1, DK_RAIN = 2 };

struct DrawEntry {
    Object* object;   // the object drawn, or null
    SoulObject* soul; // the soul object drawn, or null (both null for a rain cut)
    uint32_t picture; // the picture word of the record's phase item
    int32_t depth;    // 16.16, from the frame camera
    int32_t lateral;  // 16.16; a rain cut keeps its four bytes here
};

extern std::array<DrawEntry, DRAW_ENTRIES> DrawList;
extern std::array<uint8_t, DRAW_ENTRIES> DrawKinds;
extern std::array<uint8_t, DRAW_ENTRIES> DrawMirror;
extern int32_t DrawOpaqueCount; // entries 0 .. count - 1
extern int32_t DrawTransIndex;  // the next free translucent entry, falling from DRAW_LAST
// The translucent entries in drawing order (farthest first), filled by PrepareListOfDrawObjects
// and sorted by ShowTranslucentObjects.
extern std::array<int32_t, DRAW_ENTRIES> DrawSortIndex;

// The frame camera: the screen record's camera as the frame view copies it when a frame starts.
extern WorldCamera FrameCam;
// The type's phase base during an AddDraw call.
extern int32_t DrawPhaseBase;
// Depth and lateral offset of the record Object_Drawable tested last.
extern int32_t DrawDepth, DrawLateral;

// The state a view-kind routine reads and sets for the entry being built.
struct DrawView {
    const uint8_t* item; // the phase item
    uint32_t size;       // its size in bytes
    int view;            // the horizontal view number
    int viewClass;       // 1 << viewClass views around the object
    uint32_t picture;
    int mirror;
};
using ViewKindFn = void (*)(DrawView& v);
void H_Phase8Horiz(DrawView& v);
void H_Phase16Horiz(DrawView& v);
void H_PhaseHorizMirror(DrawView& v);
void H_Phase3HorVerMirror(DrawView& v);
void H_Phase5HorVerMirror(DrawView& v);
void H_Phase5HorVerUserMirror(DrawView& v);
void H_Phase5HorVerFull(DrawView& v);

// Depth and lateral offset of a point seen from a camera (16.16).
void DepthAndLateral(const WorldCamera& cam, int32_t x, int32_t y, int32_t& depth, int32_t& lateral);

void PrepareListOfDrawObjects();
int Object_Drawable(const Object* o);
int Object_Drawable(const SoulObject* s);
int ComputeVertAngle();
// The draw handlers of the two object types that are not sprites (the lightning bolt, the rain layer).
void Lightning_AddDraw(Object* o);
void Droppings_AddDraw(Object* o);
void Droppings_AddDrawOneCut(const uint8_t cut[4]);
// A lightning bolt's translucent entry (Lightning_AddDraw).
void DrawList_AddBolt(Object* o, int32_t depth, int32_t lateral);
void ShowOpaqueObjects(int recompute);
int CompareTranslucent(int a, int b);
void ShowTranslucentObjects(int recompute);
// The markers of the network players seen in this frame (world/hero/netplayers.h), drawn over the view.
void NetCli_ShowmarkVisiblePlayers();

// The scale rule of sprites: (twiceSize / phaseHeight) x 1311 >> 16, the world size of one pixel
// (16.16) of a picture phaseHeight pixels high shown twiceSize / 2 (16.16 centimetres) tall. A
// phase of height 0 is bad library data.
int32_t ScaleByPhaseHeight(int32_t twiceSize, int32_t phaseHeight);
