// The loading mission's land: the solid mask, the height and colour maps read into the world's
// land map (world/core/land.h) and interleaved into its cells, or the colours computed from the heights.
#pragma once

// [Maps] "Solids": every cell soft ("AllSoft", "Empty"), every cell solid ("AllHard"), or the mask
// read from "%s.sol".
void LoadSolidMap();
// [Maps] "Heights": the 1024 x 1024 height codes of "%s.pip" into the height plane.
void LoadHeightMap();
// The colours by the palette kind: the colour picture converted into the mission palette, or the
// colours computed from the heights and the noise pattern; then the cells are interleaved.
void LoadColourMap();
// Turns the height plane (rows 0..1023 of the land map) and the colour plane (rows 1024..2047) into
// the cells of two bytes, in place (the colours copied aside first).
void InterleaveMaps();
