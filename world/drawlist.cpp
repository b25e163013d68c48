// Draw lists: every visible object and soul object becomes an entry for the renderer.
#include "world/families.h"

// Placeholders until the draw lists are written.
void Sprite_AddDraw(Object*) {}
void Sprite_AddDraw(SoulObject*) {}
