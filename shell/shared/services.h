// The shell's side of the seams below it: fills the world's and the renderer's services tables.
#pragma once

// Fills WorldSvc and RenderSvc with the shell's and the renderer's routines; the program's start-up
// calls it before anything of the world or the renderer runs.
void Services_Start();
// The part every build shares: the world's table without the renderer's slots (sprite drawing,
// meshes, aiming, camera reset), which the build's own start fills afterwards.
void Services_StartShared();
