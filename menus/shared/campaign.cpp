// The single-player menus: the battle list (screen 5), the campaign list that opens mission by
// mission with the player's completed difficulties (screen 6) and the difficulty (screen 7).
#include "menus/shared/campaign.h"

#include "base/error.h"
#include "base/files.h"
#include "base/textread.h"
#include "common/cp866.h"
#include "common/random.h"
#include "common/text.h"
#include "menus/kit/menus.h"
#include "menus/shared/menuscreens.h"
#include "netgame/netrating.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/core/misname.h"
#include "shell/core/statevars.h"
#include "shell/userlist/users.h"

#include "platform/win32/trace.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

// Loads the battle and campaign lists from text files, draws and steers the three single-player
// screens, and turns a picked row into the chosen title and mission file name. A campaign row
// becomes a mission number through a table built at load time; that number is the key to the
// player's passed difficulties, which decide how far the list opens. The mission screen leaves its
// pick in its own current row, which the difficulty screen reads back before starting. The load
// functions must run before the screens are drawn, and PrepareListOfMissions sizes the list window
// and picks its row for the current player.
MenuListWindow SngMissionList{};
int SniperRobots = 0;

namespace {

BlockedTextFile g_battles;
BlockedTextFile g_campaign;
// Filled up to the block count at load and read only after CampaignRow accepts the row, so the
// campaign may not have more blocks than this table has entries.
std::array<int, 80> g_missionOf{}; // per campaign row its mission number, -1 for a heading
int g_missions = 0;
char g_title[CHOSEN_TITLE_MAX + 1] = {};

// The first three values double as SkillLevel and as the difficulty index of the pass marks, so
// their order must stay; the fourth is a switch, not a difficulty.
enum : int { DIFF_EASY = 0, DIFF_NORMAL = 1, DIFF_HARD = 2, DIFF_SNIPERS = 3, DIFF_ROWS = 4 };

bool CampaignRow(int row) {
    return row >= 0 && row < g_campaign.nBlocks;
}

// The title and file name of a list row become the chosen mission.
void Choose(const BlockedTextFile& list, int block) {
    // The title is replaced before the file name is tried, so a rejected name is reported with the
    // new title already in place.
    g_title[0] = 0;
    StrCopyN(g_title, GetStrFromBlock(list, block, 0), sizeof g_title);
    if (!SetMissionFileName(GetStrFromBlock(list, block, 1))) {
        ERROR("Bad mission name %s", GetStrFromBlock(list, block, 1));
    }
}

// One passed difficulty of the three is enough to count. With no current user or a heading's -1
// the answer is false, so the user records are not asked with a negative index.
bool Completed(int mission) {
    return CurUser() >= 0 && mission >= 0 && UserGetDiffic_AnyPassed(CurUser(), mission) != 0;
}

// The mission of the current campaign row, -1 for none.
int SelectedMission() {
    // Read from the mission screen's own row, not from the list window, so that row must stay
    // untouched while the difficulty screen is open.
    return Campaign_MissionNumber(MenuScreens[MENU_SINGMISSION].current);
}

} // namespace

void LoadAndPrepareBattleMissions() {
    // mS_Battles copies the titles into an array of BATTLES_MAX entries without a check of its
    // own, so the block count must stay within that limit.
    LoadBlockedTextFile(g_battles, LanguagedFileName("MisBtl_%c.txt"), 1, BATTLES_MAX, 2, 2);
}

void LoadAndPrepareSngMissions() {
    LoadBlockedTextFile(g_campaign, LanguagedFileName("MisSng_%c.txt"), 2, int(g_missionOf.size()), 2, 2);
    g_missions = 0;
    for (int r = 0; r < g_campaign.nBlocks; r++) {
        // A block whose second line is empty is a heading and uses up no number: heading, mission,
        // mission, heading, mission gives -1, 0, 1, -1, 2. Pass marks are looked up by these
        // numbers, so inserting or reordering missions in the text file shifts the marks of those
        // after them.
        g_missionOf[size_t(r)] = GetStrFromBlock(g_campaign, r, 1)[0] != 0 ? g_missions++ : -1;
    }
    if (g_missions < 1 || g_missions > CAMPAIGN_MISSIONS_MAX) {
        InternalERROR("misslist");
    }
    // Starts the window afresh for the new list. The count and height set here are provisional:
    // PrepareListOfMissions replaces both.
    SngMissionList = MenuListWindow{g_campaign.nBlocks, -1, 3, 0, 0, isMisRowSelectable};
}

