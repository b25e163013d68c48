// Frames that show nothing new: a menu frame like the one the window shows is neither drawn nor
// swapped; any change to what it is made of draws it, pixel for pixel as a frame drawn as it goes;
// frames that draw the world, pictures presented outside a frame and a lost window content are
// always followed by a drawn frame. Where the window shows rows of the back buffer, a frame that
// changed some rows is drawn and shown in those rows, and the window then shows the frame drawn
// whole.
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/2d/modetable.h"
#include "render/2d/screen.h"
#include "render/frame.h"
#include "render/screenbuf.h"
#include "render/shared/palflash.h"
#include "render/stillframe.h"
#include "render/stillpic.h"
#include "tests/render/2d/font_fixture.h"
#include "tests/render/scene_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kW = 96;
constexpr int kH = 64;

// What a menu frame is made of: the menus' picture (colours 1 and 2 of the video palette), a
// pulsing cursor bar, a text and a second text placed after it by the pen, and the flash colour.
struct MenuLook {
    std::vector<uint8_t> picture = std::vector<uint8_t>(size_t(kW) * kH, 1);
    uint8_t grey = 128; // colour 1
    int barLevel = 5;
    std::string text = "MENU";
    int textX = 20;
    int font = 0;
    int spacing = 0;
    RGB textColour{255, 255, 0}; // game palette colour 200
    BlendColor flash{};
    std::array<float, 3> sky{0, 0, 0};
};

// The changes of a menu frame the tests make: whether each shows at all, and whether a window that
// can show some rows alone shows it by the rows it changed (a change of the picture or of a colour
// changes the whole frame).
struct MenuChange {
    const char* what;
    std::function<void(MenuLook&)> change;
    bool visible;
    bool rows;
};
const std::vector<MenuChange>& MenuChanges() {
    static const std::vector<MenuChange> changes = {
        {"the cursor bar's level", [](MenuLook& m) { m.barLevel = 6; }, true, true},
        {"a letter of the text", [](MenuLook& m) { m.text = "MANU"; }, true, true},
        {"the text's place", [](MenuLook& m) { m.textX = 22; }, true, true},
        {"the font", [](MenuLook& m) { m.font = 1; }, true, true},
        {"the font's spacing", [](MenuLook& m) { m.spacing = 2; }, true, true},
        {"a pixel of the picture", [](MenuLook& m) { m.picture[size_t(kW) * 5 + 5] = 2; }, true, false},
        {"the picture's colour", [](MenuLook& m) { m.grey = 100; }, true, false},
        {"the text's colour",
         [](MenuLook& m) {
             m.textColour = RGB{0, 255, 0};
         },
         true, false},
        {"the flash",
         [](MenuLook& m) {
             m.flash = BlendColor{255, 0, 0, 100};
         },
         true, false},
        {"the clear colour under the picture",
         [](MenuLook& m) {
             m.sky = {0, 0, 1};
         },
         false, false},
    };
    return changes;
}

class StillFrames : public SceneTest {
  protected:
    void TearDown() override {
        StillFrame_Use(1);
        StillPic_Forget();
        SceneTest::TearDown();
    }

    void OpenMenus() {
        Open(kW, kH);
        RenderSvc.gameState = [] { return int(GS_MENUS); };
        InstallSampleFonts();
        GL_InitFonts();
        _2D_SetFuncs_GL();
        _2D_SetScrSize(kW, kH);
        Camera(100, 100, 10);
    }

    static void SetColours(const MenuLook& m) {
        for (int i = 0; i < 3; i++) {
            V_DibHeader[size_t(DIB_HEADER_BYTES + 4 + i)] = m.grey;
            V_DibHeader[size_t(DIB_HEADER_BYTES + 8 + i)] = 0;
        }
        CurrentPalette[200] = m.textColour;
        ScreenBlend = m.flash;
        KUV2_SkyColor = m.sky;
    }

    static void MenuPart(const MenuLook& m) {
        SelectFont(m.font);
        SetFontSpacing(m.spacing);
        DrawTranslBar(nullptr, 10, 28, 60, 14, m.barLevel, 15, 0, 15);
        ShowText(nullptr, m.textX, 40, m.text.c_str(), -1, 200, 0);
        // placed by where the first text ended
        ShowText(nullptr, GetPosX() + 3, 40, "+", 8, 15, 0);
    }

