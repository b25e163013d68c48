// The software renderer's seams: the values and routines of the shell it needs (SoftSvc, filled by
// the DOS builds' start-up, by tests with their own) and the routines that KuvMMX adds to the
// renderer both DOS builds share (SoftMMX, empty in Kuv). The renderer includes no header of the
// shell beyond its foundation.
#pragma once
#include "render/shared/palette.h"

#include <cstdint>

struct SoftRenderServices {
    // The game state in force (GS_ values, base/gamestate.h): a screenshot taken in the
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
    // Simulation steps since the game state began: the clouds drift and the water moves by it.
    // Filled by the game-state loop.
    int32_t (*stepCounter)();
    // A running network game: remembers the players seen in this frame for their marks. Filled by
    // the network client.
    void (*netRememberVisiblePlayers)();
    // The stereo view of the video mode in force: the eye separation (16.16 units) and the
    // convergence (1/4096 turn). By default none. Filled by the video modes.
    void (*stereoView)(int32_t* interaxial, int32_t* convergence);
    // Picture library (filled by the shell's library access): the picture item of a name with its
    // place in the file (its index), and reads at an offset or after the last read; a failed read
    // is the library's fatal report. By default there is no library and no picture loads.
    int (*libFindPicture)(const char* name, uint32_t* offset, uint32_t* size);
    int (*libRead)(uint32_t offset, void* buffer, uint32_t size);
    int (*libReadMore)(void* buffer, uint32_t size);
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
