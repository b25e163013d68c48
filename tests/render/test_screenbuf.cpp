// Whole frames: the 8-bit screen buffer shown tile by tile, numbered TGA screenshots of the frame, and
// Glide's frame-buffer writes, reads and gamma when a test puts a simulated Glide in the process.
#include "common/bytes.h"
#include "common/cp866.h"
#include "platform/directx/ddrawctl.h"
#include "platform/win32/module.h"
#include "render/2d/modetable.h"
#include "render/picsettings.h"
#include "render/screenbuf.h"
#include "tests/render/scene_fixture.h"
#include "tests/support/kuvtest.h"
#include "tests/support/shotlinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ScreenFrames : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        Glide_Forget();
        messages.clear();
    }
    void TearDown() override {
        Win32_UnloadSimulatedModules();
        Glide_Forget();
        SceneTest::TearDown();
    }
    // The video palette: colour i = (i, 255 - i, 4 (i % 64)), as the window mode keeps it (B, G, R, 0).
    static void VideoColours() {
        for (int i = 0; i < 256; i++) {
            uint8_t* e = V_DibHeader.data() + DIB_HEADER_BYTES + 4 * i;
            e[0] = uint8_t(4 * (i % 64));
            e[1] = uint8_t(255 - i);
            e[2] = uint8_t(i);
            e[3] = 0;
        }
    }
    static int Index(int x, int y) { return (x + 3 * y) & 255; }
    // A frame showing the screen buffer.
    void ShowScreen(std::vector<uint8_t>& screen) {
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                screen[size_t(y * width + x)] = uint8_t(Index(x, y));
            }
        }
        RendFuncs.GrabScreen(screen.data());
        RendFuncs.EndFrame(0);
    }
    static void Note(const char* format, ...) {
        char text[256];
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
        messages.emplace_back(text);
    }
    void MessagesGoHere() { RenderSvc.showMsg = Note; }
    static inline std::vector<std::string> messages;
};

TEST_F(ScreenFrames, TheScreenBufferIsShownTileByTile) {
    Open(100, 70); // tiles of 64 x 64, 36 x 64, 64 x 6 and 36 x 6
    VideoColours();
    std::vector<uint8_t> screen(100 * 70);
    ShowScreen(screen);
    EXPECT_EQ(frames, 1);
    const std::vector<uint32_t> f = Frame();
    int worst = 0;
    for (int y = 0; y < 70; y++) {
        for (int x = 0; x < 100; x++) {
            const int i = Index(x, y);
            const uint32_t c = At(f, x, y);
            worst = std::max(
                {worst, std::abs(R(c) - i), std::abs(G(c) - (255 - i)), std::abs(B(c) - 4 * (i % 64))});
        }
    }
    EXPECT_LE(worst, 8) << "every pixel in its colour";

    // the overlay projection stays: pixels, y downwards
    RendFuncs.GrabScreen(screen.data());
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glVertex2f(10, 50);
    glVertex2f(20, 50);
    glVertex2f(20, 60);
    glVertex2f(10, 60);
    glEnd();
    RendFuncs.EndFrame(0);
    EXPECT_EQ(At(Frame(), 15, 55), Rgb(255, 255, 255));
    EXPECT_NE(At(Frame(), 25, 55), Rgb(255, 255, 255));
}

