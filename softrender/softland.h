// The landscape of the DOS builds: the height field drawn front to back in distance slices across
// the view, with the column tops, the ramp reciprocals, the block maxima of the far test, the fog
// row count and the plane rows of the sky; and the plain renderers of Kuv (one landscape column
// per one, two or four screen columns) with the choice between them by landscape detail.
#pragma once
#include <array>
#include <cstdint>

inline constexpr int LAND_RECIP_ENTRIES = 3000;
inline constexpr int LAND_BLOCKS = 64;            // blocks per side, 16 x 16 cells each
inline constexpr int LAND_COLUMNS_MAX = 800;      // landscape columns of the widest view
inline constexpr int32_t LAND_TOP_FULL = -300000; // a column drawn up to the top row
inline constexpr int32_t LAND_ROW_HIDDEN = 10000; // the row of a far sample the block test skipped
inline constexpr int LAND_DETAILS = 6;

// Entry k (1..2999) = floor(1536 / (k + 1)): a ramp of k rows steps through the six ramp colours
// at (row x entry) >> 8. Entry 0 is never used.
extern std::array<int32_t, LAND_RECIP_ENTRIES> LandRecip;
// The largest height code of each 16 x 16 block of cells, (row block x 64 + column block).
extern std::array<uint8_t, LAND_BLOCKS * LAND_BLOCKS> LandBlockMax;
// Per landscape column, the topmost view row drawn so far: the view height when nothing is drawn,
// LAND_TOP_FULL once the column reaches the top row.
extern std::array<int32_t, LAND_COLUMNS_MAX> ColumnTop;
// Per landscape column, its top when the frame's sampling first left the dense state: the rows
// above it hold one pixel per group for the completion pass to fill.
extern std::array<int32_t, LAND_COLUMNS_MAX> LandNearTop;
// After a frame: the fog pass maps view rows 0 .. count - 1 through the depth coder.
extern int32_t LandFogRows;

// The light map the landscape is lit from, one light code per cell (row-major like the land map):
// the world's relief light until the lighting slots hand over their dynamic map.
extern const uint8_t* LandLightMap;

// The far slices' hidden-block test is switched off for frames in which it saves too little and
// tried again five frames later; the frame counter counts drawn frames.
struct LandSkipState {
    int32_t on = 0;
    int32_t counter = 0;
    int32_t frames = 0;
};
extern LandSkipState LandSkip;

// What the last frame's slices did: the sampling state it ended in (0 dense, 1 near, 2 far), the
// slices at which states 1 and 2 began (0 when not reached), the first slice index past the last
// drawn, and the far columns the block test skipped.
struct LandFrameStats {
    int32_t state = 0;
    int32_t firstNear = 0;
    int32_t firstFar = 0;
    int32_t sliceEnd = 0;
    int32_t skipped = 0;
};
extern LandFrameStats LandStats;

// Rebuilds LandRecip.
void Land_BuildRecip();
// Fills LandBlockMax from the height codes of the land map.
void Soft_BuildBlockMax();

// The renderers: one landscape column per screen column, per two, per four.
void Soft_DrawLandFull();
void Soft_DrawLandHalf();
void Soft_DrawLandQuarter();

// The renderer the scene draws the landscape with (none until the camera start picks one), and
// the plain renderers' slice step (1 or 2).
extern void (*LandRenderer)();
extern int32_t LandSliceStep;
// 1 normally; a stereo mode sets 0 while it draws each eye's picture, and the cheaper renderers
// then write whole groups on every slice and leave nothing for the completion pass.
extern int32_t LandSingleView;
// The landscape detail in force (0..5) beside the configured one of the graphics settings.
extern int32_t LandDetail;

// Details 0 and 3 draw a quarter of the columns, 1 and 4 half, 2 and 5 all; 0 to 2 every second
// slice. Any other detail changes nothing.
void SetLandRenderer(int detail);

// The completion pass of the cheaper renderers (group 2 or 4) over the landscape columns' tops and
// near tops and the view: fills the screen columns the far slices left open.
void Land_CompletionPass(int group);

// A textured horizontal plane: the texel at (v >> 24) x 256 + (u >> 24) of the 256 x 256 texture
// (shades 0..15) picks a colour of the colour row; u and v are 8.24 and wrap at 256.
struct PlaneRowState {
    uint32_t u = 0, v = 0;
    uint32_t du = 0, dv = 0;
    const uint8_t* texture = nullptr; // 256 x 256 shades
    const uint8_t* colours = nullptr; // 16 palette indices
};
extern PlaneRowState PlaneRow;
// Draws n pixels (n rounded down to a multiple of 4) at depth 255 from the view pixel given on,
// stepping u and v per pixel; u and v are left past the last pixel.
void Soft_DrawPlaneRow(int n, uint8_t* row);
