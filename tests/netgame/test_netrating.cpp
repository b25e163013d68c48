// The rating tables: the column layouts of every table kind, the rows' order and cells, switching
// between the kinds and capturing the results, and the table as drawn through a recording 2D layer.
#include "base/error.h"
#include "base/sfs.h"
#include "common/bytes.h"
#include "common/cp866.h"
#include "common/text.h"
#include "menus/shared/menuscreens.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "tests/shell/menu_fixture.h"
#include "tools/mkdata/texts.h"
#include "world/core/networld.h"
#include "world/enemies/ai.h"
#include "world/hero/netplayers.h"

#include <string>
#include <vector>

namespace {

// These tests fill the world and client player records by hand, then have the rating table built
// and read it back as rows, cell bytes or recorded draw calls. The column keys must be set before
// a table is filled, since they fix the byte offsets of the cells. The results table keeps the
// players as they were when it was captured. The players, the table shown, its last used kind and
// GameState are program-wide, so SetUp and TearDown hide the table and clear the players around
// each test.
class Ratings : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        ASSERT_EQ(SFS_Begin(), 0);
        dir.Write("MisNet_R.txt", Mk_NetMissionList());
        LoadAndPrepareNetMissions();
        Net_SetContext(nullptr);
        Net_SetLevelName("Hills");
        NetCli_ClearPlayers();
        HideRatingTable();
        GameState = GS_NETGAME;
    }
    void TearDown() override {
        HideRatingTable();
        NetCli_ClearPlayers();
        SFS_End();
        MenuTest::TearDown();
    }
    // The local player is slot 0 (no session: the own client number is 0).
    static void Player(int slot, int state, int kills, int deaths, int suicides, const char* name,
                       int colour = 1) {
        NetPlayers[size_t(slot)] = NetPlayerWorld{state, 0, 0, 0, 0, 0, kills, deaths, suicides};
        StrCopyN(NetCliPlayers[size_t(slot)].name, name, 16);
        NetCliPlayers[size_t(slot)].colour = colour;
    }
    static std::vector<int> Rows() {
        std::vector<int> out;
        for (int r = 0; r < RatingRows(); r++) {
            out.push_back(RatingRowPlayer(r));
        }
        return out;
    }
    // The sign must be restored: a score of -999 is stored as 64537 and would be read so without
    // the cast.
    static int Cell16(int row, int column) {
        return int16_t(GetU16(RatingRowCells(row) + RatingColumnOffset(column)));
    }
    // A fatal error arrives as a thrown FatalReport whose text is returned; "" means none was
    // raised. The plain function pointer takes only lambdas that capture nothing.
    static std::string Fatal(void (*f)()) {
        try {
            f();
        } catch (const FatalReport& r) {
            return r.text;
        }
        return "";
    }
};

TEST_F(Ratings, ColumnLayoutsOfTheTableKinds) {
    struct Case {
        // Keys C and c differ in data and width: C keeps two bytes, colour and dead flag, c only
        // one, so the R cell starts at 19 or at 18.
        const char* keys;
        std::vector<int> right, offset;
    };
    // right edge = previous edge + gap + width; offsets add the data widths (31 bytes for kind 1)
    const Case cases[] = {
        {"NCRKDSP$", {135, 145, 174, 205, 235, 265, 296, 307}, {0, 17, 19, 21, 23, 25, 27, 29}},
        {"NcRKDS", {135, 144, 173, 204, 234, 264}, {0, 17, 18, 20, 22, 24}},
        {"NCRP$", {135, 145, 174, 205, 216}, {0, 17, 19, 21, 23}},
        {"#", {8}, {0}},
    };
    for (const Case& c : cases) {
        InitActiveColumns(c.keys);
        std::vector<int> right, offset;
        for (int i = 0; RatingColumnRight(i) >= 0; i++) {
            right.push_back(RatingColumnRight(i));
            offset.push_back(RatingColumnOffset(i));
        }
        EXPECT_EQ(right, c.right) << c.keys;
        EXPECT_EQ(offset, c.offset) << c.keys;
    }
    EXPECT_EQ(Fatal([] { InitActiveColumns(""); }), "tbl init: []");
    // Eight columns pass above and nine are refused here; an unknown letter gets the same error.
    // Five names fail by their size instead, 85 bytes.
    EXPECT_EQ(Fatal([] { InitActiveColumns("NCRKDSP$N"); }), "tbl init: [NCRKDSP$N]");
    EXPECT_EQ(Fatal([] { InitActiveColumns("NCx"); }), "tbl init: [NCx]");
    EXPECT_EQ(Fatal([] { InitActiveColumns("NNNNN"); }), "tbl big data") << "5 x 17 bytes";
}

