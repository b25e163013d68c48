// The game-state values that the loop, the menus and the network game read and set: the state,
// the menu shown, the simulation clock, the mission's exit, the player's switches and the
// difficulty chosen for the mission.
#pragma once
#include "base/gamestate.h"

#include <cstdint>

extern int GameState;
extern int MenuMode; // 0 none, 1 over the view, 2 covering the screen
extern int CurMenu;  // current menu screen
extern int SimTickCount;
extern uint32_t LastSimTick;
extern int LeaveMission;
extern int ExitState; // 0 playing, 1 teleporting out, 2 mission completed
extern int ExitValue2;
extern int ExitTick; // simulation tick of the completion
extern int RestartNoBrief;
extern const char* Caption;
extern const char* AfterMissionMovie;
extern int KeepNetwork;
extern int JoinViaCmdLine;
extern int NoVESA2;
extern int SecondSoundFlag;
extern int AlwaysRun, AutoTarget, MapShown, BattleAutoCam, BattleNextObject, TargetPrediction;
extern int CampaignEntry;
extern int SkillLevel; // the difficulty chosen for the mission
