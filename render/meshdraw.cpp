// Mesh drawing: the deferred list of mesh instances and their textured, lit triangles in eye space.
#include "render/meshdraw.h"

#include "base/error.h"
#include "common/angles.h"
#include "common/eyespace.h"
#include "render/2d/screen.h"
#include "world/rendslots.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// The list grows in steps and g_count stays at or below g_capacity. Resetting keeps the allocation
// for the next round.
std::unique_ptr<MeshDrawItem[]> g_items;
int g_count = 0;
int g_capacity = 0;
// Work space for one instance at a time: each drawn instance overwrites the eye-space vertices and
// light values of the one before.
std::unique_ptr<EyePoint[]> g_vertices;
std::unique_ptr<float[]> g_intensities;

// The view pyramid's four planes through the eye (90 x 90 degrees), normals pointing inwards, in eye
// space (x right, y up, looking along -z).
constexpr float kC = 0.70710678f;
// The normals have unit length, so a dot product with one is a true distance and can be compared
// with a radius. A point straight ahead at (0, 0, -10) lies about 7.07 inside each plane.
constexpr std::array<std::array<float, 3>, 4> kCullPlanes = {{
    {kC, 0, -kC},  // left
    {-kC, 0, -kC}, // right
    {0, kC, -kC},  // bottom
    {0, -kC, -kC}, // top
}};

// The table values are 16.16 fixed point, where 65536 stands for 1.0.
float SinF(int angle) {
    return float(Sin(angle)) / 65536.0f;
}
float CosF(int angle) {
    return float(Cos(angle)) / 65536.0f;
}

} // namespace

void MeshDraw_Add(const int32_t position[3], int32_t heading, float scale, const Mesh* mesh, int32_t frame) {
    if (g_count == g_capacity) {
        // The limit is tested when the list is full and about to grow, not on every call.
        if (g_capacity >= MESH_DRAW_MAX) {
            ERROR("Too many meshes to draw (%i)", g_capacity + 1);
        }
        std::unique_ptr<MeshDrawItem[]> grown(new (std::nothrow)
                                                  MeshDrawItem[size_t(g_capacity + MESH_DRAW_STEP)]);
        if (!grown) {
            NoMemoryERROR("MeshDrawList (%i)", g_capacity + MESH_DRAW_STEP);
        }
        std::copy_n(g_items.get(), g_count, grown.get());
        g_items = std::move(grown);
        g_capacity += MESH_DRAW_STEP;
    }
    // Position and heading are copied, but the mesh is kept as a bare pointer and must stay loaded
    // until the list has been drawn or reset.
    g_items[size_t(g_count++)] =
        MeshDrawItem{mesh, frame, scale, position[0], position[1], position[2], heading};
}

void MeshDraw_AddIndex(const int32_t position[3], int32_t heading, float scale, int32_t mesh, int32_t frame) {
    const Mesh* m = Mesh_AtIndex(mesh);
    if (m == nullptr) {
        InternalERROR("Mesh #%i", mesh);
    }
    MeshDraw_Add(position, heading, scale, m, frame);
}

void MeshDraw_Reset() {
    g_count = 0;
}

void MeshDraw_Free() {
    g_items.reset();
    g_count = 0;
    g_capacity = 0;
}

int MeshDraw_Count() {
    return g_count;
}

int MeshDraw_Capacity() {
    return g_capacity;
}

bool MeshDraw_Outside(const EyePoint& centre, float radius) {
    for (const auto& p : kCullPlanes) {
        // The sphere is outside when its centre lies further than the radius behind one plane. A
        // centre at (-20, 0, -10) is about 7.07 beyond the left plane: radius 5 is culled, radius
        // 8 is kept. Spheres near a corner may be kept although unseen, which costs time but loses
        // nothing.
        if (p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + radius < 0) {
            return true;
        }
    }
    return false;
}

void Render_Triangle(int32_t texture, const EyePoint corners[3], const float textureCoordinates[6],
                     const float intensities[3]) {
    // The texture must be bound before glBegin, as GL does not allow binding between glBegin and
    // glEnd.
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 3; k++) {
        const float i = intensities[k];
        glColor3f(i, i, i);
        glTexCoord2f(textureCoordinates[2 * k], textureCoordinates[2 * k + 1]);
        glVertex3f(corners[k].x, corners[k].y, corners[k].z);
    }
    glEnd();
}

