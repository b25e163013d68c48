// landview: a mission's landscape drawn through Kuv's plain renderers, as the DOS builds draw it
// into their view, from the land, light and colour tables the mission loader leaves; and the view
// written as a PNG picture through the mission palette.
#pragma once
#include <string>

// Mounts the data set in the current folder and loads the mission as the game does, with the
// software renderer's loading work in the renderer's slots; the result is the loader's own.
void LandView_Load(const std::string& mission);

struct LandViewCamera {
    double x = 512, y = 512; // map units
    double z = -1;           // map units; negative: 10 units above the ground or water under the eye
    int heading = 0;         // 1/4096 turn
    int pitch = 0;           // 1/4096 turn, negative looking down
};

// A view window of the whole screen of width x height (at most 800 x 600, width a multiple of 8)
// seen from the camera; 0 when the size cannot be used.
int LandView_SetView(int width, int height, const LandViewCamera& camera);

// Draws frames with the renderer of the landscape detail (0..5) over the background pixel;
// returns the milliseconds of the last frame.
double LandView_Draw(int detail, int frames);

// The view's colours through the mission palette as an 8-bit RGB PNG; 0 when it cannot be written.
int LandView_WritePng(const std::string& path);
