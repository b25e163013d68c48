// The rain and snow layer as the draw lists reach it.
#pragma once
#include <cstdint>

// Hands the layer's cuts for this frame to the draw lists (Droppings_AddDrawOneCut); the tick count
// of the timer sets how far the particles have fallen.
void Rain_PrepareDraw(uint32_t ticks);
// Draws one cut, in its place in the back-to-front order.
void Rain_DrawCut(const uint8_t cut[4]);
// The depth (16.16) of a cut's depth row.
int32_t Rain_RowDepth(int row);