    void Show(const MenuLook& m) {
        SetColours(m);
        RendFuncs.BeginFrame();
        RendFuncs.GrabScreen(const_cast<uint8_t*>(m.picture.data()));
        MenuPart(m);
        RendFuncs.EndFrame(0);
    }

    // The frame drawn as it goes, the way every frame was drawn before frames were noted down.
    std::vector<uint32_t> Reference(const std::function<void()>& frame) {
        StillFrame_Use(0);
        frame();
        std::vector<uint32_t> f = Frame();
        StillFrame_Use(1);
        return f;
    }
};

TEST_F(StillFrames, AnUnchangedMenuFrameIsNotDrawnAndAChangedOneIsDrawnAsItWouldBe) {
    OpenMenus();
    const MenuLook base;
    const std::vector<uint32_t> shown = Reference([&] { Show(base); });
    for (const MenuChange& c : MenuChanges()) {
        MenuLook changed = base;
        c.change(changed);
        const std::vector<uint32_t> expected = Reference([&] { Show(changed); });
        if (c.visible) {
            ASSERT_NE(expected, shown) << c.what << " shows";
        }
        Show(base);
        const int drawn = frames;
        Show(base);
        EXPECT_EQ(frames, drawn) << "the same frame again is not swapped, before " << c.what;
        EXPECT_EQ(Frame(), shown) << "the window keeps the frame, before " << c.what;
        Show(changed);
        EXPECT_EQ(frames, drawn + 1) << c.what << " changed: the frame is swapped";
        EXPECT_EQ(Frame(), expected) << c.what << " changed: the frame as drawn as it goes";
        Show(changed);
        EXPECT_EQ(frames, drawn + 1) << c.what << " changed: then the window keeps it";
    }
}

TEST_F(StillFrames, TextsDrawnLaterKeepTheirFontSpacingAndPen) {
    OpenMenus();
    struct After {
        int font, spacing, pen;
        bool operator==(const After&) const = default;
    };
    const MenuLook look;
    auto frame = [&look] {
        SetColours(look);
        RendFuncs.BeginFrame();
        RendFuncs.GrabScreen(const_cast<uint8_t*>(look.picture.data()));
        SelectFont(0);
        SetFontSpacing(3);
        ShowText(nullptr, 4, 14, "AB", -1, 200, 0);
        SelectFont(1);
        ShowText(nullptr, GetPosX(), 14, "CD", 10, 15, 0);
        ShowNSameChars(nullptr, 4, 30, 'E', 3, -1, 200, 0);
        SetFontSpacing(1);
        ShowTextGrid(nullptr, GetPosX() + 2, 30, "FG", 12, 15, 0);
        const int32_t spec[12] = {10, 15, -1, 0, 12, 0, -1, 0, -1, -1, -1, -1};
        SelectFont(3);
        ShowTextTransluSpec(nullptr, 4, 50, "12", spec);
        // the font chosen last draws nothing in this frame
        SelectFont(2);
        SetFontSpacing(4);
        RendFuncs.EndFrame(0);
        return After{CurrentFontNumber(), FontSpacing(), GetPosX()};
    };
    After reference{};
    const std::vector<uint32_t> expected = Reference([&] { reference = frame(); });
    const std::vector<uint32_t> picture = Reference([&] {
        RendFuncs.BeginFrame();
        RendFuncs.GrabScreen(const_cast<uint8_t*>(look.picture.data()));
        RendFuncs.EndFrame(0);
    });
    ASSERT_NE(expected, picture) << "the texts show";
    const int drawn = frames;
    EXPECT_EQ(frame(), reference) << "the font, spacing and pen a frame leaves";
    EXPECT_EQ(frames, drawn + 1);
    EXPECT_EQ(Frame(), expected);
    EXPECT_EQ(frame(), reference) << "also when the frame is not drawn";
    EXPECT_EQ(frames, drawn + 1);
}

