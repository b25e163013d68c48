// Test aid for the every-mission runs: reads the campaign list and the battle list of the data folder
// DIR as the game's menus read them, prints their missions in list order, one a line ("campaign
// NAME", then "battle NAME"), and makes NAME the folder's player, brought back at the next start, with
// every campaign mission passed at the easy difficulty: his campaign screen offers every row. A
// mission added to a list later is walked by the runs without a word changed in them.
//   veteran DIR NAME
// Exit 0, or 2 on bad use or a folder that is not there; a list the game could not read ends it with
// the game's own error.
#include "base/files.h"
#include "menus/kit/menus.h"
#include "menus/shared/campaign.h"
#include "shell/core/misname.h"
#include "tests/e2e/aidplayer.h"

#include <cstdio>

namespace {
constexpr int kEasy = 0;
} // namespace

int main(int argc, char** argv) {
    if (!Aid_Start(argc, argv, 2, "veteran DIR NAME")) {
        return 2;
    }
    FS_Init();
    LoadAndPrepareSngMissions();
    LoadAndPrepareBattleMissions();
    Aid_MakePlayer(argv[2]);
    for (int row = 0; row < Campaign_NumEntries(); row++) {
        if (isMisRowSelectable(row) == 0) {
            continue; // a heading
        }
        SetMissionProperties(row);
        std::printf("campaign %s\n", MissionFileName());
        UserSetDiffic_Passed(0, Campaign_MissionNumber(row), kEasy);
    }
    SaveUsersList();
    for (int b = 0; b < Battle_Count(); b++) {
        SetBattleMissionProperties(b);
        std::printf("battle %s\n", MissionFileName());
    }
    FS_Done();
    return 0;
}
