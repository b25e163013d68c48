// The volcano: its state, and the land steps of its module (the cone raised into the height plane,
// the blurs, the soot and the glowing mark painted into the colours).
#pragma once
#include "world/core/objects.h"

#include <array>
#include <cstdint>

struct VolcanoArea {
    int32_t eruptionTimer; // ticks to the next eruption
    int32_t eruptionsLeft; // -1 while resting, 1..3 during a series
    int32_t glow;          // 12..180
    int32_t glowTarget;
};

inline VolcanoArea& VolcanoWords(Object* o) {
    return *ObjArea<VolcanoArea>(o);
}

// The cone's height-code increments and the soot levels around it, 9 x 9 from the smallest y, each
// row from the smallest x; the crater sizes of the eruptions.
extern const std::array<std::array<uint8_t, 9>, 9> VolcanoCone;
extern const std::array<std::array<uint8_t, 9>, 9> VolcanoSoot;
extern const std::array<uint8_t, 8> VolcanoCraterSizes;
// The red of the glowing mark: a mission-palette index.
inline constexpr int VOLCANO_RED = 208;
// The blurs refuse a block of more cells than their buffer holds.
inline constexpr uint32_t VOLCANO_BLUR_CELLS = 1600;

// A whole number from a to b inclusive; no draw when they are equal.
int RangeRand(int a, int b);
// Cell coordinates are whole units; every one wraps.
void DrawVolcanoHeights(int X, int Y);
void BlurHeightMap(int x0, int y0, int w, int h);
void BlurHeightMapInterleaved(int x0, int y0, int w, int h);
void DrawVolcanoColors(int X, int Y);
void VolcanoDrawRedMark(int X, int Y);

// The Volcano family's handlers, entered through the object type table.
void VolcanoMove();
int VolcanoHit();
void VolcanoRelations(int type);
int VolcanoInitPhases(int type);
int VolcanoInitPhases2(int type);
int VolcanoPlace(Object* o, ObjectPlace* place);
int VolcanoPlace2(Object* o, int pass);
inline constexpr ObjFamily VolcanoFamily = {
    .Move = VolcanoMove,
    .Hit = VolcanoHit,
    .Relations = VolcanoRelations,
    .InitPhases = VolcanoInitPhases,
    .InitPhases2 = VolcanoInitPhases2,
    .Place = VolcanoPlace,
    .Place2 = VolcanoPlace2,
};
