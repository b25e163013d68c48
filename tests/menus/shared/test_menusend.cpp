// The mission-end displays: statistics formatting and layout, the mission-failed balloon, the
// balloon lines, and the captions on bars drawn pixel by pixel through the software back end.
#include "menus/shared/menusend.h"

#include "common/cp866.h"
#include "render/shared/coders.h"
#include "shell/shared/mission.h"
#include "tests/shell/menu_fixture.h"
#include "world/core/objects.h"
#include "world/enemies/ai.h"

#include <cstring>
#include <string>

namespace {

// Each test sets the global mission state, calls a display function and looks up what it drew by
// its text in the list behind Drawn(). That list keeps growing, so a test that draws the same
// display again clears it first. The last test instead switches to the software drawing functions
// and compares a real pixel buffer with one built step by step. The statistics, the fail text and
// the AI parameters are globals, so TearDown puts them back for the next test.
class EndDisplays : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        MisStat = MissionStats{};
        CampaignEntry = -1;
        MissionFailText[0] = 0;
    }
    void TearDown() override {
        MisStat = MissionStats{};
        MissionFailText[0] = 0;
        AI_SetParams(1, 0);
        MenuTest::TearDown();
    }
    uint8_t frame[1] = {};
};

TEST_F(EndDisplays, TimesNamesAndCaps) {
    struct Case {
        int ticks;
        const char* text;
    };
    // 36 ticks make a second and a part of one is dropped: 35 ticks give 0:00, and 129564 / 36 =
    // 3599 s gives 59:59. One second more adds the hours field.
    const Case times[] = {{0, "0:00"},         {36 * 61, "1:01"},      {129564, "59:59"},
                          {129600, "1:00:00"}, {36 * 3725, "1:02:05"}, {35, "0:00"}};
    char text[32];
    for (const Case& c : times) {
        FormatMissionTime(text, sizeof text, c.ticks);
        EXPECT_STREQ(text, c.text) << c.ticks << " ticks";
    }
    EXPECT_STREQ(SkillName(0), CP866("ЛЕГКО"));
    EXPECT_STREQ(SkillName(1), CP866("НОРМАЛЬНО"));
    EXPECT_STREQ(SkillName(2), CP866("ТРУДНО"));
    EXPECT_STREQ(SkillName(3), CP866("ЛЕГКО"));
    EXPECT_STREQ(SkillName(-1), CP866("ЛЕГКО"));
}

TEST_F(EndDisplays, StatisticsOfACompletedMission) {
    MisStat.enemyDestroyed = 1500;
    MisStat.enemyPlaced = 2000;
    ExitTick = 36 * 75;
    // The time shown comes from ExitTick: 2700 / 36 = 75 s is 1:15, while the current tick, 2793,
    // would give 1:17. At 93 ticks after the exit the prompt is still absent.
    SimTickCount = ExitTick + 93;
    AI_SetParams(2, 0);
    Show_EndStatistics(frame);
    // WidthS takes no font, so the rows' font must be selected before widths are measured against
    // the right edge at 160 + 310 = 470.
    SelectFont(0);
    const int left = (640 - 320) / 2;
    struct Row {
        const char* label;
        const char* value;
    };
    const Row rows[] = {{CP866("Потери противника:"), "999/999"},
                        {CP866("Затраченное время:"), "1:15"},
                        {CP866("Сложность:"), CP866("ТРУДНО")}};
    int y = -1;
    for (const Row& r : rows) {
        ASSERT_EQ(DrawnText(r.label).size(), 1u) << r.value;
        ASSERT_EQ(DrawnText(r.value).size(), 1u) << r.value;
        const DrawCall label = DrawnText(r.label)[0];
        const DrawCall value = DrawnText(r.value)[0];
        EXPECT_EQ(label.x, left + 10);
        EXPECT_EQ(value.x, left + 310 - WidthS(r.value)) << "right-aligned: " << r.value;
        EXPECT_EQ(value.y, label.y);
        EXPECT_EQ(label.font, 0);
        EXPECT_GT(label.y, y) << "rows go down in order";
        y = label.y;
    }
    EXPECT_TRUE(DrawnText(CP866("Собственные потери:")).empty()) << "no own objects placed";
    EXPECT_EQ(DrawnText(CP866("миссия выполнена")).size(), 1u);
    EXPECT_TRUE(DrawnText(CP866("Нажмите ПРОБЕЛ для продолжения")).empty())
        << "93 ticks after the completion";
    Drawn().clear();
    MisStat.ownPlaced = 3;
    MisStat.ownLost = 1;
    // The 94th tick brings the prompt, and ownPlaced above zero brings the row of own losses, lost
    // before placed.
    SimTickCount++;
    Show_EndStatistics(frame);
    ASSERT_EQ(DrawnText("1/3").size(), 1u);
    EXPECT_EQ(DrawnText(CP866("Собственные потери:")).size(), 1u);
    const std::vector<DrawCall> space = DrawnText(CP866("Нажмите ПРОБЕЛ для продолжения"));
    ASSERT_EQ(space.size(), 1u);
    EXPECT_EQ(space[0].x, -1) << "centred";
    EXPECT_EQ(space[0].font, 2);
}

