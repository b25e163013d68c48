// The rain and snow layer: one translucent cut per depth row of the view, each drawing the particles
// of a repeating particle map that the view's line at that depth crosses, into the software view
// buffer (colour and depth byte per pixel).
#pragma once
#include "world/core/drawlist.h"
#include "world/core/objects.h"
#include <cstdint>
#include <span>

inline constexpr int RAIN_MAP_CELLS = 4096;    // 64 x 64 cells of half a world unit
inline constexpr int RAIN_ROWS = 250;          // the view's depth rows
inline constexpr int FLAKE_TABLE_SIZE = 12288; // 3 shapes x 8 heights x 8 widths x 8 x 8 bytes
inline constexpr int RAIN_BLEND_BASE = 80;     // the first translucent-sprite coder row of rain
inline constexpr int RAIN_CODER_ROWS = 104;    // rows of the translucent-sprite coder

enum RainKind : int32_t { RAIN_RAIN = 0, RAIN_SNOW = 1 };

// The software renderer's view as the layer reads it each frame: the window and its rows, the
// camera, the per-depth-row tables (16.16) and the two colour coders. A renderer that builds no
// depth coder leaves it null and nothing is drawn.
struct RainView {
    int32_t width, height; // the view window, pixels
    uint8_t* const* rows;  // per view row: colour, depth byte per pixel
    int32_t camX, camY, camZ;
    int32_t camHeading;        // 1/4096 turn
    int32_t hAngle;            // the horizontal view angle, 1/4096 turn
    const int32_t* pixPerUnit; // per depth row: view pixels per unit of height
    const int32_t* alongEdge;  // per depth row: the distance along the view's edge ray
    const int32_t* across;     // per depth row: the view's extent across
    const int32_t* rowOffset;  // per depth row: the height from the camera to the view's top
    const uint8_t* depthCoder; // 250 rows of 256 colours: a colour as seen at a depth row
    const uint8_t* trspCoder;  // 104 rows of 256: the translucent-sprite coder
};
// One rain drop just drawn: its cut's depth row, its view column, its streak's top row and the top
// row it had with the previous frame's fall, and the cut's depth-coder and rain-tint rows.
struct RainDrop {
    int32_t depthRow;
    int32_t column;
    int32_t top;
    int32_t previousTop;
    const uint8_t* depthCoderRow;
    const uint8_t* tintRow;
};
// What a renderer adds to the layer: a routine run at the start of every preparation, and one run
// after every rain streak while the layer's splash flag is set (null: none).
using RainPrepareFn = void (*)();
using RainSplashFn = void (*)(const RainView& view, const RainDrop& drop);
void Rain_SetDrawHooks(RainPrepareFn prepare, RainSplashFn splash);

// Fills out with the view of this frame; 0 when there is none.
using RainViewFn = int (*)(RainView* out);
// The software renderer's view source (null: no software view, no cuts).
void Rain_SetViewSource(RainViewFn source);

// The flake patterns of snow: 12288 bytes, each 63 or 80..95. 1 when taken, 0 when the table is
// not one (the previous table stays).
int Rain_SetFlakePatterns(std::span<const uint8_t> table);
// The flake table file of the data set.
inline constexpr const char* FLAKE_FILE = "flakes.tbl";

// Sets the layer up: particles kept of 4096, depth rows with cuts, kind and streak factor.
void Rain_Init(int kept, int rows, int kind, int factor);
// Forgets the layer (a mission without rain or snow).
void Rain_Done();
// Hands the layer's cuts for this frame to the draw lists (Droppings_AddDrawOneCut); the tick count
// of the timer sets how far the particles have fallen.
void Rain_PrepareDraw(uint32_t ticks);
// Draws one cut, in its place in the back-to-front order.
void Rain_DrawCut(const uint8_t cut[4]);
// The depth (16.16) of a cut's depth row.
int32_t Rain_RowDepth(int row);

// The layer's state, for its tests.
struct RainState {
    int32_t enabled;
    int32_t kind;
    int32_t rows;
    int32_t factor;
    int32_t layerLimit;
    uint32_t fall;
    uint32_t previousFall; // the fall before the last preparation advanced it
    int32_t splash;        // drops splash where they meet the ground (set when rain starts)
    uint32_t starts;       // counts the starts of the layer
    int32_t streak[RAIN_ROWS];
    uint8_t map[RAIN_MAP_CELLS];
};
const RainState& Rain_State();

// The Droppings family's handlers, entered through the object type table.
void DroppingsMove();
int DroppingsHit();
void DroppingsRelations(int type);
int DroppingsInitPhases(int type);
int DroppingsInitPhases2(int type);
int DroppingsPlace(Object* o, ObjectPlace* place);
int DroppingsPlace2(Object* o, int pass);
inline constexpr ObjFamily DroppingsFamily = {
    .AddDraw = Droppings_AddDraw,
    .Move = DroppingsMove,
    .Hit = DroppingsHit,
    .Relations = DroppingsRelations,
    .InitPhases = DroppingsInitPhases,
    .InitPhases2 = DroppingsInitPhases2,
    .Place = DroppingsPlace,
    .Place2 = DroppingsPlace2,
};
