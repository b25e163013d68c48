// The game's main routine: banner, command line, start of every service, the game-state
// loop with its frame loop, the network frame step and the shut-down.
#pragma once
#include "base/gamestate.h"
#include "shell/core/statevars.h"

#include <cstdint>
#include <span>

inline constexpr int CATCHUP_MAX_TICKS = 12;

int main_win(int argc, char** argv);
// 1 to go on; 0 to stop, the usage printed (the help asked for, or an option in error after its line).
int ParseCommandLine(int argc, char** argv);
// The status a program stopped by ParseCommandLine ends with: 0 after the help, 1 after an error.
int CommandLine_ExitStatus();
// The usage lines of the options only this program takes, printed after the common ones; each
// line ends with its line end. The lines must outlive every ParseCommandLine.
void CommandLine_SetOwnOptions(std::span<const char* const> usageLines);
// -1 when the option is absent, else the number of its values (0..4) in CmdParams.
int GetParams(int argc, char** argv, const char* option);
extern const char* CmdParams[4];
int MainNet_Step();
// Runs n simulation ticks, fewer when the mission is left during one (LeaveMission); afterMoves,
// when given, runs after each tick's moves. The strongest pain of the ticks.
int Game_SimTicks(int32_t n, void (*afterMoves)());
void PlayMovie(const char* name, int mode);

// Pieces of the loop, for the loop itself and for tests.
// Steps after the command line: services, configuration, the last player, the network, the
// first state (1) and a join asked for on the command line.
void GameLoop_StartUp(int argc, char** argv);
// The entry of the current state: seed, loading, and what the state sets up.
void GameLoop_EnterState();
// The state a result leads to from a state; -1 for result 4 outside state 6 and for codes
// outside the table (both internal errors), 7 for result 4 in state 6.
int GameLoop_NextState(int state, int result);
// One pass of the frame loop; non-zero: leave the state with that result.
int GameLoop_Frame();
// Waits for at least one tick, runs a simulation step per elapsed tick, cuts the backlog.
void GameLoop_RunElapsedTicks();
// The last simulated tick after steps that began at tick sampled.
uint32_t GameLoop_CatchUp(uint32_t sampled);
