// Demo missions: which demo file "KUV1%04i.dem" plays next, and reading it for mission loading (the
// file's reader and the recorded stream are the world's, world/hero/demo.h).
#pragma once

inline constexpr int DEMO_FILES = 4;

// The demo the next demo mission plays (0..3).
extern int DemoIndex;
// Chooses it with the game's random generator.
void RandomSelectDemoMission();
// The file name of a demo.
const char* DemoFileName(int index);
// Reads a demo file into the world's demo stream; its mission name (9 bytes, terminated) and skill
// level come back. A missing file is "Can't load demo %s", any bad field "Demo file corrupted".
void LoadDemoFile(const char* fileName, char* missionName, int* skill);
