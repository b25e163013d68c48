// The video-mode table (placeholder until the video modes land): no modes.
#include "render/videomodes.h"

void V_Init() {}
const char* V_GetVideoModeID(int) {
    return "";
}
int V_FindModeByID(const char*) {
    return -1;
}