TEST_F(StillFrames, FramesThatDrawTheWorldAreDrawnEveryTimeAsTheyGo) {
    OpenMenus();
    RenderSvc.gameState = [] { return int(GS_BATTLE); };
    KUV2_SkyColor = {0, 0, 1};
    // the world, then the menu over it
    auto frame = [] {
        CurrentPalette[200] = RGB{255, 255, 0};
        RendFuncs.BeginFrame();
        RendFuncs.DrawScene(0);
        SelectFont(0);
        ShowText(nullptr, 10, 30, "WORLD", -1, 200, 0);
        RendFuncs.EndFrame(0);
    };
    const std::vector<uint32_t> expected = Reference(frame);
    EXPECT_EQ(At(expected, 2, 2), Rgb(0, 0, 255)) << "the sky";
    for (int n = 1; n <= 3; n++) {
        const int drawn = frames;
        frame();
        EXPECT_EQ(frames, drawn + 1) << "frame " << n;
        EXPECT_EQ(Frame(), expected) << "frame " << n;
    }
}

TEST_F(StillFrames, AfterAnythingElseWasShownTheSameMenuFrameIsDrawnAgain) {
    OpenMenus();
    const MenuLook menu;
    bool lost = false;
    static bool* lostFlag = nullptr;
    lostFlag = &lost;
    RenderSvc.frameLost = [] {
        const bool was = *lostFlag;
        *lostFlag = false;
        return was ? 1 : 0;
    };
    const std::vector<uint32_t> shown = Reference([&] { Show(menu); });
    const std::vector<uint8_t> other(size_t(kW) * kH, 2);
    struct Case {
        const char* what;
        std::function<void()> between;
    };
    const std::vector<Case> cases = {
        {"a picture presented outside a frame",
         [&] {
             RendFuncs.GrabScreen(const_cast<uint8_t*>(other.data()));
             RendFuncs.EndFrame(0);
         }},
        {"a frame of the world",
         [&] {
             RendFuncs.BeginFrame();
             RendFuncs.DrawScene(0);
             RendFuncs.EndFrame(0);
         }},
        {"the window system lost the window's content", [&] { lost = true; }},
    };
    for (const Case& c : cases) {
        Show(menu);
        Show(menu);
        c.between();
        const int drawn = frames;
        Show(menu);
        EXPECT_EQ(frames, drawn + 1) << "after " << c.what;
        EXPECT_EQ(Frame(), shown) << "after " << c.what;
    }
    lostFlag = nullptr;
}

TEST_F(StillFrames, AStillWorldUnderItsMenuIsDrawnOnceFromItsKeptPicture) {
    OpenMenus();
    RenderSvc.gameState = [] { return int(GS_CAMPAIGN); };
    V_LastPal = Palette{};
    // the world drawn and kept, with the menu over it
    auto world = [](std::array<float, 3> sky) {
        KUV2_SkyColor = sky;
        RendFuncs.BeginFrame();
        RendFuncs.DrawScene(0);
        StillPic_Keep(7);
        MenuPart(MenuLook{});
        RendFuncs.EndFrame(0);
    };
    // the kept picture with the menu over it
    auto still = [] {
        RendFuncs.BeginFrame();
        EXPECT_EQ(StillPic_Show(7), 1);
        MenuPart(MenuLook{});
        RendFuncs.EndFrame(0);
    };
    SetColours(MenuLook{});
    for (const auto& sky : {std::array<float, 3>{0, 0, 1}, std::array<float, 3>{0, 1, 0}}) {
        world(sky);
        const std::vector<uint32_t> expected = Frame();
        const int drawn = frames;
        still();
        EXPECT_EQ(frames, drawn + 1) << "the first frame from the kept picture";
        EXPECT_EQ(Frame(), expected) << "the kept picture is the world as drawn";
        still();
        still();
        EXPECT_EQ(frames, drawn + 1) << "the same frames after it";
        EXPECT_EQ(Frame(), expected);
    }
}

// A window that shows rows of the back buffer as the renderer presents them, the way a partial copy
// of the system's GL does: what it shows is kept here, with the rows of the last presentation.
class StillFramesByRows : public StillFrames {
  protected:
    struct Presented {
        bool byRows = false; // else swapped
        int first = 0;
        int count = 0;
    };
    static inline StillFramesByRows* self = nullptr;
    std::vector<uint32_t> window;
    Presented last;
    bool able = true;

    void TearDown() override {
        self = nullptr;
        StillFrames::TearDown();
    }

