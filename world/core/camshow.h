// The frame view: one displayed frame composed from the world seen through the camera and the
// overlays, through the renderer slot table.
#pragma once

// Composes one frame for an eye (0 for the normal single view); returns 1.
int CamShow(int eye);
// Draws the world through the scene slot, keeping the camera as it was.
void RenderWorld(int eye);