void MeshDraw_DrawAll(float ambient, float diffuse, int lightAngle) {
    if (!g_vertices) {
        g_vertices.reset(new EyePoint[MESH_WORK_MAX]);
        g_intensities.reset(new float[MESH_WORK_MAX]);
    }
    // The degrees are widened to 64 bits before multiplying so that the product cannot overflow;
    // 90 degrees give a quarter of ANGLE_STEPS.
    const int light = int(int64_t(lightAngle) * ANGLE_STEPS / 360);
    // The light lies in the world's y-z plane: angle 0 gives the direction (0, -1, 0) and 90
    // degrees gives (0, 0, 1). Normals pointing along it are lit the most.
    const float lightY = -CosF(light);
    const float lightZ = SinF(light);
    const ViewMatrix& view = FrameViewMatrix;
    for (int n = 0; n < g_count; n++) {
        const MeshDrawItem& item = g_items[size_t(n)];
        const Mesh& mesh = *item.mesh;
        if (item.frame < 0 || size_t(item.frame) >= mesh.frames.size()) {
            ERROR("Bad frame #%i for %s", item.frame, mesh.name);
        }
        const MeshFrame& frame = mesh.frames[size_t(item.frame)];
        const EyePoint r = WorldOffset(item.x, item.y, item.z, Scr.camX, Scr.camY, Scr.camZ);
        const float c = CosF(item.heading);
        const float s = SinF(item.heading);
        // the instance's own axes turned by its heading, then into the world's
        auto toWorld = [&](float x, float y, float z) {
            return EyePoint{(x * c - y * s) * item.scale, (x * s + y * c) * item.scale, z * item.scale};
        };
        const EyePoint centreWorld = toWorld(frame.centre[0], frame.centre[1], frame.centre[2]);
        const EyePoint centre =
            EyeRotate(view, centreWorld.x + r.x, centreWorld.y + r.y, centreWorld.z + r.z);
        // Culling comes before the per-vertex work. The absolute value is needed because a
        // negative scale would make the radius negative and cull visible meshes.
        if (MeshDraw_Outside(centre, frame.radius * std::fabs(item.scale))) {
            continue;
        }
        // The work arrays have a fixed size and are filled by index, so a larger frame must stop
        // here.
        if (frame.vertices.size() >= MESH_WORK_MAX) {
            ERROR("Too many vertices (%i) in %s", int(frame.vertices.size()), mesh.name);
        }
        if (frame.normals.size() >= MESH_WORK_MAX) {
            ERROR("Too many normals (%i) in %s", int(frame.normals.size()), mesh.name);
        }
        // The offset is rotated once and added to each rotated vertex, which equals rotating their
        // sum because the rotation is linear.
        const EyePoint origin = EyeRotate(view, r.x, r.y, r.z);
        for (size_t i = 0; i < frame.vertices.size(); i++) {
            const MeshPoint& v = frame.vertices[i];
            const EyePoint w = toWorld(v.x, v.y, v.z);
            const EyePoint e = EyeRotate(view, w.x, w.y, w.z);
            g_vertices[i] = EyePoint{e.x + origin.x, e.y + origin.y, e.z + origin.z};
        }
        // the light in the instance's own axes
        const float lx = lightY * s;
        // Turning the light back by the heading once replaces turning every normal forward; the
        // dot products come out the same. The z part is unaffected by a turn about z.
        const float ly = lightY * c;
        for (size_t i = 0; i < frame.normals.size(); i++) {
            const MeshPoint& v = frame.normals[i];
            // The clamp applies before ambient is added, so sides facing away keep the ambient
            // light. With ambient 0.3 and diffuse 0.7, a unit normal facing the light gives 1.0
            // and one facing away 0.3.
            g_intensities[i] = std::max(0.0f, diffuse * (v.x * lx + v.y * ly + v.z * lightZ)) + ambient;
        }
        for (const MeshFace& face : mesh.faces) {
            // Only 'T' faces have texture coordinates, and their surface number indexes the
            // textured list; for another type it would point into the wrong one.
            if (face.type != 'T') {
                continue;
            }
            // The face's indices were checked when the mesh was loaded, and the surface's texture
            // is by now a GL name, ready to bind.
            const MeshSurfaceTexture& surface = mesh.textured[size_t(face.surface)];
            const EyePoint corners[3] = {g_vertices[size_t(face.vertex[0])],
                                         g_vertices[size_t(face.vertex[1])],
                                         g_vertices[size_t(face.vertex[2])]};
            const float intensities[3] = {g_intensities[size_t(face.normal[0])],
                                          g_intensities[size_t(face.normal[1])],
                                          g_intensities[size_t(face.normal[2])]};
            Render_Triangle(surface.texture, corners, surface.uv.data(), intensities);
        }
    }
}
