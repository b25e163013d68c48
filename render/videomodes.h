// The video-mode table.
#pragma once

void V_Init();
// The identifier text of mode m.
const char* V_GetVideoModeID(int m);
// The first mode whose identifier equals id (case of A..Z ignored), -1 for none.
int V_FindModeByID(const char* id);
