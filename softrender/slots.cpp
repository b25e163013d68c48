// KuvMMX's renderer slot table and the choice of the build in force.
#include "softrender/slots.h"

#include "softrender/land.h"
#include "softrender/landmmx.h"
#include "softrender/lighting.h"
#include "softrender/loading.h"
#include "softrender/maplevels.h"
#include "softrender/palreg.h"

namespace {

void SetLandRendererMMX(int detail) {
    Soft_SetLandDetail(detail);
    LandRenderer = Soft_DrawLandMMX;
}

} // namespace

// The scene, the automap and the gun in hand (slots 16 to 18) join the table with their drawing.
constexpr SoftBuild SoftBuildMMX = {
    .slots =
        {
            .DataUnloading = Soft_DataUnloading,
            .BeginLoading = Soft_BeginLoading,
            .SetSky = Soft_SetSky,
            .SetWater = Soft_SetWater,
            .LandReady = Soft_LandReady,
            .StaticLightReady = Soft_StaticLightReady,
            .EndLoading = Soft_EndLoading,
            .MapChanges_Height = Soft_MapChangesHeight,
            .MapChanges_Color = Soft_MapChangesColor,
            .MapChanges_Light = Soft_ReliefLightChanged,
            .ResetLight = Soft_ResetLight,
            .AddShadow = Soft_AddShadow,
            .AddFlash = Soft_AddFlash,
            .LightDone = Soft_LightDone,
            .BeginFrame = nullptr,
            .GrabScreen = nullptr,
            .DrawScene = nullptr,
            .Map = nullptr,
            .DrawGunImage = nullptr,
            .EndFrame = nullptr,
        },
    .SetLandRenderer = SetLandRendererMMX,
};

const SoftBuild* SoftBuildInForce = &SoftBuildMMX;

void Soft_InitRend(const SoftBuild& build) {
    SoftBuildInForce = &build;
    RendFuncs = build.slots;
}

void Soft_DataUnloading() {}
