// sceneframe: one whole frame of a mission of the data set in the current folder, loaded through the
// game's mission loading and drawn by the DOS builds' renderer (KuvMMX's form or Kuv's) into a
// 640 x 480 screen: sky, land, water, sprites and rain, the border and the packing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int SCENE_SCREEN_WIDTH = 640;
inline constexpr int SCENE_SCREEN_HEIGHT = 480;
// The smallest screen the DOS builds set: 320 x 200.
inline constexpr int SCENE_SCREEN_MIN_WIDTH = 320;
inline constexpr int SCENE_SCREEN_MIN_HEIGHT = 200;

struct SceneFrameCamera {
    double x = 512, y = 512; // map units
    double z = -1;           // map units; below 0: 3 units above the ground or the water
    int heading = 0, pitch = 0;
};

// Loads the mission with the renderer of the build (plain: Kuv, else KuvMMX) in place of the
// accelerated one. Loading failures are the game's fatal reports.
void SceneFrame_Load(bool plain, const std::string& mission);
// Sets the 640 x 480 screen up with its view window at a scale 0..6 and the camera.
void SceneFrame_SetView(int scale, int detail, const SceneFrameCamera& camera);
// The same on a screen of width x height (320 x 200 up to 640 x 480, the width a multiple of 8); the
// screen and its view window may be set again between frames.
void SceneFrame_SetScreen(int width, int height, int scale, int detail, const SceneFrameCamera& camera);
// Draws one frame as the game's frame view does (lighting, then the scene slot) at a step count.
void SceneFrame_Draw(int32_t steps);
// The screen through the mission palette: width x height R, G, B.
std::vector<uint8_t> SceneFrame_Rgb();
// Writes R, G, B pixels as a PNG picture; 0 when it could not be written whole.
int SceneFrame_WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);
// Unloads the mission and forgets the renderer.
void SceneFrame_Done();
