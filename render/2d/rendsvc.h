// The renderer's one seam to the shell: the game-session values the drawing reads and the shell's
// routines it calls. The shell fills the table at start-up (Services_Start); the renderer's tests
// fill it with their own values. The renderer includes no header of the shell beyond its
// foundation (base).
#pragma once
#include "render/shared/palette.h"

#include <cstdint>

struct RenderServices {
    // The game state in force (GS_ values, base/gamestate.h): the status display hides the
    // aiming cross in demos and shows the immortal hero's energy only in missions. Filled by the
    // shell's game-state loop.
    int (*gameState)();
    // How the mission is being left (0 playing, 1 teleporting out, 2 completed): nothing of the
    // status display is drawn once it is completed. Filled by the shell's game-state loop.
    int (*exitState)();
    // The player's automatic-aiming setting (non-zero on): no aiming cross then. Filled by the
    // shell from the user's settings.
    int (*autoTarget)();

    // The rendering context (filled by the program entry).
    // 1 from the end of the GL set-up until GL is stopped: no frame is drawn and no texture freed
    // while it is 0.
    int (*glReady)();
    // Presents the drawn frame on the window (SwapBuffers on the window's device context).
    void (*swapBuffers)();
    // 1 once after the window system lost what the window shows (the frame must be drawn again even
    // when it shows nothing new); may stay null (nothing is ever lost).
    int (*frameLost)();
    // Presents a rectangle of the drawn frame (window pixels from the lower left corner, inside the
    // window) and keeps the back buffer as drawn, so that the next frame may draw only the rows that
    // change; an empty rectangle presents nothing and only asks whether the window can. 0 when it
    // cannot (the frame is presented whole with swapBuffers). May stay null (never).
    int (*presentPart)(int x, int y, int width, int height);

    // Message log: "written" notices of screenshots. printf-style.
    void (*showMsg)(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Picture library (filled by the shell's library access): sprite pictures are read on first use.
    // The directory index of the picture item of that name (at most 8 characters, any case) in the
    // pictures' section, with its file offset and size; a missing name is a fatal report.
    int (*libFindPicture)(const char* name, uint32_t* offset, uint32_t* size);
    // Reads size bytes at a file offset of the library, or the next ones; 1, or a fatal report.
    int (*libRead)(uint32_t offset, void* buffer, uint32_t size);
    int (*libReadMore)(void* buffer, uint32_t size);

    // Mission palette (filled by mission loading): builds it for a mission load (the argument
    // as the palette builder takes it), and the palette in force.
    void (*buildMissionPalette)(int kind);
    const Palette& (*missionPalette)();

    // Network game: notes which other players are drawn in this frame (their markers follow).
    void (*netRememberVisiblePlayers)();
};

// The table in force; every slot null until the shell or a test fills it.
extern RenderServices RenderSvc;
