// Mission and screen loading: what each game state loads and frees, the mission's file name, its
// briefing texts, and the network's breathing space while a network mission loads.
#pragma once
#include "render/palette.h"

#include <span>

// Movies, title screens and the campaign briefing before a state's load; they may change the state.
void BeforeGameLoading(int restart);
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

// The current mission's file name: at most 8 letters, digits, '_' or '-'.
inline constexpr int MISSION_NAME_MAX = 8;
const char* MissionFileName();
// 1 when name may name a mission file.
int MissionNameValid(const char* name);
// Sets the current mission (the menus, the demo file, the network): 1, or 0 for a name that is not
// valid (the current name stays).
int SetMissionFileName(const char* name);
// 1 while the mission loading is the one loaded last (its coders and tile stay as they are).
int SameMissionLoading();

// The campaign mission's texts: the briefing (".shr", for the briefing menu) and the failure text
// (".fal"): lines separated by line feeds, empty for none.
inline constexpr int MISSION_BRIEF_TEXT_MAX = 2048;
inline constexpr int MISSION_FAIL_TEXT_MAX = 400;
extern char MissionBriefText[MISSION_BRIEF_TEXT_MAX + 1];
extern char MissionFailText[MISSION_FAIL_TEXT_MAX + 1];

// 1 when the mission's water level moves (its tide runs).
int MissionWaterMoves();
