// The menus' frame while the game has no frame of its own yet.
#pragma once

// Clears the frame, draws the open menu and the pending caption through the accelerated 2D
// layer and presents the frame; does nothing before the rendering context is ready.
void MenuFrame_Show();
// The fonts the menus measure and draw with, loaded once (the command-line join walks the menus
// before the first frame).
void MenuFrame_LoadFonts();
