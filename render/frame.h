// The accelerated renderer's slot table and frame: the loading slots, the frame's order and GL state
// from its first slot to its last, the gun in hand, and the scene set-up of a mission.
#pragma once
#include "common/eyespace.h"
#include "render/2d/modetable.h" // V_WinCameraShow, V_TextMode
#include "render/2d/screen.h"    // ResetCam, SetCamPos
#include "render/screenbuf.h"    // ScreenShot
#include "world/rendslots.h"

#include <array>
#include <cstdint>

// The picture library this build reads: the one converted for the accelerated renderers.
const char* LibraryFName();

// 1 while the rendering context is ready (the program entry's GL-ready flag): nothing is drawn and no
// texture uploaded before.
bool KUV2_GLReady();
// Fills the renderer slot table with the accelerated renderer's routines (slots 7 and 13 stay empty).
void Init_Rend();
// Loads what the renderer keeps for the whole run (the fonts), once the archives are mounted, and
// builds the font textures when the rendering context is ready.
void Rend_LoadStartUpData();

// The loading slots.
void GL_DataUnloading();
void GL_BeginLoading(int kind);
void GL_LandReady();
void GL_StaticLightReady();
void GL_EndLoading();
// Slots 8 and 9: land colours or light changed; ignored while the land is being loaded.
void GL_MapChanges(int x, int y, int width, int height);
void GL_ResetGun();
void GL_DrawGunImage(int x, int y, const ArmPicture* arm, uint8_t* screen);

// The frame slots.
void KUV2_BeginFrame();
void KUV2_DrawScene(int frame);
// The projection the overlays are drawn in (pixels, y downwards), pushed for the frame's end to take
// back; the depth test off.
void KUV2_OverlayProjection();
void KUV2_EndFrame(int frame);
// The frame just drawn shows its tick as a frame drawn at leisure would: no palette flash is fading
// (flashes fade with the timer, whatever the world's tick), the camera's lift over the ground and the
// demo's view have caught up with the camera (they follow it by a step a frame). A world that stands
// still comes to such a frame.
bool KUV2_FrameSettled();
void KUV2_GrabScreen(uint8_t* screen);
// The objects, in the middle of the landscape pass.
void KUV2_DrawObjects();
// The scene state of a mission, once at the end of its loading.
void initScene();
// Land height at a point of the land (in cells), in renderer units.
float MAP_HQ(float x, float y);

// What the object pass draws: the world's draw lists. A scene of its own (a test's) may stand in.
struct FrameObjectPasses {
    void (*Prepare)();
    void (*ShowOpaque)(int recompute);
    void (*ShowTranslucent)(int recompute);
};
extern FrameObjectPasses KUV2_ObjectPasses;
// The world's draw lists.
void KUV2_UseWorldObjects();

// The mission's sun angle in degrees (mission loading sets it): the meshes' light and the sun.
extern int32_t MissionLightAngle;

// The frame state.
struct FrameState {
    float eyeX = 0, eyeY = 0, eyeZ = 0; // renderer units
    float yaw = 0, pitch = 0;           // radians
    std::array<float, 16> projection{}; // read back before the objects are drawn
    float frameTime = 0.05f;            // smoothed seconds per frame
    double lastNow = -1;
    float waterLevel = 0; // renderer units; 0 or below: no water
    float lift = 0;       // the camera's lift above the ground, renderer units
    float liftGoal = 0;   // the lift the ground around the camera asks for; the lift follows it
    int32_t savedCamZ = 0;
    bool lifted = false; // the camera was lifted at the start of this frame
    float smoothPitch = 0, pitchStep = 0;
    int32_t smoothHeading = 0, headingStep = 0;
    int frame = 0;                               // the frame argument of this frame
    std::array<float, 3> sunDirection{-1, 0, 2}; // world x, y, up
    int landReady = 0;
    int staticScreen = 0;
    const ArmPicture* lastGun = nullptr;
    const uint8_t* lastGunData = nullptr;
};
extern FrameState KUV2_Frame;
