// Sky, clouds, water and fog: the pictures behind slots 2 and 3, the fog of the air and of the
// water, the fog chosen each frame and the sky dome.
#include "render/sky.h"

#include "base/files.h"
#include "render/frame.h"
#include "render/landscape.h"
#include "render/picsettings.h"
#include "render/shared/mispal.h"
#include "render/sun.h"
#include "world/core/environ.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Loads the sky and water pictures into textures, derives fog from them and from the mission's
// settings, and draws the cloud dome. GL_SetSky and GL_SetWater run when a picture is chosen; each
// averages its texels into a colour and has _GL_BuildFogCoder store the fog distances. KUV2_SetFog
// switches fog on, then KUV2_FrameFog picks air or water fog for each frame from the eye's height.
// The chosen range stays in KUV2_FogStart and KUV2_FogEnd, which KUV2_DrawClouds scales for the
// dome and then puts back.
std::array<float, 3> KUV2_SkyColor{};
std::array<float, 3> KUV2_WaterColor{};
std::array<float, 3> KUV2_WaterFogColor{};
float KUV2_FogStart = 40.0f;
float KUV2_FogEnd = 120.0f;
float KUV2_AirFogStart = 40.0f, KUV2_AirFogEnd = 120.0f;
float KUV2_WaterFogStart = 0.0f, KUV2_WaterFogEnd = 60.0f;
int KUV2_UnderWater = 0;
float KUV2_EyeDepth = 0.0f;
std::array<float, 2> KUV2_CloudScroll{};
TexID SkyTex = 0;
TexID WaterTex = 0;
std::array<char, 64> KUV2_SkyName{};
std::array<uint8_t, WATER_PIXELS> WaterIndices{};

namespace {

using Texels = std::array<uint8_t, 4 * WATER_PIXELS>;

// The divisor is 16384 texels times 255, which brings each channel to 0..1 (bytes all 51 give
// 0.2); it must change together with WATER_PIXELS. The fourth byte is left out.
std::array<float, 3> AverageColour(const Texels& t) {
    std::array<double, 3> sum{};
    for (int i = 0; i < WATER_PIXELS; i++) {
        for (int c = 0; c < 3; c++) {
            sum[size_t(c)] += t[size_t(4 * i + c)];
        }
    }
    return {float(sum[0] / (16384.0 * 255.0)), float(sum[1] / (16384.0 * 255.0)),
            float(sum[2] / (16384.0 * 255.0))};
}

// A ".raw" picture of 128 x 128 four-byte texels when it exists.
bool LoadRaw(const char* folder, const char* name, Texels& texels) {
    const char* path = BuildFileName("%s\\%s.raw", folder, name);
    if (!FileExistsSFS(path)) {
        return false;
    }
    ReadDataFromFile(path, texels.data(), 0, uint32_t(texels.size()));
    return true;
}

void SetFogGL() {
    glFogf(GL_FOG_START, KUV2_FogStart);
    glFogf(GL_FOG_END, KUV2_FogEnd);
}

void SetFogColour(const std::array<float, 3>& c) {
    const GLfloat colour[4] = {c[0], c[1], c[2], 1.0f};
    glFogfv(GL_FOG_COLOR, colour);
}

// h is the height and goes to GL's y; the ground's y goes to GL's z.
struct DomeVertex {
    float x, h, y, s, t;
};

void Emit(const DomeVertex& v) {
    glTexCoord2f(v.s, v.t);
    glVertex3f(v.x, v.h, v.y);
}

// Position and texture coordinates shrink by the same tenth, so the picture stays unstretched from
// ring to ring.
void Shrink(DomeVertex& v, const DomeVertex& c) {
    v.x = (v.x - c.x) * 0.9f + c.x;
    v.h = (v.h - c.h) * 0.9f + c.h;
    v.y = (v.y - c.y) * 0.9f + c.y;
    v.s = (v.s - c.s) * 0.9f + c.s;
    v.t = (v.t - c.t) * 0.9f + c.t;
}

} // namespace