    void OpenByRows() {
        OpenMenus();
        self = this;
        window.assign(size_t(kW) * kH, 0);
        RenderSvc.swapBuffers = [] {
            self->frames++;
            SwapBuffers(self->dc);
            self->window = self->Frame();
            self->last = Presented{};
        };
        RenderSvc.presentPart = [](int x, int y, int w, int h) {
            if (!self->able) {
                return 0;
            }
            if (w > 0 && h > 0) {
                EXPECT_EQ(x, 0) << "whole rows";
                EXPECT_EQ(w, kW) << "whole rows";
                self->frames++;
                self->Take(y, h);
            }
            return 1;
        };
    }

    // Rows of the back buffer (from the bottom) onto the window.
    void Take(int first, int count) {
        std::vector<uint8_t> rgba;
        KUV2_ReadBackBuffer(rgba);
        ASSERT_EQ(rgba.size(), window.size() * 4);
        const int end = int(std::min<int64_t>(int64_t(first) + count, height));
        for (int row = std::max(first, 0); row < end; row++) {
            for (int x = 0; x < width; x++) {
                const uint8_t* p = rgba.data() + (size_t(row) * size_t(width) + size_t(x)) * 4;
                window[size_t(height - 1 - row) * size_t(width) + size_t(x)] = Rgb(p[0], p[1], p[2]);
            }
        }
        last = Presented{true, first, count};
    }

    bool Whole() const {
        return !last.byRows || (last.first <= 0 && last.first + int64_t(last.count) >= height);
    }
};

TEST_F(StillFramesByRows, AMenuFrameThatChangedSomeRowsIsShownInThoseRowsAsItWouldBeDrawnWhole) {
    OpenByRows();
    const MenuLook base;
    const std::vector<uint32_t> shown = Reference([&] { Show(base); });
    for (const MenuChange& c : MenuChanges()) {
        MenuLook changed = base;
        c.change(changed);
        const std::vector<uint32_t> expected = Reference([&] { Show(changed); });
        // twice: the second frame finds the window showing the first, by rows
        Show(base);
        Show(base);
        ASSERT_EQ(window, shown) << "before " << c.what;
        const int drawn = frames;
        Show(changed);
        EXPECT_EQ(frames, drawn + 1) << c.what;
        EXPECT_EQ(window, expected) << c.what << " changed: the window shows the frame as drawn whole";
        EXPECT_EQ(!Whole(), c.rows) << c.what << ": rows " << last.first << " + " << last.count;
        Show(base);
        EXPECT_EQ(window, shown) << c.what << " undone";
        EXPECT_EQ(frames, drawn + 2) << c.what << " undone";
    }
}

