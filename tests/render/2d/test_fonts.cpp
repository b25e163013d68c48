// Fonts and text: measuring, drawing in every colour mode, centring, clipping, the text-block
// layout and the scroller, the checks on font records, and the sample set's font sheet.
#include "base/files.h"
#include "common/cp866.h"
#include "glwrap/glcontext.h"
#include "render/texnames.h"
#include "tests/render/2d/font_fixture.h"
#include "tests/render/render_fixture.h"
#include "tests/support/sampleset.h"
#include "tools/fontsheet/fontsheet.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kPicW = 96, kPicH = 40;

class Fonts : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallSampleFonts();
        _2D_SetFuncs_Soft();
        _2D_SetScrSize(kPicW, kPicH);
        DistinctTrBWRows();
        pic.assign(kPicW * kPicH, 0);
    }
    // Compares the picture with want, pixel by pixel.
    void Expect(const std::vector<uint8_t>& want, const std::string& what) {
        for (int i = 0; i < kPicW * kPicH; i++) {
            ASSERT_EQ(pic[size_t(i)], want[size_t(i)]) << what << ": pixel " << i % kPicW << "," << i / kPicW;
        }
    }
    std::vector<uint8_t> pic;
};

// A one-glyph font whose glyph 'A' is one row of the six shade classes, for the colour modes.
MkFont ShadeFont() {
    MkFont f = SampleFonts()[1];
    std::vector<uint8_t> r = {1, 'A', 1, 3, 0, 0, 0, 0, 0, 0, 6, 15, 0, 0, 0, 0, 6, 1, 2, 3, 4, 5, 6, 255};
    f.soft = r;
    return f;
}

TEST_F(Fonts, MeasuringTables) {
    SelectFont(1);
    SetFontSpacing(2);
    const int a = RecWidth(1, 'A');
    const int b = RecWidth(1, 'b');
    const int ya = RecWidth(1, uint8_t(CP866("я")[0]));
    ASSERT_GT(a, 0);
    ASSERT_EQ(RecWidth(1, ' '), 0) << "space has no glyph";
    const std::vector<std::tuple<std::string, int, int>> cases = {
        {"", -1, 0},
        {"\n", -1, 5}, // below the first code: the default width
        {"A", -1, a},  // one character adds no spacing
        {"Ab", -1, a + 2 + b},
        {"A b", -1, a + 2 + 5 + b},
        {"\xff", -1, 1},
        {"A\xff"
         "b",
         -1, a + 2 + 1 + b},
        {"AbA", 2, a + 2 + b},
        {CP866("я"), -1, ya},
    };
    for (const auto& [text, n, want] : cases) {
        EXPECT_EQ(WidthS(text.c_str(), n), want) << "WidthS of \"" << text << "\" n " << n;
    }
    EXPECT_EQ(WidthC('A'), a);
    EXPECT_EQ(WidthC(' '), 5);
    const std::vector<std::tuple<int, int, int>> same = {
        {'A', 0, 0}, {'A', -2, 0}, {'A', 3, 3 * a + 2 * 2}, {255, 4, 4}, {' ', 3, 15}};
    for (const auto& [code, n, want] : same) {
        EXPECT_EQ(WidthNSC(code, n), want) << "WidthNSC code " << code << " n " << n;
    }
    SelectFont(1);
    EXPECT_EQ(WidthS("Ab"), a + b) << "selecting a font resets the spacing";
}

// The longest beginning that fits is the one cutting character after character would leave:
// glyphs, the 255 code, characters without a glyph, any spacing, a room for none or for all.
TEST_F(Fonts, LongestFittingBeginning) {
    SelectFont(1);
    const std::string text = std::string("Wide\nA") + "\xff" + "bb\x01W" + CP866("ячейка") + "  A";
    const int n = int(text.size());
    for (int spacing : {-3, 0, 1, 4}) {
        SetFontSpacing(spacing);
        for (int room = -2; room <= WidthS(text.c_str(), n) + 2; room++) {
            int want = n;
            while (want > 0 && WidthS(text.c_str(), want) > room) {
                want--;
            }
            ASSERT_EQ(WidthFitS(text.c_str(), n, room), want) << "spacing " << spacing << " room " << room;
        }
        EXPECT_EQ(WidthFitS(text.c_str(), 3, 1000), 3) << "no more than n characters";
    }
}

TEST_F(Fonts, SelectionFaults) {
    EXPECT_EQ(CatchReport([] { SelectFont(5); }).text, "Wrong font: 5");
    EXPECT_EQ(CatchReport([] { SelectFont(-1); }).text, "Wrong font: -1");
    _2D_SetScrSize(0, kPicH);
    EXPECT_EQ(CatchReport([] { SelectFont(0); }).text, "SelectFont: no init");
    _2D_SetScrSize(kPicW, kPicH);
    _2D_FuncTable none{};
    _2D_SetFuncs(none);
    EXPECT_EQ(CatchReport([] { SelectFont(0); }).text, "SelectFont: no init");
    _2D_SetFuncs_Soft();
    EXPECT_EQ(CatchReport([] { SelectFont(4); }).text, "");
}