void LoadSkyTexels(const char* name, Texels& texels) {
    if (LoadRaw("sky", name, texels)) {
        return;
    }
    // The picture's colour table has 17 entries; a byte index beyond it is black, not a read past
    // the table.
    std::vector<uint8_t> indices(SKY_PIP_SIDE * SKY_PIP_SIDE);
    std::array<uint8_t, 3 * SKY_PIP_COLOURS> colours{};
    ReadData2FromFile(BuildFileName("sky\\%s.pip", name), 8, indices.data(), uint32_t(indices.size()),
                      colours.data(), uint32_t(colours.size()));
    for (int i = 0; i < SKY_SIDE; i++) {
        for (int j = 0; j < SKY_SIDE; j++) {
            // Every second pixel of every second row is taken, halving the picture: texel (1, 1)
            // reads pixel (2, 2).
            const int index = indices[size_t(2 * i * SKY_PIP_SIDE + 2 * j)];
            uint8_t* t = texels.data() + 4 * (i * SKY_SIDE + j);
            for (int c = 0; c < 3; c++) {
                t[c] = index < SKY_PIP_COLOURS ? colours[size_t(3 * index + c)] : 0;
            }
            t[3] = 0;
        }
    }
}

// A raw picture returns early and leaves WaterIndices as it was. For a .pip the table has 256
// colours, so no byte index can pass its end.
void LoadWaterTexels(const char* name, Texels& texels) {
    if (LoadRaw("water", name, texels)) {
        return;
    }
    std::array<uint8_t, 768> colours{};
    ReadData2FromFile(BuildFileName("water\\%s.pip", name), 8, WaterIndices.data(),
                      uint32_t(WaterIndices.size()), colours.data(), uint32_t(colours.size()));
    for (int i = 0; i < WATER_PIXELS; i++) {
        const int index = WaterIndices[size_t(i)];
        for (int c = 0; c < 3; c++) {
            texels[size_t(4 * i + c)] = colours[size_t(3 * index + c)];
        }
        texels[size_t(4 * i + 3)] = 0;
    }
}

void GL_SetSky(const char* name) {
    // Clearing first and copying at most 63 characters keeps the name terminated; name must not
    // point into KUV2_SkyName, which is emptied before the copy.
    KUV2_SkyName.fill(0);
    std::strncpy(KUV2_SkyName.data(), name, KUV2_SkyName.size() - 1);
    static Texels texels;
    LoadSkyTexels(KUV2_SkyName.data(), texels);
    KUV2_UploadTexture(SkyTex, SKY_SIDE, SKY_SIDE, GL_RGB8, GL_RGBA, GL_REPEAT, texels.data());
    KUV2_SkyColor = AverageColour(texels);
    _GL_BuildFogCoder(0);
}

void GL_SetWater(const char* name) {
    // the software renderer's water keys must be present, though this renderer uses neither
    uint8_t rgb[3];
    GetTextRGB(rgb, GetMissionStrMust("[Water]", "WaterPalColor"));
    (void)MissionReal("[Water]", "WaterPalPower");
    static Texels texels;
    LoadWaterTexels(name, texels);
    KUV2_UploadTexture(WaterTex, SKY_SIDE, SKY_SIDE, GL_RGB8, GL_RGBA, GL_REPEAT, texels.data());
    KUV2_WaterColor = AverageColour(texels);
    _GL_BuildFogCoder(1);
}

// Distances are halved, then clamped: a FogAbsolDist of 220 ends air fog at 110 and water fog at
// 55. Water fog starts at the eye whatever FogStartDist says. Only the stored ranges change here;
// GL gets them from the next fog call.
void _GL_BuildFogCoder(int water) {
    const char* section = water ? "[Water]" : "[Atmosphere]";
    const float start = std::clamp(float(MissionReal(section, "FogStartDist")) * 0.5f, 10.0f, 40.0f);
    const float end = std::clamp(float(MissionReal(section, "FogAbsolDist")) * 0.5f, 100.0f, 120.0f);
    if (water) {
        KUV2_WaterFogStart = 0.0f;
        KUV2_WaterFogEnd = end * 0.5f;
        return;
    }
    KUV2_AirFogStart = start;
    KUV2_AirFogEnd = end;
}

