// Mesh drawing: instances listed during the frame's object pass and drawn together, with back-face
// culling, fog and one directional light. Only textured faces are drawn.
#pragma once
#include "render/mesh.h"

#include <cstdint>

inline constexpr int MESH_DRAW_MAX = 3500;
inline constexpr int MESH_DRAW_STEP = 100;
inline constexpr int MESH_WORK_MAX = 800;

struct MeshDrawItem {
    const Mesh* mesh;
    int32_t frame;
    float scale;
    int32_t x, y, z; // world position, 16.16
    int32_t heading; // 4096 steps a turn
};

void MeshDraw_Add(const int32_t position[3], int32_t heading, float scale, const Mesh* mesh, int32_t frame);
// The world's form: the mesh by its index (Mesh_GetIndex).
void MeshDraw_AddIndex(const int32_t position[3], int32_t heading, float scale, int32_t mesh, int32_t frame);
void MeshDraw_Reset();
void MeshDraw_Free();
int MeshDraw_Count();
int MeshDraw_Capacity();
// Draws the listed instances: intensity = max(0, diffuse x (normal . light)) + ambient, the light
// coming from lightAngle degrees above the horizon.
void MeshDraw_DrawAll(float ambient, float diffuse, int lightAngle);
// Whether a bounding sphere (eye space) lies wholly outside one of the view pyramid's four planes.
bool MeshDraw_Outside(const EyePoint& centre, float radius);
void Render_Triangle(int32_t texture, const EyePoint corners[3], const float textureCoordinates[6],
                     const float intensities[3]);
