// The camera (placeholder until the camera lands): nothing to set up.
#include "world/camera.h"

void InitCam() {}
