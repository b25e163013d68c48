// What the world hands the software renderer and what it reads of it: the draw lists' sprites, the
// rain layer's view of the frame, the map with the marks of the player's army and the bonuses
// (slot 17), and the gun in hand scaled to the view window (slot 18).
#pragma once
#include "world/rendslots.h"
#include "world/shots/rain.h"
#include "world/worldsvc.h"

#include <cstdint>

// The draw lists' sprite (WorldSvc.drawSprite): the picture of its reference seen from the screen
// record's camera; 1 drawn, 0 clipped or no picture.
int Soft_DrawSpriteRecord(const SpriteDraw* sprite);
// The software renderer's slots of the world's table, filled over the shell's shared ones by the DOS
// programs and by the tools that draw as they do: the sprites, the camera start (the configured
// landscape detail, then the view's camera); the mesh slots empty, so that the world draws the
// objects of a mesh as the sprites of their phase items.
void Soft_FillWorldSlots();
// The rain layer's view source: the view window, its rows and depth tables, and the depth coder of
// the frame (none before the first scene).
int Soft_RainView(RainView* out);
// Slot 17: the map over the whole screen with the marks of the visible list and the soul objects.
void Soft_DrawMap();
// Slot 18: the gun picture scaled to the view window (its design is for a 640 x 480 screen), at
// view column x + its offset, lowered by y rows; screen null draws into the screen buffer.
void Soft_DrawGun(int x, int y, const ArmPicture* arm, uint8_t* screen);