// A menu over a still picture shows the same screen buffer tick after tick: its tiles stay in their
// textures, and only a tile whose pixels changed (or every tile, under a new palette) is uploaded again.
TEST_F(ScreenFrames, OnlyChangedTilesAreUploadedAgain) {
    Open(100, 70); // four tiles
    VideoColours();
    std::vector<uint8_t> screen(100 * 70);
    ShowScreen(screen);
    // the tiles uploaded (loaded into the device's textures) for one more frame of the buffer as it is
    const auto tilesUploaded = [&] {
        DX_StartRecording();
        DX_ClearCalls();
        RendFuncs.GrabScreen(screen.data());
        RendFuncs.EndFrame(0);
        DX_StopRecording();
        return std::count_if(DX_Calls().begin(), DX_Calls().end(),
                             [](const DXCall& c) { return c.name == "Load"; });
    };
    EXPECT_EQ(tilesUploaded(), 0);
    screen[size_t(20 * 100 + 70)] = 200; // in the top right tile
    EXPECT_EQ(tilesUploaded(), 1);
    const uint32_t changed = At(Frame(), 70, 20);
    EXPECT_LE(std::abs(R(changed) - 200), 8) << "the changed pixel shows";
    EXPECT_LE(std::abs(G(changed) - 55), 8);
    screen[size_t(69 * 100 + 99)] = 0; // the last one, in the bottom right tile
    EXPECT_EQ(tilesUploaded(), 1);
    EXPECT_EQ(tilesUploaded(), 0);

    uint8_t* e = V_DibHeader.data() + DIB_HEADER_BYTES + 4 * 200;
    e[0] = e[1] = e[2] = 0; // colour 200 black: every tile again
    EXPECT_EQ(tilesUploaded(), 4);
    EXPECT_EQ(At(Frame(), 70, 20), Rgb(0, 0, 0));
    EXPECT_EQ(tilesUploaded(), 0);
}

// A screen that stays (a menu's background) is drawn as tiles twice, then from the picture the tiles
// drew, in one copy without a triangle; a changed pixel or palette draws the tiles again.
TEST_F(ScreenFrames, AScreenThatStaysIsDrawnBackFromItsPicture) {
    Open(100, 70);
    VideoColours();
    std::vector<uint8_t> screen(100 * 70);
    ShowScreen(screen);
    const std::vector<uint32_t> first = Frame();
    // the triangles one more frame of the buffer as it is draws, and the frame shown
    const auto triangles = [&] {
        DX_StartRecording();
        DX_ClearCalls();
        RendFuncs.GrabScreen(screen.data());
        RendFuncs.EndFrame(0);
        DX_StopRecording();
        return std::count_if(DX_Calls().begin(), DX_Calls().end(), [](const DXCall& c) {
            return c.name == "DrawPrimitive" || c.name == "DrawIndexedPrimitive";
        });
    };
    EXPECT_GT(triangles(), 0) << "the second frame draws the tiles and keeps their picture";
    EXPECT_EQ(Frame(), first);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(triangles(), 0) << "frame " << i + 3 << " is drawn back from the picture";
        EXPECT_EQ(Frame(), first) << "frame " << i + 3;
    }
    screen[size_t(20 * 100 + 70)] = 200;
    EXPECT_GT(triangles(), 0) << "a changed pixel draws the tiles";
    EXPECT_LE(std::abs(R(At(Frame(), 70, 20)) - 200), 8);
    uint8_t* e = V_DibHeader.data() + DIB_HEADER_BYTES + 4 * 200;
    e[0] = e[1] = e[2] = 0;
    EXPECT_GT(triangles(), 0) << "a changed palette draws the tiles";
    EXPECT_GT(triangles(), 0) << "and again, the second time of the same screen";
    EXPECT_EQ(triangles(), 0);
    EXPECT_EQ(At(Frame(), 70, 20), Rgb(0, 0, 0)) << "the picture drawn back is the new one";
}

