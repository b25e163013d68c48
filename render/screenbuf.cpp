// The screen-buffer display, the numbered TGA screenshots and the gamma setting of the accelerated
// renderer. Glide is never loaded by the game: it is used only when something else put it in the
// process, and without it everything goes through GL.
#include "render/screenbuf.h"

#include "base/files.h"
#include "base/gamestate.h"
#include "common/bytes.h"
#include "common/cp866.h"
#include "platform/sys/sysfile.h"
#include "platform/win32/module.h"
#include "render/2d/modetable.h"
#include "render/2d/rendsvc.h"
#include "render/2d/screen.h"
#include "render/picsettings.h"
#include "render/texnames.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

// Glide's calls as this program makes them, and the values it passes.
using GrLfbWriteRegion = int (*)(int32_t buffer, uint32_t x, uint32_t y, int32_t format, uint32_t width,
                                 uint32_t height, int32_t stride, const void* data);
using GrLfbReadRegion = int (*)(int32_t buffer, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                uint32_t stride, void* data);
using GrGammaCorrectionValue = void (*)(float value);
using GrSstScreenSize = uint32_t (*)();
constexpr int32_t kGlideFrontBuffer = 0;
constexpr int32_t kGlideBackBuffer = 1;
constexpr int32_t kGlideFormat565 = 0;
constexpr const char* kGlideModule = "glide2x.dll";

constexpr int kTile = 64;

int g_glideState = 0; // 0 not looked up, 1 found, -1 not available
HMODULE g_glide = nullptr;
GrLfbWriteRegion g_writeRegion = nullptr;
GrGammaCorrectionValue g_gamma = nullptr;
int g_lastGamma = -2;
TexID g_screenTexture = 0;
bool g_screenParamsSet = false;
std::array<uint32_t, kTile * kTile> g_tile{};

// The screen's tiles keep textures of their own from frame to frame: a menu over a still picture
// changes none of them between ticks, and a tile is converted and uploaded again only when its
// pixels or the palette changed. `shown` is the buffer the textures hold.
struct ScreenTiles {
    std::vector<TexID> names;
    std::vector<uint8_t> shown;
    // the tiles as drawn (RGBA, rows from the bottom up): a screen that stays is drawn back from it
    // in one copy instead of as textured tiles
    std::vector<uint8_t> drawn;
    std::array<uint32_t, 256> colours{};
    int width = 0;
    int height = 0;
};
ScreenTiles g_tiles;

void GlideLookUp() {
    g_glide = GetModuleHandleA(kGlideModule);
    if (g_glide == nullptr) {
        g_glideState = -1;
        return;
    }
    g_glideState = 1;
    g_writeRegion = reinterpret_cast<GrLfbWriteRegion>(GetProcAddress(g_glide, "_grLfbWriteRegion@32"));
    if (g_writeRegion == nullptr) {
        g_glideState = -1;
    }
    g_gamma = reinterpret_cast<GrGammaCorrectionValue>(GetProcAddress(g_glide, "_grGammaCorrectionValue@4"));
}

// The video palette in force as packed red, green, blue (alpha 0).
std::array<uint32_t, 256> VideoColours() {
    std::array<uint32_t, 256> c{};
    const uint8_t* e = V_DibHeader.data() + DIB_HEADER_BYTES;
    for (size_t i = 0; i < 256; i++, e += 4) {
        c[i] = uint32_t(e[2]) | uint32_t(e[1]) << 8 | uint32_t(e[0]) << 16;
    }
    return c;
}

void WriteThroughGlide(const uint8_t* buffer, const std::array<uint32_t, 256>& colours) {
    std::array<uint16_t, 256> c16{};
    for (size_t i = 0; i < 256; i++) {
        const uint32_t r = colours[i] & 255, g = (colours[i] >> 8) & 255, b = (colours[i] >> 16) & 255;
        c16[i] = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    }
    std::array<uint16_t, kTile * kTile> block{};
    for (int y = 0; y < Scr.height; y += kTile) {
        const int m = std::min(kTile, Scr.height - y);
        for (int x = 0; x < Scr.width; x += kTile) {
            const int k = std::min(kTile, Scr.width - x);
            for (int r = 0; r < m; r++) {
                const uint8_t* row = buffer + size_t(y + r) * size_t(Scr.width) + size_t(x);
                for (int col = 0; col < k; col++) {
                    block[size_t(r) * kTile + size_t(col)] = c16[row[col]];
                }
            }
            g_writeRegion(kGlideBackBuffer, uint32_t(x), uint32_t(y), kGlideFormat565, uint32_t(k),
                          uint32_t(m), kTile * 2, block.data());
        }
    }
}

// Whether the textures hold this buffer's screen in these colours; a context made since holds none
// of them.
bool TilesHold(const std::array<uint32_t, 256>& colours) {
    const ScreenTiles& t = g_tiles;
    return t.width == Scr.width && t.height == Scr.height && t.colours == colours && !t.names.empty() &&
           t.names[0] != 0 && glIsTexture(t.names[0]);
}

