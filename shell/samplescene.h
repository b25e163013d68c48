// A scene of sample objects for the end-to-end checks of the renderer, until the sample missions
// place objects of their own: with KUV_SAMPLE_SCENE set in the environment, the game starts in the
// battle state and shows sprites of the sample picture library and the sample meshes in front of a
// fixed camera.
#pragma once

bool SampleScene_Wanted();
// After the battle state was entered: loads the scene through the renderer's loading slots, places
// the camera and installs the scene's object passes.
void SampleScene_Start();
