// Kuv's camera start for the landscape: the configured detail picks one of the plain renderers.
// Kept alone in its file: KuvMMX links its own form of the routine.
#include "softrender/land.h"
#include "softrender/settings.h"

void Graphics_InitCam() {
    LandDetail = SoftGraphicsCfg.LandscapeDetail;
    SetLandRenderer(LandDetail);
    Land_BuildRecip();
}
