// The video-mode table and the window mode: a title line "Direct3D" and one mode of the window's
// size whose operations hand the 8-bit picture and its palette to the renderer and show the frame
// view.
#include "render/2d/modetable.h"

#include "base/error.h"
#include "base/files.h"
#include "base/gamestate.h"
#include "base/textread.h"
#include "common/bytes.h"
#include "common/text.h"
#include "render/2d/layer2d.h"
#include "render/2d/rendsvc.h"
#include "render/frame.h"
#include "render/picsettings.h"
#include "world/core/camera.h"
#include "world/core/camshow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Keeps the table of video modes and passes palettes, clears, pictures and camera views to the
// operations of the current one. V_Init empties the table, loads the texts and lets
// V_AddWindowMode add a title row and one real mode sized from V_Window, so that size has to be
// set beforehand. V_SetVideoMode must then succeed before V_SetPal, V_PutScr and the calls like
// them, which stop with an error while g_current is negative. The window mode keeps a copy of the
// last picture in g_shown and presents it again whenever the palette changes.
VideoWindow V_Window;
Palette V_LastPal;
std::array<uint8_t, DIB_HEADER_BYTES + 256 * 4> V_DibHeader{};

namespace {

std::array<WinVideoMode, WIN_VIDEO_MODES_MAX> g_modes{};
int g_count = 0;
// Index into g_modes, or -1 while no mode is set; Current() does not check it, so callers must.
int g_current = -1;
BlockedTextFile g_texts;
const char* g_stereoText = "";
const char* g_monoText = "";
// The last full-screen picture handed to the window mode, shown again under every new palette so
// that fades are seen; forgotten once the mode clears the screen or shows the game's view.
std::vector<uint8_t> g_shown;

// Sixty-fourths by brightness level.
constexpr std::array<int, 12> kBrightness = {20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64};

[[noreturn]] void Fail(const char* word) {
    InternalERROR("Video: %s", word);
}

bool InRange(int m) {
    return m >= 0 && m < g_count;
}

const WinVideoMode& Current() {
    return g_modes[size_t(g_current)];
}

// The picture as the frame's background, and the frame ended; nothing before the rendering
// context is ready.
void ShowPicture(uint8_t* picture) {
    // A picture that arrives too early is not drawn, but PutScr_DIB has already stored it, so the
    // next palette change presents it.
    if (RenderSvc.glReady == nullptr || !RenderSvc.glReady()) {
        return;
    }
    KUV2_GrabScreen(picture);
    KUV2_EndFrame(0);
}

void Present() {
    if (g_shown.empty() || g_current < 0) {
        return;
    }
    ShowPicture(g_shown.data());
}

// Offsets 4, 8 and 20 are the width, height and image size fields of a Windows BITMAPINFOHEADER.
// The result 1 means success, since V_SetVideoMode takes 0 as a failed start.
int SetMode_DIB() {
    const WinVideoMode& m = Current();
    PutU32(V_DibHeader.data() + 4, uint32_t(m.width));
    PutU32(V_DibHeader.data() + 8, uint32_t(-m.height)); // negative: rows top-down
    PutU32(V_DibHeader.data() + 20, uint32_t(m.bufferSize));
    V_Window.width = m.width;
    V_Window.height = m.height;
    // V_SetVideoMode sets a black palette right after this, which would otherwise present a
    // picture made for the previous mode's size.
    g_shown.clear();
    return 1;
}

void CloseMode_DIB() {}

void SetPal_DIB(const Palette& palette) {
    V_LastPal = palette;
    // Adding 32 before dividing by 64 rounds to nearest. At level 11 the factor is 64 and 255
    // stays 255; at level 0 it is 20 and 255 becomes 5132 / 64 = 80. V_LastPal keeps the unscaled
    // colours, so fades that start from it are not dimmed twice.
    const int f = kBrightness[size_t(std::clamp(GraphicsCfg.PalBrightness, 0, 11))];
    uint8_t* e = V_DibHeader.data() + DIB_HEADER_BYTES;
    for (int i = 0; i < 256; i++, e += 4) {
        e[0] = uint8_t((f * palette[size_t(i)].B + 32) / 64);
        e[1] = uint8_t((f * palette[size_t(i)].G + 32) / 64);
        e[2] = uint8_t((f * palette[size_t(i)].R + 32) / 64);
        e[3] = 0;
    }
    Present();
}

// Draws nothing itself: with no picture held, later palette changes present nothing until
// PutScr_DIB supplies a new one.
void ClearBlack_DIB() {
    g_shown.clear();
}

void PutScr_DIB(const uint8_t* picture) {
    if (picture == nullptr) {
        return;
    }
    const WinVideoMode& m = Current();
    // Copies one byte per pixel, width x height in all, so the caller must supply that many and
    // may reuse its buffer afterwards.
    g_shown.assign(picture, picture + size_t(m.width) * size_t(m.height));
    Present();
}

// The game's view replaces the last full-screen picture.
void CameraShow_DIB(int eye) {
    // Cleared before the palette is registered, so that a palette set from here on cannot bring
    // the old picture back over the view.
    g_shown.clear();
    if (RenderSvc.gameState != nullptr && RenderSvc.gameState() != GS_MENUS) {
        CameraRegisterPalette();
    }
    CamShow(eye);
}

constexpr WinVideoModeOps kDibOps = {
    .SetMode = SetMode_DIB,
    .CloseMode = CloseMode_DIB,
    .SetPal = SetPal_DIB,
    .ClearBlack = ClearBlack_DIB,
    .PutScr = PutScr_DIB,
    .CameraShow = CameraShow_DIB,
};

// Wipes the colour table along with the header; it holds no colours until the next SetPal_DIB,
// which V_SetVideoMode triggers through V_SetBlackPal.
void FillDibHeader() {
    V_DibHeader.fill(0);
    PutU32(V_DibHeader.data(), DIB_HEADER_BYTES);
    PutU16(V_DibHeader.data() + 12, 1); // planes
    PutU16(V_DibHeader.data() + 14, 8); // bits per pixel
}

} // namespace

