// Texture names of the accelerated renderer's own textures (landscape, sky, water, sun, map,
// screen and fonts): positive integers the game hands out itself, one lasting name per slot.
#pragma once
#include <cstdint>

// A texture name; a slot holding 0 has no name yet.
using TexID = uint32_t;

// Gives an empty slot the next name (the counter's value + 1; the first name is 1) and leaves
// a named slot as it is. Names are never given back: a slot keeps its name from mission to
// mission, so loading again uploads into the same texture instead of making another.
void NextID(TexID& slot);

// Names the slot (NextID), binds it and uploads w x h pixels of the given format into the internal
// format, with the wrap mode in both directions and linear filters; only while the rendering
// context is ready (nothing is uploaded before).
void KUV2_UploadTexture(TexID& slot, int w, int h, int internalFormat, int format, int wrap,
                        const void* pixels);