TEST_F(Ratings, RowsAreOrderedByScoreThenKillsWithTheirCells) {
    Player(0, NETPLR_DEAD, 5, 10, 999, "Me", 3); // 5 - 10 - 999 = -1004: -999
    Player(2, NETPLR_ALIVE, 5, 1, 1, "Ann", 7);  // 3, five kills
    Player(5, NETPLR_ALIVE, 4, 0, 1, "Bo", 2);   // 3, four kills
    Player(9, NETPLR_ALIVE, 10, 0, 0, "Cy", 0);  // 10
    // Pings are limited for display: 3000 becomes 9999, -5 becomes 0 and 2500 stays as it is.
    NetCliPlayers[2].ping = 3000;
    NetCliPlayers[5].ping = -5;
    NetCliPlayers[9].ping = 2500;
    // The voice cell turns the line into a character: 0 gives '*', 15 gives '-' and 2 gives 'A',
    // checked below in row order as A*-.
    NetCliPlayers[2].voiceLine = 0;
    NetCliPlayers[5].voiceLine = 15;
    NetCliPlayers[9].voiceLine = 2;
    NetCliPlayers[9].voiceFlag = 1;
    InitActiveColumns("NCRKDSP$");
    ASSERT_EQ(FillActiveColumns("title"), 1);
    EXPECT_EQ(Rows(), (std::vector<int>{9, 2, 5, 0}));
    // scores, kills, deaths, suicides, pings
    const std::vector<std::vector<int>> numbers = {
        {10, 10, 0, 0, 2500}, {3, 5, 1, 1, 9999}, {3, 4, 0, 1, 0}, {-999, 5, 10, 999, 0}};
    for (int r = 0; r < 4; r++) {
        std::vector<int> got;
        for (int c = 2; c <= 6; c++) {
            got.push_back(Cell16(r, c));
        }
        EXPECT_EQ(got, numbers[size_t(r)]) << "row " << r;
    }
    auto cell = [](int row, int column) { return RatingRowCells(row) + RatingColumnOffset(column); };
    EXPECT_EQ(cell(3, 0)[0], 1) << "the own row";
    EXPECT_EQ(cell(0, 0)[0], 0);
    // The name follows the own-row flag, which takes the cell's first byte; 1 + 16 make the 17
    // bytes of an N column.
    EXPECT_STREQ(reinterpret_cast<const char*>(cell(0, 0) + 1), "Cy");
    EXPECT_EQ(cell(1, 1)[0], 7) << "colour";
    EXPECT_EQ(cell(3, 1)[1], 1) << "the soul's dead flag";
    EXPECT_EQ(cell(1, 1)[1], 0);
    EXPECT_EQ(std::string({char(cell(0, 7)[0]), char(cell(1, 7)[0]), char(cell(2, 7)[0])}), "A*-");
    EXPECT_EQ(cell(0, 7)[1], 1) << "another player talking";
    EXPECT_EQ(cell(1, 7)[1], 0);
    EXPECT_EQ(RatingTitle(), std::string("title"));
    // no player in use: nothing to show
    NetCli_ClearPlayers();
    EXPECT_EQ(FillActiveColumns("x"), 0);
    EXPECT_EQ(RatingRows(), 0);
}

TEST_F(Ratings, SwitchingKindsAndCapturingTheResults) {
    EXPECT_EQ(RatingTableShown(), 0);
    SwitchRatingTable();
    EXPECT_EQ(RatingTableShown(), 0) << "nothing shown: nothing switched";
    // The last used kind may be left from an earlier test, hence the range here and the walk to
    // kind 1 below, which ends because the kinds run in a circle.
    const int last = SetLastUsedRatingTable();
    EXPECT_TRUE(last >= 1 && last <= 4) << "one of the four tables";
    EXPECT_EQ(RatingTableShown(), last);
    while (RatingTableShown() != 1) {
        SwitchRatingTable();
    }
    std::vector<int> kinds;
    for (int i = 0; i < 5; i++) {
        SwitchRatingTable();
        kinds.push_back(RatingTableShown());
    }
    EXPECT_EQ(kinds, (std::vector<int>{2, 3, 4, 1, 2}));
    SwitchRatingTable(); // 3 is now the last used
    // the results need a running game, a valid table and players
    Player(4, NETPLR_ALIVE, 1, 0, 0, "Ann");
    // Each refused capture lacks just one condition and leaves table 3 showing, so the later
    // success needs both the flag and the game state.
    NetCliRatingsValid = 0;
    SetResultRatingTable();
    EXPECT_EQ(RatingTableShown(), 3) << "not valid: no capture";
    NetCliRatingsValid = 1;
    GameState = GS_NETCONNECT;
    SetResultRatingTable();
    EXPECT_EQ(RatingTableShown(), 3) << "no running game: no capture";
    GameState = GS_NETGAME;
    SetResultRatingTable();
    EXPECT_EQ(RatingTableShown(), kRatingResults);
    EXPECT_EQ(RatingTitle(), Ru("РЕЗУЛЬТАТЫ: Холмы"));
    EXPECT_EQ(Rows(), (std::vector<int>{4}));
    // the captured table stays as it was when the players change
    Player(6, NETPLR_ALIVE, 9, 0, 0, "Bo");
    // Bo has the higher score and would head a freshly filled table; finding Ann alone shows that
    // drawing leaves the captured rows untouched.
    NetCli_ShowRatings(nullptr);
    EXPECT_EQ(Rows(), (std::vector<int>{4}));
    // Leaving the results also clears the valid flag, so they cannot be captured again until it is
    // set anew.
    SwitchRatingTable();
    EXPECT_EQ(RatingTableShown(), 3) << "back to the kind last chosen, not to kind 1";
    EXPECT_EQ(NetCliRatingsValid, 0);
    // without players the results table is not shown, and the valid flag goes
    NetCli_ClearPlayers();
    NetCliRatingsValid = 1;
    // With no players the call does more than refuse: it hides the table that was showing, kind 3,
    // and takes the flag away.
    SetResultRatingTable();
    EXPECT_EQ(RatingTableShown(), 0);
    EXPECT_EQ(NetCliRatingsValid, 0);
}