TEST_F(EndDisplays, TheMissionFailedBalloon) {
    Show_MissionFailed(frame);
    // one line: y = (480 - 100 / 2 - 35) / 2 + 14
    const int y1 = (480 - 50 - 35) / 2 + 14;
    struct Line {
        const char* text;
        int y, font;
    };
    // MissionFailText is empty here, so a placeholder takes its line. With y1 = 395 / 2 + 14 = 211
    // the lines stand at 211, 226 and 241.
    const Line one[] = {{CP866("МИССИЯ ПРОВАЛЕНА"), y1, 0},
                        {"!!! NO TEXT !!!", y1 + 15, 2},
                        {CP866("F9 - попробовать еще раз     ESC - меню"), y1 + 15 + 10 + 5, 2}};
    for (const Line& l : one) {
        ASSERT_EQ(DrawnText(l.text).size(), 1u) << l.text;
        const DrawCall c = DrawnText(l.text)[0];
        EXPECT_EQ(c.y, l.y) << l.text;
        EXPECT_EQ(c.x, -1);
        EXPECT_EQ(c.font, l.font);
        EXPECT_EQ(c.a, -1);
        EXPECT_EQ(c.b, 208);
        EXPECT_EQ(c.c, 224);
    }
    Drawn().clear();
    std::strcpy(MissionFailText, "The bridge fell.\nThe convoy was lost.\nTry again");
    Show_MissionFailed(frame);
    // Two more lines add 20 to the height, which moves the top up to 375 / 2 + 14 = 201. The text
    // then stands at 216, 226 and 236, and the key line at 251.
    const int y3 = (480 - 70 - 35) / 2 + 14;
    EXPECT_EQ(DrawnText("The bridge fell.")[0].y, y3 + 15);
    EXPECT_EQ(DrawnText("The convoy was lost.")[0].y, y3 + 25);
    EXPECT_EQ(DrawnText("Try again")[0].y, y3 + 35);
    EXPECT_EQ(DrawnText(CP866("F9 - попробовать еще раз     ESC - меню"))[0].y, y3 + 15 + 30 + 5);
}

TEST_F(EndDisplays, BalloonLinesCountInHalfSteps) {
    BallonX = 10;
    BallonY = 20;
    BallonStep = 12;
    Ballon_PutText(5, 3, "Hello world", 5, 1);
    Ballon_PutText(0, 4, "dim", 40, 0);
    Ballon2_PutText(1, "centre", 3);
    ASSERT_EQ(DrawnText("Hello").size(), 1u);
    const DrawCall bright = DrawnText("Hello")[0];
    EXPECT_EQ(bright.x, 15);
    EXPECT_EQ(bright.y, 20 + 3 * 12 / 2);
    EXPECT_EQ(bright.a, 15);
    EXPECT_EQ(bright.b, 15);
    EXPECT_EQ(bright.c, 1);
    const DrawCall dim = DrawnText("dim")[0];
    EXPECT_EQ(dim.y, 44);
    EXPECT_EQ(dim.b, 11);
    EXPECT_EQ(dim.c, 0);
    const DrawCall centred = DrawnText("cen")[0];
    EXPECT_EQ(centred.x, -1);
    EXPECT_EQ(centred.y, 26);
    EXPECT_EQ(centred.b, 208);
}

TEST_F(EndDisplays, CaptionsOnBarsPixelByPixel) {
    constexpr int W = 320, H = 200;
    _2D_SetFuncs_Soft();
    _2D_SetScrSize(W, H);
    DistinctTrBWRows();
    const char* text = CP866("ЗАГРУЗКА...");
    std::vector<uint8_t> got(W * H, 0), want(W * H, 0);
    Show_TextOnBar(got.data(), text);
    SelectFont(0);
    const int tw = WidthS(text);
    // The bar reaches about 16 pixels past the caption on both sides. The two halvings round
    // differently for an odd width: 81 gives 160 - 40 = 120 here but 239 / 2 = 119 for the text,
    // so the expressions are not interchangeable.
    Soft_DrawBarTr(want.data(), W / 2 - tw / 2 - 16, H / 2 - 25, tw + 32, 38, 12, 3, 8, 0);
    Soft_ShowText(want.data(), (W - tw) / 2, H / 2 + 5, text, -1, 255, 0);
    for (int i = 0; i < W * H; i++) {
        ASSERT_EQ(got[size_t(i)], want[size_t(i)]) << "pixel " << i % W << "," << i / W;
    }
    // Equal buffers could both lack the caption. In CP866 a character is one byte, so the 11
    // characters demand more than 110 pixels of colour 255.
    int white = 0;
    for (uint8_t p : got) {
        white += p == 255;
    }
    EXPECT_GT(white, 10 * int(std::strlen(text))) << "the caption is drawn in colour 255";
    std::fill(got.begin(), got.end(), 0);
    std::fill(want.begin(), want.end(), 0);
    const char* mode = CP866("K.U.V. - ДЕМО");
    Show_RightTopTextOnBar(got.data(), mode);
    SelectFont(2);
    const int mw = WidthS(mode);
    // The bar ends 3 pixels from the right edge and the caption 8, which leaves 5 pixels of bar on
    // either side of the text.
    Soft_DrawBarTr(want.data(), W - mw - 13, 2, mw + 10, 15, 12, 3, 8, 0);
    Soft_ShowText(want.data(), W - mw - 8, 16, mode, 15, -15, 0);
    for (int i = 0; i < W * H; i++) {
        ASSERT_EQ(got[size_t(i)], want[size_t(i)]) << "pixel " << i % W << "," << i / W;
    }
}

} // namespace
