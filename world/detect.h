// Army detection.
#pragma once

void Detect_ClearAll();
