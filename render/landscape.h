// The landscape of the accelerated renderer: the four nested grids of the relief around the eye
// with their ground and detail textures, the objects in the middle of the pass, the water surface
// with the clouds' reflection and the sun's glitter. The sky, fog, sun, lights and map are the
// neighbouring modules, included here for the frame.
#pragma once
#include "render/dynlight.h"
#include "render/ground.h"
#include "render/overmap.h"
#include "render/sky.h"
#include "render/sun.h"

#include <array>
#include <cstdint>

inline constexpr int GRID_SIDE = 32;
inline constexpr int GRID_VERTICES = GRID_SIDE * GRID_SIDE;
inline constexpr int GRID_LEVELS = 4;

// One level's grid, row-major (row = map y): positions relative to the eye (x, height, y),
// base texture coordinates within the ground block, the block's texture, the ground class, the
// visibility of each vertex and the mixed flag of each quad.
struct LandGrid {
    std::array<std::array<float, 3>, GRID_VERTICES> pos{};
    std::array<std::array<float, 2>, GRID_VERTICES> tex{};
    std::array<TexID, GRID_VERTICES> quadTex{};
    std::array<uint8_t, GRID_VERTICES> cls{};
    std::array<uint8_t, GRID_VERTICES> vis{};
    std::array<uint8_t, GRID_VERTICES> mixed{};
    int32_t originCellX = 0, originCellY = 0; // the first vertex's cell
};
extern LandGrid KUV2_Grid;

// A level's shape: cells and renderer units between vertices, quads drawn, whether it has a hole.
struct GridLevel {
    int cellStep;
    float unitStep;
    int quads;
    bool hole;
    float texStep;
};
extern const std::array<GridLevel, GRID_LEVELS> KUV2_Levels;

// The snapped eye (renderer units, a multiple of 8) and level L's first cell, 2s - (256 >> L) wrapped.
float KUV2_SnapEye(float eye);
int KUV2_LevelOrigin(float eye, int level);

// Fills the grid of one level around the eye; then Needle (finer levels) and Clip.
void KUV2_FillGrid(int level);
void Clip();
void Needle(float lift);
float SurfKP(float x, float y);
float SurfKPa(float x, float y);
// The grid's position of vertex (column, row) and the visibility of quad (column, row) (its first vertex).
const float* KUV2_GridPosition(int column, int row);
bool KUV2_QuadVisible(int column, int row);
// The quads of a level's base pass, counted as they are drawn (tests and the bench read it).
extern int32_t KUV2_BaseQuads[GRID_LEVELS];

// 1 once the ground textures of a mission are built: before, a frame has no land to draw and shows
// the objects over the clear colour.
extern int KUV2_LandBuilt;
void KUV2_Relief();
void Draw4X(int column, int row);
void DrawGGLQuad(const float tex[4][2], const float corners[4][3]);
