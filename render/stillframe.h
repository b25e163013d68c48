// Frames that show nothing new: a frame made only of a whole-screen picture and the 2D layer's
// drawing (a menu over its static picture or over a still world) is noted down instead of drawn, and
// drawn at its end only when it differs from the frame the window shows; an unchanged one costs
// neither drawing nor a buffer swap. A frame that draws anything else (the world, the land map, the
// gun) is drawn as it goes from that point on.
#pragma once
#include <cstdint>
#include <span>

// Called by the frame's first slot: the frame is noted down (when the 2D layer draws through GL),
// and beginGL, the first slot's drawing, is left for the frame's end; begin holds what it draws
// from (its clear colour).
void StillFrame_Begin(void (*beginGL)(), std::span<const uint8_t> begin);
// 1 while the frame is being noted down.
int StillFrame_Noting();
// Draws what was noted down so far: the rest of the frame draws as it goes. Nothing while not noting.
void StillFrame_Flush();
// Notes a whole-screen picture: draw(blob) draws it, and the bytes of a and then b (copied) are
// both what it draws from and what tells it apart from another. 0 when not noting: draw it now.
int StillFrame_Picture(void (*draw)(const uint8_t* blob), std::span<const uint8_t> a,
                       std::span<const uint8_t> b = {});
// Called by the frame's last slot, with the colour laid over the frame: 1 when the frame is the very
// one the window shows (nothing is to be drawn or swapped); 0 when it has been drawn (the rest of
// the last slot's drawing and StillFrame_Present follow). Where the window can show a part of the
// back buffer and the back buffer still holds the frame the window shows, a frame that changed some
// rows is drawn in those rows alone (the scissor is on until StillFrame_Present).
int StillFrame_End(uint32_t overlayColour);
// Shows the frame drawn: the rows drawn, or the whole frame (by rows where the window can, so that
// the back buffer keeps it; else swapped).
void StillFrame_Present();
// The window shows something else than the last frame (another picture was presented, or the window
// system lost the window's content): the next frame is drawn.
void StillFrame_Forget();
// 0: every frame is drawn as it goes (the reference way); 1 (the default): unchanged frames are not
// drawn again.
void StillFrame_Use(int on);
