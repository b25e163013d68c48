// Campaign and battle mission lists, the mission the menus chose, and the campaign list window.
#pragma once
#include "menus/kit/menuslist.h"

inline constexpr int BATTLES_MAX = 8;
inline constexpr int CAMPAIGN_MISSIONS_MAX = 64;
inline constexpr int CHOSEN_TITLE_MAX = 31;

void LoadAndPrepareBattleMissions();
void LoadAndPrepareSngMissions();
// Forgets the remembered position of the campaign mission list.
void ResetSngListPosition();
int Battle_Count();
const char* Battle_Title(int index);
// A battle mission by index, -1 for a random one.
void SetBattleMissionProperties(int index);
// Selects the campaign mission at a row of the campaign list.
void SetMissionProperties(int row);
// The movie to play after a campaign mission, or null.
const char* AskAfterMissionMovie(int row);
// Whether a campaign row names a mission (headings do not).
int isMisRowSelectable(int row);
// The mark of a difficulty (0..2) of the selected mission, or the sniper-robots value (3).
const char* GetDifficMark(int difficulty);

// The chosen mission's title (the mission file name goes to mission loading).
const char* ChosenMissionTitle();
// The campaign list window of screen 6.
extern MenuListWindow SngMissionList;
// The sniper-robots switch of the difficulty screen, 0/1.
extern int SniperRobots;
