// Mission and screen loading: what each game state loads and frees, the mission's file name, its
// briefing texts, and the network's breathing space while a network mission loads.
#pragma once
#include "render/shared/palette.h"
#include "shell/core/misname.h"

#include <span>

// Movies, title screens and the campaign briefing before a state's load; they may change the state.
void BeforeGameLoading(int restart);
// The movie a titles state plays before its title screens: the intro's (GameState 1, named with the
// language letter) or the final one after the campaign (GameState 2).
const char* TitlesMovieName(int state);
// GameState 0: the static menu screen. 1.
int StaticScreenLoading();
// Every other state: the mission. 1.
int GamePlayLoading();
// The steps of GamePlayLoading in their order (it runs them with MassageNet after each).
struct MissionLoadStep {
    const char* name;
    void (*Run)();
};
std::span<const MissionLoadStep> MissionLoadSteps();
// A campaign mission restarted without its briefing fades its palette out.
void AfterGameLoading(int restart);
// Frees what the state's load took.
void GamePlayUnloading();
// Archive caches to their minimum, the demo's input freed.
void GameLoadingFreeMemory();
// In GameState 6, at most once per 1/100 s: one step of the network transport.
void MassageNet();

// The palette of the loaded mission or menu screen.
const Palette& MissionPalette();

// 1 while the mission loading is the one loaded last (its coders and tile stay as they are).
int SameMissionLoading();

// 1 when the mission's water level moves (its tide runs).
int MissionWaterMoves();
