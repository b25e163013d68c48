// The software renderer's seams and their neutral defaults.
#include "softrender/softsvc.h"

#include "base/gamestate.h"
#include "render/shared/mispal.h"

namespace {

// Holds the function tables through which the software renderer reaches the rest of the program.
// SoftSvc starts with harmless defaults, so its slots can be called without a null test even
// before SoftRender_SetServices installs the caller's functions. SoftMMX starts empty instead, and
// its users test a slot before calling it.
void NoMsg(const char*, ...) {}

// The stereo default writes both outputs, so a caller never reads unset values; the picture search
// answers -1 and the reads 0.
constexpr SoftRenderServices kDefaults = {
    .gameState = [] { return int(GS_MENUS); },
    .heroStatus = [] { return 0; },
    .showMsg = NoMsg,
    .massageNet = [] {},
    .buildMissionPalette = [] { BuildMissionPalette(); },
    .stepCounter = [] { return int32_t(0); },
    .netRememberVisiblePlayers = [] {},
    .stereoView =
        [](int32_t* interaxial, int32_t* convergence) {
            *interaxial = 0;
            *convergence = 0;
        },
    .libFindPicture = [](const char*, uint32_t*, uint32_t*) { return -1; },
    .libRead = [](uint32_t, void*, uint32_t) { return 0; },
    .libReadMore = [](void*, uint32_t) { return 0; },
};

template <class F> void Take(F& slot, F given, F fallback) {
    slot = given != nullptr ? given : fallback;
}

} // namespace

SoftRenderServices SoftSvc = kDefaults;
SoftMMXRoutines SoftMMX = {};

// A slot the caller leaves null keeps its default.
void SoftRender_SetServices(const SoftRenderServices* services) {
    // Starting from the defaults means that null restores them all and that nothing from an
    // earlier call survives. A slot added to the struct needs its own Take line below, or the
    // caller's function is ignored.
    SoftSvc = kDefaults;
    if (services == nullptr) {
        return;
    }
    Take(SoftSvc.gameState, services->gameState, kDefaults.gameState);
    Take(SoftSvc.heroStatus, services->heroStatus, kDefaults.heroStatus);
    Take(SoftSvc.showMsg, services->showMsg, kDefaults.showMsg);
    Take(SoftSvc.massageNet, services->massageNet, kDefaults.massageNet);
    Take(SoftSvc.buildMissionPalette, services->buildMissionPalette, kDefaults.buildMissionPalette);
    Take(SoftSvc.stepCounter, services->stepCounter, kDefaults.stepCounter);
    Take(SoftSvc.netRememberVisiblePlayers, services->netRememberVisiblePlayers,
         kDefaults.netRememberVisiblePlayers);
    Take(SoftSvc.stereoView, services->stereoView, kDefaults.stereoView);
    Take(SoftSvc.libFindPicture, services->libFindPicture, kDefaults.libFindPicture);
    Take(SoftSvc.libRead, services->libRead, kDefaults.libRead);
    Take(SoftSvc.libReadMore, services->libReadMore, kDefaults.libReadMore);
}
