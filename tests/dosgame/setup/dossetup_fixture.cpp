// The DOS setup tests' machine and fake game, and what a DOS program's own game loop and input
// give the shared menu routines: the current screen and the layout key; the fonts and the 2D
// layer are the renderer's own, drawing into the fixture's picture.
#include "tests/dosgame/setup/dossetup_fixture.h"

#include "base/timerwin.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/shared/coders.h"
#include "tests/render/2d/font_fixture.h"
#include "tools/pngfile/pngfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

int CurMenu = 0;

int GetLastPressedPossiblyNonLatinKey() {
    return Fake().layoutKey;
}

// The program's fonts and 2D layer: the sample fonts and the software back end, drawing into the
// picture with room around the screen; every text is recorded with its place and font.
namespace {

struct Picture {
    int w = 0, h = 0;
    int pitch = 0;
    std::vector<uint8_t> pixels;
    uint8_t* Frame() { return pixels.data() + size_t(SCREEN_GUARD) * size_t(pitch); }
};
Picture g_picture;

// The software back end sees the whole picture as its screen while it draws (so that nothing is
// clipped to the screen); texts are centred on the screen itself first.
struct WholePicture {
    WholePicture() { _2D_SetScrSize(g_picture.pitch, g_picture.h + SCREEN_GUARD); }
    ~WholePicture() { _2D_SetScrSize(g_picture.w, g_picture.h); }
    WholePicture(const WholePicture&) = delete;
    WholePicture& operator=(const WholePicture&) = delete;
};

int Centred(int x, const char* text) {
    return x == -1 ? (g_picture.w - WidthS(text)) >> 1 : x;
}

// Records a text and draws it, keeping the pixels it changed in the rows a text can reach.
template <typename DrawFn>
void Record(const char* text, int x, int y, int selected, int disabled, DrawFn draw) {
    Picture& p = g_picture;
    const ptrdiff_t first =
        std::clamp<ptrdiff_t>(ptrdiff_t(SCREEN_GUARD + y - 24) * p.pitch, 0, ptrdiff_t(p.pixels.size()));
    const ptrdiff_t last =
        std::clamp<ptrdiff_t>(ptrdiff_t(SCREEN_GUARD + y + 4) * p.pitch, first, ptrdiff_t(p.pixels.size()));
    const std::vector<uint8_t> before(p.pixels.begin() + first, p.pixels.begin() + last);
    DrawnText t{text, x, y, CurrentFontNumber(), selected, disabled};
    {
        WholePicture whole;
        draw();
    }
    for (ptrdiff_t i = first; i < last; i++) {
        if (p.pixels[size_t(i)] != before[size_t(i - first)]) {
            t.ink.push_back(size_t(i));
        }
    }
    Fake().texts.push_back(std::move(t));
}

void PicLineOp(uint8_t* buf, int x1, int y1, int x2, int y2, int colour) {
    WholePicture whole;
    Soft_DrawLineOp(buf, x1, y1, x2, y2, colour);
}
void PicLineTr(uint8_t* buf, int x1, int y1, int x2, int y2, int level, int tint) {
    WholePicture whole;
    Soft_DrawLineTr(buf, x1, y1, x2, y2, level, tint);
}
void PicBarOp(uint8_t* buf, int x, int y, int w, int h, int colour) {
    WholePicture whole;
    Soft_DrawBarOp(buf, x, y, w, h, colour);
}
// Records a bar and draws it, keeping the pixels it changed in the rows it can reach (its frame
// lies round it).
void PicBarTr(uint8_t* buf, int x, int y, int w, int h, int level, int fill, int tl, int br) {
    Picture& p = g_picture;
    const ptrdiff_t first =
        std::clamp<ptrdiff_t>(ptrdiff_t(SCREEN_GUARD + y - 2) * p.pitch, 0, ptrdiff_t(p.pixels.size()));
    const ptrdiff_t last = std::clamp<ptrdiff_t>(ptrdiff_t(SCREEN_GUARD + y + std::max(h, 0) + 2) * p.pitch,
                                                 first, ptrdiff_t(p.pixels.size()));
    const std::vector<uint8_t> before(p.pixels.begin() + first, p.pixels.begin() + last);
    {
        WholePicture whole;
        Soft_DrawBarTr(buf, x, y, w, h, level, fill, tl, br);
    }
    DrawnBar bar{x, y, w, h, level, {}};
    for (ptrdiff_t i = first; i < last; i++) {
        if (p.pixels[size_t(i)] != before[size_t(i - first)]) {
            bar.ink.push_back(size_t(i));
        }
    }
    Fake().bars.push_back(std::move(bar));
}
void PicSoul(uint8_t* buf) {
    Soft_DrawImageOfSoul(buf);
}
void PicText(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2) {
    x = Centred(x, text);
    Record(text, x, y, c1 == 15 ? 1 : 0, 0, [&] { Soft_ShowText(buf, x, y, text, level, c1, c2); });
}
void PicSame(uint8_t* buf, int x, int y, int code, int n, int level, int c1, int c2) {
    const std::string text(size_t(std::max(n, 0)), char(code));
    Record(text.c_str(), x, y, 0, 0, [&] { Soft_ShowNSameChars(buf, x, y, code, n, level, c1, c2); });
}
void PicGrid(uint8_t* buf, int x, int y, const char* text, int level, int c1, int c2) {
    x = Centred(x, text);
    Record(text, x, y, 0, 1, [&] { Soft_ShowTextGrid(buf, x, y, text, level, c1, c2); });
}
void PicSpec(uint8_t* buf, int x, int y, const char* text, const int32_t* spec) {
    x = Centred(x, text);
    Record(text, x, y, 0, 0, [&] { Soft_ShowTextTransluSpec(buf, x, y, text, spec); });
}

constexpr _2D_FuncTable kPicture = {
    .DrawLineOp = PicLineOp,
    .DrawLineTr = PicLineTr,
    .DrawBarOp = PicBarOp,
    .DrawBarTr = PicBarTr,
    .DrawImageOfSoul = PicSoul,
    .ShowText = PicText,
    .ShowNSameChars = PicSame,
    .ShowTextGrid = PicGrid,
    .ShowTextTransluSpec = PicSpec,
};

// Any glass turns a pixel into the value of its tint.
void TintOnlyGlass() {
    for (int r = 0; r < TRBW_ROWS; r++) {
        TrBWCoder[size_t(r)].fill(GlassOf(r % 16));
    }
}

} // namespace

