// The software renderer's seams: the values and routines of the shell it needs (SoftSvc, filled by
// the DOS builds' start-up, by tests with their own) and the routines that KuvMMX adds to the
// renderer both DOS builds share (SoftMMX, empty in Kuv). The renderer includes no header of the
// shell beyond its foundation.
#pragma once
#include "render/palette.h"

#include <cstdint>

struct SoftRenderServices {
    // The game state in force (GS_ values, shell/base/gamestate.h): a screenshot taken in the
    // menus shows no message. Filled by the game-state loop.
    int (*gameState)();
    // How the hero is leaving the mission (0 playing): while it is not 0 the palette shows no
    // pain. Filled by the game-state loop.
    int (*heroStatus)();
    // Adds a line to the on-screen message log (printf-style). Filled by the message log.
    void (*showMsg)(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Keeps a network game's connection serviced between long loading steps. Filled by the
    // network game.
    void (*massageNet)();
    // Builds the loading mission's palette (MisPalette) and makes it the coders' palette. By
    // default the mission palette builder; tests give a palette of their own.
    void (*buildMissionPalette)();
};

// The table in force; every slot has a neutral default until the game or a test sets it.
extern SoftRenderServices SoftSvc;
// Null restores the defaults (game state 0, hero playing, no message log, no network, the
// mission palette builder); a null
// slot of the table given keeps its default.
void SoftRender_SetServices(const SoftRenderServices* services);

struct SoftMMXRoutines {
    // Resizes the MMX column buffer for a screen of width x height (after each mode switch).
    void (*AllocMMXBuffers)(int width, int height);
    // Rebuilds the landscape column table for the view width (after each window change).
    void (*ResetColumnTable)();
    // The light-and-fog entries of one fog level (slice) of the above-water (0) or under-water
    // (1) set: the level's fog amount 0..1 and the fog colour.
    void (*BuildFogTablesMMX)(int underWater, int slice, float amount, RGB fog);
};

// Filled by KuvMMX's start-up; null slots are skipped (Kuv).
extern SoftMMXRoutines SoftMMX;
