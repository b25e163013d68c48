// The camera.
#pragma once

void InitCam();
