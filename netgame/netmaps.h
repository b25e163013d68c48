// The network map list ("MisNet_%c.txt"): blocks of a title and a mission file name, keyed by the
// map's code name that servers and votes use; heading rows have no file name.
#pragma once

// Read once at start-up (a malformed file is fatal).
void LoadNetMissions();
// Title and file name are cut to this many characters (buffers of 64 bytes and more).
inline constexpr int kNetMisTextMax = 63;
// 1 when a map with that code (any letter case) and a mission file is in the list; fills its
// title and file name. 0 for an empty code, an unknown code or a heading.
int FindNetMissionByID(const char* level, char* title, char* fileName);
// Rows of the list: a title, a code and a file name (empty for headings).
int NetMissionRows();
const char* NetMissionTitle(int row);
const char* NetMissionFile(int row);
const char* NetMissionCode(int row);
int isNetMisRowSelectable(int row);