TEST_F(Fonts, BadRecordsAreRefused) {
    const MkFont good = ShadeFont();
    struct Case {
        const char* what;
        std::function<void(MkFont&)> spoil;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"short", [](MkFont& f) { f.soft.resize(6); }, "Bad font 2: short record"},
        {"past code 255",
         [](MkFont& f) {
             f.soft[1] = 255;
             f.soft[0] = 2;
         },
         "Bad font 2: bad header"},
        {"offset past the end", [](MkFont& f) { f.soft[11] = 200; },
         "Bad font 2: glyph runs past the record"},
        {"run past the end", [](MkFont& f) { f.soft[16] = 9; }, "Bad font 2: glyph runs past the record"},
        {"row not ended", [](MkFont& f) { f.soft.pop_back(); }, "Bad font 2: glyph runs past the record"},
        {"class 7", [](MkFont& f) { f.soft[17] = 7; }, "Bad font 2: shade class outside 1..6"},
        {"texture entry outside",
         [](MkFont& f) {
             f.gl[2 + 5 * 'A'] = 120;
             f.gl[2 + 5 * 'A' + 2] = 9;
         },
         "Bad font 2: glyph outside the texture"},
        {"short texture", [](MkFont& f) { f.gl.resize(f.gl.size() - 1); },
         "Bad font 2: short accelerated texture"},
    };
    for (const Case& c : cases) {
        MkFont f = good;
        c.spoil(f);
        EXPECT_EQ(CatchReport([&] { Fonts_Set(2, f.soft, f.gl); }).text, c.text) << c.what;
    }
    EXPECT_EQ(CatchReport([&] { Fonts_Set(2, good.soft, good.gl); }).text, "");
}

// Every shade class in each colour mode: opaque, translucent with plain and gradient tints,
// the grid, and the per-class spec with its early end.
TEST_F(Fonts, ShadeClassesInEveryColourMode) {
    const MkFont f = ShadeFont();
    Fonts_Set(2, f.soft, f.gl);
    SelectFont(2);
    const uint8_t bg = 0x40;
    const int y = 10; // the row drawn is y - 1
    auto run = [&](const std::function<void(int x)>& draw, int x) {
        pic.assign(kPicW * kPicH, bg);
        draw(x);
        std::vector<int> got;
        for (int k = 0; k < 6; k++) {
            got.push_back(pic[size_t((y - 1) * kPicW + x + k)]);
        }
        return got;
    };
    auto tr = [&](int level, int tint) { return int(TrOf(level, tint, bg)); };
    using V = std::vector<int>;
    EXPECT_EQ(run([&](int x) { ShowText(pic.data(), x, y, "A", -1, 7, 9); }, 4), (V{9, 9, 9, 7, 7, 7}));
    EXPECT_EQ(run([&](int x) { ShowText(pic.data(), x, y, "A", 3, 5, 8); }, 4),
              (V{tr(3, 8), tr(3, 8), tr(3, 8), tr(3, 5), tr(3, 5), tr(3, 5)}));
    EXPECT_EQ(run([&](int x) { ShowText(pic.data(), x, y, "A", 3, -1, -20); }, 4),
              (V{tr(3, 13), tr(3, 14), tr(3, 15), tr(3, 0), tr(3, 1), tr(3, 2)}))
        << "tint -1 takes rows 0..2, -20 rows 13..15";
    // Grid: at row 9, columns where (x ^ 9) is odd (even columns) draw class 4..6 as 1..3.
    EXPECT_EQ(run([&](int x) { ShowTextGrid(pic.data(), x, y, "A", 3, 5, 8); }, 4),
              (V{tr(3, 8), tr(3, 8), tr(3, 8), tr(3, 5), tr(3, 8), tr(3, 5)}));
    const int32_t spec[12] = {1, 2, -1, 0, 3, 4, 5, 6, -1, -1, 9, 9};
    ShowText(pic.data(), 4, y, "A", 7, 7, 7); // the classes after the end keep these rows
    EXPECT_EQ(run([&](int x) { ShowTextTransluSpec(pic.data(), x, y, "A", spec); }, 4),
              (V{tr(1, 2), bg, tr(3, 4), tr(5, 6), tr(7, 7), tr(7, 7)}));
}