TEST_F(Ratings, TheTableAsDrawn) {
    Player(0, NETPLR_DEAD, 0, 1, 0, "Me", 3);
    Player(8, NETPLR_ALIVE, 2, 0, 0, "Bo", 5);
    SetLastUsedRatingTable();
    while (RatingTableShown() != 4) { // "NCR"
        SwitchRatingTable();
    }
    SetTicks(16); // bit 4 set: the own name in its blinking colour
    Drawn().clear();
    NetCli_ShowRatings(nullptr);
    // The width is the last column's edge plus 3, here 177, and integer division puts the left
    // edge at 320 - 88 = 232.
    const int w = 174 + 3, left = 640 / 2 - w / 2;
    EXPECT_TRUE(HasBorder(left, 3, w, 25, 5, 15, 0));
    const auto title = DrawnText(Ru("Холмы"));
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].x, -1) << "centred";
    EXPECT_EQ(title[0].y, 16);
    const auto f5 = DrawnText("F5");
    ASSERT_EQ(f5.size(), 1u);
    EXPECT_EQ(std::vector<int>({f5[0].x, f5[0].y, f5[0].a, f5[0].b, f5[0].c}),
              std::vector<int>({left + 2, 27, 15, 12, 0}));
    // WidthS measures in the selected font, so the font of the headings and cells has to be chosen
    // before positions are worked out from it.
    SelectFont(2);
    const auto heading = DrawnText(Ru("Очки"));
    ASSERT_EQ(heading.size(), 1u);
    // The heading ends at 232 + 174 = 406, one pixel left of the numbers below it, which end at
    // 407.
    EXPECT_EQ(heading[0].x, left + 174 - WidthS(Ru("Очки").c_str()));
    // rows from y 41, 10 apart, each cell right-aligned at left + 1 + its column's edge
    const auto bo = DrawnText("Bo");
    ASSERT_EQ(bo.size(), 1u);
    EXPECT_EQ(bo[0].y, 41);
    EXPECT_EQ(bo[0].x, left + 1 + 135 - WidthS("Bo"));
    EXPECT_EQ(bo[0].b, 15);
    const auto me = DrawnText("Me");
    ASSERT_EQ(me.size(), 1u);
    EXPECT_EQ(me[0].y, 51);
    EXPECT_EQ(me[0].b, 9) << "the own name blinks";
    const auto score = DrawnText("-1");
    ASSERT_EQ(score.size(), 1u);
    EXPECT_EQ(std::vector<int>({score[0].x, score[0].a, score[0].b}),
              std::vector<int>({left + 1 + 174 - WidthS("-1"), 15, 11}));
    // the colour marks; the soul's second mark one pixel right, its colours alternating
    const auto marks = DrawnText("\xFD");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(std::vector<int>({marks[0].a, marks[0].b, marks[0].c}), std::vector<int>({-1, 208 + 5, 0xE4}));
    const auto soul = DrawnText("\xFE");
    ASSERT_EQ(soul.size(), 1u);
    EXPECT_EQ(soul[0].x, left + 1 + 145 + 1 - WidthS("\xFE"));
    EXPECT_EQ(std::vector<int>({soul[0].b, soul[0].c}), std::vector<int>({0xFE, 208 + 3}))
        << "(16 + 8) & 16 is set";
    // Both effects change every 16 ticks but half a phase apart: the name uses bit 4 of the ticks,
    // the mark bit 4 of ticks + 8, so at 8 the mark has changed and the name has not.
    SetTicks(0);
    Drawn().clear();
    NetCli_ShowRatings(nullptr);
    EXPECT_EQ(DrawnText("Me")[0].b, 15);
    EXPECT_EQ(DrawnText("\xFE")[0].b, 0xE0) << "(0 + 8) & 16 is clear";
    // the full table's header names the skill level and the energy value
    SwitchRatingTable();
    NetCliWorld.energyValue = 25;
    Drawn().clear();
    NetCli_ShowRatings(nullptr);
    char header[80];
    std::snprintf(header, sizeof header, "%s  L:%i E:25", Ru("Холмы").c_str(), GetActiveSkillLevel());
    EXPECT_EQ(DrawnText(header).size(), 1u);
    NetCliWorld.energyValue = 0;
    // no players: the table goes
    NetCli_ClearPlayers();
    NetCli_ShowRatings(nullptr);
    EXPECT_EQ(RatingTableShown(), 0);
}

} // namespace
