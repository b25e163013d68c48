// The program entry of the DOS builds and their game-state loop: start-up on the virtual DOS
// machine, one pass per game state, the frame loop with its hot keys and simulation steps, the
// network frame step, the mission end and the orderly shut-down that gives the hardware back.
#pragma once
#include <cstdint>

// The whole program: the process exit code (0 after a normal end or the help, 1 when KuvMMX finds
// no MMX, and 1 after the orderly end that the window's display going away asked for). The build
// (KuvMMX or Kuv) is the renderer start the program links.
int DosGame_Main(int argc, char** argv);

// Runs the current game state until it ends: its result (1..9). loadResult is what
// AfterGameLoading returned (used in the menus' state only).
int RunGameLoop(int loadResult);
// The in-game hot keys: 0 to stay, else a result.
int Game_HotKeys();
// The network frame step (state 7): 0 go on, 1 back to the menus, 3 to the network connection.
int MainNet_Step();
// After the mission-end flag was set: the result.
int Game_MissionEnd();
// Print Screen or F12: the screenshot routine's result, else 0.
int Game_ScreenShotKeys();
// The state a result leads to; -1 for result 4 (only state 6 consumes it) and for codes outside
// the table, which are internal errors.
int DosGame_NextState(int result);
// The last simulated tick after the steps of a frame that began at tick sampled, with the
// counter now at now: the backlog kept for the next frame is at most 12 ticks.
uint32_t DosGame_CatchUp(uint32_t sampled, uint32_t now);
// Seeds the game's generator: 12345 when fixed, else the BIOS tick count.
void Dos_InitRandom(int fixed);
// Gives the hardware back: network, sound, mouse and keyboard, head-mounted displays, text mode.
void Game_Shutdown();
void VR_Shutdown();
void PrintBanner();

// The game's tick counter on the DOS machine: the sound kit's (or the DOS timer's) count carried
// into the counter the game reads, once at each poll point. StartTicks makes it the one the game
// reads.
void DosGame_StartTicks();
void DosGame_SyncTicks();
// A stop signal, the machine's closed window or its display gone becomes the close request the
// Windows programs' window gives, so that every wait of the shared screens (the titles, the
// briefing) leaves for it and the next frame ends the program in order.
void DosGame_TakeStopRequests();
// Whether the program is to end in order, the stop requests taken first: the intro movie's test,
// which leaves the request set for the next frame.
int DosGame_StopRequested();
// Every wait of the game: a poll point of the machine, then the ticks and the stop requests.
void DosGame_Idle();
// A menu over a world that stands still has nothing new to show before the next tick: poll points
// until the game's tick is no longer shownTick, or until an input interrupt (a key, the mouse) came
// after the count `interrupts` (vdos::InputInterrupts) was taken, whose input the next frame then
// reads. The head tracker's answers to the sample each frame asks for do not end it.
void DosGame_WaitForTick(uint32_t shownTick, uint32_t interrupts);
