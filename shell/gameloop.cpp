// The game-state loop.
#include "shell/gameloop.h"

// Placeholder until the game-state loop is written.
int GameState;