TEST_F(Fonts, TextMatchesItsGlyphRunsAndThePenAdvances) {
    SelectFont(0);
    SetFontSpacing(1);
    const std::string text = std::string("Hi") + "\xff" + CP866("Юж") + " !";
    ShowText(pic.data(), 3, 20, text.c_str(), -1, 200, 100);
    std::vector<uint8_t> want(kPicW * kPicH, 0);
    int x = 3;
    for (char ch : text) {
        const int c = uint8_t(ch);
        RefGlyph(SampleFonts()[0].soft, c, x, 20, [&](int px, int py, int cls) {
            want[size_t(py * kPicW + px)] = uint8_t(cls >= 4 ? 200 : 100);
        });
        x += c == 255 ? 1 : RecWidth(0, c) != 0 ? RecWidth(0, c) + 1 : 7;
    }
    Expect(want, "opaque text");
    EXPECT_EQ(GetPosX(), x) << "pen after the text";
    EXPECT_EQ(GetPosX(), 3 + WidthS(text.c_str()) + 1) << "the pen keeps the last spacing";
}

TEST_F(Fonts, CentringSameCharsAndClipping) {
    SelectFont(1);
    // x = -1 centres on the 2D screen width.
    ShowText(pic.data(), -1, 20, "Centre", -1, 9, 8);
    const int start = (kPicW - WidthS("Centre")) >> 1;
    std::vector<uint8_t> centred = pic;
    pic.assign(kPicW * kPicH, 0);
    ShowText(pic.data(), start, 20, "Centre", -1, 9, 8);
    Expect(centred, "centred text");
    _2D_SetScrSize(640, 480);
    std::vector<uint8_t> big(640 * 480, 0);
    SelectFont(1);
    ShowText(big.data(), -1, 20, "Wide text", -1, 9, 8);
    EXPECT_EQ(GetPosX() - WidthS("Wide text"), (640 - WidthS("Wide text")) >> 1);
    _2D_SetScrSize(kPicW, kPicH);
    // n copies: none for n <= 0 and the pen stays; else each starts where the last left it.
    ShowText(pic.data(), 5, 20, "A", -1, 9, 8);
    const int pen = GetPosX();
    const std::vector<uint8_t> before = pic;
    ShowNSameChars(pic.data(), 30, 30, 'B', 0, -1, 9, 8);
    Expect(before, "no copies");
    EXPECT_EQ(GetPosX(), pen);
    ShowNSameChars(pic.data(), 30, 30, 'B', 3, -1, 9, 8);
    EXPECT_EQ(GetPosX(), 30 + 3 * RecWidth(1, 'B'));
    // Text reaching past every edge writes nothing outside the picture.
    std::vector<uint8_t> guarded(kPicW * (kPicH + 2), 0x77);
    uint8_t* inner = guarded.data() + kPicW;
    ShowText(inner, -4, 3, "WWWW", -1, 9, 8);
    ShowText(inner, kPicW - 6, kPicH + 5, "WWWW", -1, 9, 8);
    ShowText(inner, kPicW - 6, kPicH + 5, "WWWW", 4, 9, 8);
    for (int i = 0; i < kPicW; i++) {
        ASSERT_EQ(guarded[size_t(i)], 0x77) << "guard above, byte " << i;
        ASSERT_EQ(guarded[size_t(kPicW * (kPicH + 1) + i)], 0x77) << "guard below, byte " << i;
    }
    int drawn = 0;
    for (int i = 0; i < kPicW * kPicH; i++) {
        drawn += inner[size_t(i)] != 0x77 ? 1 : 0;
    }
    EXPECT_GT(drawn, 10) << "the parts inside the picture are still drawn";
    // and exactly those: glyphs cut at every edge, each cut through the glyph at some step
    std::vector<std::pair<int, int>> cuts;
    for (int k = 1; k <= 6; k++) {
        cuts.insert(cuts.end(), {{-k, 2 + k}, {kPicW - k, kPicH + k - 2}});
    }
    for (auto [x, y] : cuts) {
        pic.assign(kPicW * kPicH, 0);
        ShowText(pic.data(), x, y, "W", -1, 9, 8);
        std::vector<uint8_t> want(kPicW * kPicH, 0);
        RefGlyph(SampleFonts()[1].soft, 'W', x, y, [&](int px, int py, int cls) {
            if (px >= 0 && px < kPicW && py >= 0 && py < kPicH) {
                want[size_t(py * kPicW + px)] = uint8_t(cls >= 4 ? 9 : 8);
            }
        });
        Expect(want, "a cut glyph at " + std::to_string(x) + ", " + std::to_string(y));
    }
}

