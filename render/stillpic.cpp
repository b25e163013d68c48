// The still world's kept picture: read from the back buffer before the menu is drawn over it, drawn
// back with the GL state a drawn world leaves for the overlays.
#include "render/stillpic.h"

#include "render/2d/modetable.h"
#include "render/2d/screen.h"
#include "render/frame.h"
#include "render/picsettings.h"
#include "render/screenbuf.h"
#include "render/stillframe.h"

#include <GL/gl.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// The capabilities the world's drawing may leave on or off for the overlays drawn after it.
constexpr std::array<GLenum, 6> kCaps = {GL_TEXTURE_2D, GL_BLEND,      GL_FOG,
                                         GL_ALPHA_TEST, GL_DEPTH_TEST, GL_CULL_FACE};

struct KeptPicture {
    bool valid = false;
    uint32_t key = 0;
    int width = 0;
    int height = 0;
    GraphicsSettings settings{};
    Palette palette{};
    std::array<GLboolean, kCaps.size()> caps{};
    std::vector<uint8_t> pixels; // RGBA, rows from the bottom up
    uint32_t generation = 0;     // counts the pictures kept: a frame noted down tells them apart
};
KeptPicture g_kept;

bool SameSettings(const GraphicsSettings& a, const GraphicsSettings& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SamePalette(const Palette& a, const Palette& b) {
    return std::memcmp(a.data(), b.data(), sizeof(a)) == 0;
}

// Draws the kept picture with the 2D projection the world's drawing leaves pushed for the frame's
// end to take back.
void DrawKept(const uint8_t*) {
    const KeptPicture& k = g_kept;
    KUV2_Gamma();
    KUV2_OverlayProjection();
    for (GLenum cap : kCaps) {
        glDisable(cap);
    }
    // the raster position is the window's lower left corner, where GL starts it
    glDrawPixels(k.width, k.height, GL_RGBA, GL_UNSIGNED_BYTE, k.pixels.data());
    for (size_t i = 0; i < kCaps.size(); i++) {
        if (k.caps[i]) {
            glEnable(kCaps[i]);
        }
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace

void StillPic_Keep(uint32_t key) {
    if (!KUV2_GLReady() || Scr.width <= 0 || Scr.height <= 0) {
        return;
    }
    // the read below takes what the frame drew so far
    StillFrame_Flush();
    KeptPicture& k = g_kept;
    k.key = key;
    k.width = Scr.width;
    k.height = Scr.height;
    k.settings = GraphicsCfg;
    k.palette = V_LastPal;
    for (size_t i = 0; i < kCaps.size(); i++) {
        k.caps[i] = glIsEnabled(kCaps[i]);
    }
    // the frame is not finished: its back buffer holds the world without the menu
    KUV2_ReadBackBuffer(k.pixels);
    k.valid = true;
    k.generation++;
}

int StillPic_Show(uint32_t key) {
    KeptPicture& k = g_kept;
    if (!k.valid || k.key != key || k.width != Scr.width || k.height != Scr.height ||
        !SameSettings(k.settings, GraphicsCfg) || !SamePalette(k.palette, V_LastPal) || !KUV2_GLReady()) {
        k.valid = false;
        return 0;
    }
    // a frame noted down draws it at its end, when it differs from the frame the window shows
    const std::array<uint32_t, 2> identity = {key, k.generation};
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(identity.data()), sizeof identity);
    if (StillFrame_Picture(DrawKept, bytes) == 0) {
        DrawKept(nullptr);
    }
    return 1;
}

void StillPic_Forget() {
    // a picture kept after this one is told apart from it
    const uint32_t generation = g_kept.generation;
    g_kept = KeptPicture{};
    g_kept.generation = generation + 1;
}
