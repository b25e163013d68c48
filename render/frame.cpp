// The accelerated renderer's slot table and frame: loading slots, the frame from BeginFrame to
// EndFrame with its GL state, the objects' pass, the gun in hand and the mission's scene set-up.
#include "render/frame.h"

#include "base/gamestate.h"
#include "common/angles.h"
#include "render/2d/fonts.h"
#include "render/2d/rendsvc.h"
#include "render/guntex.h"
#include "render/landscape.h"
#include "render/mesh.h"
#include "render/meshdraw.h"
#include "render/shared/palflash.h"
#include "render/sprites.h"
#include "render/stillframe.h"
#include "render/stillpic.h"
#include "world/core/camera.h"
#include "world/core/drawlist.h"
#include "world/core/land.h"
#include "world/hero/arms.h"
#include "world/hero/hero.h"

#include "platform/sys/clock.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

FrameState KUV2_Frame;
int32_t MissionLightAngle = 15;
FrameObjectPasses KUV2_ObjectPasses = {
    .Prepare = PrepareListOfDrawObjects,
    .ShowOpaque = ShowOpaqueObjects,
    .ShowTranslucent = ShowTranslucentObjects,
};

namespace {

constexpr float kPi = 3.14159265f;
// A full turn is 4096 steps, so 1024 steps are a quarter turn.
constexpr float kTurn = 2.0f * kPi / 4096.0f; // radians of one heading step
constexpr float kDegrees = 180.0f / kPi;

bool Ready() {
    return KUV2_GLReady();
}

// Without a game state callback the renderer behaves as in the menus.
int GameState() {
    return RenderSvc.gameState != nullptr ? RenderSvc.gameState() : GS_MENUS;
}

// Reads the camera from Scr, so it has to run after LiftCamera and SmoothDemoView have changed it.
// Heading 0 gives a yaw of a quarter turn, heading 1024 a yaw of 0.
void ComputeEye() {
    FrameState& f = KUV2_Frame;
    f.eyeX = float(Scr.camX) * EYE_UNITS_PER_FIX;
    f.eyeY = float(Scr.camY) * EYE_UNITS_PER_FIX;
    f.eyeZ = float(Scr.camZ) * EYE_UNITS_PER_FIX;
    f.yaw = kPi / 2 - float(Scr.camHeading) * kTurn;
    f.pitch = -float(Scr.camPitch) * kTurn;
    f.waterLevel = float(WaterLevel) * EYE_UNITS_PER_FIX;
}

// Keeps the eye above the ground around it; the lift follows the ground smoothly.
void LiftCamera() {
    FrameState& f = KUV2_Frame;
    const float fx = float(Scr.camX) / 65536.0f;
    const float fy = float(Scr.camY) / 65536.0f;
    // Taking 1.55 off the eye's height makes the lift start as soon as the eye is less than 1.55
    // units above the highest sample.
    const float cz = float(Scr.camZ) * EYE_UNITS_PER_FIX - 1.55f;
    float highest = -1e30f;
    // Samples eight points two cells around the camera; the centre itself is left out.
    for (int dy = -2; dy <= 2; dy += 2) {
        for (int dx = -2; dx <= 2; dx += 2) {
            if (dx != 0 || dy != 0) {
                highest = std::max(highest, MAP_HQ(fx + float(dx), fy + float(dy)));
            }
        }
    }
    const float e = std::max(0.0f, highest - cz);
    // The clamp keeps the distance d within 0 to 1, so the blend below never overshoots. From a
    // unit or more away the lift reaches the goal at once; from 0.5 away it leaves 0.25, from 0.1
    // it leaves 0.09.
    f.lift = std::clamp(f.lift, e - 1.0f, e + 1.0f);
    const float d = std::fabs(f.lift - e);
    f.lift = f.lift * (1.0f - d) + e * d;
    f.liftGoal = e;
    // The unlifted height must be saved before camZ changes: KUV2_EndFrame puts it back.
    f.savedCamZ = Scr.camZ;
    f.lifted = true;
    // One renderer unit is 2.0 in the camera's 16.16 format, so a lift of 0.5 adds 65536.
    Scr.camZ = int32_t(int64_t(Scr.camZ) + int64_t(f.lift * 131072.0f));
}

// The demo's camera turns smoothly; the smoothed view is kept.
void SmoothDemoView() {
    FrameState& f = KUV2_Frame;
    const float target = float(Scr.camPitch) * kTurn;
    const float diff = target - f.smoothPitch;
    // While the last step is smaller than the rest of the way, the step mixes both; otherwise it
    // covers the rest exactly. From 0.1 away at rest the steps are 0.04, 0.052 and 0.008. Landing
    // exactly lets pitchStep become 0, which KUV2_FrameSettled tests for.
    const float step = std::fabs(f.pitchStep) < std::fabs(diff) ? diff * 0.4f + f.pitchStep * 0.7f : diff;
    f.pitchStep = step;
    f.smoothPitch += step;
    Scr.camPitch = int32_t(f.smoothPitch / kTurn);

    // Keeps the low 12 bits with their sign, so the turn takes the shorter way round: a difference
    // of 4000 becomes -96.
    int32_t hd = int32_t(uint32_t(Scr.camHeading - f.smoothHeading) << 20) >> 20;
    // More than 512 steps, an eighth of a turn, counts as a cut to another view and is taken at
    // once.
    if (std::abs(hd) > 512) {
        f.smoothHeading = Scr.camHeading;
        hd = 0;
    }
    int32_t hstep = hd;
    if (std::abs(hd) > std::abs(f.headingStep)) {
        // The extra step towards the target prevents a stall when the fraction is cut off: 5 steps
        // away at rest, 0.5 becomes 0, and the 1 keeps it moving.
        hstep = int32_t(float(hd) * 0.1f + float(f.headingStep) * 0.9f) + (hd > 0 ? 1 : (hd < 0 ? -1 : 0));
    }
    f.headingStep = hstep;
    f.smoothHeading = (f.smoothHeading + hstep) & ANGLE_MASK;
    Scr.camHeading = f.smoothHeading & ANGLE_MASK;
}

void UpdateFrameTime() {
    FrameState& f = KUV2_Frame;
    const double now = double(Sys_Milliseconds()) * 0.001;
    // The limits keep a long pause or two calls in the same millisecond from upsetting the
    // average. The first call, with lastNow at -1, counts as 0.5 s and takes frameTime from 0.05
    // to 0.1625.
    const float raw = std::clamp(float(now - f.lastNow), 0.005f, 0.5f);
    f.lastNow = now;
    f.frameTime = f.frameTime * 0.75f + raw * 0.25f;
}

} // namespace