WinVideoMode* AddAWinVideoMode() {
    if (g_count >= WIN_VIDEO_MODES_MAX) {
        Fail("video modes");
    }
    WinVideoMode& m = g_modes[size_t(g_count++)];
    // V_Done only resets the count, so a reused entry still holds its old contents until this
    // assignment.
    m = WinVideoMode{};
    m.help = "";
    return &m;
}

int V_GetNVideoModes() {
    return g_count;
}

int V_GetModeType(int m) {
    // The clamp keeps this read inside the array for a bad number; the range check below then
    // returns 0 for it.
    const char c = g_modes[size_t(std::clamp(m, 0, WIN_VIDEO_MODES_MAX - 1))].ID[0];
    if (!InRange(m) || c == 0) {
        return 0;
    }
    // 2 marks a mode that can be set, such as one with the ID "640x480"; an empty ID gives 0 and
    // makes the row a mere title.
    return c == '!' ? 1 : 2;
}

int V_MenuToConfigureMode(int m) {
    if (!InRange(m) || V_GetModeType(m) != 2) {
        Fail("bad mode # (config menu)");
    }
    return g_modes[size_t(m)].configMenu;
}

void V_GetVideoModeInfo(int m, int* width, int* height, int* bufferSize) {
    if (!InRange(m) || V_GetModeType(m) != 2) {
        Fail("bad mode # (info)");
    }
    if (width != nullptr) {
        *width = g_modes[size_t(m)].width;
    }
    if (height != nullptr) {
        *height = g_modes[size_t(m)].height;
    }
    if (bufferSize != nullptr) {
        *bufferSize = g_modes[size_t(m)].bufferSize;
    }
}

const char* V_GetVideoModeName(int m, int* type) {
    if (!InRange(m)) {
        Fail("bad mode # (name)");
    }
    if (type != nullptr) {
        *type = V_GetModeType(m);
    }
    return g_modes[size_t(m)].name;
}

const char* V_GetVideoModeID(int m) {
    if (!InRange(m) || V_GetModeType(m) != 2) {
        Fail("bad mode # (ID)");
    }
    return g_modes[size_t(m)].ID;
}

const char* V_GetVideoModeHelp(int m) {
    if (!InRange(m) || V_GetModeType(m) == 0) {
        Fail("bad mode # (help)");
    }
    return g_modes[size_t(m)].help;
}

int V_FindModeByID(const char* id) {
    if (id == nullptr || id[0] == 0) {
        return -1;
    }
    for (int m = 0; m < g_count; m++) {
        if (V_GetModeType(m) == 2 && StrIEq(g_modes[size_t(m)].ID, id)) {
            return m;
        }
    }
    return -1;
}

