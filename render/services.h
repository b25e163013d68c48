// The renderer's one seam to the shell: the game-session values the drawing reads. The shell
// fills the table at start-up (Services_Start); the renderer's tests fill it with their own values.
// The renderer includes no header of the shell beyond its foundation (shell/base).
#pragma once

struct RenderServices {
    // The game state in force (GS_ values, shell/base/gamestate.h): the status display hides the
    // aiming cross in demos and shows the immortal hero's energy only in missions. Filled by the
    // shell's game-state loop.
    int (*gameState)();
    // How the mission is being left (0 playing, 1 teleporting out, 2 completed): nothing of the
    // status display is drawn once it is completed. Filled by the shell's game-state loop.
    int (*exitState)();
    // The player's automatic-aiming setting (non-zero on): no aiming cross then. Filled by the
    // shell from the user's settings.
    int (*autoTarget)();
};

// The table in force; every slot null until the shell or a test fills it.
extern RenderServices RenderSvc;
