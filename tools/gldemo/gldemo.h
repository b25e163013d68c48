// The GL subset demo: a rotating, textured, fogged scene in immediate mode, read back as PPM images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GlDemoFrame {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows from the top, 3 bytes a pixel
};

inline constexpr float kGlDemoFog[3] = {0.55f, 0.6f, 0.7f};

// Opens a context on the headless stand-in, draws `frames` frames and returns the last one as read
// back with glReadPixels; an empty frame when the context cannot be made.
GlDemoFrame GlDemo_Run(int32_t width, int32_t height, int32_t frames);
// Writes a binary PPM; false on failure.
bool GlDemo_WritePpm(const std::string& path, const GlDemoFrame& frame);
