// The table of CD audio tracks per mission (cdtracks.txt): which track plays a mission's music.
#pragma once

inline constexpr int CD_TRACK_MAX = 99;

void LoadRedbookCDTracksAssignments();
int Ask_RedbookCDTrackNumberForMission(const char* name);
int GetRedbookCDTrackNumForMiss(const char* name);
int GetRedbookCDTrackNumForMiss_MustBe(const char* name);
