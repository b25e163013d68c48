// Draw lists: once per frame every visible object and soul object becomes an entry, which the
// renderer's object pass draws, opaque entries first, then the translucent ones back to front.
#pragma once

// Builds the lists of this frame from the frame camera.
void PrepareListOfDrawObjects();
// Draws the opaque entries, then the translucent ones; with recompute set, depths come from the
// screen record's camera instead of the frame camera.
void ShowOpaqueObjects(int recompute);
void ShowTranslucentObjects(int recompute);
// The markers of the network players seen in this frame.
void NetCli_ShowmarkVisiblePlayers();
