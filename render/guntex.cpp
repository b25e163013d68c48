// The gun in hand and the soul image of the accelerated renderer, and the whole 8-bit screen shown
// as a frame through the screen-buffer display.
#include "render/guntex.h"

#include "render/2d/layer2d.h"
#include "render/2d/rendsvc.h"
#include "render/frame.h"
#include "render/landscape.h"
#include "render/screenbuf.h"
#include "render/sprites.h"

#include <GL/gl.h>

#include <algorithm>

// Converts the gun picture and the soul image into textures and draws each as a screen-space quad.
// A mission load resets the gun and rebuilds the soul texture, GL_ReloadGun converts and uploads a
// new arm picture, and the draw calls bind what was uploaded last. The whole 8-bit screen uses
// neither pixel array and goes straight to the screen-buffer display.
std::array<uint32_t, 256 * 128> gzGunPixels{};
std::array<uint8_t, 64 * 64> gzSoulAlpha{};

void gzReloadMission() {
    GL_ResetGun();
    gzLoadSoulTxr();
}

void gzLoadSoulTxr() {
    Texture2D& t = gzSoulTexture;
    for (size_t i = 0; i < gzSoulAlpha.size(); i++) {
        const int s = SoulImage[i];
        // Code 0 stays fully transparent. From 80 up each step adds 16: 80 gives 16, 94 gives 240,
        // and 95 gives 256, which is cut to 255 to fit the byte.
        gzSoulAlpha[i] = s == 0 ? 0 : uint8_t(std::min(255, ((s - 80) * 240) / 15 + 16));
    }
    Texture2D_Upload(t, GL_ALPHA, gzSoulAlpha.data());
}

void gzDrawSoulImage(int x, int y, int w, int h) {
    if (!KUV2_GLReady()) {
        return;
    }
    Texture2D& t = gzSoulTexture;
    float u = 1;
    float v = 1;
    Texture2D_Extent(t, u, v);
    glEnable(GL_TEXTURE_2D);
    Texture2D_Bind(t);
    Texture2D_ApplyState(t);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(float(x), float(y));
    glTexCoord2f(u, 0);
    glVertex2f(float(x + w), float(y));
    glTexCoord2f(u, v);
    glVertex2f(float(x + w), float(y + h));
    glTexCoord2f(0, v);
    glVertex2f(float(x), float(y + h));
    glEnd();
    // Set after the quad, so it governs later blended drawing and not this image.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GL_ReloadGun(const uint8_t* data) {
    Texture2D& t = gzGunTexture;
    UnpackTxr256ToRGBA_FilterAgeAlpha(gzGunPixels.data(), data, gzMissionPaletteRGBA, 256, 128, t.texWidth,
                                      256, 0);
    Texture2D_Upload(t, GL_RGBA, gzGunPixels.data());
}

void GL_DrawGun(int left, int top, int w, int h, int dw, int dh) {
    gzWeaponDraw(float(left), float(top), w, h, dw, dh);
}

void gzWeaponDraw(float left, float top, int w, int h, int dw, int dh) {
    if (w <= 0 || h <= 0) {
        return; // no design frame: nothing to scale the picture into
    }
    Texture2D& t = gzGunTexture;
    // The data fills the bottom left of the design frame: with w 400, h 200, dw 300 and dh 150, u1
    // is 0.75, vb is 0.25, and the quad runs from top + 50 to top + 200.
    const float u1 = float(dw) / float(w);
    const float vb = 1.0f - float(dh) / float(h);
    glEnable(GL_TEXTURE_2D);
    Texture2D_Bind(t);
    Texture2D_ApplyState(t);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.15f);
    if (KUV2_UnderWater) {
        glColor3f(0.5f * (1 + KUV2_WaterColor[0]), 0.5f * (1 + KUV2_WaterColor[1]),
                  0.5f * (1 + KUV2_WaterColor[2]));
    } else {
        glColor3f(1, 1, 1);
    }
    const float y0 = float(h - dh) + top;
    const float y1 = y0 + float(dh);
    glBegin(GL_QUADS);
    glTexCoord2f(0, vb);
    glVertex2f(left, y0);
    glTexCoord2f(u1, vb);
    glVertex2f(left + float(dw), y0);
    glTexCoord2f(u1, 1);
    glVertex2f(left + float(dw), y1);
    glTexCoord2f(0, 1);
    glVertex2f(left, y1);
    glEnd();
    glDisable(GL_ALPHA_TEST);
}

void gzGrabWholeScreen(const uint8_t* screen) {
    if (!KUV2_GLReady()) {
        return;
    }
    KUV2_DrawScreenBuf(screen);
}