bool KUV2_GLReady() {
    return RenderSvc.glReady != nullptr && RenderSvc.glReady() != 0;
}

const char* LibraryFName() {
    return "KUVGL.LBR";
}

// Colour and light changes share one routine because a ground texel is made from both: either
// change makes the same blocks stale.
void Init_Rend() {
    RendFuncs = RendSlots{
        .DataUnloading = GL_DataUnloading,
        .BeginLoading = GL_BeginLoading,
        .SetSky = GL_SetSky,
        .SetWater = GL_SetWater,
        .LandReady = GL_LandReady,
        .StaticLightReady = GL_StaticLightReady,
        .EndLoading = GL_EndLoading,
        .MapChanges_Height = nullptr,
        .MapChanges_Color = GL_MapChanges,
        .MapChanges_Light = GL_MapChanges,
        .ResetLight = KUV2_ResetLight,
        .AddShadow = KUV2_AddShadow,
        .AddFlash = KUV2_AddFlash,
        .LightDone = nullptr,
        .BeginFrame = KUV2_BeginFrame,
        .GrabScreen = KUV2_GrabScreen,
        .DrawScene = KUV2_DrawScene,
        .Map = KUV2_Map,
        .DrawGunImage = GL_DrawGunImage,
        .EndFrame = KUV2_EndFrame,
    };
    StillPicture = StillPictureSlots{.Keep = StillPic_Keep, .Show = StillPic_Show};
}

