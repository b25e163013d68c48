// The shell's part of a displayed frame: the overlays the frame view lays over the world or the
// menus' picture, and that picture.
#pragma once
#include <cstdint>

// The message log (outside the menus), the open menu and the pending bar text.
void Frame_Overlays(int eye);
// The menus' static picture on the 8-bit screen buffer; returns the buffer.
uint8_t* Frame_StaticScreen();
