// The current mission's file name and the campaign mission's texts, which the mission loading
// fills and the menus show.
#pragma once

// The current mission's file name: at most 8 letters, digits, '_' or '-'.
inline constexpr int MISSION_NAME_MAX = 8;
const char* MissionFileName();
// 1 when name may name a mission file.
int MissionNameValid(const char* name);
// Sets the current mission (the menus, the demo file, the network): 1, or 0 for a name that is not
// valid (the current name stays).
int SetMissionFileName(const char* name);
// The campaign mission's texts: the briefing (".shr", for the briefing menu) and the failure text
// (".fal"): lines separated by line feeds, empty for none.
inline constexpr int MISSION_BRIEF_TEXT_MAX = 2048;
inline constexpr int MISSION_FAIL_TEXT_MAX = 400;
extern char MissionBriefText[MISSION_BRIEF_TEXT_MAX + 1];
extern char MissionFailText[MISSION_FAIL_TEXT_MAX + 1];