TEST_F(ScreenFrames, ScreenshotsAreTheFrameAsATga) {
    Open(64, 48);
    ScratchDir dir;
    VideoColours();
    std::vector<uint8_t> screen(64 * 48);
    ShowScreen(screen);
    MessagesGoHere();
    EXPECT_EQ(ScreenShot(-1), 1);
    const std::vector<uint8_t> tga = dir.Read("KUV10000.TGA");
    ASSERT_EQ(tga.size(), 18u + 64 * 48 * 3);
    EXPECT_EQ(std::vector<uint8_t>(tga.begin(), tga.begin() + 18),
              (std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 48, 0, 24, 0}));
    const std::vector<uint32_t> f = Frame();
    for (int row = 0; row < 48; row++) { // the file's rows from the bottom of the picture up
        for (int x = 0; x < 64; x++) {
            const uint32_t c = At(f, x, 47 - row);
            const uint8_t* p = tga.data() + 18 + (size_t(row) * 64 + size_t(x)) * 3;
            ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{B(c), G(c), R(c)}))
                << "pixel " << x << ", row " << row;
        }
    }
    EXPECT_EQ(messages, std::vector<std::string>{CP866("'KUV10000.TGA' записан")});

    uint8_t header[TGA_HEADER_SIZE];
    Tga_PutHeader24(header, 640, 480);
    EXPECT_EQ(header[12], 128);
    EXPECT_EQ(header[13], 2);
    EXPECT_EQ(header[14], 224);
    EXPECT_EQ(header[15], 1);
}

TEST_F(ScreenFrames, TheNextFreeNumberAndFilesThatCannotBeMade) {
    Open(64, 48);
    ScratchDir dir;
    MessagesGoHere();
    for (int n = 0; n < 5; n++) {
        dir.Write("KUV1000" + std::to_string(n) + ".TGA", std::string("x"));
    }
    EXPECT_EQ(ScreenShot(-1), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "KUV10005.TGA")) << "the first free number";
    EXPECT_EQ(dir.Read("KUV10004.TGA").size(), 1u);
    for (int n = 0; n < SCREENSHOTS_MAX; n++) {
        char name[16];
        std::snprintf(name, sizeof name, "KUV1%04i.TGA", n);
        dir.Write(name, std::string("x"));
    }
    EXPECT_EQ(ScreenShot(-1), 1);
    EXPECT_EQ(dir.Read("KUV10199.TGA").size(), 18u + 64 * 48 * 3) << "the last number taken again";
    std::filesystem::create_directory(dir.Path() / "KUV10300.TGA");
    messages.clear();
    EXPECT_EQ(ScreenShot(300), 0) << "the file cannot be made";
    EXPECT_TRUE(messages.empty());
    RenderSvc.gameState = [] { return int(GS_MENUS); };
    EXPECT_EQ(ScreenShot(7), 1);
    EXPECT_TRUE(messages.empty()) << "no message on the menu screen";
}

TEST_F(ScreenFrames, LinksTakeTheirNamesAndAreNeverFollowed) {
    Open(64, 48);
    ScratchDir dir;
    MessagesGoHere();
    ExpectShotsNeverFollowLinks(dir, "KUV1%04i.TGA", SCREENSHOTS_MAX, [] { return ScreenShot(-1); });
}

// ---- a simulated Glide ----

struct WriteRegion {
    int32_t buffer;
    uint32_t x, y;
    int32_t format;
    uint32_t w, h;
    int32_t stride;
    uint16_t first;
};
std::vector<WriteRegion> g_writes;
std::vector<float> g_gammas;

int FakeWrite(int32_t buffer, uint32_t x, uint32_t y, int32_t format, uint32_t w, uint32_t h, int32_t stride,
              const void* data) {
    g_writes.push_back({buffer, x, y, format, w, h, stride, *static_cast<const uint16_t*>(data)});
    return 1;
}
void FakeGamma(float v) {
    g_gammas.push_back(v);
}
uint32_t FakeWidth() {
    return 3;
}
uint32_t FakeHeight() {
    return 2;
}
int FakeRead(int32_t, uint32_t, uint32_t, uint32_t w, uint32_t h, uint32_t, void* data) {
    auto* p = static_cast<uint16_t*>(data);
    for (uint32_t i = 0; i < w * h; i++) {
        p[i] = i == 0 ? 0xF81F
                      : (i == 5 ? 0x07E0 : 0x0001); // magenta at the top left, green at the bottom right
    }
    return 1;
}

template <class F> FARPROC Proc(F f) {
    return reinterpret_cast<FARPROC>(f);
}

