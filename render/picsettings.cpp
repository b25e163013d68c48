// Picture settings (placeholder until the picture settings land): no keys.
#include "render/picsettings.h"

int Graphics_SetParam(const char*, const char*) {
    return 0;
}
void Graphics_GetParamStart() {}
int Graphics_GetNextParam(const char**, const char**) {
    return 0;
}
void Graphics_SetDefaultParams() {}
void Graphics_SyncCfgWithCurrentAfterVMode() {}
