// Scenes for the renderer's frame tests: a rendering context, a picture library held in memory behind
// the renderer's library services, the mission palette, the camera, and frames drawn through the
// slot table with the test's own object passes. Expected pixels are computed from the projection
// the program entry sets up (68 degrees vertically, near plane 0.25).
#pragma once
#include "base/error.h"
#include "base/gamestate.h"
#include "common/eyespace.h"
#include "render/frame.h"
#include "render/landscape.h"
#include "render/meshdraw.h"
#include "render/picsettings.h"
#include "render/sprites.h"
#include "tests/render/gl_fixture.h"
#include "tools/mkdata/mkdata.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct SceneLibrary {
    std::map<std::string, std::vector<uint8_t>> items; // upper-case names
    std::vector<uint8_t> bytes;                        // the items back to back
    struct Place {
        uint32_t offset, size;
        int index; // in the order the items were added, as a directory holds them
    };
    std::map<std::string, Place> places;
    uint32_t next = 0; // the position LibReadMore reads from
    int reads = 0;
};

class SceneTest : public RenderGL {
  protected:
    static inline SceneLibrary* library = nullptr;
    static inline Palette palette{};
    static inline int paletteBuilt = -99;
    static inline std::function<void()> opaque;
    static inline std::function<void()> translucent;
    static inline std::function<void()> prepare;

    SceneLibrary lib;
    FrameObjectPasses savedPasses{};
    GraphicsSettings savedGraphics{};
    ScrRecord savedScr{};

    void SetUp() override {
        library = &lib;
        savedPasses = KUV2_ObjectPasses;
        savedGraphics = GraphicsCfg;
        savedScr = Scr;
        palette = Palette{};
        paletteBuilt = -99;
        opaque = translucent = prepare = nullptr;
        KUV2_SkyColor = {0, 0, 0};
        KUV2_UnderWater = 0;
        KUV2_Frame = FrameState{};
        ScreenBlend = BlendColor{};
        GraphicsCfg.ObjectsDetail = 1;
        // the objects' scenes have no land and no sky: the landscape's own tests draw those
        GraphicsCfg.Clouds = 0;
        KUV2_LandBuilt = 0;
        Init_Rend();
        KUV2_ObjectPasses = FrameObjectPasses{
            .Prepare = [] { Call(prepare); },
            .ShowOpaque = [](int) { Call(opaque); },
            .ShowTranslucent = [](int) { Call(translucent); },
        };
        gzSpriteRegistration_Init();
        PicLoad_Reset();
        MeshDraw_Free();
    }
    void TearDown() override {
        KUV2_ObjectPasses = savedPasses;
        GraphicsCfg = savedGraphics;
        Scr = savedScr;
        opaque = translucent = prepare = nullptr;
        library = nullptr;
        MeshDraw_Free();
        RenderGL::TearDown();
    }

    static void Call(const std::function<void()>& f) {
        if (f) {
            f();
        }
    }

    // A context of w x h with the library, palette and game state services of the scene.
    void Open(int w, int h) {
        OpenGL(w, h);
        RenderSvc.gameState = [] { return int(GS_BATTLE); };
        RenderSvc.libFindPicture = [](const char* name, uint32_t* offset, uint32_t* size) {
            const auto it = library->places.find(Upper(name));
            if (it == library->places.end()) {
                ERROR("Item not found: %s", name);
            }
            *offset = it->second.offset;
            *size = it->second.size;
            return it->second.index;
        };
        RenderSvc.libRead = [](uint32_t offset, void* buffer, uint32_t size) {
            library->next = offset;
            return Read(buffer, size);
        };
        RenderSvc.libReadMore = [](void* buffer, uint32_t size) { return Read(buffer, size); };
        RenderSvc.buildMissionPalette = [](int kind) { paletteBuilt = kind; };
        RenderSvc.missionPalette = []() -> const Palette& { return palette; };
        Scr = ScrRecord{};
        Scr.width = Scr.viewWidth = w;
        Scr.height = Scr.viewHeight = h;
    }

    static int Read(void* buffer, uint32_t size) {
        if (library->next + uint64_t(size) > library->bytes.size()) {
            ERROR("Library reading (read: read)");
        }
        std::memcpy(buffer, library->bytes.data() + library->next, size);
        library->next += size;
        library->reads++;
        return 1;
    }

    static std::string Upper(const char* name) {
        std::string s;
        for (size_t i = 0; i < 8 && name[i] != 0; i++) {
            s += char(std::toupper(uint8_t(name[i])));
        }
        return s;
    }

    void AddPicture(const std::string& name, const std::vector<uint8_t>& item) {
        lib.places[Upper(name.c_str())] = {uint32_t(lib.bytes.size()), uint32_t(item.size()),
                                           int(lib.places.size())};
        lib.bytes.insert(lib.bytes.end(), item.begin(), item.end());
    }

    // An accelerated picture of w x h of the given pixels; a palette marked translucent or not.
    static std::vector<uint8_t> Picture(int w, int h, const std::vector<uint8_t>& pixels,
                                        bool translucentMark, uint32_t drawnW, uint32_t drawnH,
                                        int32_t hotX = 0x8000, int32_t hotY = 0x10000) {
        std::vector<uint8_t> pal(768, 0);
        if (translucentMark) {
            pal[0] = 128;
        }
        return Mk_GlPicture(w, h, pixels, pal, drawnW, drawnH, hotX, hotY);
    }

    // One sprite as the draw lists hand it over: position and scale (16.16), a picture reference.
    static SpriteDraw Sprite(int32_t x, int32_t y, int32_t z, int32_t scale, int32_t picture,
                             int mirror = 0) {
        return SpriteDraw{.x = x,
                          .y = y,
                          .z = z,
                          .scale = scale,
                          .objType = -1,
                          .picture = uint32_t(picture),
                          .mirror = mirror,
                          .translucent = 0};
    }

    // Loads a picture by name the way a phase's slot does; returns its reference.
    int32_t Load(const char* name) {
        uint8_t slot[8] = {};
        std::memcpy(slot, name, std::min<size_t>(8, std::strlen(name)));
        return PicLoad(slot);
    }

    void Camera(float x, float y, float z, int heading = 0, int pitch = 0) {
        Scr.camX = int32_t(x * 65536);
        Scr.camY = int32_t(y * 65536);
        Scr.camZ = int32_t(z * 65536);
        Scr.camHeading = heading;
        Scr.camPitch = pitch;
    }

    // One whole frame through the slots: begin, scene, end (presented).
    void DrawFrame() {
        RendFuncs.BeginFrame();
        RendFuncs.DrawScene(0);
        RendFuncs.EndFrame(0);
    }

    // Screen pixel of an eye-space point under the program's projection (x from the left, y from the
    // top).
    std::pair<float, float> Project(const EyePoint& p) const {
        const float t = 0.6745085168f; // tan(34 degrees)
        const float aspect = float(width) / float(height);
        const float xn = p.x / (-p.z * t * aspect);
        const float yn = p.y / (-p.z * t);
        return {(xn + 1) * 0.5f * float(width), (1 - yn) * 0.5f * float(height)};
    }

    static int R(uint32_t c) { return int(c >> 16) & 255; }
    static int G(uint32_t c) { return int(c >> 8) & 255; }
    static int B(uint32_t c) { return int(c) & 255; }
};
