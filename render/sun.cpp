// The sun and the light pictures: loading them at the end of a mission load, the sun colour and
// the sky's tint, the sun's square and its glitter on the water.
#include "render/sun.h"

#include "base/files.h"
#include "common/untraced.h"
#include "render/frame.h"
#include "render/ground.h"
#include "render/picsettings.h"
#include "render/sky.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

// Loads the sun and light pictures and draws the sun from them. KUV2_SetSurf fills the texture
// slots, averages the sun picture into a colour and tints the sky with it, so it has to run before
// SunShine. SunShine's two drawings share five cached points around the eye: the sky pushes them
// outward, the water projects them onto its plane.
std::array<float, 3> KUV2_SunColor{};
TexID SunTex = 0, GlareTex = 0, LightSpotTex = 0, ShadowSpotTex = 0;
int KUV2_SunNight = 0;

namespace {

// The corner offset is this times (±p ±q) with p and q perpendicular unit vectors, so each corner
// lies 0.707107 * sqrt(2) = 1 from the centre.
constexpr float kCorner = 0.707107f;

// The sun's square, rebuilt when the direction changes.
std::array<float, 3> g_builtFor{};
// Needed because a zero direction equals the starting g_builtFor and would otherwise return the
// empty g_sun.
bool g_built = false;
SunGeometry g_sun{};

using Vec = std::array<float, 3>;

Vec Normalised(const Vec& v, const Vec& fallback) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negation so that a NaN length takes the fallback too.
    if (!(len > 1e-6f)) {
        return fallback;
    }
    return {v[0] / len, v[1] / len, v[2] / len};
}

// A luminance picture of 128 x 128, or all 0 when the file is missing.
void LoadShine(TexID& slot, const char* path) {
    std::vector<uint8_t> bytes(SHINE_BYTES, 0);
    if (FileExistsSFS(path)) {
        ReadDataFromFile(path, bytes.data(), 0, SHINE_BYTES);
    }
    KUV2_UploadTexture(slot, SHINE_SIDE, SHINE_SIDE, GL_LUMINANCE, GL_LUMINANCE, GL_CLAMP, bytes.data());
}

// Callers copy the points before changing them, since the reference is to the cache itself.
const SunGeometry& CurrentSun() {
    if (!g_built || g_builtFor != KUV2_Frame.sunDirection) {
        g_sun = SunBuildGeometry(KUV2_Frame.sunDirection);
        g_builtFor = KUV2_Frame.sunDirection;
        g_built = true;
    }
    return g_sun;
}

constexpr float kCornerTex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// p[0] is the centre and is skipped; points 1 to 4 take the texture corners in order.
void Quad(const std::array<std::array<float, 3>, 5>& p) {
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
        glTexCoord2f(kCornerTex[i][0], kCornerTex[i][1]);
        glVertex3f(p[size_t(i + 1)][0], p[size_t(i + 1)][1], p[size_t(i + 1)][2]);
    }
    glEnd();
}

void SunInSky() {
    std::array<std::array<float, 3>, 5> p = CurrentSun().points;
    for (auto& v : p) {
        for (float& c : v) {
            // Scaling about the eye keeps the apparent size: the centre goes from 1.4 to 14 away,
            // the corners from 1 to 10 off it.
            c *= 10.0f;
        }
    }
    glDisable(GL_FOG);
    glBindTexture(GL_TEXTURE_2D, GlareTex);
    // Gives s + d * (1 - s), which cannot pass 1: glare 0.5 over sky 0.6 makes 0.8, and black
    // leaves the sky unchanged.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    glColor3f(KUV2_SunColor[0], KUV2_SunColor[1], KUV2_SunColor[2]);
    Quad(p);
    if (KUV2_UnderWater) {
        return;
    }
    for (size_t i = 1; i < 5; i++) {
        for (size_t c = 0; c < 3; c++) {
            // The disc is a tenth of the glare's size about the same centre.
            p[i][c] = (p[i][c] - p[0][c]) * 0.1f + p[0][c];
        }
    }
    glBindTexture(GL_TEXTURE_2D, SunTex);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3f(1, 1, 1);
    Quad(p);
}

void SunOnWater() {
    if (KUV2_UnderWater) {
        return;
    }
    std::array<std::array<float, 3>, 5> p = CurrentSun().points;
    // Height of the water relative to the eye, negative when the eye is above it.
    const float d = KUV2_Frame.waterLevel - KUV2_Frame.eyeZ;
    for (auto& v : p) {
        float up = -v[1];
        // A point at or below the horizon has no mirrored ray going down; the slight slope avoids
        // dividing by zero and keeps the point far off but finite.
        if (up >= 0) {
            up = -0.02f;
        }
        // Stretches the mirrored ray to the water: with d = -20 and v = (1, 0.5, 0), up is -0.5, k
        // is 40 and the point lands at (40, -20, 0).
        const float k = d / up;
        v = {v[0] * k, d, v[2] * k};
    }
    // Grows with distance to hold the glitter just above the water plane.
    const float lift = (std::fabs(p[0][0]) + std::fabs(p[0][2]) + (1 - d)) * 0.0005f;
    for (auto& v : p) {
        v[1] += lift;
    }
    glDisable(GL_FOG);
    glBindTexture(GL_TEXTURE_2D, GlareTex);
    // Gives d * (1 + s), so the glitter brightens the water in proportion to its own colour.
    glBlendFunc(GL_DST_COLOR, GL_ONE);
    glColor3f(0.7f, 0.7f, 0.7f);
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(0.5f, 0.5f);
    glVertex3f(p[0][0], p[0][1], p[0][2]);
    // The fifth step repeats the first corner to close the fan.
    for (int i = 0; i < 5; i++) {
        const int k = i % 4;
        glTexCoord2f(kCornerTex[k][0], kCornerTex[k][1]);
        glVertex3f(p[size_t(k + 1)][0], p[size_t(k + 1)][1], p[size_t(k + 1)][2]);
    }
    glEnd();
    glEnable(GL_FOG);
}

} // namespace

