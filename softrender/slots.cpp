// KuvMMX's renderer slot table and the choice of the build in force.
#include "softrender/slots.h"

#include "softrender/landmmx.h"
#include "softrender/lighting.h"
#include "softrender/loading.h"
#include "softrender/maplevels.h"
#include "softrender/palreg.h"
#include "softrender/scene.h"
#include "softrender/settings.h"
#include "softrender/softland.h"
#include "softrender/softsprites.h"
#include "softrender/worldview.h"
#include "world/shots/rain.h"

#include "render/shared/view.h"

// Describes KuvMMX as a table of routines and keeps a pointer to the build in force. Soft_InitRend
// installs a build by copying its slots into RendFuncs, and later landscape set-ups go through the
// pointer, so the settings code need not know which build runs.
SoftGraphicsSettings SoftGraphicsCfg;
int32_t SoftLandWidth = 0;

namespace {

constexpr const char* kMMXBanner = "Version for Pentium(R) processor with MMX(TM) technology\n";

// The detail's set-up is separate from the drawing routine, which is the same for each detail.
void SetLandRendererMMX(int detail) {
    Soft_SetLandDetail(detail);
    LandRenderer = Soft_DrawLandMMX;
}

} // namespace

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
            .DrawScene = Soft_DrawScene,
            .Map = Soft_DrawMap,
            .DrawGunImage = Soft_DrawGun,
            .EndFrame = nullptr,
        },
    .SetLandRenderer = SetLandRendererMMX,
    .StartUp = MMX_CheckProcessor,
    .bannerLine = kMMXBanner,
};

const SoftBuild* SoftBuildInForce = &SoftBuildMMX;

void Soft_InitRend(const SoftBuild& build) {
    // The address is kept, not a copy, so the build must outlive its use.
    SoftBuildInForce = &build;
    RendFuncs = build.slots;
    // Only KuvMMX marks the rain on the water; both builds splash.
    Rain_SetViewSource(Soft_RainView);
    // The build is recognised by its address; a copy of SoftBuildMMX would get no rain marks.
    Rain_SetDrawHooks(&build == &SoftBuildMMX ? Soft_ListRainMarks : nullptr, Soft_RainSplash);
}

void Soft_SetLandRenderer(int detail) {
    SoftBuildInForce->SetLandRenderer(detail);
    // Records the view width this set-up was made for, so it must be read after the build's
    // routine has been given the same view.
    SoftLandWidth = Scr.viewWidth;
}

void Soft_DataUnloading() {}
