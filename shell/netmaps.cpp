// The network map list and the map screen's list window over it.
#include "shell/netmaps.h"

#include "common/text.h"
#include "shell/base/files.h"
#include "shell/base/textread.h"
#include "shell/menus.h"

// Keeps a table of text blocks read from a language-dependent file and answers questions about its
// rows by number or by code. A row without a file name is a heading: the menu window cannot select
// it and a search by code rejects it. Load the table before preparing the window, which takes its
// row count from it.
MenuListWindow NetMissionList{};

namespace {

BlockedTextFile g_list;

bool ValidRow(int row) {
    return row >= 0 && row < g_list.nBlocks;
}

} // namespace

void LoadAndPrepareNetMissions() {
    LoadBlockedTextFile(g_list, LanguagedFileName("MisNet_%c.txt"), 2, 1000, 2, 2);
    MenuScreens[MENU_MULTIMISSION].current = 0;
    NetMissionList = MenuListWindow{g_list.nBlocks, 0, 1, 0, 0, isNetMisRowSelectable};
}

int NetMissionRows() {
    return g_list.nBlocks;
}

const char* NetMissionTitle(int row) {
    return ValidRow(row) ? GetStrFromBlock(g_list, row, 0) : "";
}

const char* NetMissionFile(int row) {
    return ValidRow(row) ? GetStrFromBlock(g_list, row, 1) : "";
}

const char* NetMissionCode(int row) {
    return ValidRow(row) ? GetIndexOfBlock(g_list, row) : "";
}

int isNetMisRowSelectable(int row) {
    return NetMissionFile(row)[0] != 0;
}

// Both buffers need kNetMisTextMax + 1 bytes; when 0 is returned they are left untouched.
int FindNetMissionByID(const char* level, char* title, char* fileName) {
    // a heading names no mission: a server or a vote naming one would load nothing
    const int row = g_list.nBlocks > 0 ? FindBlockByIndex_AllowMiss(g_list, level) : -1;
    if (row < 0 || !isNetMisRowSelectable(row)) {
        return 0;
    }
    StrCopyN(title, NetMissionTitle(row), kNetMisTextMax + 1);
    StrCopyN(fileName, NetMissionFile(row), kNetMisTextMax + 1);
    return 1;
}

int PrepareListOfNetMissions() {
    MenuListWindow& w = NetMissionList;
    w.count = g_list.nBlocks;
    w.isSelectable = isNetMisRowSelectable;
    w.height = 3;
    // One more row for each 13 units from 149 down: a screen height of 200 admits 149, 162, 175
    // and 188, so height becomes 7.
    for (int y = 149; y <= MenuScreenHeight(); y += 13) {
        w.height++;
    }
    const int current = MenuScreens[MENU_MULTIMISSION].current;
    if (current > 0 && current < w.count) {
        AlignPosIfNeed(&w, current, 0);
    } else {
        InitPos(&w, 1);
    }
    // Positioning may settle on another row, so the menu screen takes it back.
    MenuScreens[MENU_MULTIMISSION].current = w.current;
    return w.current;
}
