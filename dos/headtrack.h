// The head-tracking hook: the head tracker in use hands the game its head's yaw and pitch once
// a frame, relative to a centre kept in the configuration.
#pragma once
#include <cstdint>

// Writes the head's yaw and pitch as 15-bit angles (0..32767 a turn).
using HeadTrackHandler = void (*)(int32_t* yaw, int32_t* pitch);

// Installs the handler with the cells of its centre yaw and pitch (either may be null); all
// null removes the hook.
void HeadTrack_SetHandler(HeadTrackHandler handler, int32_t* yawCell, int32_t* pitchCell);
// 1 while a handler is installed.
int HeadTrack_IsOn();
// Yaw and pitch in 1/4096 turn relative to the centre (both 0 without a handler); with
// recentre the present position becomes the centre first.
void HeadTrack_Read(int32_t* yaw, int32_t* pitch, int recentre);