// Glyphs cut by each edge keep exactly their pixels inside the picture, opaque and on the grid.
TEST_F(Fonts, GlyphsCutByAnEdgeKeepTheirPixelsInside) {
    SelectFont(0);
    const uint8_t bg = 0x40;
    const std::string text = "WMW";
    // y is the row under the baseline: a glyph's top row is y - (baseline + 1)
    const int height = SampleFonts()[0].soft[2];
    const int under = int8_t(SampleFonts()[0].soft[8]) + 1;
    struct Case {
        const char* edge;
        int x, y;
    };
    const Case cases[] = {
        {"left", -5, 12 + under},
        {"right", kPicW - 9, 12 + under},
        {"top", 20, under - height / 2},
        {"bottom", 20, kPicH - height / 2 + under},
        {"corner", kPicW - 7, under - height / 2},
    };
    for (const Case& c : cases) {
        for (const bool grid : {false, true}) {
            pic.assign(kPicW * kPicH, bg);
            if (grid) {
                ShowTextGrid(pic.data(), c.x, c.y, text.c_str(), 3, 5, 8);
            } else {
                ShowText(pic.data(), c.x, c.y, text.c_str(), -1, 200, 100);
            }
            std::vector<uint8_t> want(kPicW * kPicH, bg);
            int x = c.x;
            int inside = 0;
            int outside = 0;
            for (char ch : text) {
                RefGlyph(SampleFonts()[0].soft, uint8_t(ch), x, c.y, [&](int px, int py, int cls) {
                    if (px < 0 || px >= kPicW || py < 0 || py >= kPicH) {
                        outside++;
                        return;
                    }
                    inside++;
                    if (!grid) {
                        want[size_t(py * kPicW + px)] = uint8_t(cls >= 4 ? 200 : 100);
                        return;
                    }
                    const bool dim = cls >= 4 && ((px ^ py) & 1) != 0;
                    want[size_t(py * kPicW + px)] = TrOf(3, cls >= 4 && !dim ? 5 : 8, bg);
                });
                x += RecWidth(0, uint8_t(ch));
            }
            ASSERT_GT(inside, 0) << c.edge;
            ASSERT_GT(outside, 0) << c.edge << ": the case must reach past the edge";
            Expect(want, std::string(c.edge) + (grid ? " on the grid" : " opaque"));
        }
    }
}

// Every glyph of every sample font, opaque, wherever it lands: wholly inside, flush with the right
// edge, a column or more past it or before the left one, cut at the top or the bottom.
TEST_F(Fonts, EveryOpaqueGlyphPaintsExactlyItsRuns) {
    const uint8_t bg = 0x40;
    enum Rows { Inside, CutAtTop, CutAtBottom };
    struct Place {
        const char* where;
        int x;
        Rows rows;
    };
    const Place places[] = {
        {"inside", 30, Inside},
        {"at the left edge", 0, Inside},
        {"before the left edge", -3, Inside},
        {"flush right", kPicW - 16, Inside},
        {"flush right, one word", kPicW - 8, Inside},
        {"past the right edge", kPicW - 5, Inside},
        {"cut at the top", 40, CutAtTop},
        {"cut at the bottom", 40, CutAtBottom},
    };
    for (int n = 0; n < FONT_COUNT; n++) {
        const std::vector<uint8_t>& rec = SampleFonts()[size_t(n)].soft;
        SelectFont(n);
        const int height = rec[2];
        const int under = int8_t(rec[8]) + 1;
        for (int code = rec[1]; code < rec[1] + rec[0]; code++) {
            if (RecWidth(n, code) == 0 || code == 255) {
                continue;
            }
            const char text[2] = {char(code), 0};
            for (const Place& p : places) {
                // a glyph's top row is y - under
                const int top = p.rows == Inside ? 2 : p.rows == CutAtTop ? -height / 2 : kPicH - height / 2;
                const int y = top + under;
                pic.assign(kPicW * kPicH, bg);
                ShowText(pic.data(), p.x, y, text, -1, 200, 100);
                std::vector<uint8_t> want(kPicW * kPicH, bg);
                RefGlyph(rec, code, p.x, y, [&](int px, int py, int cls) {
                    if (px >= 0 && px < kPicW && py >= 0 && py < kPicH) {
                        want[size_t(py * kPicW + px)] = uint8_t(cls >= 4 ? 200 : 100);
                    }
                });
                const auto [got, wanted] = std::mismatch(pic.begin(), pic.end(), want.begin());
                ASSERT_TRUE(got == pic.end())
                    << "font " << n << " code " << code << " " << p.where << ": pixel "
                    << (got - pic.begin()) % kPicW << "," << (got - pic.begin()) / kPicW << " is "
                    << int(*got) << ", not " << int(*wanted);
            }
        }
    }
}

// The words a layout passes on: x, row, text, highlight.
std::vector<std::tuple<int, int, std::string, int>> g_words;
std::vector<std::pair<int, std::string>> g_pictures;
void Word(int x, int row, const char* word, int length, int highlight) {
    g_words.emplace_back(x, row, std::string(word, size_t(length)), highlight);
}
void Picture(int row, const char* name) {
    g_pictures.emplace_back(row, name);
}