bool TileUnchanged(const uint8_t* buffer, int x, int y, int k, int m) {
    for (int r = 0; r < m; r++) {
        const size_t at = size_t(y + r) * size_t(Scr.width) + size_t(x);
        if (!std::equal(buffer + at, buffer + at + size_t(k), g_tiles.shown.begin() + ptrdiff_t(at))) {
            return false;
        }
    }
    return true;
}

void UploadTile(TexID& name, const uint8_t* buffer, const std::array<uint32_t, 256>& colours, int x, int y,
                int k, int m) {
    const bool fresh = name == 0;
    NextID(name);
    glBindTexture(GL_TEXTURE_2D, name);
    if (fresh) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    for (int r = 0; r < m; r++) {
        const uint8_t* row = buffer + size_t(y + r) * size_t(Scr.width) + size_t(x);
        for (int col = 0; col < k; col++) {
            g_tile[size_t(r) * kTile + size_t(col)] = colours[row[col]];
        }
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kTile, kTile, 0, GL_RGBA, GL_UNSIGNED_BYTE, g_tile.data());
}

// Whether the textures hold this very screen in these colours.
bool TilesShow(const uint8_t* buffer, bool held) {
    const ScreenTiles& tiles = g_tiles;
    const size_t pixels = size_t(Scr.width) * size_t(Scr.height);
    return held && tiles.shown.size() == pixels && std::equal(buffer, buffer + pixels, tiles.shown.begin());
}

void DrawTiles(const uint8_t* buffer, const std::array<uint32_t, 256>& colours) {
    const float sx = 640.0f / float(Scr.width);
    const float sy = -480.0f / float(Scr.height);
    const float hw = float(Scr.width) / 2.0f;
    const float hh = float(Scr.height) / 2.0f;
    ScreenTiles& tiles = g_tiles;
    const bool held = TilesHold(colours);
    // a screen that stays (a menu's background) is read back the second time it is drawn, and drawn
    // back from then on; one that changes (a fade, a movie) is never read
    const bool same = TilesShow(buffer, held);
    if (same && tiles.drawn.size() == size_t(Scr.width) * size_t(Scr.height) * 4) {
        // the raster position is the window's lower left corner, where GL starts it
        glDisable(GL_TEXTURE_2D);
        glDrawPixels(Scr.width, Scr.height, GL_RGBA, GL_UNSIGNED_BYTE, tiles.drawn.data());
        glEnable(GL_TEXTURE_2D);
        return;
    }
    const size_t across = size_t((Scr.width + kTile - 1) / kTile);
    tiles.names.resize(across * size_t((Scr.height + kTile - 1) / kTile), 0);
    for (int y = 0; y < Scr.height; y += kTile) {
        const int m = std::min(kTile, Scr.height - y);
        for (int x = 0; x < Scr.width; x += kTile) {
            const int k = std::min(kTile, Scr.width - x);
            TexID& name = tiles.names[size_t(y / kTile) * across + size_t(x / kTile)];
            if (held && TileUnchanged(buffer, x, y, k, m)) {
                glBindTexture(GL_TEXTURE_2D, name);
            } else {
                UploadTile(name, buffer, colours, x, y, k, m);
            }
            const float x0 = (float(x) - hw) * sx, x1 = (float(x + k) - hw) * sx;
            const float y0 = (float(y) - hh) * sy, y1 = (float(y + m) - hh) * sy;
            const float u = float(k) / kTile, v = float(m) / kTile;
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex3f(x0, y0, 0);
            glTexCoord2f(u, 0);
            glVertex3f(x1, y0, 0);
            glTexCoord2f(u, v);
            glVertex3f(x1, y1, 0);
            glTexCoord2f(0, v);
            glVertex3f(x0, y1, 0);
            glEnd();
        }
    }
    // a frame drawn in some rows alone holds the frame before it elsewhere: it is not the screen
    if (same && glIsEnabled(GL_SCISSOR_TEST) == GL_FALSE) {
        KUV2_ReadBackBuffer(tiles.drawn);
    } else {
        tiles.drawn.clear();
    }
    tiles.shown.assign(buffer, buffer + size_t(Scr.width) * size_t(Scr.height));
    tiles.colours = colours;
    tiles.width = Scr.width;
    tiles.height = Scr.height;
}

// "KUV1%04i.TGA" for a number, or the first one whose name nothing takes yet, a link neither (the
// last one again when all are taken).
void ScreenShotName(int number, char (&name)[24]) {
    if (number < 0) {
        for (number = 0; number < SCREENSHOTS_MAX - 1; number++) {
            std::snprintf(name, sizeof name, "KUV1%04i.TGA", number);
            if (!Sys_NameTaken(name)) {
                return;
            }
        }
    }
    std::snprintf(name, sizeof name, "KUV1%04i.TGA", number);
}

