// The steps of the game-state loop that the Windows builds' loop (shell/win/gameloop.cpp) and the DOS
// builds' loop (dosgame/dosgame.cpp) share: the entry of a state, the end of a frame that leaves
// its state, the end of a mission, the network step of a frame and the leave of a state. What the
// builds do their own way (showing a frame, blacking the screen out) comes as a routine.
#pragma once
#include <cstdint>

// The start-up of every setting before the first state: no current player, the keyboard and the
// mouse, the global settings file, the video modes (startVideo, the build's own), the images and
// texts the menus show, the missions and the players, the default player's settings and controls,
// the screen in the configured mode (then screenReady, when given) and the camera.
void GameSteps_StartSettings(void (*startVideo)(), void (*screenReady)());
// 1 when the state starts the game's generator from the fixed seed: the titles, the demos (which
// replay only from it) and a recorded campaign mission.
int GameSteps_FixedSeed(int state);
// Loads what the state needs: the static screen with the menus on, or the mission; fatal when
// that fails.
void GameSteps_Load();
// The simulation clock starts at the current tick.
void GameSteps_StartClock();
// The menus' entry: no campaign position, the player chosen in the menus made current (under the
// name edited for it), the state words cleared, the camera at rest, blackOut (the screen black
// with the mission palette set), the clock started and every key press forgotten.
void GameSteps_EnterMenus(void (*blackOut)());
// A mission's entry (campaign, battle, demo, intro, final): its settings and its world's start, the
// state words cleared, the camera at cameraHeight and then on the hero or the battle, blackOut,
// the clock started, the key presses forgotten and the mission's music.
void GameSteps_EnterPlay(int32_t cameraHeight, void (*blackOut)());
// The network game's entry, once the connection screens have started the game.
void GameSteps_EnterNetGame(void (*blackOut)());
// The message log cleared and the demo aid told, when a mission has been entered.
void GameSteps_MissionEntered();
// A frame's result r (non-zero) that leaves its state: the caption, the last frame shown with no
// menu (showFrame) except for the connection screens, no restart without briefing and the key
// presses forgotten; r.
int GameSteps_LeaveFrame(int r, void (*showFrame)());
// The mission has been left during the simulation: the result (demo, next campaign mission, the
// same again, or the final), with the campaign moved on after a won mission.
int GameSteps_MissionEnd(void (*showFrame)());
// The network part of a frame in the network game: 0 goes on, else the frame's result.
int GameSteps_NetStep(void (*showFrame)());
// The simulation ticks a frame runs from the sampled tick (at least one), and the tick they end at:
// a counter set back by the network runs one, a demo checked by a test runs those allowed.
int32_t GameSteps_TicksToRun(uint32_t* sampled);
// Leaving a state with result r, its sound stopped: the network freed unless it is kept, the demo
// aid told, the mission unloaded.
void GameSteps_Leave(int r);
// Test aid: in a campaign mission the hero's energy, gun in hand and its ammunition ("hero: energy E
// gun G ammo A"), whether he is in the air after a jump or a fall ("hero: jumping J at tick T"), and
// how far the view is turned from his heading with its pitch ("hero: view turned V pitch P"), go to
// the trace when they change, so that scripted runs can wait for a pick-up, a hit, a shot, a jump or
// a turned head. A new mission (its tick count starts again) traces its first values too.
void GameSteps_TraceHero();