TEST_F(Fonts, TextBlocksWrapWordsAndCountHalfLines) {
    SelectFont(2);
    const int sp = WidthC(' ');
    const int ab = WidthS("ab");
    const int cd = WidthS("cd");
    const std::vector<std::tuple<std::string, int, int>> rows = {
        {"", 100, 1},      {"\n", 100, 4},        {"^", 100, 4},
        {"ab cd", 100, 1}, {"ab cd", ab + sp, 3}, {"ab\n\ncd", 100, 7},
    };
    for (const auto& [text, width, want] : rows) {
        EXPECT_EQ(TxtGab_ComputeNRows(text.c_str(), width), want)
            << "rows of \"" << text << "\" in " << width;
    }
    using Words = std::vector<std::tuple<int, int, std::string, int>>;
    g_words.clear();
    TxtGab_Put("ab ~cd~ ab", 100, Word);
    EXPECT_EQ(g_words, (Words{{0, 0, "ab", 0}, {ab + sp, 0, "cd", 1}, {ab + cd + 2 * sp, 0, "ab", 0}}));
    // A word wider than the line goes on a row of its own, even from the line's start.
    g_words.clear();
    EXPECT_EQ(TxtGab_Process("abababab ab", 3 * ab, Word), 4);
    EXPECT_EQ(g_words, (Words{{0, 2, "abababab", 0}, {0, 4, "ab", 0}}));
}

TEST_F(Fonts, ScrollerPlacesPicturesAndRefusesBadNames) {
    SelectFont(2);
    g_words.clear();
    g_pictures.clear();
    Scroll_Process("ab\n{PIC1}{PIC2}cd ab", 100, Word, Picture);
    using Words = std::vector<std::tuple<int, int, std::string, int>>;
    EXPECT_EQ(g_pictures, (std::vector<std::pair<int, std::string>>{{3, "PIC1"}, {0, "PIC2"}}));
    EXPECT_EQ(g_words, (Words{{0, 0, "ab", 0}, {0, 0, "cd", 0}, {WidthS("cd") + WidthC(' '), 0, "ab", 0}}));
    const std::vector<std::pair<const char*, const char*>> bad = {
        {"x {} y", "Bad picture name in scroll ({} y)"},
        {"{NINECHARS}", "Bad picture name in scroll ({NINECHARS})"},
        {"{OPEN", "Bad picture name in scroll ({OPEN)"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(CatchReport([&] { Scroll_Process(c.first, 100, Word, Picture); }).text, c.second)
            << c.first;
    }
    EXPECT_EQ(CatchReport([] { Scroll_Process("{EIGHTCHR}", 100, Word, Picture); }).text, "");
}

// Every glyph of the sample fonts has its body in the accelerated texture too, at the height
// the software glyph has it.
TEST(SampleFonts, EveryGlyphHasItsTextureRectangle) {
    for (int n = 0; n < FONT_COUNT; n++) {
        const MkFont& f = SampleFonts()[size_t(n)];
        for (int g = 0; g < f.soft[0]; g++) {
            const int code = f.soft[1] + g;
            int top = -1, bottom = -1;
            RefGlyph(f.soft, code, 0, f.soft[8] + 1, [&](int, int y, int) {
                top = top < 0 ? y : std::min(top, y);
                bottom = std::max(bottom, y);
            });
            if (top < 0) {
                continue;
            }
            const uint8_t* e = f.gl.data() + 2 + 5 * g;
            EXPECT_GT(e[2], 0) << "font " << n << " code " << code << " texture width";
            EXPECT_GE(e[4], top) << "font " << n << " code " << code
                                 << " texture rows start inside the glyph";
            EXPECT_LE(e[4] + e[3] - 1, bottom) << "font " << n << " code " << code;
        }
    }
}

// The menus draw a slider as 242, a row of 240 with 241 at the position, 243: in the letter
// fonts that carry sliders (1 and 2) these codes are a track that joins, a knob and two ends standing
// above and below it.
TEST_F(Fonts, SliderPiecesJoinIntoASlider) {
    constexpr int kTrack = 240, kKnob = 241, kLeft = 242, kRight = 243;
    for (int n = 1; n < 3; n++) {
        const std::vector<uint8_t>& rec = SampleFonts()[size_t(n)].soft;
        // Body rows (shade classes 4..6) of one piece drawn at x = 0: per row, the columns.
        auto body = [&](int code) {
            std::map<int, std::set<int>> rows;
            RefGlyph(rec, code, 0, 0, [&](int x, int y, int cls) {
                if (cls >= 4) {
                    rows[y].insert(x);
                }
            });
            return rows;
        };
        const int w = RecWidth(n, kTrack);
        ASSERT_GT(w, 0) << "font " << n;
        for (int code : {kKnob, kLeft, kRight}) {
            EXPECT_EQ(RecWidth(n, code), w) << "font " << n << " code " << code << ": one width";
        }
        const auto track = body(kTrack);
        ASSERT_GE(track.size(), 1u) << "font " << n;
        EXPECT_LE(track.size(), 2u) << "font " << n << ": the track is a thin band";
        for (const auto& [y, cols] : track) {
            EXPECT_EQ(cols.size(), size_t(w))
                << "font " << n << " row " << y << ": the track fills its width";
            EXPECT_EQ(*cols.begin(), 0) << "font " << n;
            EXPECT_EQ(*cols.rbegin(), w - 1) << "font " << n;
        }
        const int band = track.begin()->first;
        for (int code : {kKnob, kLeft, kRight}) {
            const auto piece = body(code);
            EXPECT_GT(piece.size(), track.size())
                << "font " << n << " code " << code << " stands out of the track";
            EXPECT_LT(piece.begin()->first, band) << "font " << n << " code " << code;
            EXPECT_GT(piece.rbegin()->first, track.rbegin()->first) << "font " << n << " code " << code;
            ASSERT_TRUE(piece.contains(band)) << "font " << n << " code " << code << " lies on the track";
        }
        EXPECT_EQ(*body(kLeft).at(band).rbegin(), w - 1)
            << "font " << n << ": the left end leads into the track";
        EXPECT_EQ(*body(kRight).at(band).begin(), 0) << "font " << n << ": the right end takes the track in";

        // A whole slider drawn: the band is unbroken from the left end's bar to the right end's.
        SelectFont(n);
        pic.assign(kPicW * kPicH, 0);
        std::string slider(1, char(kLeft));
        for (int i = 0; i < 6; i++) {
            slider += char(i == 2 ? kKnob : kTrack);
        }
        slider += char(kRight);
        const int y = 30;
        ShowText(pic.data(), 4, y, slider.c_str(), -1, 200, 100);
        const int row = y + band;
        const int from = 4 + *body(kLeft).at(band).begin();
        const int to = 4 + 7 * w + *body(kRight).at(band).rbegin();
        for (int x = from; x <= to; x++) {
            EXPECT_EQ(pic[size_t(row * kPicW + x)], 200) << "font " << n << " track at x " << x;
        }
    }
}

// ---- the accelerated fonts' textures ----
namespace {
struct Upload {
    GLuint name;
    GLsizei width, height;
};
int g_generated = 0;
GLuint g_bound = 0;
std::vector<Upload> g_uploads;
} // namespace

// Recorded, and made only when a test has a rendering context (the font tests have none; the
// renderer's frame tests draw through them).
extern "C" {
void __real_glGenTextures(GLsizei n, GLuint* textures);
void __real_glBindTexture(GLenum target, GLuint name);
void __real_glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const void* pixels);
void __wrap_glGenTextures(GLsizei n, GLuint* textures) {
    g_generated += n;
    if (GLW_Ctx.context) {
        __real_glGenTextures(n, textures);
    }
}
void __wrap_glBindTexture(GLenum target, GLuint name) {
    g_bound = name;
    if (GLW_Ctx.context) {
        __real_glBindTexture(target, name);
    }
}
void __wrap_glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const void* pixels) {
    g_uploads.push_back({g_bound, width, height});
    if (GLW_Ctx.context) {
        __real_glTexImage2D(target, level, internal, width, height, border, format, type, pixels);
    }
}
}

