// Mission and screen loading: what each game state loads and frees.
#pragma once
#include "render/palette.h"

int BeforeGameLoading(int restart);
int StaticScreenLoading(int load);
int GamePlayLoading(int load);
int AfterGameLoading(int restart);
void GamePlayUnloading();
void RandomSelectDemoMission();
const Palette& MissionPalette();
// Builds the mission palette at the start of a mission load (kind as the renderer passes it).
void BuildMissionPalette(int kind);
const char* MissionFileName();
// The campaign mission's failure text (".fal"): lines separated by line feeds, empty for none.
inline constexpr int MISSION_FAIL_TEXT_MAX = 400;
extern char MissionFailText[MISSION_FAIL_TEXT_MAX + 1];
// 1 when the mission's water level moves.
int MissionWaterMoves();
