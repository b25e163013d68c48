// KuvMMX's start fills the renderer slots with its own table.
#include "softrender/slots.h"

void Init_Rend() {
    Soft_InitRend(SoftBuildMMX);
}

const SoftBuild& SoftBuildInUse() {
    return SoftBuildMMX;
}
