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
const char* MissionFileName();
// 1 when the mission's water level moves.
int MissionWaterMoves();
