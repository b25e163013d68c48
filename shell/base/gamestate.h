// The game-state numbers: the shell's game-state loop runs through them, and the world, the
// renderer and the network game test the state in force (which they learn through their services).
#pragma once

enum : int {
    GS_MENUS = 0,
    GS_INTRO = 1,
    GS_FINAL = 2,
    GS_BATTLE = 3,
    GS_DEMO = 4,
    GS_CAMPAIGN = 5,
    GS_NETCONNECT = 6,
    GS_NETGAME = 7,
};