// Every load end uploads the five fonts again, each into the one texture name its slot got
// from the renderer's name counter the first time: no name is generated or left behind. The names
// last for the process, so a font an earlier test's load end named keeps that name here.
TEST(FontTextures, EachFontKeepsOneNameFromTheCounter) {
    InstallSampleFonts();
    const std::array<std::pair<int, int>, FONT_COUNT> sizes = {
        {{256, 128}, {128, 128}, {128, 128}, {256, 64}, {128, 32}}};
    TexID probe = 0;
    NextID(probe); // the name the counter gave last
    // Each font's name so far (0: none yet), read from the texture its selection binds; a font
    // without one takes the counter's next name at the first load end, in font order.
    std::array<GLuint, FONT_COUNT> want{};
    TexID fresh = probe;
    _2D_SetFuncs_Soft();
    _2D_SetScrSize(kPicW, kPicH);
    for (int n = 0; n < FONT_COUNT; n++) {
        SelectFont(n);
        GL_AckSelectFont();
        want[size_t(n)] = g_bound != 0 ? g_bound : ++fresh;
    }
    g_generated = 0;
    g_uploads.clear();
    GL_InitFonts();
    GL_InitFonts();
    ASSERT_EQ(g_uploads.size(), size_t(2 * FONT_COUNT));
    for (size_t i = 0; i < g_uploads.size(); i++) {
        const size_t n = i % FONT_COUNT;
        EXPECT_EQ(g_uploads[i].name, want[n]) << "font " << n << ", load end " << i / FONT_COUNT + 1;
        EXPECT_EQ(g_uploads[i].width, sizes[n].first) << "font " << n;
        EXPECT_EQ(g_uploads[i].height, sizes[n].second) << "font " << n;
    }
    EXPECT_EQ(g_generated, 0) << "names come from the counter, never from the GL";
    TexID next = 0;
    NextID(next);
    EXPECT_EQ(next, fresh + 1) << "the load ends took no names beyond the fonts' first ones";
}