void ResetSngListPosition() {
    CampaignEntry = -1;
}

int Battle_Count() {
    return g_battles.nBlocks;
}

const char* Battle_Title(int index) {
    return index >= 0 && index < g_battles.nBlocks ? GetStrFromBlock(g_battles, index, 0) : "";
}

void SetBattleMissionProperties(int index) {
    if (g_battles.nBlocks <= 0) {
        return;
    }
    // Any negative index draws a random battle; one past the end falls back to the last battle, so
    // with 5 battles index 7 gives number 4.
    if (index < 0) {
        index = Random() % g_battles.nBlocks;
    }
    Choose(g_battles, std::min(index, g_battles.nBlocks - 1));
}

void SetMissionProperties(int row) {
    if (!isMisRowSelectable(row)) {
        return;
    }
    // Runs before the override below, so even a replaced mission keeps the title of the row that
    // was picked.
    Choose(g_campaign, row);
    // Test aid: KUV_CAMPAIGN_MISSION names a mission of the data set that the first campaign row
    // chosen starts instead, so that scripted runs reach sample missions no list offers; a pass goes
    // on to the row after it as usual. Only a plain mission name is taken.
    static bool s_replaced = false;
    const char* replaced = std::getenv("KUV_CAMPAIGN_MISSION");
    if (s_replaced || replaced == nullptr || replaced[0] == 0) {
        return;
    }
    // Set before the name is tried, so a rejected name also uses up the single replacement and
    // later picks start their own missions.
    s_replaced = true;
    if (!SetMissionFileName(replaced)) {
        ERROR("Bad mission name %s", replaced);
    }
}

const char* AskAfterMissionMovie(int row) {
    if (!CampaignRow(row)) {
        return nullptr;
    }
    const char* key = GetIndexOfBlock(g_campaign, row);
    // The block's index text holds the movie name; an empty one is turned into null so that
    // callers need a single test for no movie.
    return key[0] != 0 ? key : nullptr;
}

int isMisRowSelectable(int row) {
    // The row range is tested first because the table lookup relies on it. The list window also
    // holds this function as its callback, hence the int result.
    return CampaignRow(row) && g_missionOf[size_t(row)] >= 0 ? 1 : 0;
}

int Campaign_NumEntries() {
    return g_campaign.nBlocks;
}

int Campaign_NumMissions() {
    return g_missions;
}

int Campaign_MissionNumber(int row) {
    return CampaignRow(row) ? g_missionOf[size_t(row)] : -1;
}

const char* Campaign_EntryTitle(int row) {
    return CampaignRow(row) ? GetStrFromBlock(g_campaign, row, 0) : "";
}

const char* ChosenMissionTitle() {
    return g_title;
}

int Menu_DifficultyPrediction() {
    return SniperRobots;
}

const char* GetDifficMark(int difficulty) {
    // Row 3 carries the switch's state as a word and needs no mission or user.
    if (difficulty == DIFF_SNIPERS) {
        return SniperRobots ? CP866("Да") : CP866("Нет");
    }
    // Static because the pointers are returned to the caller. The two codes are the same ones
    // mS_SingMission draws beside each mission, so change them together.
    static const char done[2] = {char(251), 0};
    static const char open[2] = {char(249), 0};
    const int mission = SelectedMission();
    const bool passed = CurUser() >= 0 && mission >= 0 && difficulty >= 0 && difficulty <= 2 &&
                        UserGetDiffic_Passed(CurUser(), mission, difficulty) != 0;
    return passed ? done : open;
}