void KUV2_RestoreFog() {
    SetFogColour(KUV2_SkyColor);
    // High eyes draw the fog closer. Up to an eyeZ of about 61 the factor f is 1; at 72, k is 0.06
    // and f 0.25, so a range of 40..120 becomes 10..30. The lower bound on k also keeps the
    // division from zero and negative values.
    const float k = std::max(0.015f, (KUV2_Frame.eyeZ * 8.333333f - 480.0f) * 0.0005f);
    const float f = 0.015f / k;
    KUV2_FogStart = KUV2_AirFogStart * f;
    KUV2_FogEnd = KUV2_AirFogEnd * f;
    SetFogGL();
}

// GL's default fog mode is exponential and ignores start and end, so the linear mode must be set
// for the ranges to count.
void KUV2_SetFog() {
    KUV2_RestoreFog();
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glEnable(GL_FOG);
}

void KUV2_FrameFog() {
    const FrameState& f = KUV2_Frame;
    KUV2_UnderWater = 0;
    if (f.waterLevel <= 0) {
        KUV2_RestoreFog();
        return;
    }
    const float d = f.waterLevel - f.eyeZ;
    // An eye up to 0.35 above the surface already counts as under water. With the water at 10, an
    // eye at 10.3 gets water fog and a depth of 0.4, while one at 10.5 gets air fog and -0.5.
    if (d >= -0.35f) {
        KUV2_EyeDepth = d + 0.7f;
        SetFogColour(KUV2_WaterFogColor);
        KUV2_FogStart = KUV2_WaterFogStart;
        KUV2_FogEnd = KUV2_WaterFogEnd;
        SetFogGL();
        KUV2_UnderWater = 1;
        return;
    }
    KUV2_EyeDepth = d;
    KUV2_RestoreFog();
}

void KUV2_DrawClouds() {
    if (!GraphicsCfg.Clouds) {
        glEnable(GL_DEPTH_TEST);
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DITHER);
    glEnable(GL_FOG);
    // The dome is far smaller than the land's view distance, so it takes an eighth of the range:
    // 40..120 becomes 5..15. This needs the range that KUV2_FrameFog chose for the frame.
    glFogf(GL_FOG_START, KUV2_FogStart / 8);
    glFogf(GL_FOG_END, KUV2_FogEnd / 8);

    const float eye = KUV2_Frame.eyeZ * 0.04f;
    const float hc = 6.0f - eye;
    const float hk = -36.0f - eye;
    // The side midpoints lie 0.707 as far out as the corners, so they drop 0.707 as far and the
    // dome slopes evenly like a cone.
    const float hm = hc + (hk - hc) * 0.707f;
    const float o = KUV2_CloudScroll[1];
    // The ninth vertex repeats the first to close the strip. One scroll offset serves both s and
    // t, so the clouds drift diagonally.
    DomeVertex ring[9] = {
        {-128, hk, -128, o, o},      {0, hm, -128, o + 8, o},        {128, hk, -128, o + 16, o},
        {128, hm, 0, o + 16, o + 8}, {128, hk, 128, o + 16, o + 16}, {0, hm, 128, o + 8, o + 16},
        {-128, hk, 128, o, o + 16},  {-128, hm, 0, o, o + 8},        {-128, hk, -128, o, o},
    };
    const DomeVertex centre{0, hc, 0, o + 8, o + 8};
    glBindTexture(GL_TEXTURE_2D, SkyTex);
    glColor3f(0.8f, 0.8f, 0.8f);
    // Each vertex is shrunk in place between its two emits, so the next strip starts on this one's
    // inner edge. Ten rounds leave about 0.35 of the ring, and the fan fills that hole.
    for (int r = 0; r < 10; r++) {
        glBegin(GL_QUAD_STRIP);
        for (DomeVertex& v : ring) {
            Emit(v);
            Shrink(v, centre);
            Emit(v);
        }
        glEnd();
    }
    glBegin(GL_TRIANGLE_FAN);
    Emit(centre);
    for (const DomeVertex& v : ring) {
        Emit(v);
    }
    glEnd();

    // The dome changed only GL's fog range, so the frame's own is sent again from the globals.
    // Blending and fog are still enabled on return.
    SetFogGL();
    SunShine(0);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_DITHER);
}
