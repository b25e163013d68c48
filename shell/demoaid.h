// Test aids for scripted runs of demos: recording a played mission as a demo file, frames of chosen
// demo ticks saved as screenshots, and the world-state hash traced when a demo ends. A player never
// needs them; they are off unless their environment variables are set when the program starts:
//   KUV_DEMO_RECORD=FILE   every campaign mission's actions are recorded from its first tick and
//                          saved as the demo file FILE (replacing it) when the mission is left;
//                          the recording ends before the tick in which immortality was toggled or
//                          the hero self-destructed, since a record holds neither.
//   KUV_DEMO_SHOTS=T1,...  in a demo mission the world stops at each of these ticks (increasing,
//                          1..999999, at most 16) for one frame, and that frame is saved as the
//                          screenshot numbered by its place in the list (KUV10000.TGA for T1, ...):
//                          two programs' frames of one tick can then be compared.
//   KUV_DEMO_FIRST=N       the first demo played is demo N (0..3, the file KUV1000N.dem) instead of
//                          the one the start-up draws; the draw itself still happens.
// A demo mission whose records all played traces (KUV_TRACE) "demo: NAME ended at tick T, world
// hash H", H in 16 hex digits. While a demo plays, the hero's gun in hand and the destroyed targets go
// to the trace as they change: "demo: gun G in hand at tick T" (G -1: none) and "demo: target K of N
// destroyed at tick T".
#pragma once
#include <array>
#include <cstdint>

inline constexpr int DEMOAID_SHOTS_MAX = 16;
inline constexpr int32_t DEMOAID_TICK_MAX = 999999;

// The ticks of a KUV_DEMO_SHOTS list into ticks: their count, or -1 when the text is not a
// comma-separated list of 1..16 strictly increasing ticks of 1..999999 (the aid is then off).
int DemoAid_ParseTicks(const char* text, std::array<int32_t, DEMOAID_SHOTS_MAX>& ticks);

// The demo number of a KUV_DEMO_FIRST value: 0..DEMO_FILES-1 as one digit, else -1.
int DemoAid_ParseDemo(const char* text);
// The first demo to play: KUV_DEMO_FIRST's when it is set and usable, else drawn (the start-up's).
int DemoAid_FirstDemo(int drawn);

// Reads the environment (once, at start-up); an unusable value is reported on stderr and ignored.
void DemoAid_Start();
// Sets the aids up for the mission (its file name, at most 8 characters, and difficulty) of the
// game state just entered.
void DemoAid_MissionEntered(int gameState, const char* mission, int skill);
// After every simulation tick (both game loops): a demo's fight goes to the trace.
void DemoAid_TickDone();
// Before the mission is unloaded: saves a recording, traces the hash of a demo that played out.
void DemoAid_MissionLeft(int gameState, int32_t tick);
// How many ticks the world may run on from tick before the frame of the next shot (0 while the
// shot of tick itself waits; INT32_MAX when no shot is waiting).
int32_t DemoAid_TicksAllowed(int gameState, int32_t tick);
// After a frame of tick was drawn: the number of the shot to save now, or -1.
int DemoAid_ShotDue(int gameState, int32_t tick);
