// Mission and screen loading (placeholder until mission loading lands): nothing is loaded but the
// network game's players; without movies and title screens the intro and final states lead to the
// menus.
#include "shell/mission.h"

#include "shell/gameloop.h"
#include "world/cellmap.h"
#include "world/detect.h"
#include "world/objects.h"
#include "world/player.h"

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
    if (GameState != GS_NETCONNECT) {
        return 1;
    }
    // a network map without land: the sixteen player objects and one birth point, so that the
    // players can join, be born and move
    ClearAllObjects();
    Detect_ClearAll();
    SoulCount = 0;
    ResetPointsOfBirth();
    ObjectPlace place{};
    place.x = 512;
    place.y = 512;
    AddPointOfBirth(&place);
    const int r = NET_InitPlayers();
    FillMaps();
    return r;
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
