// Mission and screen loading (placeholder until mission loading lands): nothing is loaded;
// without movies and title screens the intro and final states lead to the menus.
#include "shell/mission.h"

#include "shell/gameloop.h"

char MissionFailText[MISSION_FAIL_TEXT_MAX + 1] = {};

namespace {
Palette g_palette{};
}

int BeforeGameLoading(int restart) {
    if (GameState == GS_INTRO || GameState == GS_FINAL) {
        GameState = GS_MENUS;
    }
    return restart;
}
int StaticScreenLoading(int) {
    return 1;
}
int GamePlayLoading(int) {
    return 1;
}
int AfterGameLoading(int restart) {
    return restart;
}
void GamePlayUnloading() {}
void RandomSelectDemoMission() {}
const Palette& MissionPalette() {
    return g_palette;
}
void BuildMissionPalette(int) {}
const char* MissionFileName() {
    return "";
}
int MissionWaterMoves() {
    return 0;
}
