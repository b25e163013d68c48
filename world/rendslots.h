// The renderer slot table: the twenty entry points through which loading, the simulation, the camera
// and the weapons reach whichever renderer the program runs (accelerated or software). The renderer
// fills it once at start-up; callers test the optional slots for null and skip an empty one.
#pragma once
#include "common/eyespace.h"

#include <cstdint>

// One picture of the gun in hand, as the weapons keep it and the renderer draws it (DrawGunImage).
struct ArmPicture {
    int32_t width; // size on the 320 x 240 design screen
    int32_t height;
    int32_t x;           // horizontal offset in view-window pixels
    const uint8_t* data; // the picture's pixels (palette indices), or null when not loaded
    int32_t dataWidth;   // size of the pixel data
    int32_t dataHeight;
};
// The pixels of an arm picture lie in rows of this many bytes, at most this many rows.
inline constexpr int32_t ARM_DATA_PITCH = 256;
inline constexpr int32_t ARM_DATA_ROWS = 128;

struct RendSlots {
    // 0: forgets everything the renderer loaded for the previous mission or screen. First step of
    // mission and static-screen loading, last step of mission unloading.
    void (*DataUnloading)();
    // 1: a load begins: negative for a static (menu) screen, else 1 when the mission file is the
    // one loaded last time, 0 otherwise.
    void (*BeginLoading)(int kind);
    // 2, 3: the mission's sky and water pictures by name (sky and water loading).
    void (*SetSky)(const char* name);
    void (*SetWater)(const char* name);
    // 4: the height and colour maps and the objects are in place (mission loading).
    void (*LandReady)();
    // 5: the static relief light of the whole land is computed (mission loading).
    void (*StaticLightReady)();
    // 6: last renderer call of a mission or static-screen load.
    void (*EndLoading)();
    // 7, 8 (may be empty): land cells x, y, width, height changed height or colour (land deformation).
    void (*MapChanges_Height)(int x, int y, int width, int height);
    void (*MapChanges_Color)(int x, int y, int width, int height);
    // 9 (may be empty): relief light of rows recomputed: 0, first row, 1024, row count.
    void (*MapChanges_Light)(int x, int y, int width, int height);
    // 10 (may be empty): the dynamic lighting of a frame starts.
    void (*ResetLight)();
    // 11: a shadow at world x, y (16.16) of a radius (16.16), per shadow-casting object.
    void (*AddShadow)(int32_t x, int32_t y, int32_t radius);
    // 12: a flash at world x, y (16.16), radius and intensity (16.16), per light-emitting object.
    void (*AddFlash)(int32_t x, int32_t y, int32_t radius, int32_t intensity);
    // 13 (may be empty): the dynamic lighting of a frame is complete.
    void (*LightDone)();
    // 14 (may be empty): first step of a frame.
    void (*BeginFrame)();
    // 15 (may be empty): the 8-bit screen buffer composed by the menus is to be shown.
    void (*GrabScreen)(uint8_t* screen);
    // 16: draws the scene; the frame argument (0 or less = a normal frame).
    void (*DrawScene)(int frame);
    // 17: draws the overview map instead of the scene.
    void (*Map)();
    // 18: draws the gun in hand at x, y (view-window pixels).
    void (*DrawGunImage)(int x, int y, const ArmPicture* arm, uint8_t* screen);
    // 19 (may be empty): last step of a frame; the frame argument.
    void (*EndFrame)(int frame);
};

// The table in force: every slot null until a renderer's start-up (Init_Rend) fills it.
extern RendSlots RendFuncs;

// A world that stands still (a campaign mission under its menu) need not be drawn again each frame:
// a renderer that can keep the picture of the world and its status bar shows it again instead. The
// key names the still world; another key is another picture. Both null when the renderer cannot.
struct StillPictureSlots {
    // Keeps the picture drawn so far in the frame as the picture of the world of this key.
    void (*Keep)(uint32_t key);
    // Draws the picture kept for this key in place of the world: 1, or 0 when there is none (then
    // the world is drawn as usual). A renderer drops its picture when its own settings changed.
    int (*Show)(uint32_t key);
};
extern StillPictureSlots StillPicture;

// The view of the frame being drawn: the model-view matrix the renderer fetched after setting up the
// camera. The network players' markers project with it, as sprites and meshes do (WorldToEye).
extern ViewMatrix FrameViewMatrix;

static_assert(sizeof(RendSlots) == 20 * sizeof(void (*)()), "the renderer slot table has twenty slots");