void Screen_Start(int w, int h) {
    Picture& p = g_picture;
    p.w = w;
    p.h = h;
    p.pitch = w + SCREEN_GUARD;
    p.pixels.assign(size_t(p.pitch) * size_t(h + 2 * SCREEN_GUARD), 0);
    _2D_SetScrSize(w, h);
    MenuFrameBuf = p.Frame();
}

uint8_t Screen_At(int x, int y) {
    const Picture& p = g_picture;
    const ptrdiff_t at = ptrdiff_t(SCREEN_GUARD + y) * p.pitch + x;
    return at >= 0 && size_t(at) < p.pixels.size() ? p.pixels[size_t(at)] : 0;
}

int Screen_Outside() {
    // The layout tests ask after every key press, and the picture holds millions of pixels that are
    // nearly all 0: a row's outside part is counted only when it differs from a row of zeros.
    const Picture& p = g_picture;
    const size_t pitch = size_t(p.pitch);
    const std::vector<uint8_t> zeros(pitch, 0);
    int n = 0;
    for (size_t row = 0; row < p.pixels.size() / pitch; row++) {
        const uint8_t* line = p.pixels.data() + row * pitch;
        const ptrdiff_t y = ptrdiff_t(row) - SCREEN_GUARD;
        const size_t from = y < 0 || y >= p.h ? 0 : size_t(p.w);
        if (std::memcmp(line + from, zeros.data(), pitch - from) != 0) {
            n += int(std::count_if(line + from, line + pitch, [](uint8_t v) { return v != 0; }));
        }
    }
    return n;
}

std::pair<int, int> Screen_InkColumns(const std::vector<size_t>& ink) {
    const Picture& p = g_picture;
    int left = 1 << 20, right = -(1 << 20);
    for (size_t pixel : ink) {
        const int column = int(pixel % size_t(p.pitch));
        const int x = column >= p.w ? column - p.pitch : column;
        left = std::min(left, x);
        right = std::max(right, x);
    }
    return {left, right};
}

