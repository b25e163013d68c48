// The software renderer's seams and their neutral defaults.
#include "softrender/services.h"

#include "render/mispal.h"
#include "shell/base/gamestate.h"

namespace {

// Holds the table through which the renderer calls the shell, starting with defaults that need no
// shell, so a call through one of these slots needs no null test. The slots of SoftMMX, by
// contrast, start null.
void NoMsg(const char*, ...) {}

constexpr SoftRenderServices kDefaults = {
    .gameState = [] { return int(GS_MENUS); },
    .heroStatus = [] { return 0; },
    .showMsg = NoMsg,
    .massageNet = [] {},
    .buildMissionPalette = [] { BuildMissionPalette(); },
};

} // namespace

SoftRenderServices SoftSvc = kDefaults;
SoftMMXRoutines SoftMMX = {};

// A slot the caller leaves null keeps its default.
void SoftRender_SetServices(const SoftRenderServices* services) {
    // The table is reset before the argument is read, so passing SoftSvc itself would only restore
    // the defaults; slots set by an earlier call do not survive either.
    SoftSvc = kDefaults;
    if (services == nullptr) {
        return;
    }
    SoftSvc.gameState = services->gameState ? services->gameState : kDefaults.gameState;
    SoftSvc.heroStatus = services->heroStatus ? services->heroStatus : kDefaults.heroStatus;
    SoftSvc.showMsg = services->showMsg ? services->showMsg : kDefaults.showMsg;
    SoftSvc.massageNet = services->massageNet ? services->massageNet : kDefaults.massageNet;
    SoftSvc.buildMissionPalette =
        services->buildMissionPalette ? services->buildMissionPalette : kDefaults.buildMissionPalette;
}
