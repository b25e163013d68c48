// Draw lists: every visible object and soul object becomes an entry for the renderer.
#include "world/drawlist.h"

#include "world/families.h"

// Placeholders until the draw lists are written: nothing is listed or drawn.
void Sprite_AddDraw(Object*) {}
void Sprite_AddDraw(SoulObject*) {}
void PrepareListOfDrawObjects() {}
void ShowOpaqueObjects(int) {}
void ShowTranslucentObjects(int) {}
void NetCli_ShowmarkVisiblePlayers() {}
