// The game-state values every build's loop, menus and network game share.
#include "shell/core/statevars.h"

// Defines the shared state with its starting values: the intro state, no menu, no exit under way,
// and always-run on. These are plain globals, so whoever sets them must keep related values
// consistent.
int GameState = GS_INTRO;
int MenuMode = 0;
int CurMenu = 0;
int SimTickCount = 0;
uint32_t LastSimTick = 0;
int LeaveMission = 0;
int ExitState = 0;
int ExitValue2 = 0;
int ExitTick = 0;
int RestartNoBrief = 0;
const char* Caption = nullptr;
const char* AfterMissionMovie = nullptr;
int KeepNetwork = 0;
int JoinViaCmdLine = 0;
int NoVESA2 = 0;
int SecondSoundFlag = 0;
int AlwaysRun = 1, AutoTarget = 0, MapShown = 0, BattleAutoCam = 1, BattleNextObject = 0,
    TargetPrediction = 1;
int CampaignEntry = -1;
int SkillLevel = 1;
