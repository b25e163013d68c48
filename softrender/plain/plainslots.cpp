// Kuv's renderer slot table: no map levels, so no height and colour change slots and no LightDone,
// and the plain forms of loading, lighting and the landscape set-up. The relief-light slot stays:
// the land is drawn with the dynamic light map, and rows lit again after a crater reach it only
// through that slot.
#include "softrender/lighting.h"
#include "softrender/loading.h"
#include "softrender/palreg.h"
#include "softrender/scene.h"
#include "softrender/slots.h"
#include "softrender/softland.h"
#include "softrender/worldview.h"

namespace {

// The ramp reciprocals come with the renderer: the plain renderers are their only readers.
void SetLandRendererPlain(int detail) {
    SetLandRenderer(detail);
    Land_BuildRecip();
}

} // namespace

constexpr SoftBuild SoftBuildPlain = {
    .slots =
        {
            .DataUnloading = Soft_DataUnloading,
            .BeginLoading = Soft_BeginLoadingPlain,
            .SetSky = Soft_SetSky,
            .SetWater = Soft_SetWater,
            .LandReady = Soft_LandReadyPlain,
            .StaticLightReady = Soft_StaticLightReadyPlain,
            .EndLoading = Soft_EndLoading,
            .MapChanges_Height = nullptr,
            .MapChanges_Color = nullptr,
            .MapChanges_Light = Soft_ReliefLightChangedPlain,
            .ResetLight = Soft_ResetLightPlain,
            .AddShadow = Soft_AddShadow,
            .AddFlash = Soft_AddFlash,
            .LightDone = nullptr,
            .BeginFrame = nullptr,
            .GrabScreen = nullptr,
            .DrawScene = Soft_DrawScenePlain,
            .Map = Soft_DrawMap,
            .DrawGunImage = Soft_DrawGun,
            .EndFrame = nullptr,
        },
    .SetLandRenderer = SetLandRendererPlain,
    .StartUp = [] { return 0; }, // no processor test, no MMX routines
    .bannerLine = "",
};