TEST_F(StillFramesByRows, TheRowsShownHoldWhatTheFrameBeforeDrewThereAndWhatThisOneDraws) {
    OpenByRows();
    const MenuLook look;
    SetColours(look);
    // the menus' picture with texts and bars at rows of the test's choice, the pen placing some
    struct Item {
        int op; // 0 a text, 1 a bar, 2 a panel, 3 a line across, 4 a line down
        int x, y;
        std::string text;
        bool operator==(const Item&) const = default;
    };
    auto frame = [&look](const std::vector<Item>& items) {
        RendFuncs.BeginFrame();
        RendFuncs.GrabScreen(const_cast<uint8_t*>(look.picture.data()));
        SelectFont(0);
        for (const Item& i : items) {
            switch (i.op) {
            case 0:
                ShowText(nullptr, i.x, i.y, i.text.c_str(), -1, 200, 0);
                ShowText(nullptr, GetPosX() + 2, i.y, "+", 8, 15, 0);
                break;
            case 1:
                DrawBar(nullptr, i.x, i.y, 12, 3, 200);
                break;
            case 2:
                DrawTranslBar(nullptr, i.x, i.y, 20, 6, 9, 15, 0, 15);
                break;
            case 3:
                DrawLineOp(nullptr, i.x, i.y, i.x + 30, i.y, 200);
                break;
            default:
                DrawLineOp(nullptr, i.x, i.y, i.x, i.y + 9, 200);
                break;
            }
        }
        RendFuncs.EndFrame(0);
    };
    // the bar lies under the panel
    const std::vector<Item> base = {
        {0, 4, 12, "AB"}, {1, 12, 45, ""}, {2, 8, 44, ""}, {3, 2, 58, ""}, {4, 90, 20, ""}};
    struct Case {
        const char* what;
        std::function<void(std::vector<Item>&)> change;
    };
    const std::vector<Case> cases = {
        {"a text moved down", [](std::vector<Item>& v) { v[0].y = 50; }},
        {"a text moved up",
         [](std::vector<Item>& v) {
             v[3] = Item{0, 4, 6, "CD"};
         }},
        {"a bar moved", [](std::vector<Item>& v) { v[1].y = 4; }},
        {"a panel moved", [](std::vector<Item>& v) { v[2].y = 20; }},
        {"a line moved", [](std::vector<Item>& v) { v[3].y = 1; }},
        {"a line down moved", [](std::vector<Item>& v) { v[4].y = 40; }},
        {"the first item gone", [](std::vector<Item>& v) { v.erase(v.begin()); }},
        {"the last item gone", [](std::vector<Item>& v) { v.pop_back(); }},
        {"an item added in the middle",
         [](std::vector<Item>& v) {
             v.insert(v.begin() + 2, Item{1, 60, 52, ""});
         }},
        {"the bar drawn over the panel", [](std::vector<Item>& v) { std::swap(v[1], v[2]); }},
        {"a text with a longer tail", [](std::vector<Item>& v) { v[0].text = "ABCDE"; }},
    };
    const std::vector<uint32_t> shown = Reference([&] { frame(base); });
    for (const Case& c : cases) {
        std::vector<Item> items = base;
        c.change(items);
        const std::vector<uint32_t> expected = Reference([&] { frame(items); });
        ASSERT_NE(expected, shown) << c.what << " shows";
        frame(base);
        frame(base);
        ASSERT_EQ(window, shown) << "before " << c.what;
        frame(items);
        EXPECT_FALSE(Whole()) << c.what << ": shown by rows";
        EXPECT_EQ(window, expected) << c.what;
        frame(base);
        EXPECT_FALSE(Whole()) << c.what << " undone: shown by rows";
        EXPECT_EQ(window, shown) << c.what << " undone";
    }
}

TEST_F(StillFramesByRows, AFrameAfterTheBackBufferWasSwappedOrTheWindowLostOrResizedIsShownWhole) {
    OpenByRows();
    bool lost = false;
    static bool* lostFlag = nullptr;
    lostFlag = &lost;
    RenderSvc.frameLost = [] {
        const bool was = *lostFlag;
        *lostFlag = false;
        return was ? 1 : 0;
    };
    MenuLook a, b;
    b.barLevel = 9;
    const std::vector<uint32_t> shownA = Reference([&] { Show(a); });
    const std::vector<uint32_t> shownB = Reference([&] { Show(b); });
    const std::vector<uint8_t> other(size_t(kW) * kH, 2);
    struct Case {
        const char* what;
        std::function<void()> between;
        bool byRows; // the frame after it is shown by rows (whole)
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, true},
        {"a frame of the world",
         [&] {
             RendFuncs.BeginFrame();
             RendFuncs.DrawScene(0);
             RendFuncs.EndFrame(0);
         },
         true},
        {"a picture presented outside a frame",
         [&] {
             RendFuncs.GrabScreen(const_cast<uint8_t*>(other.data()));
             RendFuncs.EndFrame(0);
         },
         true},
        {"the window resized or uncovered (its content lost)", [&] { lost = true; }, true},
        {"the window that cannot show rows", [&] { able = false; }, false},
    };
    for (const Case& c : cases) {
        able = true;
        Show(a);
        Show(b);
        Show(a);
        ASSERT_FALSE(Whole()) << "before " << c.what;
        c.between();
        Show(b);
        EXPECT_EQ(window, shownB) << "after " << c.what;
        if (std::string(c.what) == "nothing") {
            EXPECT_FALSE(Whole()) << "after " << c.what;
            continue;
        }
        EXPECT_TRUE(Whole()) << "after " << c.what;
        EXPECT_EQ(last.byRows, c.byRows) << "after " << c.what;
        // a window that can again: the back buffer holds no frame it knows until one is shown whole
        able = true;
        Show(a);
        EXPECT_EQ(window, shownA) << "then back, after " << c.what;
        EXPECT_EQ(!Whole(), c.byRows)
            << "then back, after " << c.what << ": by rows where the back buffer is known";
    }
    lostFlag = nullptr;
}

} // namespace
