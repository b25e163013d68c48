// The network map list.
#pragma once

void LoadAndPrepareNetMissions();