std::string Screen_TextsOverlap() {
    std::vector<std::pair<size_t, size_t>> ink; // pixel, text
    const std::vector<DrawnText>& texts = Fake().texts;
    for (size_t k = 0; k < texts.size(); k++) {
        for (size_t pixel : texts[k].ink) {
            ink.emplace_back(pixel, k);
        }
    }
    std::sort(ink.begin(), ink.end());
    for (size_t i = 1; i < ink.size(); i++) {
        if (ink[i].first == ink[i - 1].first && ink[i].second != ink[i - 1].second) {
            return "\"" + texts[ink[i - 1].second].text + "\" and \"" + texts[ink[i].second].text + "\"";
        }
    }
    return "";
}

void Screen_Shot(const std::string& name) {
    const char* folder = std::getenv("KUV_SETUP_SHOTS");
    if (folder == nullptr || folder[0] == 0) {
        return;
    }
    // The screen with a strip of its surroundings on every side, the surroundings darker.
    const Picture& p = g_picture;
    const int margin = 40;
    const int w = p.w + 2 * margin, h = p.h + 2 * margin;
    std::vector<uint8_t> rgb;
    for (int y = -margin; y < p.h + margin; y++) {
        for (int x = -margin; x < p.w + margin; x++) {
            const uint8_t v = Screen_At(x, y);
            const bool inside = x >= 0 && y >= 0 && x < p.w && y < p.h;
            uint8_t c[3] = {0, 0, uint8_t(inside ? 90 : 40)};
            if (v >= 208 && v < 224) {
                c[0] = uint8_t(((v - 208) & 1) * 255);
                c[1] = uint8_t(((v - 208) >> 1 & 3) * 85);
                c[2] = uint8_t(((v - 208) >> 3) * 255);
            } else if (v != 0) {
                c[0] = c[1] = c[2] = uint8_t((v - 16) / 12 * 17);
            }
            rgb.insert(rgb.end(), c, c + 3);
        }
    }
    Png_WriteRgb(std::string(folder) + "/" + name + ".png", rgb, w, h);
}

