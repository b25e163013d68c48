// The briefing screens shown before a campaign mission.
#pragma once

// Shows the mission's briefing: 1 to play the mission, 0 when the player leaves with Escape.
int Brief_Main(const char* mission);
