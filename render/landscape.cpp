// The landscape of the accelerated renderer (placeholder until the landscape renderer lands): no
// relief, sky, water, ground textures, lights or map are drawn. The frame gets a plain linear fog
// in the sky colour, and the relief pass draws only the objects, over the cleared background.
#include "render/landscape.h"

#include "render/frame.h"

#include <GL/gl.h>

std::array<float, 3> KUV2_SkyColor{};
std::array<float, 3> KUV2_WaterColor{};
std::array<float, 3> KUV2_WaterFogColor{};
float KUV2_FogStart = 40.0f;
float KUV2_FogEnd = 120.0f;
int KUV2_UnderWater = 0;
float KUV2_EyeDepth = 0.0f;

void KUV2_RestoreFog() {
    const GLfloat colour[4] = {KUV2_SkyColor[0], KUV2_SkyColor[1], KUV2_SkyColor[2], 1.0f};
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_START, KUV2_FogStart);
    glFogf(GL_FOG_END, KUV2_FogEnd);
}

void KUV2_SetFog() {
    KUV2_RestoreFog();
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glEnable(GL_FOG);
}

void KUV2_FrameFog() {
    KUV2_UnderWater = 0;
    KUV2_EyeDepth = 0.0f;
    glFogi(GL_FOG_MODE, GL_LINEAR);
    KUV2_RestoreFog();
}

void KUV2_DrawClouds() {
    glEnable(GL_DEPTH_TEST);
}

void KUV2_Relief() {
    KUV2_DrawObjects();
}

void KUV2_InitGND() {}
void KUV2_SetSurf() {}
void BuildGroundCoder() {}
void GL_SetSky(const char*) {}
void GL_SetWater(const char*) {}
void KUV2_MapChanges_Color(int, int, int, int) {}
void KUV2_ResetLight() {}
void KUV2_AddShadow(int32_t, int32_t, int32_t) {}
void KUV2_AddFlash(int32_t, int32_t, int32_t, int32_t) {}

// The map draws the frame instead of the scene: it sets up the frame's projection, which the end
// of the frame takes back.
void KUV2_Map() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