int PrepareListOfMissions() {
    MenuListWindow& w = SngMissionList;
    w.isSelectable = isMisRowSelectable;
    w.count = g_campaign.nBlocks;
    // The list ends at the first mission the player has not passed at any difficulty: if rows are
    // heading, passed, open, open, the count becomes 3. Headings never stop the search, and when
    // everything is passed the full count set above stands.
    for (int r = 0; r < g_campaign.nBlocks; r++) {
        if (g_missionOf[size_t(r)] >= 0 && !Completed(g_missionOf[size_t(r)])) {
            w.count = r + 1;
            break;
        }
    }
    // The rows grow with the screen: a height of 200 adds one each for y = 139, 152, 165, 178 and
    // 191, giving 8. The frame and the two hint lines of mS_SingMission are placed from this
    // height, the last hint then at 13 * 8 + 85 = 189, still on the screen.
    w.height = 3;
    for (int y = 139; y <= MenuScreenHeight(); y += 13) {
        w.height++;
    }
    // Three cases: a value of 1000 or more, a row that is still within the shortened list and
    // selectable, and everything else, including the -1 left by ResetSngListPosition.
    const int remembered = CampaignEntry;
    if (remembered >= 1000) {
        InitPos(&w, 0);
    } else if (remembered >= 0 && remembered < w.count && isMisRowSelectable(remembered)) {
        AlignPosIfNeed(&w, remembered, 0);
    } else {
        // no row remembered, or one the list no longer shows (another player's)
        InitPos(&w, 1);
    }
    // Stores the row really chosen, so a remembered row that was not usable does not come back on
    // the next call.
    CampaignEntry = w.current;
    return w.current;
}

// ---- Screen 5: battles

void mS_Battles(MenuScreen* row) {
    std::array<const char*, BATTLES_MAX> titles{};
    const int n = g_battles.nBlocks;
    for (int i = 0; i < n; i++) {
        titles[size_t(i)] = Battle_Title(i);
    }
    MenuStdHeader(CP866("ВЫБЕРИТЕ БИТВУ ДЛЯ ПРОСМОТРА"), 0);
    // The step is shared by the menu screens. It is 14 only while the titles are filled in and
    // must return to 19 afterwards, since the difficulty screen also places its rows by it.
    MenuRowStep = 14;
    FillMnuShw(titles.data(), n, 1);
    MenuRowStep = 19;
    ShowMnuShw(row->current);
}

int mH_Battles(MenuScreen* row, int code, int32_t* sound) {
    switch (code) {
    case MK_ESC:
        CurMenu = MENU_GAME;
        return MR_STAY;
    case MK_DOWN:
    case MK_UP:
        Menu_StepWrap(row, code, g_battles.nBlocks);
        return MR_STAY;
    case MK_ENTER:
        // Corrected here because SetBattleMissionProperties would take a negative row as a request
        // for a random battle.
        if (row->current < 0 || row->current >= g_battles.nBlocks) {
            row->current = 0;
        }
        SetResultRatingTable();
        SetBattleMissionProperties(row->current);
        Win32_Trace("battle: %s", MissionFileName());
        MenuMode = 0;
        return MR_BATTLE;
    default:
        *sound = -1;
        return MR_STAY;
    }
}

// ---- Screen 6: campaign missions

void mS_SingMission(MenuScreen* row) {
    const MenuListWindow& w = SngMissionList;
    MenuStdHeader(CP866("ВЫБЕРИТЕ МИССИЮ"), 0);
    DrawTranslBorder(MenuFrameBuf, 15, 41, 290, 13 * w.height + 6, 3, 15, 0);
    SelectFont(2);
    // Bounded by the window's bottom and by its count, since a list that has opened only a few
    // missions can be shorter than the window.
    for (int r = std::max(w.top, 0); r <= w.bottom && r < w.count; r++) {
        const int y = (r - w.top) * 13 + 57;
        const bool current = r == row->current;
        if (current) {
            DrawTranslBar(MenuFrameBuf, 18, y - 13, 284, 13, 4, TransluOfCursor(), 15, 0);
        }
        const int mission = Campaign_MissionNumber(r);
        if (mission < 0) {
            ShowMenuText(20, y, Campaign_EntryTitle(r), current);
            continue;
        }
        char number[16];
        // Mission numbers start at 0 and are shown from 1. The number is right-aligned to x = 44,
        // so one and two digits line up before the title at 46.
        std::snprintf(number, sizeof number, "%2i.", mission + 1);
        ShowMenuText(44 - WidthS(number), y, number, current);
        ShowMenuText(46, y, Campaign_EntryTitle(r), current);
        for (int d = 0; d < 3; d++) {
            const bool passed = CurUser() >= 0 && UserGetDiffic_Passed(CurUser(), mission, d) != 0;
            const char mark[2] = {char(passed ? 251 : 249), 0};
            ShowMenuText(278 + 8 * d - WidthS(mark) / 2, y, mark, current);
        }
    }
    const char* enter = CP866("Нажмите Enter для выбора миссии");
    const char* esc = CP866("или ESC для отказа");
    ShowMenuText(160 - WidthS(enter) / 2, 13 * w.height + 72, enter, 0);
    ShowMenuText(160 - WidthS(esc) / 2, 13 * w.height + 85, esc, 0);
}

