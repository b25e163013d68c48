// The game-state numbers: the shell's game-state loop runs through them, and the world, the
// renderer and the network game test the state in force (which they learn through their services).
// The menu results: what a screen's handler asks the game-state loop for; the menu kit and the
// screens return them without reaching up to the loop.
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

enum : int {
    MR_STAY = 0,
    MR_MENUS = 1,
    MR_CAMPAIGN = 2,
    MR_NETCONNECT = 3,
    MR_NETSTART = 4,
    MR_BATTLE = 5,
    MR_DEMO = 6,
    MR_INTRO = 7,
    MR_FINAL = 8,
    MR_QUIT = 9,
};