TEST_F(ScreenFrames, GlideWritesReadsAndCorrectsGammaWhenSomethingLoadedIt) {
    Open(100, 70);
    ScratchDir dir;
    VideoColours();
    const SimulatedExport exports[] = {
        {"_grLfbWriteRegion@32", Proc(FakeWrite)}, {"_grGammaCorrectionValue@4", Proc(FakeGamma)},
        {"_grSstScreenWidth@0", Proc(FakeWidth)},  {"_grSstScreenHeight@0", Proc(FakeHeight)},
        {"_grLfbReadRegion@28", Proc(FakeRead)},
    };
    Win32_SimulateModule("GLIDE2X.DLL", exports);
    g_writes.clear();
    g_gammas.clear();
    std::vector<uint8_t> screen(100 * 70);
    ShowScreen(screen);
    ASSERT_EQ(g_writes.size(), 4u);
    const uint32_t expect[4][4] = {{0, 0, 64, 64}, {64, 0, 36, 64}, {0, 64, 64, 6}, {64, 64, 36, 6}};
    for (size_t k = 0; k < 4; k++) {
        const WriteRegion& w = g_writes[k];
        EXPECT_EQ((std::array<uint32_t, 4>{w.x, w.y, w.w, w.h}),
                  (std::array<uint32_t, 4>{expect[k][0], expect[k][1], expect[k][2], expect[k][3]}))
            << "block " << k;
        EXPECT_EQ(w.buffer, 1) << "the back buffer";
        EXPECT_EQ(w.stride, 128);
        // colour of index (x + 3y): red >> 3 in the top bits, green >> 2, blue >> 3
        const int i = Index(int(w.x), int(w.y));
        EXPECT_EQ(w.first, uint16_t((i >> 3) << 11 | ((255 - i) >> 2) << 5 | ((4 * (i % 64)) >> 3)))
            << "block " << k;
    }

    GraphicsCfg.Gamma = 3;
    KUV2_Gamma();
    KUV2_Gamma();
    GraphicsCfg.Gamma = 4;
    RendFuncs.DrawScene(0); // the scene applies a changed setting too
    RendFuncs.EndFrame(0);
    ASSERT_EQ(g_gammas.size(), 2u) << "once per change";
    EXPECT_FLOAT_EQ(g_gammas[0], 3 * 0.15f + 0.5f);
    EXPECT_FLOAT_EQ(g_gammas[1], 4 * 0.15f + 0.5f);

    EXPECT_EQ(ScreenShot(-1), 1);
    const std::vector<uint8_t> tga = dir.Read("KUV10000.TGA");
    ASSERT_EQ(tga.size(), 18u + 3 * 2 * 3);
    EXPECT_EQ(GetU16(tga.data() + 12), 3);
    EXPECT_EQ(GetU16(tga.data() + 14), 2);
    // the file's first row is the bottom row: green at its end; the second row starts with magenta
    EXPECT_EQ((std::vector<uint8_t>(tga.begin() + 18 + 6, tga.begin() + 18 + 9)),
              (std::vector<uint8_t>{0, 252, 0}));
    EXPECT_EQ((std::vector<uint8_t>(tga.begin() + 18 + 9, tga.begin() + 18 + 12)),
              (std::vector<uint8_t>{248, 0, 248}));
}

TEST_F(ScreenFrames, WithoutGlideGammaChangesNothingAndScreenshotsReadGL) {
    Open(64, 48);
    ScratchDir dir;
    const SimulatedExport exports[] = {{"_grGammaCorrectionValue@4", Proc(FakeGamma)}};
    Win32_SimulateModule("other.dll", exports);
    g_gammas.clear();
    std::vector<uint8_t> screen(64 * 48);
    ShowScreen(screen);
    GraphicsCfg.Gamma = 6;
    KUV2_Gamma();
    EXPECT_TRUE(g_gammas.empty());
    EXPECT_EQ(ScreenShot(-1), 1);
    EXPECT_EQ(dir.Read("KUV10000.TGA").size(), 18u + 64 * 48 * 3) << "the frame's size, through GL";
}

} // namespace
