// The sample scene: a row of sprites (opaque, mirrored, crossed-plane trees, translucent puffs and
// flames) and the four sample meshes before a fixed camera, loaded through the renderer's slots the
// way a mission load calls them.
#include "shell/samplescene.h"

#include "render/frame.h"
#include "render/landscape.h"
#include "render/mesh.h"
#include "render/meshdraw.h"
#include "render/services.h"
#include "render/sprites.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kUnit = 65536;
constexpr int32_t kCamX = 100 * kUnit;
constexpr int32_t kCamY = 100 * kUnit;
constexpr int32_t kCamZ = 3 * kUnit;

struct SceneSprite {
    const char* picture;
    float x, y, z;  // world units
    float height;   // world units the picture's drawn height covers
    int32_t pixels; // the picture's drawn height in pixels
    int type;       // object type (66: a tree of crossed planes), -1 none
    int mirrored;
    int translucent;
    std::array<uint8_t, 8> slot;
    int32_t reference;
};

std::array<SceneSprite, 8> g_sprites = {{
    {"TREE_A", 117, 96, 0, 7, 250, 66, 0, 0, {}, 0},
    {"BLD__A", 119, 104, 0, 3, 48, -1, 0, 0, {}, 0},
    {"BOAT_A0", 112, 100.5f, 0, 1.2f, 20, -1, 0, 0, {}, 0},
    {"TREE_B", 110, 103.5f, 0, 3, 57, -1, 0, 0, {}, 0},
    {"WALK_A0", 108, 98.5f, 0, 2, 60, -1, 1, 0, {}, 0},
    {"AERO_A1", 114, 101, 3, 0.8f, 15, -1, 0, 0, {}, 0},
    {"FXPUF0", 109, 101, 1, 2, 32, -1, 0, 1, {}, 0},
    {"FIRE_A0", 111, 97, 0, 2, 40, -1, 0, 1, {}, 0},
}};

struct SceneMesh {
    const char* file;
    float x, y;   // world units
    float height; // world units
    int32_t heading;
    int32_t frame;
    int32_t mesh;
    float scale;
};

std::array<SceneMesh, 4> g_meshes = {{
    {"models\\depot.3do", 114, 106, 5, 300, 0, -1, 0},
    {"models\\energyst.3do", 116, 93.5f, 6, 512, 1, -1, 0},
    {"models\\barrel.3do", 107, 95.5f, 1.5f, 0, 0, -1, 0},
    {"models\\factory.3do", 126, 100, 9, 1000, 0, -1, 0},
}};

SpriteDraw Draw(const SceneSprite& s) {
    return SpriteDraw{.x = int32_t(s.x * kUnit),
                      .y = int32_t(s.y * kUnit),
                      .z = int32_t(s.z * kUnit),
                      .scale = int32_t(s.height * kUnit / float(s.pixels)),
                      .objType = s.type,
                      .picture = uint32_t(s.reference),
                      .mirror = s.mirrored,
                      .translucent = s.translucent};
}

void Prepare() {
    for (const SceneMesh& m : g_meshes) {
        const int32_t position[3] = {int32_t(m.x * kUnit), int32_t(m.y * kUnit), 0};
        MeshDraw_AddIndex(position, m.heading, m.scale, m.mesh, m.frame);
    }
}

void ShowOpaque(int) {
    for (const SceneSprite& s : g_sprites) {
        if (!s.translucent) {
            gzDrawSpriteNew(Draw(s));
        }
    }
}

// Back to front, as the draw lists sort them.
void ShowTranslucent(int) {
    std::vector<const SceneSprite*> order;
    for (const SceneSprite& s : g_sprites) {
        if (s.translucent) {
            order.push_back(&s);
        }
    }
    std::sort(order.begin(), order.end(), [](const SceneSprite* a, const SceneSprite* b) {
        return a->x > b->x; // the camera looks along x
    });
    for (const SceneSprite* s : order) {
        gzDrawSpriteNew(Draw(*s));
    }
}

} // namespace

bool SampleScene_Wanted() {
    return std::getenv("KUV_SAMPLE_SCENE") != nullptr;
}

void SampleScene_Start() {
    // what mission loading keeps for the renderer: the menu colours (grey materials take their ramp)
    // and the sun; the sky stands in for the mission's sky picture
    for (size_t i = 0; i < StaticScreenMenuColours.size(); i++) {
        const int k = int(i);
        StaticScreenMenuColours[i] = RGB{uint8_t(40 + 13 * k), uint8_t(60 + 12 * k), uint8_t(90 + 10 * k)};
    }
    MissionLightAngle = 40;
    PicLoad_Reset();
    RendFuncs.DataUnloading();
    // no mission file stands behind the scene to build a palette from: the one in force stays
    const auto buildPalette = RenderSvc.buildMissionPalette;
    RenderSvc.buildMissionPalette = [](int) {};
    RendFuncs.BeginLoading(0);
    RenderSvc.buildMissionPalette = buildPalette;
    RendFuncs.SetSky("sample");
    RendFuncs.SetWater("NONE");
    for (SceneSprite& s : g_sprites) {
        s.slot.fill(0);
        std::memcpy(s.slot.data(), s.picture, std::min(s.slot.size(), std::strlen(s.picture)));
        s.reference = PicLoad(s.slot.data());
    }
    for (SceneMesh& m : g_meshes) {
        m.mesh = Mesh_GetIndex(m.file);
        m.scale = m.height * 0.5f / Mesh_AtIndex(m.mesh)->dimSize;
    }
    RendFuncs.LandReady();
    RendFuncs.StaticLightReady();
    RendFuncs.EndLoading();
    KUV2_SkyColor = {0.45f, 0.6f, 0.8f};
    SetCamPos(kCamX, kCamY, kCamZ, 0, 40);
    KUV2_ObjectPasses =
        FrameObjectPasses{.Prepare = Prepare, .ShowOpaque = ShowOpaque, .ShowTranslucent = ShowTranslucent};
}
