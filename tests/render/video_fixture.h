// A video-mode table without its texts file: the window mode only, optionally set.
#pragma once
#include "render/2d/modetable.h"

inline void UseWindowMode(int width = 640, int height = 480, bool set = true) {
    V_Done();
    V_Window = VideoWindow{width, height, 16};
    V_AddWindowMode("");
    if (set) {
        V_SetVideoMode(1);
    }
}
