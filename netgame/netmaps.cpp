// The network map list: the maps a network game may be played on, by row and by code.
#include "netgame/netmaps.h"

#include "base/files.h"
#include "base/textread.h"
#include "common/text.h"

namespace {

BlockedTextFile g_list;

bool ValidRow(int row) {
    return row >= 0 && row < g_list.nBlocks;
}

} // namespace

void LoadNetMissions() {
    LoadBlockedTextFile(g_list, LanguagedFileName("MisNet_%c.txt"), 2, 1000, 2, 2);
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