namespace {

const char* kActionNames[] = {"Fire", "Jump"};

// The input layer's step of a sensitivity: taken when it stays within 0..11; the value in force.
int FakeMouseStep(const char* name, int* sensitivity, int step) {
    Fake().steps.push_back(std::string(name) + " " + std::to_string(step));
    if (*sensitivity + step >= 0 && *sensitivity + step <= 11) {
        *sensitivity += step;
    }
    return *sensitivity;
}

const DosCfgServices kFakeGame = {
    .InitControlsAsDefault = [] {},
    .ParseAction =
        [](const char* a, const char* k1, const char* k2, const char* k3, const char* k4) {
            std::string s = a;
            for (const char* k : {k1, k2, k3, k4}) {
                s += std::string(" ") + (k ? k : "-");
            }
            Fake().actions.push_back(s);
        },
    .NameOfAction = [](int a) -> const char* { return a < 2 ? kActionNames[a] : nullptr; },
    .KeyNameForAction = [](int a, int slot) -> const char* {
        if (a != 0) {
            return nullptr;
        }
        return slot == 0 ? "Ctrl" : (slot == 2 ? "Space" : nullptr);
    },
    .Joystick_Slider_State =
        [](int code) {
            FakeGame& f = Fake();
            if (code >= 0) {
                f.joystickSet.push_back(code);
            }
            if (f.joystick != 2 && (code == -4 || code == -3)) {
                f.joystick = !f.joystick;
            }
            return f.joystick;
        },
    .Graphics_SetDefaultParams = [] {},
    .Graphics_SetParam =
        [](const char* key, const char* value) {
            Fake().graphics.push_back(std::string(key) + "=" + value);
            return 1;
        },
    .Graphics_GetParamStart = [] { Fake().graphicsWritten = 0; },
    .Graphics_GetNextParam =
        [](const char** key, const char** value) {
            if (Fake().graphicsWritten++ > 0) {
                return 0;
            }
            *key = "ScreenSize";
            *value = "6";
            return 1;
        },
    .ActivizeControlsAfterReadCfg =
        [] {
            Fake().syncs++;
            Fake().steps.push_back("controls");
        },
    .Graphics_SyncCfgWithCurrentBeforeVMode = [] { Fake().steps.push_back("before"); },
    .Graphics_SyncCfgWithCurrentAfterVMode = [] { Fake().steps.push_back("after"); },
    .ResetSngListPosition = [] {},
    .NoSoundFlag = [] { return 1; },
    .SetVideoMode =
        [](int mode) {
            Fake().steps.push_back(std::string("mode ") + V_GetVideoModeID(mode));
            V_SetVideoMode(mode);
            return V_GetCurrentMode();
        },
    .SwitchVideoMode = [](int mode) { return VideoModeForm.set(mode); },
    .GameState = [] { return Fake().gameState; },
    .WaterLevelAboveZero = [] { return Fake().water; },
    .RecomputeScalerIfNeed = [] { Fake().scalers++; },
    .ControlClearAllWas = [] { Fake().clears++; },
    .ActivizeControlsMenu = [] { Fake().keyEditor++; },
    .GetMouseXSensitivity = [] { return Fake().mouseX; },
    .GetMouseYSensitivity = [] { return Fake().mouseY; },
    .ChangeMouseXSensitivity = [](int d) { return FakeMouseStep("mouseX", &Fake().mouseX, d); },
    .ChangeMouseYSensitivity = [](int d) { return FakeMouseStep("mouseY", &Fake().mouseY, d); },
    .NetIsServer = [] { return Fake().server; },
    .NetSetHostName = [](const char* name) { Fake().hostNames.push_back(name); },
    .NetCli_SendLocPlayerInfo = [] { Fake().infoSent++; },
    .PlayerColourCode = [](int colour) { return uint8_t(208 + colour); },
};

// Every stereo device, and a 800x600 mode that the BIOS refuses to set.
vdos::VideoConfig Machine() {
    vdos::VideoConfig v;
    v.vbeModes = {vdos::VbeModeInfo{.number = 0x100, .width = 640, .height = 400},
                  vdos::VbeModeInfo{.number = 0x101, .width = 640, .height = 480},
                  vdos::VbeModeInfo{.number = 0x103, .width = 800, .height = 600}};
    v.vbeModes[2].failsToSet = true;
    v.stereoBios = true;
    v.simulEyes = true;
    v.lineGlasses = true;
    return v;
}

} // namespace

FakeGame& Fake() {
    static FakeGame fake;
    return fake;
}

void DosSetup::SetUp() {
    Fake() = FakeGame{};
    previous_ = Error_SetHandler(ThrowReport);
    ASSERT_EQ(SFS_Begin(), 0);
    dir.Write("Video_R.txt", Mk_VideoText());
    vdos::Config c;
    c.manualClock = true;
    c.headless = true;
    c.video = Machine();
    vdos::Boot(c);
    Snd_TestReset();
    DosVideo_SetServices(nullptr);
    DosTrack_SetServices(nullptr);
    DosCfg_SetServices(&kFakeGame);
    V_Done();
    V_Init();
    ASSERT_EQ(V_SetVideoMode(1), 1);
    LoadDefaultGlobalConfig();
    ActionsAfterLoadingGlobalConfig();
    LoadDefaultConfig();
    LoadUsersList();
    Users_SetCurrent(-1);
    VmTest = VideoModeTest{.active = 0, .entry = -1, .previous = -1, .start = 0, .end = 0};
    VideoModeHint = 1;
    SoundScreenState = 0;
    NetPlayerChanged = 0;
    CurMenu = 0;
    MenuSounds = {101, 102, 103, 104};
    // The DOS program points the tick pointer at its own counter; the screens' pulse reads it.
    TickCounter.store(0);
    pTicks = &TickCounter;
    InstallSampleFonts();
    _2D_SetFuncs(kPicture);
    TintOnlyGlass();
    Screen_Start(320, 200);
}

void DosSetup::TearDown() {
    V_Done();
    Snd_TestReset();
    DosCfg_SetServices(nullptr);
    vdos::Shutdown();
    SFS_End();
    Error_SetHandler(previous_);
}
