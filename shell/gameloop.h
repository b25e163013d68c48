// The game-state loop.
#pragma once

// 0 menus, 1 intro, 2 final titles, 3 battle, 4 demo, 5 campaign mission,
// 6 network connection (game loaded), 7 network game running.
extern int GameState;