int mH_SingMission(MenuScreen* row, int code, int32_t* sound) {
    if (code == MK_ESC) {
        CurMenu = MENU_GAME;
        return MR_STAY;
    }
    // The range test relies on the movement key codes lying together between MK_RIGHT and MK_PGUP.
    // Move works on the window's current row, so the screen's row is copied in before and back
    // after; without the second copy the bar and the chosen mission would stay behind.
    if (code >= MK_RIGHT && code <= MK_PGUP) {
        SngMissionList.current = row->current;
        Move(&SngMissionList, code);
        row->current = SngMissionList.current;
        return MR_STAY;
    }
    // Enter on a heading fails this test and falls through to the silent ending, like an unknown
    // key.
    if (code == MK_ENTER && isMisRowSelectable(row->current)) {
        CurMenu = MENU_SINGDIFFICULTY;
        return MR_STAY;
    }
    *sound = -1;
    return MR_STAY;
}

// ---- Screen 7: difficulty

void mS_SingDifficulty(MenuScreen* row) {
    static const std::array<const char*, DIFF_ROWS> labels = {CP866("ЛЕГКО"), CP866("НОРМАЛЬНО"),
                                                              CP866("ТРУДНО"), CP866("Роботы-снайперы:")};
    MenuStdHeader(CP866("СЛОЖНОСТЬ"), 0);
    SelectFont(0);
    int widestLabel = 0, widestMark = 0;
    for (int i = 0; i < DIFF_ROWS; i++) {
        widestLabel = std::max(widestLabel, WidthS(labels[size_t(i)]));
        widestMark = std::max(widestMark, WidthS(GetDifficMark(i)));
    }
    // The bar runs from x = 24 to 7 pixels past the widest mark, which starts at widestLabel + 51.
    // Its 19-pixel step is written out while the rows use MenuRowStep, so the two agree only while
    // that is 19.
    MenuCursorBar(24, 45 + row->current * 19, std::max(70, widestLabel + widestMark + 34), 18);
    for (int i = 0; i < DIFF_ROWS; i++) {
        const int y = MenuFirstRowY + i * MenuRowStep;
        ShowMenuText(MENU_ITEM_X, y, labels[size_t(i)], i == row->current);
        ShowMenuText(widestLabel + 51, y, GetDifficMark(i), i == row->current);
    }
}

int mH_SingDifficulty(MenuScreen* row, int code, int32_t* sound) {
    switch (code) {
    case MK_ESC:
        CurMenu = MENU_SINGMISSION;
        return MR_STAY;
    case MK_DOWN:
    case MK_UP:
        Menu_StepWrap(row, code, DIFF_ROWS);
        return MR_STAY;
    case MK_LEFT:
    case MK_RIGHT:
        if (row->current != DIFF_SNIPERS) {
            *sound = -1;
            return MR_STAY;
        }
        SniperRobots = !SniperRobots;
        return MR_STAY;
    case MK_ENTER:
        break;
    default:
        *sound = -1;
        return MR_STAY;
    }
    // Enter on the switch row flips it, as left and right do, and must return here: going on would
    // store 3 as the skill level.
    if (row->current == DIFF_SNIPERS) {
        SniperRobots = !SniperRobots;
        return MR_STAY;
    }
    const int entry = MenuScreens[MENU_SINGMISSION].current;
    if (!isMisRowSelectable(entry)) {
        return MR_STAY;
    }
    SetResultRatingTable();
    MenuMode = 0;
    // Remembered so that PrepareListOfMissions can return to the mission just played.
    CampaignEntry = entry;
    SetMissionProperties(entry);
    // Rows 0 to 2 are the difficulty values themselves; the switch row has already returned.
    SkillLevel = row->current;
    Win32_Trace("campaign: %s at difficulty %d", MissionFileName(), SkillLevel);
    return MR_CAMPAIGN;
}
