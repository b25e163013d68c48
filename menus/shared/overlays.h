// The shell's part of a displayed frame: the pieces the frame view lays over the world or the
// menus' picture, and that picture.
#pragma once
#include <cstdint>

// Draws one frame piece (FRAME_ values of world/worldsvc.h); 1 when drawn.
int Frame_Piece(int piece, const char* text);
// The 8-bit screen buffer the menus' static picture is scaled onto.
uint8_t* Frame_StaticScreen();
// The voice-chat indicator's channel for the voice layer's line number: 0 for 64, n + 1 for 0..3,
// else 5 (an index of "*#ABC-").
int LocPhoneLine(int line);
