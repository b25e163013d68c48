// Campaign and battle mission lists.
#pragma once

void LoadAndPrepareBattleMissions();
void LoadAndPrepareSngMissions();
// Forgets the remembered position of the campaign mission list.
void ResetSngListPosition();
