// Test aids for scripted runs of demos: recording a played mission as a demo file and playing it
// back, frames of chosen demo ticks saved as screenshots, and the world-state hash traced when a demo
// ends. A player never needs them; they are off unless their environment variables are set when the
// program starts:
//   KUV_DEMO_RECORD=FILE   every campaign mission's actions are recorded from its first tick and
//                          saved as the demo file FILE (replacing it) when the mission is left. A
//                          replay knows only the actions, so a recorded mission is played as a demo
//                          replays: the generator starts from the demo's seed, without automatic
//                          aiming, and enemies aim where their target is, not where it is going. The
//                          recording ends before the tick in which immortality or automatic aiming
//                          was toggled or the hero self-destructed, since a record holds none of them.
//   KUV_DEMO_PLAY=FILE     every demo mission plays the demo file FILE (a recording), read from the
//                          folder as it is: the archives' demos would hide a file of their names.
//                          It is read at start; one that is no demo file is ignored.
//   KUV_DEMO_SHOTS=T1,...  in the first demo mission played the world stops at each of these ticks
//                          (increasing, 1..999999, at most 16) until a frame of it is settled (no
//                          palette flash fading; in the Windows programs also the camera's lift and
//                          the demo's view caught up with the camera: what the timer and the frame
//                          rate decide has run its course), and that frame is
//                          saved as the screenshot numbered by its place in the list (KUV10000.TGA
//                          for T1, ...), traced as "demo: shot N of tick T, F frames held before
//                          it": two programs' frames of one tick can then be compared, at any frame
//                          rate. The demos after it take none: their frames would replace the first
//                          one's.
//   KUV_DEMO_FIRST=N       the first demo played is demo N (0..3, the file KUV1000N.dem) instead of
//                          the one the start-up draws; the draw itself still happens.
// A demo mission whose records all played traces (KUV_TRACE) "demo: NAME ended at tick T, world
// hash H", H in 16 hex digits. A recording traces "demo: NAME recorded, N ticks, saved" when it is
// saved, with ", world hash H" when it holds every tick of the mission: its replay ends with that
// hash. While a demo plays or a mission is recorded, the hero's gun in hand, the destroyed targets and
// the exit's opening go to the trace as they change: "demo: gun G in hand at tick T" (G -1: none),
// "demo: target K of N destroyed at tick T" and "demo: exit open at tick T".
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
// 1 when the missions of the game state are recorded.
int DemoAid_Records(int gameState);
// A demo mission's load: when KUV_DEMO_PLAY gave a recording, it becomes the demo stream and its
// mission name (9 bytes, terminated) and skill level come back: 1. Else 0 (the demo file is read).
int DemoAid_PlayRecording(char* missionName, int* skill);
// Sets the aids up for the mission (its file name, at most 8 characters, and difficulty) of the
// game state just entered.
void DemoAid_MissionEntered(int gameState, const char* mission, int skill);
// After every simulation tick (both game loops): the fight of a demo or a recording goes to the trace.
void DemoAid_TickDone();
// Before the mission is unloaded: saves a recording, traces the hash of a demo that played out.
void DemoAid_MissionLeft(int gameState, int32_t tick);
// How many ticks the world may run on from tick before the frame of the next shot (0 while the
// shot of tick itself waits; INT32_MAX when no shot is waiting).
int32_t DemoAid_TicksAllowed(int gameState, int32_t tick);
// After a frame of tick was drawn, settled or not (see KUV_DEMO_SHOTS): the number of the shot to
// save now, or -1. The shot of tick waits for a settled frame, and the world with it, for at most
// 5000 frames.
int DemoAid_ShotDue(int gameState, int32_t tick, bool settled);