int V_SetVideoMode(int m) {
    if (!InRange(m)) {
        Fail("bad mode # (set)");
    }
    if (V_GetModeType(m) != 2) {
        Fail("bad mode type (set)");
    }
    if (m == g_current) {
        return 1;
    }
    // The old mode is closed while g_current still points at it. The index then changes before
    // SetMode runs, because SetMode_DIB reads its sizes through Current().
    if (g_current >= 0 && Current().ops.CloseMode != nullptr) {
        Current().ops.CloseMode();
    }
    g_current = m;
    if (Current().ops.SetMode == nullptr || Current().ops.SetMode() == 0) {
        // The previous mode is already closed, so a failure leaves no mode at all rather than
        // going back to it.
        g_current = -1;
        return 0;
    }
    // This overwrites V_LastPal with black. A caller that wants its palette kept must save it
    // first and set it again, as TryMode does.
    V_SetBlackPal();
    V_ClearScrBlack();
    _2D_SetFuncs_GL();
    _2D_SetScrSize(Current().width, Current().height);
    return 1;
}

int V_GetCurrentMode() {
    return g_current;
}

void V_SetPal(const Palette& palette) {
    if (g_current < 0) {
        Fail("NOMODE palette");
    }
    V_LastPal = palette;
    if (Current().ops.SetPal != nullptr) {
        Current().ops.SetPal(palette);
    }
}

void V_SetBlackPal() {
    if (g_current < 0) {
        Fail("NOMODE black palette");
    }
    Palette black{};
    black[255] = RGB{255, 255, 255};
    V_SetPal(black);
}

void V_ClearScrBlack() {
    if (g_current < 0) {
        Fail("NOMODE clear");
    }
    if (Current().ops.ClearBlack != nullptr) {
        Current().ops.ClearBlack();
    }
}

void V_PutScr(uint8_t* picture) {
    if (g_current < 0) {
        Fail("NOMODE put");
    }
    // Unlike the palette, clear and camera operations, which may be absent, a missing PutScr is an
    // error.
    if (Current().ops.PutScr == nullptr) {
        Fail("NO PUT");
    }
    Current().ops.PutScr(picture);
}

void V_WinCameraShow(int eye) {
    if (g_current < 0) {
        Fail("NOMODE camerashow");
    }
    if (Current().ops.CameraShow != nullptr) {
        Current().ops.CameraShow(eye);
    }
}

void V_Init() {
    // Has to come before the loading: it empties g_texts and the table, so a repeated V_Init does
    // not add the same rows twice.
    V_Done();
    LoadBlockedTextFile(g_texts, LanguagedFileName("Video_%c.txt"), 1, 64, 0, 64);
    g_stereoText = GetStrFromBlock(g_texts, FindBlockByIndex(g_texts, "Stereo"), 0);
    g_monoText = GetStrFromBlock(g_texts, FindBlockByIndex(g_texts, "Mono"), 0);
    const char* help = GetStrFromBlock(g_texts, FindBlockByIndex(g_texts, "D3D_Hlp"), 0);
    V_AddWindowMode(help);
}

void V_AddWindowMode(const char* help) {
    FillDibHeader();
    // After V_Done the title takes index 0 and the window mode index 1, the number SetVideoMode
    // falls back to.
    WinVideoMode* title = AddAWinVideoMode();
    StrCopyN(title->name, "Direct3D", sizeof title->name);
    WinVideoMode* m = AddAWinVideoMode();
    const VideoWindow w = V_Window;
    std::snprintf(m->ID, sizeof m->ID, "%ix%i", w.width, w.height);
    std::snprintf(m->name, sizeof m->name, "%ix%ix%i", w.width, w.height, w.depth);
    m->help = help;
    m->width = w.width;
    m->height = w.height;
    // Rounded up to a multiple of 16: 650 x 350 = 227500 becomes 227504. It must not fall below
    // width x height, or TryMode refuses the mode.
    m->bufferSize = (w.width * w.height + 15) & ~15;
    m->ops = kDibOps;
}

void V_Done() {
    g_count = 0;
    g_current = -1;
    g_shown.clear();
    g_texts = BlockedTextFile{};
}

void V_TextMode() {}