// The fonts are loaded first because GL_InitFonts reads their records. If the context is not ready
// yet, GL_EndLoading builds the textures later.
void Rend_LoadStartUpData() {
    Fonts_Load();
    if (Ready()) {
        GL_InitFonts();
    }
}

void KUV2_UseWorldObjects() {
    KUV2_ObjectPasses = FrameObjectPasses{
        .Prepare = PrepareListOfDrawObjects,
        .ShowOpaque = ShowOpaqueObjects,
        .ShowTranslucent = ShowTranslucentObjects,
    };
}

// ---- loading slots ----

void GL_DataUnloading() {
    StillPic_Forget();
    gzSpriteRegistration_Reset();
    Mesh_FreeAll();
    MeshDraw_Free();
}

void GL_BeginLoading(int kind) {
    // A negative kind announces a static screen: the mission's resources are left alone here, and
    // GL_EndLoading skips the scene set-up.
    KUV2_Frame.staticScreen = kind < 0 ? 1 : 0;
    if (kind < 0) {
        return;
    }
    RenderSvc.buildMissionPalette(0);
    gzReloadMissionPalette();
    gzSpriteRegistration_Init();
    Mesh_FreeAll();
    MeshDraw_Free();
}

// From here until GL_StaticLightReady, GL_MapChanges drops its calls.
void GL_LandReady() {
    KUV2_Frame.landReady = 1;
}

void GL_StaticLightReady() {
    KUV2_Frame.landReady = 0;
}

void GL_EndLoading() {
    // Comes before the static screen test, as such screens need the font textures too.
    if (Ready()) {
        GL_InitFonts();
    }
    if (KUV2_Frame.staticScreen) {
        return;
    }
    initScene();
    gzReloadMission();
    gzSpriteRegistration_Done();
}

void GL_MapChanges(int x, int y, int width, int height) {
    // the ground is built anew at the end of loading anyway
    if (KUV2_Frame.landReady) {
        return;
    }
    KUV2_MapChanges_Color(x, y, width, height);
}

// Forgetting both pointers makes the next GL_DrawGunImage load the texture again, even for the
// same gun.
void GL_ResetGun() {
    KUV2_Frame.lastGun = nullptr;
    KUV2_Frame.lastGunData = nullptr;
}

void GL_DrawGunImage(int x, int y, const ArmPicture* arm, uint8_t*) {
    if (arm == nullptr || arm->data == nullptr || arm->dataWidth <= 0 || arm->dataHeight <= 0) {
        return;
    }
    const int w = Scr.viewWidth;
    const int h = Scr.viewHeight;
    // Gun pictures are measured for a 320 x 240 view: a height of 100 in a view 600 high becomes
    // 100 * 2 * 600 / 480 = 250. A positive y lowers the gun, and once it is wholly below the view
    // nothing is drawn.
    const int scaledHeight = int(int64_t(arm->height) * 2 * h / 480);
    const int top = h - scaledHeight + y;
    if (top >= h || (y > 0 && scaledHeight - y <= 0)) {
        return;
    }
    // Drawing noted down so far has to reach GL before the gun's direct calls.
    StillFrame_Flush();
    FrameState& f = KUV2_Frame;
    // The data pointer is compared too, since the same arm record may come to point at another
    // picture.
    if (arm != f.lastGun || arm->data != f.lastGunData) {
        f.lastGun = arm;
        f.lastGunData = arm->data;
        GL_ReloadGun(arm->data);
    }
    GL_DrawGun(x + arm->x, top, int(int64_t(arm->width) * 2 * w / 640), scaledHeight,
               int(int64_t(arm->dataWidth) * 2 * w / 640), int(int64_t(arm->dataHeight) * 2 * h / 480));
}

// ---- the frame ----

