// The DOS video-mode drivers: the routine tables of every kind of mode (plain VGA, unchained
// VGA, VESA 2.0 frame buffer, VESA 1.x windows, and the stereo and head-mounted display modes),
// the unchained register tables, the stereo values the view drawing reads, and the stereo
// devices' own switches.
#pragma once
#include "dos/videomodes.h"
#include "dos/videosvc.h"

// The driver routines of each kind of mode.
extern const VideoModeOps VDrv_VGA;
extern const VideoModeOps VDrv_Unchained;
extern const VideoModeOps VDrv_VESA2;
extern const VideoModeOps VDrv_VESA1;
extern const VideoModeOps VDrv_SimulEyes;
extern const VideoModeOps VDrv_3DSet;
extern const VideoModeOps VDrv_EyeFx;
extern const VideoModeOps VDrv_iGlassesMono;
extern const VideoModeOps VDrv_iGlassesStereo;
extern const VideoModeOps VDrv_VFX1Mono;
extern const VideoModeOps VDrv_VFX1Stereo;

// The unchained register tables: 320 and 360 pixels wide; 400, 480 and 360 lines.
extern const VgaRegTable VTab_Width320;
extern const VgaRegTable VTab_Width360;
extern const VgaRegTable VTab_Lines400;
extern const VgaRegTable VTab_Lines480;
extern const VgaRegTable VTab_Lines360;

// The stereo values a stereo camera show loaded last: the scene drawing reads the eye
// separation and convergence, the weapon drawing the weapon offset.
extern StereoValues VideoStereo;

// The 3D Stereo Set's eye-swap switch (F11); setting the mode clears it.
void Stereo3D_ToggleEyeSwap();
int Stereo3D_EyeSwap();
// The SimulEyes part of the shutdown: stereo off and the driver closed when it was left open.
void SimulEyes_Shutdown();
// Forgets the drivers' state (with the registry's).
void VideoDrv_Done();
