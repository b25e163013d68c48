// The network map list.
#pragma once

void LoadAndPrepareNetMissions();
// Nonzero when the network mission list holds that level; fills its title and file name.
int FindNetMissionByID(const char* level, char* title, char* fileName);