SunGeometry SunBuildGeometry(const Vec& direction) {
    // A sun straight overhead has no horizontal side of its own: the limit of a sun sinking
    // towards the y axis stands in, instead of normalising a zero vector.
    const Vec n = Normalised(direction, Vec{0, 0, 1});
    const Vec p = Normalised(Vec{n[1], -n[0], 0}, Vec{0, 1, 0});
    // The cross product of n and p. For n = (0, 1, 0), p is (1, 0, 0) and q is (0, 0, -1), so the
    // first corner is (-0.707, 0.707, 1.4) in GL order.
    const Vec q = {n[1] * p[2] - n[2] * p[1], n[2] * p[0] - n[0] * p[2], n[0] * p[1] - n[1] * p[0]};
    const Vec m = {n[0] * 1.4f, n[1] * 1.4f, n[2] * 1.4f};
    SunGeometry g{};
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}; // factors of p and q
    auto gl = [](const Vec& w) { return std::array<float, 3>{w[0], w[2], w[1]}; };
    g.points[0] = gl(m);
    for (size_t i = 0; i < 4; i++) {
        Vec c;
        for (size_t a = 0; a < 3; a++) {
            c[a] = m[a] + kCorner * (signs[i][0] * p[a] + signs[i][1] * q[a]);
        }
        g.points[i + 1] = gl(c);
    }
    return g;
}

// The same sums whatever the picture holds: nothing in them for the fuzz searches to trace.
KUV_UNTRACED std::array<float, 3> SunColourOf(const uint8_t* rgba) {
    double red = 0, green = 0, blue = 0, alpha = 0;
    for (int i = 0; i < SUN_SIDE * SUN_SIDE; i++) {
        const uint8_t* t = rgba + 4 * i;
        red += double(t[0]) * t[3];
        green += double(t[1]) * t[3];
        blue += double(t[2]) * t[3];
        alpha += t[3];
    }
    const double k = 1.0 / 255.0;
    // A mean weighted by alpha, so transparent texels don't count; the + 1 makes a wholly
    // transparent picture black instead of dividing by zero.
    return {float(red * k / (alpha + 1)), float(green * k / (alpha + 1)), float(blue * k / (alpha + 1))};
}

std::array<float, 3> SunTintSky(const std::array<float, 3>& sky, const std::array<float, 3>& sun) {
    std::array<float, 3> out{};
    const bool bright = 0.33f * (sky[0] + sky[1] + sky[2]) >= 0.5f;
    for (size_t c = 0; c < 3; c++) {
        // A bright sky of 0.6 under a sun of 0.5 gives (0.42 + 0.3) * 0.5 = 0.36; a dark one of
        // 0.2 under a sun of 1 gives 0.18 + 0.1 = 0.28.
        out[c] = bright ? (sky[c] * 0.7f + 0.3f) * sun[c] : sky[c] * 0.9f + sun[c] * 0.1f;
    }
    return out;
}

void KUV2_SetSurf() {
    LoadGround();
    // Opaque white stands in when neither picture exists, which makes the sun colour almost
    // exactly 1.
    std::vector<uint8_t> sun(4 * SUN_SIDE * SUN_SIDE, 255);
    const char* path = BuildFileName("sun\\%s.raw", KUV2_SkyName.data());
    KUV2_SunNight = FileExistsSFS(path);
    if (!KUV2_SunNight) {
        path = "sun\\sun.raw";
    }
    if (FileExistsSFS(path)) {
        ReadDataFromFile(path, sun.data(), 0, uint32_t(sun.size()));
    }
    KUV2_UploadTexture(SunTex, SUN_SIDE, SUN_SIDE, GL_RGBA4, GL_RGBA, GL_CLAMP, sun.data());
    KUV2_SunColor = SunColourOf(sun.data());
    // Tints the stored colour in place, so it must follow the sun colour's computation.
    KUV2_SkyColor = SunTintSky(KUV2_SkyColor, KUV2_SunColor);
    const bool water = KUV2_Frame.waterLevel > 0;
    const char* glare = KUV2_SunNight ? (water ? "sun\\shinenwt.raw" : "sun\\shinengt.raw")
                                      : (water ? "sun\\shinewat.raw" : "sun\\shineday.raw");
    LoadShine(GlareTex, glare);
    LoadShine(LightSpotTex, "sun\\spotlght.raw");
    LoadShine(ShadowSpotTex, "sun\\spotshad.raw");
}

void SunShine(int mode) {
    if (!GraphicsCfg.Clouds) {
        return;
    }
    // Any mode but 0 draws the glitter.
    if (mode == 0) {
        SunInSky();
    } else {
        SunOnWater();
    }
}