float MAP_HQ(float x, float y) {
    const float xf = std::floor(x);
    const float yf = std::floor(y);
    const float fx = x - xf;
    const float fy = y - yf;
    const int xi = int(xf);
    const int yi = int(yf);
    auto h = [](int cx, int cy) { return float(LandCode(cx, cy)) * 0.12f; };
    const float h00 = h(xi, yi), h10 = h(xi + 1, yi), h01 = h(xi, yi + 1), h11 = h(xi + 1, yi + 1);
    const float top = h00 + (h10 - h00) * fx;
    const float bottom = h01 + (h11 - h01) * fx;
    return top + (bottom - top) * fy;
}

namespace {

const std::array<float, 3>& ClearColour() {
    return KUV2_UnderWater ? KUV2_WaterFogColor : KUV2_SkyColor;
}

// The first slot's drawing: left for the frame's end while the frame is noted down.
void BeginFrameGL() {
    const std::array<float, 3>& c = ClearColour();
    glClearColor(c[0], c[1], c[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    // Modulation multiplies the texture by the current colour, from which the fonts' alpha
    // textures get theirs.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_ALPHA_TEST);
}

void DrawGrabbedScreen(const uint8_t* blob) {
    KUV2_Gamma();
    gzGrabWholeScreen(blob);
}

} // namespace

void KUV2_BeginFrame() {
    // Cleared before the ready test, so that KUV2_EndFrame cannot restore a height saved in an
    // earlier frame.
    KUV2_Frame.lifted = false;
    if (!Ready()) {
        return;
    }
    LiftCamera();
    if (GameState() == GS_DEMO) {
        SmoothDemoView();
    }
    ComputeEye();
    KUV2_FrameFog();
    const std::array<float, 3> clear = ClearColour();
    StillFrame_Begin(BeginFrameGL, std::span(reinterpret_cast<const uint8_t*>(clear.data()), sizeof clear));
}

bool KUV2_FrameSettled() {
    // The lift nears its goal ever more slowly (a step of the square of the distance left, so some
    // 256 frames from a whole unit): this close, the ground near the eye is a fraction of a pixel off.
    constexpr float kLiftSettled = 1.0f / 256;
    const FrameState& f = KUV2_Frame;
    // The steps are updated only in the demo; in other states they may hold old values and are
    // ignored.
    const bool viewAtRest = GameState() != GS_DEMO || (f.pitchStep == 0 && f.headingStep == 0);
    return viewAtRest && std::fabs(f.lift - f.liftGoal) <= kLiftSettled && PalFlash_Idle();
}

void KUV2_DrawScene(int frame) {
    if (!Ready()) {
        return;
    }
    StillFrame_Flush();
    KUV2_Gamma();
    KUV2_MapState.frames = 0;
    UpdateFrameTime();
    // Computed again, so that a camera moved since KUV2_BeginFrame is taken into account.
    ComputeEye();
    FrameState& f = KUV2_Frame;
    // KUV2_DrawObjects reads this to decide whether to prepare its lists anew.
    f.frame = frame;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The view only turns, without moving, since the scene is given relative to the eye. Vertices
    // are mirrored in z first, then turned by yaw, then by pitch.
    glRotatef(f.pitch * kDegrees, 1, 0, 0);
    glRotatef(f.yaw * kDegrees, 0, 1, 0);
    glScalef(1, 1, -1);
    glGetFloatv(GL_MODELVIEW_MATRIX, FrameViewMatrix.data());
    KUV2_DrawClouds();
    KUV2_Relief();
    const int state = GameState();
    if (state == GS_NETGAME && frame <= 0 && RenderSvc.netRememberVisiblePlayers != nullptr) {
        RenderSvc.netRememberVisiblePlayers();
    }
    // Everything from here on is drawn in pixels. The projection pushed here is popped in
    // KUV2_EndFrame, so the two must stay paired.
    KUV2_OverlayProjection();
    if (state != GS_BATTLE && HeroData.energy > 0) {
        DrawArm();
    }
    if (state == GS_NETGAME) {
        NetCli_ShowmarkVisiblePlayers();
    }
    // Blending stays on for the 2D overlay that follows; translucent text depends on it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void KUV2_OverlayProjection() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, Scr.width, Scr.height, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
}

void KUV2_DrawObjects() {
    FrameState& f = KUV2_Frame;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glGetFloatv(GL_PROJECTION_MATRIX, f.projection.data());
    // A positive frame number reuses the lists and meshes prepared earlier.
    if (f.frame <= 0) {
        MeshDraw_Reset();
        if (KUV2_ObjectPasses.Prepare != nullptr) {
            KUV2_ObjectPasses.Prepare();
        }
    }
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glColor3f(1, 1, 1);
    glDisable(GL_BLEND);
    glEnable(GL_FOG);
    // Meshes are drawn with back faces culled and blending off. The translucent pass comes last,
    // to blend over what is already there.
    MeshDraw_DrawAll(0.55f, 0.45f, MissionLightAngle);
    glDisable(GL_CULL_FACE);
    if (KUV2_ObjectPasses.ShowOpaque != nullptr) {
        KUV2_ObjectPasses.ShowOpaque(f.frame);
    }
    if (KUV2_ObjectPasses.ShowTranslucent != nullptr) {
        KUV2_ObjectPasses.ShowTranslucent(f.frame);
    }
    glPopMatrix();
}

void KUV2_EndFrame(int) {
    FrameState& f = KUV2_Frame;
    // Done before any return below, so that the lift does not pile up in camZ from frame to frame.
    if (f.lifted) {
        Scr.camZ = f.savedCamZ;
        f.lifted = false;
    }
    if (!Ready()) {
        return;
    }
    const BlendColor& b = ScreenBlend;
    // a frame the window shows already: neither drawn nor swapped again
    const uint32_t overlay = uint32_t(b.r) | uint32_t(b.g) << 8 | uint32_t(b.b) << 16 | uint32_t(b.a) << 24;
    // With alpha 0 the blend colour is invisible, so 0 is passed whatever its other bytes; such
    // frames still compare as equal.
    if (StillFrame_End(b.a != 0 ? overlay : 0) != 0) {
        return;
    }
    // The quad below is laid out for the scene's projection, in front of the eye; in the pixel
    // projection its ten units would cover only a corner.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    if (ScreenBlend.a != 0) {
        const GLubyte colour[4] = {ScreenBlend.r, ScreenBlend.g, ScreenBlend.b, ScreenBlend.a};
        glColor4ubv(colour);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        glVertex3f(-5, -5, -0.2525f);
        glVertex3f(-5, 5, -0.2525f);
        glVertex3f(5, 5, -0.2525f);
        glVertex3f(5, -5, -0.2525f);
        glEnd();
        glEnable(GL_TEXTURE_2D);
        glPopMatrix();
    }
    StillFrame_Present();
}

void KUV2_GrabScreen(uint8_t* screen) {
    // the picture's colours are the video palette's: both tell it apart from another
    const size_t pixels =
        screen != nullptr ? size_t(std::max(Scr.width, 0)) * size_t(std::max(Scr.height, 0)) : 0;
    // Without pixels there is nothing to compare, so an empty or null screen goes straight to the
    // direct path below.
    if (pixels > 0 && StillFrame_Picture(DrawGrabbedScreen, std::span<const uint8_t>(screen, pixels),
                                         std::span<const uint8_t>(V_DibHeader)) != 0) {
        return;
    }
    StillFrame_Flush();
    DrawGrabbedScreen(screen);
}

void initScene() {
    FrameState& f = KUV2_Frame;
    f.waterLevel = float(WaterLevel) * EYE_UNITS_PER_FIX;
    KUV2_InitGND();
    KUV2_SetSurf();
    KUV2_SetFog();
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_FOG_HINT, GL_NICEST);
    glMatrixMode(GL_MODELVIEW);
    // The sun is kept at least 15 degrees up, so 5 counts as 15, while the meshes' light gets the
    // angle unchanged. An angle of 30 gives about (-0.87, y, 0.5), with y left as it was.
    const float a = float(std::max(MissionLightAngle, 15)) / kDegrees;
    f.sunDirection = {-std::cos(a), f.sunDirection[1], std::sin(a)};
    KUV2_WaterFogColor = KUV2_WaterColor;
    BuildGroundCoder(RenderSvc.missionPalette(), GroundClass);
}
