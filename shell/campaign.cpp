// Campaign and battle lists (placeholder until the campaign menus land): nothing loaded.
#include "shell/campaign.h"

void LoadAndPrepareBattleMissions() {}
void LoadAndPrepareSngMissions() {}
void ResetSngListPosition() {}
void SetBattleMissionProperties(int) {}
void SetMissionProperties(int) {}
const char* AskAfterMissionMovie(int) {
    return nullptr;
}
