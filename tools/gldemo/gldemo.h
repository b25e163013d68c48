// The GL subset demo: a rotating, textured, fogged scene in immediate mode, read back as PPM images.
#pragma once
#include "platform/win32/wgl.h"

#include <cstdint>
#include <string>
#include <vector>

struct GlDemoFrame {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows from the top, 3 bytes a pixel
};

inline constexpr float kGlDemoFog[3] = {0.55f, 0.6f, 0.7f};

// A context of the subset on one device context, with the scene's state set up.
struct GlDemoContext {
    HDC dc = nullptr;
    HGLRC rc = nullptr;
    int32_t width = 0, height = 0; // the viewport the context was granted
};

// Sets the pixel format, makes a current context and prepares the scene; false when that fails.
bool GlDemo_Open(HDC dc, GlDemoContext* context);
// Draws frame `frame` of the turning scene and swaps it to the screen.
void GlDemo_DrawFrame(const GlDemoContext& context, int32_t frame);
// The back buffer as glReadPixels gives it; an empty frame on a GL error.
GlDemoFrame GlDemo_ReadFrame(const GlDemoContext& context);
void GlDemo_Close(GlDemoContext* context);

// Opens a context on the headless stand-in, draws `frames` frames and returns the last one as read
// back with glReadPixels; an empty frame when the context cannot be made.
GlDemoFrame GlDemo_Run(int32_t width, int32_t height, int32_t frames);
// Writes a binary PPM; false on failure.
bool GlDemo_WritePpm(const std::string& path, const GlDemoFrame& frame);