// The sample set's archives hold the fonts under the names the loader reads.
TEST(SampleFonts, LoadFromTheArchives) {
    ScratchDir dir;
    SampleSet_CopyInto(dir.Path());
    FS_Init();
    Fonts_Load();
    FS_Done();
    _2D_SetFuncs_Soft();
    _2D_SetScrSize(kPicW, kPicH);
    for (int n = 0; n < FONT_COUNT; n++) {
        SelectFont(n);
        EXPECT_EQ(WidthC('7'), RecWidth(n, '7')) << "font " << n;
    }
}

TEST(FontSheet, SizeAndEveryLineHasGlyphs) {
    const std::vector<uint8_t> sheet = FontSheet_Draw();
    ASSERT_EQ(sheet.size(), size_t(SHEET_WIDTH) * SHEET_HEIGHT);
    const std::vector<uint8_t> ppm = FontSheet_Ppm(sheet);
    const std::string head = "P6\n640 240\n255\n";
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + ptrdiff_t(head.size())), head);
    EXPECT_EQ(ppm.size(), head.size() + sheet.size() * 3);
    // Every font's lines leave glyph pixels in their band of rows, spread over many columns.
    int top = 4;
    for (int h : {17, 17, 16, 16, 10, 10, 34, 34, 12, 12}) {
        top += h + 2;
        int columns = 0;
        for (int x = 0; x < SHEET_WIDTH; x++) {
            for (int y = top - h - 1; y < top; y++) {
                if (sheet[size_t(y * SHEET_WIDTH + x)] == 255 || sheet[size_t(y * SHEET_WIDTH + x)] == 1) {
                    columns++;
                    break;
                }
            }
        }
        // the weapon digits' font: eleven glyphs of three columns and a shadow
        EXPECT_GT(columns, 30) << "line with baseline " << top;
    }
}

} // namespace

// Each sample font has the codes, height, baseline, default width and texture of the game's font
// table; only the artwork is the sample set's own.
TEST(SampleFonts, RecordsFollowTheFontTable) {
    struct Row {
        int first, count, height, baseline, defaultWidth, texW, texH;
    };
    constexpr std::array<Row, FONT_COUNT> kTable = {{{33, 222, 17, 17, 7, 256, 128},
                                                     {24, 230, 16, 16, 5, 128, 128},
                                                     {24, 231, 10, 10, 4, 128, 128},
                                                     {48, 10, 34, 34, 10, 256, 64},
                                                     {48, 11, 12, 12, 6, 128, 32}}};
    for (int n = 0; n < FONT_COUNT; n++) {
        const MkFont& f = SampleFonts()[size_t(n)];
        const Row& t = kTable[size_t(n)];
        EXPECT_EQ(f.soft[1], t.first) << "font " << n;
        EXPECT_EQ(f.soft[0], t.count) << "font " << n;
        EXPECT_EQ(f.soft[2], t.height) << "font " << n;
        EXPECT_EQ(int8_t(f.soft[8]), t.baseline) << "font " << n;
        EXPECT_EQ(f.soft[3], t.defaultWidth) << "font " << n;
        EXPECT_EQ(f.gl[0] + 1, t.texW) << "font " << n;
        EXPECT_EQ(f.gl[1] + 1, t.texH) << "font " << n;
    }
}

// Font 0 holds no slider: its codes 240 and 241 are the code page's Ё and ё, each the letter Е or е
// (codes 133 and 165), its foot on the same row (a capital may be a row shorter to make room), with a
// mark above it, apart from the letter's top.
TEST(SampleFonts, TheLargeFontHasYo) {
    constexpr int kFont = 0;
    constexpr int kMatching = 80; // per cent of the letter's pixels found in the marked one
    const std::vector<uint8_t>& rec = SampleFonts()[size_t(kFont)].soft;
    auto body = [&](int code) {
        std::set<std::pair<int, int>> pixels; // (row, column) of the body (classes 4..6)
        RefGlyph(rec, code, 0, 30, [&](int x, int y, int cls) {
            if (cls >= 4) {
                pixels.insert({y, x});
            }
        });
        return pixels;
    };
    for (const auto& [yo, e] : {std::pair{240, 133}, std::pair{241, 165}}) {
        const auto letter = body(e), marked = body(yo);
        ASSERT_FALSE(letter.empty()) << "code " << e;
        ASSERT_FALSE(marked.empty()) << "code " << yo;
        EXPECT_EQ(marked.rbegin()->first, letter.rbegin()->first) << "code " << yo << ": the foot";
        int found = 0;
        for (const auto& p : letter) {
            found += marked.contains(p) || marked.contains({p.first + 1, p.second}) ? 1 : 0;
        }
        EXPECT_GE(found * 100, kMatching * int(letter.size())) << "code " << yo << " is code " << e;
        // the mark: pixels above the letter's top with an empty row between
        std::set<int> rows;
        for (const auto& p : marked) {
            rows.insert(p.first);
        }
        EXPECT_LT(*rows.begin(), letter.begin()->first) << "code " << yo << " has its mark above";
        bool gap = false;
        for (int r = *rows.begin(); r < letter.begin()->first + 1; r++) {
            gap = gap || !rows.contains(r);
        }
        EXPECT_TRUE(gap) << "code " << yo << ": the mark stands apart";
    }
}