void ShowWritten(const char* name) {
    if (RenderSvc.gameState != nullptr && RenderSvc.gameState() != GS_MENUS && RenderSvc.showMsg != nullptr) {
        RenderSvc.showMsg(CP866("'%s' записан"), name);
    }
}

// Writes the header and the rows as a save: a picture that could not be written whole is not left.
int WriteTga(const char* name, int width, int height, const uint8_t* pixels, size_t bytes) {
    SysSave save;
    if (Sys_SaveBegin(name, save) != 0) {
        return 0;
    }
    uint8_t header[TGA_HEADER_SIZE];
    Tga_PutHeader24(header, width, height);
    Sys_SaveWrite(save, header, sizeof header);
    Sys_SaveWrite(save, pixels, bytes);
    if (Sys_SaveEnd(save) != 0) {
        return 0;
    }
    ShowWritten(name);
    return 1;
}

} // namespace

void Tga_PutHeader24(uint8_t* header, int width, int height) {
    std::fill_n(header, TGA_HEADER_SIZE, 0);
    header[2] = 2;
    PutU16(header + 12, uint16_t(width));
    PutU16(header + 14, uint16_t(height));
    header[16] = 24;
}

void KUV2_Gamma() {
    if (g_gamma == nullptr || GraphicsCfg.Gamma == g_lastGamma) {
        return;
    }
    g_lastGamma = GraphicsCfg.Gamma;
    g_gamma(float(GraphicsCfg.Gamma) * 0.15f + 0.5f);
}

void KUV2_ReadBackBuffer(std::vector<uint8_t>& rgba) {
    rgba.resize(size_t(std::max(Scr.width, 0)) * size_t(std::max(Scr.height, 0)) * 4);
    // RGBA rows need no more than GL's default alignment
    GLint was = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &was);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, Scr.width, Scr.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glReadBuffer(GLenum(was));
}

void KUV2_DrawScreenBuf(const uint8_t* buffer) {
    if (g_glideState == 0) {
        GlideLookUp();
    }
    const std::array<uint32_t, 256> colours = VideoColours();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-320, 320, -240, 240, -1, 1);
    NextID(g_screenTexture);
    glBindTexture(GL_TEXTURE_2D, g_screenTexture);
    glColor3f(1, 1, 1);
    if (!g_screenParamsSet) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        g_screenParamsSet = true;
    }
    if (buffer != nullptr && Scr.width > 0 && Scr.height > 0) {
        if (g_glideState == 1) {
            WriteThroughGlide(buffer, colours);
        } else {
            DrawTiles(buffer, colours);
            glBindTexture(GL_TEXTURE_2D, g_screenTexture);
        }
    }
    glLoadIdentity();
    glOrtho(0, Scr.width, Scr.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

int GlideScreenShot(int number) {
    char name[24];
    ScreenShotName(number, name);
    auto width = reinterpret_cast<GrSstScreenSize>(GetProcAddress(g_glide, "_grSstScreenWidth@0"));
    auto height = reinterpret_cast<GrSstScreenSize>(GetProcAddress(g_glide, "_grSstScreenHeight@0"));
    auto read = reinterpret_cast<GrLfbReadRegion>(GetProcAddress(g_glide, "_grLfbReadRegion@28"));
    if (width == nullptr || height == nullptr || read == nullptr) {
        return 0;
    }
    const uint32_t w = std::min<uint32_t>(width(), 4096);
    const uint32_t h = std::min<uint32_t>(height(), 4096);
    std::unique_ptr<uint16_t[]> screen(new (std::nothrow) uint16_t[size_t(w) * h]);
    if (!screen) {
        return 0;
    }
    read(kGlideFrontBuffer, 0, 0, w, h, 2 * w, screen.get());
    std::vector<uint8_t> pixels(size_t(w) * h * 3);
    uint8_t* out = pixels.data();
    for (uint32_t row = h; row-- > 0;) {
        for (uint32_t x = 0; x < w; x++, out += 3) {
            const uint16_t p = screen[size_t(row) * w + x];
            out[0] = uint8_t((p & 31) * 8);
            out[1] = uint8_t(((p >> 5) & 63) * 4);
            out[2] = uint8_t((p >> 11) * 8);
        }
    }
    WriteTga(name, int(w), int(h), pixels.data(), pixels.size());
    return 1;
}

int ScreenShot(int number) {
    if (g_glide != nullptr) {
        if (int r = GlideScreenShot(number); r != 0) {
            return r;
        }
    }
    char name[24];
    ScreenShotName(number, name);
    const int w = std::max(Scr.width, 0);
    const int h = std::max(Scr.height, 0);
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
        std::swap(pixels[i], pixels[i + 2]);
    }
    return WriteTga(name, w, h, pixels.data(), pixels.size());
}

void Glide_Forget() {
    g_glideState = 0;
    g_glide = nullptr;
    g_writeRegion = nullptr;
    g_gamma = nullptr;
    g_lastGamma = -2;
}
