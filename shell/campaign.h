// Campaign and battle mission lists.
#pragma once

void LoadAndPrepareBattleMissions();
void LoadAndPrepareSngMissions();
// Forgets the remembered position of the campaign mission list.
void ResetSngListPosition();
// A battle mission by index, -1 for a random one.
void SetBattleMissionProperties(int index);
// Selects the campaign mission at a position of the campaign list.
void SetMissionProperties(int entry);
// The movie to play after a campaign mission, or null.
const char* AskAfterMissionMovie(int entry);