// The campaign list marks each difficulty with 251 when the mission was completed at it and 249 when
// not: in every text font 249 is a small dot (the code page's bullet) and 251 a check mark, taller
// and wider than the dot.
TEST(SampleFonts, DifficultyMarksTellCompletedFromOpen) {
    for (int n = 0; n < 3; n++) {
        const std::vector<uint8_t>& rec = SampleFonts()[size_t(n)].soft;
        auto ink = [&](int code) {
            std::set<std::pair<int, int>> pixels;
            // the body with its shadow or outline
            RefGlyph(rec, code, 0, 20, [&](int x, int y, int) { pixels.insert({x, y}); });
            return pixels;
        };
        auto extent = [](const std::set<std::pair<int, int>>& pixels) {
            int x0 = 99, x1 = -99, y0 = 99, y1 = -99;
            for (const auto& [x, y] : pixels) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
            return std::pair<int, int>{x1 - x0 + 1, y1 - y0 + 1};
        };
        const auto open = ink(249), done = ink(251);
        ASSERT_FALSE(open.empty()) << "font " << n;
        ASSERT_FALSE(done.empty()) << "font " << n;
        EXPECT_LE(extent(open).first, 3) << "font " << n << ": the open mark's width";
        EXPECT_LE(extent(open).second, 3) << "font " << n << ": the open mark's height";
        EXPECT_GE(extent(done).first, 4) << "font " << n << ": the check mark's width";
        EXPECT_GE(extent(done).second, 4) << "font " << n << ": the check mark's height";
    }
}

// The campaign list's two footer lines (font 2, centred on x 160, 72 and 85 rows below the list
// window of 13-row rows) and the status display under them when the menus open over a mission (the
// energy and ammunition in font 3 at the last row, the weapon digits in font 4 three rows above it
// and the marker five above them): no pixel of one lies on a pixel of the other, on any of the DOS
// and window screen sizes.
TEST(SampleFonts, CampaignFooterClearsTheStatusDisplay) {
    using Pixels = std::set<std::pair<int, int>>;
    auto text = [](Pixels& into, int font, int x, int y, const std::string& s) {
        for (unsigned char c : s) {
            RefGlyph(SampleFonts()[size_t(font)].soft, c, x, y, [&](int px, int py, int) {
                into.insert({px, py});
            });
            x += RecWidth(font, c);
        }
    };
    auto width = [](int font, const std::string& s) {
        int w = 0;
        for (unsigned char c : s) {
            w += RecWidth(font, c);
        }
        return w;
    };
    const std::string enter = Cp866_FromUtf8("Нажмите Enter для выбора миссии");
    const std::string esc = Cp866_FromUtf8("или ESC для отказа");
    for (const auto& [kPicW, kPicH] : {std::pair{320, 200}, std::pair{320, 240}, std::pair{640, 480}}) {
        int rows = 3;
        for (int v = 139; v <= kPicH; v += 13) {
            rows++;
        }
        Pixels footer, status;
        text(footer, 2, 160 - width(2, enter) / 2, 13 * rows + 72, enter);
        text(footer, 2, 160 - width(2, esc) / 2, 13 * rows + 85, esc);
        const int big = RecWidth(3, '0');
        text(status, 3, 3, kPicH - 1, "100");
        text(status, 3, kPicW - 3 - (3 * big + 2), kPicH - 1, "100");
        const int d = RecWidth(4, '0');
        const int x0 = (kPicW - (10 * d + 27)) / 2;
        for (int i = 0; i < 10; i++) {
            text(status, 4, x0 + i * (d + 3), kPicH - 3, std::string(1, char(i < 9 ? '1' + i : '0')));
            text(status, 4, x0 + i * (d + 3), kPicH - 8, ":");
        }
        for (const auto& p : footer) {
            EXPECT_FALSE(status.contains(p))
                << kPicW << " x " << kPicH << ": the footer meets the status display at " << p.first << ","
                << p.second;
        }
    }
}
