// The DOS video modes' table of services from the rest of the game, and its defaults.
#include "dos/videosvc.h"

namespace {

// Holds the table of routines through which the video modes reach the rest of the game. Until
// DosVideo_SetServices installs another table, DosVideo_Services returns kDefaults, whose routines
// do nothing or return fixed values, so a caller finds a routine behind each of its entries.
int DrawNothing(int) {
    return 1;
}
void Nothing() {}
void NothingWith(int) {}
void NoSize(int, int) {}
int Zero() {
    return 0;
}
int ZeroFor(int) {
    return 0;
}
int One() {
    return 1;
}
int FullBrightness() {
    return 11;
}
int FullDeviceBrightness(int) {
    return 11;
}
// The configuration's default levels (Interaxial 5, Convergence 8, Weapon 0), derived.
StereoValues DefaultStereo(int) {
    // Level 5 gives 5000 * 6 = 30000 and level 8 gives 16; weapon level 0 becomes -1, which hides
    // the weapon in stereo views.
    return StereoValues{.interaxial = 5000 * (5 + 1), .convergence = 2 * 8, .weapon = -1};
}

const DosVideoServices kDefaults = {
    .CamShow = DrawNothing,
    .CameraRegisterPalette = Nothing,
    .GameState = Zero,
    .SetSoft2D = Nothing,
    .Set2DScreenSize = NoSize,
    .NoVESA2 = Zero,
    .GraphicsBrightness = FullBrightness,
    .DeviceBrightness = FullDeviceBrightness,
    .Stereo = DefaultStereo,
    .SimulEyesHiRefresh = One,
    .VFX1_Present = Zero,
    .VFX1_HasDisplay = Zero,
    .VFX1_DisplayCommand = ZeroFor,
    .VFX1_DisplayControl = ZeroFor,
    .VFX1_SetHeadTracking = ZeroFor,
    .VFX1_HeadTrackOn = Nothing,
    .VFX1_HeadTrackOff = Nothing,
    .VFX1_SetModeActive = NothingWith,
    .iGlasses_SetHeadTracking = ZeroFor,
    .iGlasses_On = Zero,
    .iGlasses_Off = Nothing,
    .iGlasses_SetModeActive = NothingWith,
};
const DosVideoServices* g_services = &kDefaults;

} // namespace

void DosVideo_SetServices(const DosVideoServices* services) {
    // Only the pointer is kept, so the caller's table must stay alive while it is installed.
    g_services = services ? services : &kDefaults;
}

const DosVideoServices& DosVideo_Services() {
    return *g_services;
}
