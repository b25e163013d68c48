// Army detection.
#include "world/detect.h"

// Placeholder until army detection is written.
void Detect_ClearAll() {}
