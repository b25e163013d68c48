// The renderer slot table in force (see world/rendslots.h): empty until a renderer fills it; the
// frame's view matrix.
#include "world/rendslots.h"

RendSlots RendFuncs{};
StillPictureSlots StillPicture{};
ViewMatrix FrameViewMatrix{};
