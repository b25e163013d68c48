// Demo files "KUV1%04i.dem": the recorded input of a demo mission, its mission and skill level.
#pragma once
#include <cstdint>

inline constexpr int DEMO_FILES = 4;
inline constexpr uint32_t DEMO_DATA_MAX = 102400;
inline constexpr int DEMO_RECORD = 10; // one player action a tick

// The demo the next demo mission plays (0..3).
extern int DemoIndex;
// Chooses it with the game's random generator.
void RandomSelectDemoMission();
// The file name of a demo.
const char* DemoFileName(int index);
// Reads a demo file into Demo (world/environ.h): its mission name (9 bytes, terminated) and skill
// level come back. A missing file is "Can't load demo %s", any bad field "Demo file corrupted".
void LoadDemoFile(const char* fileName, char* missionName, int* skill);
// Forgets the loaded input.
void FreeDemoData();
