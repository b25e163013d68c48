// Kuv's start fills the renderer slots with the plain build's table.
#include "softrender/slots.h"

void Init_Rend() {
    Soft_InitRend(SoftBuildPlain);
}

const SoftBuild& SoftBuildInUse() {
    return SoftBuildPlain;
}
